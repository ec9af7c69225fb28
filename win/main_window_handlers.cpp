// The main window's own commands, each named after its element and event.
#include "main_window.h"

#include "about_box.h"
#include "core/errors.h"
#include "core/integer_text.h"
#include "core/messages.h"
#include "core/program_files.h"
#include "core/typed_change.h"
#include "core/typing_test.h"
#include "dialogs.h"
#include "pc/test_run.h"
#include "sample_box.h"
#include "typing_aids.h"
#include "typing_box.h"
#include "wide_text.h"
#include "win_elements.h"
#include "window_hall.h"
#include "window_text.h"

#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#ifndef QUARVEL_WEBSITE_URL
#define QUARVEL_WEBSITE_URL "https://example.invalid/quarvel/download"
#endif

namespace quarvel::win {
void TMainForm::FormShow()
{
    m_elements->loadSample(m_files->loadNotice());
    m_test->offerUnfinished();
    if (m_hall) {
        m_hall->countdownTick(); // a round announced before the window showed
        m_hall->showSettingsProblem();
    }
}

void TMainForm::Button1Click()
{
    // A round announced or begun here is no time for a test of the typist's own.
    if (m_hall && m_hall->takeButton1())
        return;
    // A record the folder cannot take is said now, not by the finish's error box.
    if (!m_test->running() && !windowText(m_controls.Edit1).empty() &&
        !m_files->resultsWritable()) {
        showMessage(core::messages::resultsNotWritable(core::ansiFromUtf8(m_files->resultsPath())));
        core::Abort();
    }
    // On a contest PC the typist and the supervisor hear, before every test, of what can put a
    // prepared text in at once; the typing box refuses it all the same.
    if (!m_test->running() && m_hall && m_hall->contestPc())
        if (const auto notice = preparedTextNotice())
            showMessage(*notice);
    m_test->Button1Click();
}

void TMainForm::RichEdit1KeyPress(char& key)
{
    if (key == 3 || key == 22 || key == 24)
        showMessage(core::messages::contestGuard());
    core::Abort();
}

void TMainForm::RichEdit2CommitRefused(std::size_t byte, const core::AnsiString& commit)
{
    if (!m_test->running())
        return;
    m_test->refuseCommit(byte, commit);
    MessageBeep(MB_OK);
}

bool TMainForm::RichEdit2Unpaid(const core::TypedChange& change)
{
    if (!m_test->running())
        return false;
    if (!m_keyboardOnly && change.payment.source != core::KeySource::Synthetic)
        return false; // scored, and the board flags it
    m_test->refuseUnpaid(change);
    return true;
}

void TMainForm::RichEdit2Change()
{
    m_test->RichEdit2Change();
}

void TMainForm::MaskEdit1Change()
{
    const core::AnsiString seconds =
        core::IntToStr(std::int64_t{core::StrToInt(windowText(m_controls.MaskEdit1))} * 60);
    m_elements->setText(core::TextElement::SetTime, seconds);
    m_elements->setText(core::TextElement::UsedTime, seconds);
}

void TMainForm::UpDown2Changing(HWND sender, int newPosition)
{
    // The size applied is the one the size box shows once the step is done.
    const int points = sender == m_controls.UpDown2
                           ? newPosition
                           : core::StrToInt(windowText(m_controls.MaskEdit2));
    m_controls.RichEdit1->setFontPoints(points);
    m_controls.RichEdit2->setFontPoints(points);
}

void TMainForm::Timer1Timer()
{
    m_run->tick();
}

void TMainForm::endSession()
{
    // The system ends the process once this returns: the test is written before it does, and
    // nothing of the program's own ending (the window's, the services') is waited for.
    reportingErrors([this] { m_run->saveNow(); });
    m_run->stop();
    std::fflush(nullptr);
    std::_Exit(0);
}

void TMainForm::N2Click()
{
    Button1Click();
}

void TMainForm::N5Click()
{
    PostMessageW(m_controls.window, WM_CLOSE, 0, 0);
}

void TMainForm::N3Click()
{
    // The explorer hands the address to the web browser; the shell's answer is not reported.
    const std::wstring address = wideFromAnsi(QUARVEL_WEBSITE_URL);
    ShellExecuteW(m_controls.window, L"open", L"Explorer.exe", address.c_str(), nullptr,
                  SW_SHOWNORMAL);
}

void TMainForm::N6Click()
{
    if (m_aboutBox)
        m_aboutBox->show();
}

} // namespace quarvel::win
