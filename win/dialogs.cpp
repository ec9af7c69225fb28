// The standard boxes of Windows, captioned with the application title.
#include "dialogs.h"

#include "core/errors.h"
#include "wide_text.h"

#include <commctrl.h>

#include <stdexcept>

namespace quarvel::win {
namespace {

HWND dialogOwner = nullptr;

using TaskDialogIndirectFunction = HRESULT(WINAPI*)(const TASKDIALOGCONFIG*, int*, int*, BOOL*);

/**
 * The task dialog lives in version 6 of the common controls alone, which the program's
 * manifest asks for; looked up by name, so that an older one still starts the program.
 */
TaskDialogIndirectFunction taskDialogIndirect()
{
    const HMODULE controls = GetModuleHandleW(L"comctl32.dll");
    if (!controls)
        return nullptr;
    return reinterpret_cast<TaskDialogIndirectFunction>(
        reinterpret_cast<void*>(GetProcAddress(controls, "TaskDialogIndirect")));
}

/** The first choice is the button a box closed by Esc stands for, when it has only two. */
int fallbackChoice(const std::wstring& text, std::size_t choices)
{
    const std::wstring title = applicationTitle();
    const UINT buttons = choices > 1 ? MB_OKCANCEL : MB_OK;
    const int pressed =
        MessageBoxW(dialogOwner, text.c_str(), title.c_str(), buttons | MB_ICONQUESTION);
    return pressed == IDOK ? 0 : (pressed == IDCANCEL && choices > 1 ? 1 : -1);
}

} // namespace

std::wstring applicationTitle()
{
    return L"Quarvel\u6253\u5B57\u6D4B\u8BD5\u8F6F\u4EF6 V1.0"; // Quarvel打字测试软件 V1.0
}

void setDialogOwner(HWND owner)
{
    dialogOwner = owner;
}

void showMessage(const core::AnsiString& text)
{
    const std::wstring wide = wideFromAnsi(text);
    const std::wstring title = applicationTitle();
    MessageBoxW(dialogOwner, wide.c_str(), title.c_str(), MB_OK);
}

int askChoice(const core::AnsiString& text, const std::vector<core::AnsiString>& choices)
{
    const std::wstring wide = wideFromAnsi(text);
    const TaskDialogIndirectFunction show = taskDialogIndirect();
    if (!show)
        return fallbackChoice(wide, choices.size());
    std::vector<std::wstring> captions;
    for (const core::AnsiString& choice : choices)
        captions.push_back(wideFromAnsi(choice));
    constexpr int kFirstButton = 100;
    std::vector<TASKDIALOG_BUTTON> buttons;
    for (std::size_t i = 0; i < captions.size(); ++i)
        buttons.push_back({kFirstButton + static_cast<int>(i), captions[i].c_str()});
    const std::wstring title = applicationTitle();
    TASKDIALOGCONFIG config{};
    config.cbSize = sizeof config;
    config.hwndParent = dialogOwner;
    config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION | TDF_POSITION_RELATIVE_TO_WINDOW;
    config.pszWindowTitle = title.c_str();
    config.pszContent = wide.c_str();
    config.cButtons = static_cast<UINT>(buttons.size());
    config.pButtons = buttons.data();
    int pressed = 0;
    if (FAILED(show(&config, &pressed, nullptr, nullptr)))
        return fallbackChoice(wide, choices.size());
    const int index = pressed - kFirstButton;
    return index >= 0 && index < static_cast<int>(choices.size()) ? index : -1;
}

std::wstring errorBoxText(std::wstring message)
{
    if (!message.empty() && message.back() > L'.')
        message += L'.';
    return message;
}

void reportError(const std::exception& error)
{
    if (dynamic_cast<const core::EAbort*>(&error))
        return;
    std::wstring text;
    if (const auto* own = dynamic_cast<const core::Exception*>(&error)) {
        // The detail (a record that could not be stored) is shown exactly, with no full stop.
        text = errorBoxText(wideFromAnsi(own->message()));
        if (!own->detail().empty())
            text += L"\r\n" + wideFromAnsi(own->detail());
    } else {
        text = errorBoxText(wideFromAnsi(error.what()));
    }
    const std::wstring title = applicationTitle();
    MessageBoxW(dialogOwner, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}

} // namespace quarvel::win
