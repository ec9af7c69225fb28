// The corner entry of the menu bar.
#include "menu_corner.h"

#include "core/ansi_text.h"
#include "dialogs.h"

namespace quarvel::win {
namespace {

std::wstring wideFromUtf8(const std::string& text)
{
    if (text.empty())
        return {};
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
    return wide;
}

/** A menu's text takes '&' for its underlined key: a text's own '&' is doubled. */
std::wstring menuText(const std::string& text)
{
    std::wstring escaped;
    for (const wchar_t c : wideFromUtf8(text)) {
        if (c == L'&')
            escaped.push_back(L'&');
        escaped.push_back(c);
    }
    return escaped;
}

} // namespace

MenuCorner::MenuCorner(HWND window, HMENU bar, int command)
    : m_window(window), m_bar(bar), m_command(command)
{
}

void MenuCorner::show(const CornerText& first)
{
    if (!m_shown) {
        const std::wstring text = menuText(first.corner);
        AppendMenuW(m_bar, MF_STRING | MF_RIGHTJUSTIFY, static_cast<UINT_PTR>(m_command),
                    text.c_str());
        m_shown = true;
    }
    showStatus(first.corner, first.whole);
}

void MenuCorner::showStatus(const std::string& corner, const std::string& whole)
{
    if (!m_shown)
        return;
    m_corner = corner;
    m_whole = whole.empty() ? corner : whole;
    const std::wstring text = menuText(corner);
    ModifyMenuW(m_bar, static_cast<UINT>(m_command), MF_BYCOMMAND | MF_STRING | MF_RIGHTJUSTIFY,
                static_cast<UINT_PTR>(m_command), text.c_str());
    DrawMenuBar(m_window);
}

void MenuCorner::chosen() const
{
    if (m_shown)
        win::showMessage(core::ansiFromUtf8(m_whole));
}

void MenuCorner::showMessage(const std::string& text)
{
    win::showMessage(core::ansiFromUtf8(text));
}

} // namespace quarvel::win
