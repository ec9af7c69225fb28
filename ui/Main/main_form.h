// The main window: its form, its element adapter and the binding of its events.
#pragma once

#include "main_form_services.h"

#include "core/ansi_text.h"
#include "core/typed_change.h"

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string>

class QTimer;

namespace Ui {
class TMainForm;
}

namespace quarvel::core {
class Clock;
class ProgramFiles;
class TypingTest;
} // namespace quarvel::core

namespace quarvel::pc {
class TestRun;
} // namespace quarvel::pc

namespace quarvel::ui {

class HallLink;
class KeySources;
class MainFormElements;
class RoundLink;
class TUpDown;

/** The program's working window. */
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    /**
     * `programFolder` ends with "/" and holds the sample texts, the notice text and the
     * results file; `services` outlive the window; `clock` draws the random sample (the
     * system clock when none is given).
     */
    TMainForm(const std::string& programFolder, MainFormServices services,
              const core::Clock* clock = nullptr, QWidget* parent = nullptr);
    ~TMainForm() override;

    /** The box that N6Click shows; the application owns it. */
    void setAboutBox(QWidget* aboutBox) { m_aboutBox = aboutBox; }
    /** The box N6Click shows, built by `make` at the first click: a start never needs it. */
    void setAboutBox(std::function<QWidget*()> make) { m_makeAboutBox = std::move(make); }

    // Event handlers, named after the element and the event.
    void FormShow();
    void Button1Click();
    void RichEdit1KeyPress(char& key);
    void RichEdit2Change();
    /** An input-method commit too long to be typing was kept out of the typing box. */
    void RichEdit2CommitRefused(std::size_t byte, const core::AnsiString& commit);
    /**
     * A change no keyboard paid for is about to reach the typing box: true keeps it out, as
     * a contest hall has it, or as a key event a program sent to the window always is.
     */
    bool RichEdit2Unpaid(const core::TypedChange& change);
    void MaskEdit1Change();
    void UpDown2Changing(TUpDown* sender, bool& allowChange, int newPosition);
    void Timer1Timer();
    void N2Click();
    void N5Click();
    void N3Click();
    void N6Click();
    /** Starts the results board (quarvel-board beside the program) on this program's results. */
    void N8Click();
    /** Snaps a box shut that the splitter was dragged to below 30 pixels. */
    void Splitter1Moved();

    Ui::TMainForm& form() { return *ui; }
    core::TypingTest& typingTest();
    RoundLink& rounds() { return m_rounds; }
    KeySources& keySources() { return *m_keySources; }
    QTimer* Timer1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    /** A close during a test asks first; refused, the test goes on. */
    void closeEvent(QCloseEvent* event) override;

private:
    void applyDesignFonts();
    void bindEvents();

    std::unique_ptr<Ui::TMainForm> ui;
    std::unique_ptr<core::Clock> m_systemClock;
    std::unique_ptr<core::ProgramFiles> m_files;
    std::unique_ptr<MainFormElements> m_elements;
    HallLink& m_hall;
    RoundLink& m_rounds;
    std::unique_ptr<pc::TestRun> m_run;
    core::TypingTest* m_test = nullptr; ///< the run's test
    std::unique_ptr<KeySources> m_keySources;
    bool m_keyboardOnly = false; ///< a change no keyboard paid for is refused (a contest hall)
    std::string m_programFolder;
    QWidget* m_aboutBox = nullptr;
    std::function<QWidget*()> m_makeAboutBox;
    bool m_shown = false;
};

} // namespace quarvel::ui
