// The model starts as the main window's layout does.
#include "element_model.h"

#include "core/ansi_text.h"
#include "core/errors.h"

#include <algorithm>
#include <stdexcept>

namespace quarvel::testing {

using core::SwitchElement;
using core::TextElement;

ElementModel::ElementModel()
{
    m_texts = {{TextElement::Caption, core::ansiFromUtf8("Quarvel打字测试软件")},
               {TextElement::Edit1, ""},
               {TextElement::MaskEdit1, "10"},
               {TextElement::MaskEdit3, "0"},
               {TextElement::srzs, "0"},
               {TextElement::jczs, "0"},
               {TextElement::cwzs, "0"},
               {TextElement::szdf, "0"},
               {TextElement::SetTime, "600"},
               {TextElement::UsedTime, "600"}};
    m_enabled = {{SwitchElement::Button1, true},
                 {SwitchElement::N2, true},
                 {SwitchElement::UpDown1, true},
                 {SwitchElement::UpDown2, true},
                 {SwitchElement::Timer1, false}};
    sample.text = "\r\n";
}

AnsiString ElementModel::text(TextElement element) const
{
    return m_texts.at(element);
}

void ElementModel::setText(TextElement element, const AnsiString& text)
{
    m_texts[element] = text;
}

bool ElementModel::enabled(SwitchElement element) const
{
    return m_enabled.at(element);
}

void ElementModel::setEnabled(SwitchElement element, bool on)
{
    m_enabled[element] = on;
}

void ElementModel::loadSample(const core::RichText& content)
{
    sample = content;
    ++samplesLoaded;
}

std::size_t ElementModel::takeUnchangedBytes()
{
    const auto common = [](const AnsiString& a, const AnsiString& b) {
        return static_cast<std::size_t>(
            std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first - a.begin());
    };
    const std::size_t unchanged =
        m_seen ? std::min(common(sample.text, m_seenSample), common(typed, m_seenTyped)) : 0;
    m_seenSample = sample.text;
    m_seenTyped = typed;
    m_seen = true;
    return unchanged;
}

core::TypedChange ElementModel::takeTypedChange()
{
    if (!m_changed)
        return {typed.size(), 0, {}, m_route};
    core::TypedChange change = core::changeBetween(m_changeSeen, typed);
    change.route = m_route;
    change.keyTime = keyTime;
    m_changed = false;
    return change;
}

void ElementModel::clearTypedText()
{
    type({});
}

void ElementModel::type(const AnsiString& text, core::EditRoute route)
{
    if (!m_changed)
        m_changeSeen = typed;
    m_changed = true;
    typed = text;
    m_route = route;
    if (onTypedTextChange)
        onTypedTextChange();
    m_route = core::EditRoute::Key;
}

bool ElementModel::clipboardHasText()
{
    if (clipboardLocked)
        throw core::EClipboardError();
    return clipboardText;
}

void ElementModel::clearClipboard()
{
    if (clipboardLocked)
        throw core::EClipboardError();
    clipboardText = false;
    clipboardOther = false;
}

void ElementModel::showMessage(const AnsiString& message)
{
    messages.push_back(message);
    if (onMessage)
        onMessage(message);
}

void ElementModel::showError(const core::Exception& error)
{
    messages.push_back("error: " + error.message());
    errorDetails.push_back(error.detail());
}

} // namespace quarvel::testing

namespace quarvel::testing {

int ElementModel::askChoice(const AnsiString& text, const std::vector<AnsiString>& offered)
{
    questions.push_back(text);
    choices.push_back(offered);
    if (answers.empty())
        throw std::logic_error("a question the test did not answer");
    const int answer = answers.front();
    answers.pop_front();
    return answer;
}

} // namespace quarvel::testing
