// The keys are counted from the payments the log keeps with each change, so that the typing
// program at a test's end and a board replaying it later count them alike.
#include "key_figures.h"

#include "character_count.h"

#include <algorithm>
#include <numeric>

namespace quarvel::core {
namespace {

/** Characters of the text's bytes, a Chinese character once, line ends not at all. */
std::int64_t charactersIn(std::string_view bytes)
{
    return countCharacters({}, bytes).typed;
}

} // namespace

void KeyCount::see(const KeystrokeEdit& edit, const AnsiString& text)
{
    const KeyPayment& paid = edit.payment;
    // A payment of nothing known says nothing of the keys: a resume, a box that does not
    // listen, a window that cannot see the keyboards.
    if (paid.source != KeySource::NotRecorded && paid.source != KeySource::Unconfirmed)
        m_known = true;
    m_presses += paid.presses;
    m_backspaces += paid.backspaces;
    if (!edit.changesText())
        return;
    if (m_paid.size() != text.size()) // a log read from its middle: its text is the replay's
        m_paid.resize(text.size(), 0);
    if (edit.removed > 0 && edit.route != EditRoute::Resume)
        m_corrections += charactersIn(std::string_view(text).substr(edit.position, edit.removed));
    if (edit.removed > 0) {
        const auto from = m_paid.begin() + static_cast<std::ptrdiff_t>(edit.position);
        m_paid.erase(from, from + static_cast<std::ptrdiff_t>(edit.removed));
    }
    // Each Backspace/Delete took back a press of its own and, where it erased a composition's
    // letter, that letter's.
    const std::uint32_t erasing = std::min(paid.presses, 2 * paid.backspaces);
    const double each = edit.added.empty() ? 0
                                           : static_cast<double>(paid.presses - erasing) /
                                                 static_cast<double>(edit.added.size());
    if (edit.position == m_paid.size()) // typing at the end, as most changes are
        for (std::size_t i = 0; i < edit.added.size(); ++i)
            m_paid.push_back(each);
    else
        m_paid.insert(m_paid.begin() + static_cast<std::ptrdiff_t>(edit.position),
                      edit.added.size(), each);
}

void KeyCount::restart()
{
    m_known = false;
    m_presses = 0;
    m_backspaces = 0;
    m_corrections = 0;
    m_paid.clear();
}

KeyFigures KeyCount::figures(std::int32_t minutes, const AnsiString& text) const
{
    KeyFigures figures;
    if (!m_known)
        return figures;
    const auto presses = static_cast<double>(m_presses);
    if (minutes > 0)
        figures.keysASecond = presses / (static_cast<double>(minutes) * 60);
    if (const std::int64_t characters = charactersIn(text); characters > 0)
        figures.keysACharacter = presses / static_cast<double>(characters);
    figures.corrections = m_corrections;
    figures.backspaces = static_cast<std::int64_t>(m_backspaces);
    if (m_presses > 0) {
        const double kept = std::accumulate(m_paid.begin(), m_paid.end(), 0.0);
        figures.keyAccuracy = std::clamp(kept / presses, 0.0, 1.0);
    }
    return figures;
}

KeyFigures keyFiguresOf(std::string_view keystrokeLog, std::int32_t minutes)
{
    if (keystrokeLog.empty())
        return {};
    try {
        KeystrokeLogReader reader(keystrokeLog);
        KeyCount count;
        AnsiString text;
        KeystrokeEdit edit;
        while (reader.next(edit)) {
            count.see(edit, text);
            applyEdit(text, edit);
        }
        return count.figures(minutes, text);
    } catch (const KeystrokeLogError&) {
        return {};
    }
}

} // namespace quarvel::core
