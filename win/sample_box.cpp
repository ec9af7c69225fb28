// The sample box's text, its colours and its key guard over Msftedit's control.
#include "sample_box.h"

#include "dialogs.h"
#include "rich_box.h"
#include "wide_text.h"

#include <commctrl.h>
#include <imm.h>
#include <richedit.h>

#include <algorithm>

namespace quarvel::win {
namespace {

CHARFORMAT2W runFormat(const core::CharFormat& run)
{
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    if (!run.fontName.empty()) {
        const std::wstring face = wideFromAnsi(run.fontName);
        format.dwMask |= CFM_FACE;
        wcsncpy_s(format.szFaceName, LF_FACESIZE, face.c_str(), _TRUNCATE);
    }
    if (run.halfPoints > 0) {
        format.dwMask |= CFM_SIZE;
        format.yHeight = run.halfPoints * 10; // twips
    }
    if (run.colour) {
        format.dwMask |= CFM_COLOR;
        format.crTextColor = RGB(run.colour->red, run.colour->green, run.colour->blue);
    }
    format.dwMask |= CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE;
    format.dwEffects = (run.bold ? CFE_BOLD : 0) | (run.italic ? CFE_ITALIC : 0) |
                       (run.underline ? CFE_UNDERLINE : 0);
    return format;
}

bool lineEnd(wchar_t unit)
{
    return unit == L'\r' || unit == L'\n' || unit == L'\v';
}

bool pressed(int key)
{
    return GetKeyState(key) < 0;
}

} // namespace

SampleBox::SampleBox(HWND parent, int id) : m_box(createRichBox(parent, id, false))
{
    SendMessageW(m_box, EM_SETOPTIONS, ECOOP_OR, ECO_READONLY);
    // The guard reads keys, not compositions: no input method opens over the box.
    ImmAssociateContextEx(m_box, nullptr, 0);
    SetWindowSubclass(m_box, &SampleBox::boxProc, 1, reinterpret_cast<DWORD_PTR>(this));
    readBack();
}

std::size_t SampleBox::takeUnchanged()
{
    const std::size_t unchanged = std::min(m_unchanged, m_text.size());
    m_unchanged = m_text.size();
    return unchanged;
}

void SampleBox::load(const core::RichText& content)
{
    const std::wstring text = boxTextFromAnsi(content.text);
    SETTEXTEX set{ST_DEFAULT, 1200};
    SendMessageW(m_box, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set),
                 reinterpret_cast<LPARAM>(text.c_str()));
    readBack();
    for (const core::TextRun& run : content.runs) {
        CHARFORMAT2W format = runFormat(run.format);
        CHARRANGE range{positionOfByte(run.start), positionOfByte(run.start + run.length)};
        SendMessageW(m_box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
        SendMessageW(m_box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    }
    if (m_points >= 0)
        setRichBoxPoints(m_box, m_points);
    CHARRANGE start{0, 0};
    SendMessageW(m_box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&start));
    SendMessageW(m_box, EM_SCROLLCARET, 0, 0);
    m_coloursReplaced = false;
    m_redEnd = 0;
}

void SampleBox::readBack()
{
    const std::wstring wide = richBoxText(m_box);
    m_text = ansiFromBoxText(wide);
    m_byteOfPosition.clear();
    m_byteOfPosition.reserve(wide.size());
    std::size_t byte = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        m_byteOfPosition.push_back(static_cast<std::uint32_t>(byte));
        if (lineEnd(wide[i])) {
            byte += 2; // CR LF
            continue;
        }
        const bool pair = wide[i] >= 0xD800 && wide[i] <= 0xDBFF && i + 1 < wide.size() &&
                          wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF;
        if (pair) {
            m_byteOfPosition.push_back(static_cast<std::uint32_t>(byte));
            ++i;
        }
        byte += byte < m_text.size() ? core::ansiCharLength(m_text, byte) : 0;
    }
    m_unchanged = 0;
}

long SampleBox::positionOfByte(std::size_t byte) const
{
    const auto at = std::lower_bound(m_byteOfPosition.begin(), m_byteOfPosition.end(), byte);
    return static_cast<long>(at - m_byteOfPosition.begin());
}

void SampleBox::colourRange(long from, long to, COLORREF colour)
{
    if (from >= to)
        return;
    CHARFORMAT2W format{};
    format.cbSize = sizeof format;
    format.dwMask = CFM_COLOR;
    format.crTextColor = colour;
    CHARRANGE range{from, to};
    SendMessageW(m_box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
    SendMessageW(m_box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
}

void SampleBox::colourPrefix(std::size_t redBytes)
{
    const long last = static_cast<long>(m_byteOfPosition.size());
    const long end = std::min(positionOfByte(redBytes), last);
    // Colours change without a repaint of each step; the box is drawn once, at the end.
    SendMessageW(m_box, WM_SETREDRAW, FALSE, 0);
    if (!m_coloursReplaced) {
        // Once per load: the colours the content brought give way to black.
        colourRange(0, last, RGB(0, 0, 0));
        colourRange(0, end, RGB(255, 0, 0));
        m_coloursReplaced = true;
    } else if (end > m_redEnd) {
        colourRange(m_redEnd, end, RGB(255, 0, 0));
    } else if (end < m_redEnd) {
        colourRange(end, m_redEnd, RGB(0, 0, 0));
    }
    m_redEnd = end;
    CHARRANGE caret{end, end};
    SendMessageW(m_box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&caret));
    SendMessageW(m_box, WM_SETREDRAW, TRUE, 0);
    SendMessageW(m_box, EM_SCROLLCARET, 0, 0);
    InvalidateRect(m_box, nullptr, FALSE);
}

void SampleBox::setFontPoints(int points)
{
    m_points = points;
    setRichBoxPoints(m_box, points);
}

void SampleBox::guardKey(WPARAM character)
{
    char key = character < 0x80 ? static_cast<char>(character) : '?';
    if (OnKeyPress)
        reportingErrors([&] { OnKeyPress(key); });
}

LRESULT CALLBACK SampleBox::boxProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam,
                                    UINT_PTR /*id*/, DWORD_PTR self)
{
    auto* sample = reinterpret_cast<SampleBox*>(self);
    if (message == WM_NCDESTROY) {
        RemoveWindowSubclass(box, &SampleBox::boxProc, 1);
        return DefSubclassProc(box, message, wParam, lParam);
    }
    return sample->handle(message, wParam, lParam);
}

LRESULT SampleBox::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN: {
        // The box copies on the key itself (Ctrl+C, Ctrl+Insert, Ctrl+X, Shift+Delete): those
        // keys never reach it. The character Ctrl+C makes still comes, to the guard.
        const bool control = pressed(VK_CONTROL);
        const bool shift = pressed(VK_SHIFT);
        if (wParam == VK_TAB) {
            tabFromBox(m_box);
            return 0;
        }
        // In a window that navigates as a dialog the rich edit closes its parent on Esc.
        if (wParam == VK_ESCAPE)
            return 0;
        if ((control && (wParam == 'C' || wParam == 'X' || wParam == 'V' || wParam == VK_INSERT)) ||
            (shift && (wParam == VK_INSERT || wParam == VK_DELETE)))
            return 0;
        break;
    }
    case WM_CHAR:
        if (wParam == L'\t' || wParam == 0x1B)
            return 0;
        guardKey(wParam);
        return 0; // no character reaches the box, in any state
    case WM_IME_CHAR:
        guardKey('?');
        return 0;
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
        return 0;
    case WM_COPY:
    case WM_CUT:
    case WM_PASTE:
    case WM_CLEAR:
    case EM_PASTESPECIAL:
    case WM_CONTEXTMENU:
    case WM_DROPFILES:
        return 0; // the sample never reaches a clipboard, and nothing comes in
    default:
        break;
    }
    return DefSubclassProc(m_box, message, wParam, lParam);
}

} // namespace quarvel::win
