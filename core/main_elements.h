// The main window's working elements, as the typing test reads and writes them.
#pragma once

#include "errors.h"
#include "rich_text.h"
#include "typed_change.h"

#include <cstddef>
#include <vector>

namespace quarvel::core {

/** Elements whose text the typing test gets and sets. */
enum class TextElement
{
    Caption,   ///< the window caption
    Edit1,     ///< the typist's name
    MaskEdit1, ///< test length in minutes
    MaskEdit3, ///< sample number
    srzs,      ///< bytes typed
    jczs,      ///< bytes correct
    cwzs,      ///< bytes wrong
    szdf,      ///< score
    SetTime,   ///< set time in seconds
    UsedTime   ///< seconds left
};

/** Elements the typing test enables and disables. */
enum class SwitchElement
{
    Button1,
    N2,
    UpDown1,
    UpDown2,
    Timer1
};

/** Elements that take the keyboard focus. */
enum class FocusElement
{
    Edit1,
    MaskEdit1,
    RichEdit2
};

/**
 * The working elements of the main window. The window implements them on its widgets; the
 * tests on a model. All texts are code page 936.
 */
class MainElements
{
public:
    virtual ~MainElements() = default;

    virtual AnsiString text(TextElement element) const = 0;
    virtual void setText(TextElement element, const AnsiString& text) = 0;

    /** CheckBox1: random sample on. */
    virtual bool randomSample() const = 0;

    virtual bool enabled(SwitchElement element) const = 0;
    virtual void setEnabled(SwitchElement element, bool on) = 0;

    virtual void setFocus(FocusElement element) = 0;

    /**
     * A running test's lock: Edit1 and MaskEdit1 read-only and RichEdit2 refusing every paste
     * and drop; unlocked, all as before.
     */
    virtual void setInputLocked(bool locked) = 0;

    /** RichEdit1's whole text, paragraphs separated by CR LF; valid until the box changes. */
    virtual const AnsiString& sampleText() const = 0;
    /** Replaces RichEdit1's whole content. */
    virtual void loadSample(const RichText& content) = 0;
    /**
     * Colours RichEdit1: its first `redBytes` bytes red, the rest black, replacing the colours
     * the content brought; the end of the red part is scrolled into view.
     */
    virtual void colourSample(std::size_t redBytes) = 0;

    /** RichEdit2's whole text, paragraphs separated by CR LF; valid until the box changes. */
    virtual const AnsiString& typedText() const = 0;
    /**
     * How many first bytes of the sample and of the typed text are both as they were at the
     * previous call: the scoring pass asks once per change and compares only what follows.
     */
    virtual std::size_t takeUnchangedBytes() = 0;
    /**
     * RichEdit2's change since the previous call, in bytes of typedText(): the span of the text
     * of then that was replaced, what replaced it, and whether an input method committed it.
     * Each call starts anew; nothing changed gives an empty change at the text's end.
     */
    virtual TypedChange takeTypedChange() = 0;
    /** Replaces RichEdit2's text (a test taken up again); raises its change event. */
    virtual void setTypedText(const AnsiString& text) = 0;
    /** Empties RichEdit2; this raises its change event, as a keystroke does. */
    virtual void clearTypedText() = 0;
    virtual bool typingReadOnly() const = 0;
    /** Read-only also drops an input method's open text, so that nothing arrives afterwards. */
    virtual void setTypingReadOnly(bool readOnly) = 0;

    /** True when a clipboard offers text; throws EClipboardError when it cannot be opened. */
    virtual bool clipboardHasText() = 0;
    /** Empties the clipboards; throws EClipboardError when one cannot be opened. */
    virtual void clearClipboard() = 0;

    /** The message box: shows the text and waits until it is closed. */
    virtual void showMessage(const AnsiString& text) = 0;
    /**
     * The error box, as for an error that left a handler: shows the error (its detail too) and
     * waits until it is closed. For a failure that must be heard before the handler goes on.
     */
    virtual void showError(const Exception& error) = 0;
    /**
     * A box with one button for each choice; returns the index of the one pressed, or -1
     * when the box was closed without a choice.
     */
    virtual int askChoice(const AnsiString& text, const std::vector<AnsiString>& choices) = 0;
};

} // namespace quarvel::core
