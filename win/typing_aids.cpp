// The clipboard history's setting is a DWORD in the account's own hive; the machine's group
// policy ("Allow Clipboard History") overrides it when it says 0.
#include "typing_aids.h"

#include "core/messages.h"

#include <windows.h>

namespace quarvel::win {
namespace {

/** The DWORD at `key`\`name`, or none when it is absent or of another type. */
std::optional<DWORD> registryNumber(HKEY root, const wchar_t* key, const wchar_t* name)
{
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(root, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

} // namespace

bool clipboardHistoryOn()
{
    if (registryNumber(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Microsoft\\Windows\\System",
                       L"AllowClipboardHistory") == DWORD{0})
        return false;
    return registryNumber(HKEY_CURRENT_USER, L"Software\\Microsoft\\Clipboard",
                          L"EnableClipboardHistory")
               .value_or(0) != 0;
}

std::optional<core::AnsiString> preparedTextNotice()
{
    if (!clipboardHistoryOn())
        return std::nullopt;
    return core::messages::clipboardHistoryNotice();
}

} // namespace quarvel::win
