// The box's text read back around the caret: what a typist's change touched, and no more.
#include "box_mirror.h"

#include "rich_box.h"
#include "wide_text.h"

#include <richedit.h>

#include <algorithm>

namespace quarvel::win {
namespace {

/** How far before the caret a change is looked for, and after it the text checked unchanged. */
constexpr std::size_t kNeighbourhood = 64;

std::size_t boxLength(HWND box)
{
    GETTEXTLENGTHEX length{GTL_NUMCHARS | GTL_PRECISE, 1200};
    const auto units = SendMessageW(box, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
    return units > 0 ? static_cast<std::size_t>(units) : 0;
}

/** Units [from, to) of the box's text. */
std::wstring boxRange(HWND box, std::size_t from, std::size_t to)
{
    std::wstring text(to - from + 1, L'\0');
    TEXTRANGEW range{{static_cast<LONG>(from), static_cast<LONG>(to)}, text.data()};
    const auto got = SendMessageW(box, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range));
    text.resize(static_cast<std::size_t>(std::max<LRESULT>(got, 0)));
    return text;
}

bool highSurrogate(wchar_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool lowSurrogate(wchar_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

/**
 * The bytes at which each unit of `wide` starts in `ansi`, its code page 936 form, from `base`;
 * false where the two do not walk together (a character converted to more than one).
 */
bool unitStarts(const std::wstring& wide, const core::AnsiString& ansi, std::uint32_t base,
                std::vector<std::uint32_t>& starts)
{
    std::size_t byte = 0;
    for (std::size_t i = 0; i < wide.size(); ++i) {
        starts.push_back(base + static_cast<std::uint32_t>(byte));
        if (highSurrogate(wide[i]) && i + 1 < wide.size()) {
            starts.push_back(base + static_cast<std::uint32_t>(byte)); // both halves, one character
            ++i;
        }
        if (wide[i] == L'\r' && i + 1 < wide.size() && wide[i + 1] == L'\n') {
            starts.push_back(base + static_cast<std::uint32_t>(byte)); // CR LF, one line end
            ++i;
        }
        if (byte >= ansi.size())
            return false;
        const bool lineEnd = wide[i] == L'\r' || wide[i] == L'\n' || wide[i] == L'\v';
        byte += lineEnd ? 2 : core::ansiCharLength(ansi, byte);
    }
    return byte == ansi.size();
}

} // namespace

void BoxMirror::update(HWND box)
{
    const std::size_t length = boxLength(box);
    CHARRANGE selection{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    const auto caret = static_cast<std::size_t>(std::max<LONG>(selection.cpMax, 0));
    const std::size_t before = m_wide.size();
    // What lies after the caret is taken as unchanged: checked next to it, then the change is
    // looked for before it.
    if (selection.cpMin != selection.cpMax || caret > length || length - caret > before)
        return rebuild(box);
    const std::size_t tail = length - caret;
    const std::size_t oldEnd = before - tail; // where the unchanged tail starts in the mirror
    if (oldEnd < before && lowSurrogate(m_wide[oldEnd]))
        return rebuild(box); // a character's second half left behind: it converts anew
    const std::size_t checked = std::min(tail, kNeighbourhood);
    if (checked > 0 && boxRange(box, caret, caret + checked) != m_wide.substr(oldEnd, checked))
        return rebuild(box);
    const std::size_t from = caret - std::min(caret, kNeighbourhood);
    if (from > oldEnd)
        return rebuild(box);
    const std::wstring beforeCaret = boxRange(box, from, caret);
    if (beforeCaret.size() != caret - from)
        return rebuild(box);
    std::size_t start = from;
    while (start < std::min(caret, oldEnd) && beforeCaret[start - from] == m_wide[start])
        ++start;
    if (start == from && from > 0)
        return rebuild(box); // the change may begin further back
    if (start > from && highSurrogate(m_wide[start - 1]))
        --start; // a character's two halves change together
    replace(start, oldEnd, beforeCaret.substr(start - from));
}

void BoxMirror::rebuild(HWND box)
{
    const std::wstring now = richBoxText(box);
    std::size_t start = 0;
    const std::size_t common = std::min(now.size(), m_wide.size());
    while (start < common && now[start] == m_wide[start])
        ++start;
    std::size_t tail = 0;
    while (tail < common - start && now[now.size() - 1 - tail] == m_wide[m_wide.size() - 1 - tail])
        ++tail;
    if (start > 0 && highSurrogate(m_wide[start - 1]))
        --start;
    if (tail > 0 && lowSurrogate(m_wide[m_wide.size() - tail]))
        --tail; // a character's two halves change together
    replace(start, m_wide.size() - tail, now.substr(start, now.size() - tail - start));
}

void BoxMirror::replace(std::size_t from, std::size_t to, const std::wstring& added)
{
    const core::AnsiString addedBytes = ansiFromBoxText(added);
    std::vector<std::uint32_t> starts;
    const std::uint32_t byteFrom = m_byteOf[from];
    const std::uint32_t byteTo = m_byteOf[to];
    if (!m_positionsKnown || !unitStarts(added, addedBytes, byteFrom, starts)) {
        // A conversion that does not walk unit by unit: the whole text converted again.
        std::wstring whole = m_wide;
        whole.replace(from, to - from, added);
        const core::AnsiString bytes = ansiFromBoxText(whole);
        const core::TypedChange change = core::changeBetween(m_text, bytes);
        m_wide = std::move(whole);
        std::vector<std::uint32_t> all;
        m_positionsKnown = unitStarts(m_wide, bytes, 0, all);
        if (!m_positionsKnown)
            all.assign(m_wide.size(), 0); // unknown: each change converts the whole text
        all.push_back(static_cast<std::uint32_t>(bytes.size()));
        m_byteOf = std::move(all);
        if (m_changes++ == 0)
            m_removedOnce = m_text.substr(change.position, change.removed);
        m_changeFrom = std::min(m_changeFrom, change.position);
        m_changeTail = std::min(m_changeTail, bytes.size() - change.position - change.added.size());
        m_unchanged = std::min(m_unchanged, change.position);
        m_text = bytes;
        return;
    }
    if (m_changes++ == 0)
        m_removedOnce = m_text.substr(byteFrom, byteTo - byteFrom);
    m_text.replace(byteFrom, byteTo - byteFrom, addedBytes);
    m_wide.replace(from, to - from, added);
    const auto grown = static_cast<std::int64_t>(addedBytes.size()) - (byteTo - byteFrom);
    for (std::size_t i = to; i < m_byteOf.size(); ++i)
        m_byteOf[i] = static_cast<std::uint32_t>(m_byteOf[i] + grown);
    m_byteOf.erase(m_byteOf.begin() + static_cast<std::ptrdiff_t>(from),
                   m_byteOf.begin() + static_cast<std::ptrdiff_t>(to));
    m_byteOf.insert(m_byteOf.begin() + static_cast<std::ptrdiff_t>(from), starts.begin(),
                    starts.end());
    m_changeFrom = std::min<std::size_t>(m_changeFrom, byteFrom);
    m_changeTail = std::min(m_changeTail, m_text.size() - byteFrom - addedBytes.size());
    m_unchanged = std::min<std::size_t>(m_unchanged, byteFrom);
}

std::size_t BoxMirror::takeUnchanged()
{
    const std::size_t unchanged = std::min(m_unchanged, m_text.size());
    m_unchanged = m_text.size();
    return unchanged;
}

core::TypedChange BoxMirror::takeChange()
{
    core::TypedChange change;
    change.position = m_text.size(); // nothing changed: all of it is as it was
    if (m_changes > 0) {
        const std::size_t from = std::min(m_changeFrom, m_text.size());
        const std::size_t tail = std::min(m_changeTail, m_text.size() - from);
        change.position = from;
        change.added = m_text.substr(from, m_text.size() - from - tail);
        change.removed = m_sizeAtTake - from - tail;
        if (m_changes == 1 && m_removedOnce.size() == change.removed) {
            // One change: what it took out and put back alike is no part of it.
            const std::size_t sameStart =
                static_cast<std::size_t>(std::mismatch(m_removedOnce.begin(), m_removedOnce.end(),
                                                       change.added.begin(), change.added.end())
                                             .first -
                                         m_removedOnce.begin());
            std::size_t sameEnd = 0;
            while (sameEnd < m_removedOnce.size() - sameStart &&
                   sameEnd < change.added.size() - sameStart &&
                   m_removedOnce[m_removedOnce.size() - 1 - sameEnd] ==
                       change.added[change.added.size() - 1 - sameEnd])
                ++sameEnd;
            change.position += sameStart;
            change.removed -= sameStart + sameEnd;
            change.added =
                change.added.substr(sameStart, change.added.size() - sameStart - sameEnd);
        }
        if (change.removed == 0 && change.added.empty())
            change.position = m_text.size(); // the text is as it was
    }
    m_changes = 0;
    m_changeFrom = m_changeTail = SIZE_MAX;
    m_sizeAtTake = m_text.size();
    m_removedOnce.clear();
    return change;
}

} // namespace quarvel::win
