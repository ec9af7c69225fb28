// What the window tests share: a program folder of small files, a fixed clock, a recording
// presenter in place of the modal boxes, the main window with the services of its folder, and
// a main() that runs under the program's frame.
#pragma once

#include "app/typing_services.h"
#include "core/clock_text.h"
#include "frame/application.h"
#include "frame/dialogs.h"
#include "ui/Main/main_form.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <string>

namespace quarvel::testing {

/** Records the boxes instead of showing them; a test may act while a box would be open. */
class RecordingPresenter : public frame::DialogPresenter
{
public:
    void message(const QString& text) override
    {
        messages << text;
        if (onMessage)
            onMessage(text);
    }
    void error(const QString& text) override { errors << text; }
    int choice(const QString& text, const QStringList& offered) override
    {
        questions << text;
        choices << offered;
        if (whileAsking)
            whileAsking();
        return answers.isEmpty() ? -1 : answers.takeFirst();
    }
    void clear()
    {
        messages.clear();
        errors.clear();
        questions.clear();
        choices.clear();
        answers.clear();
        onMessage = nullptr;
        whileAsking = nullptr;
    }

    QStringList messages;
    QStringList errors;
    QStringList questions;
    QList<QStringList> choices;
    QList<int> answers; ///< the buttons pressed, in order; none left: the box is closed
    std::function<void(const QString&)> onMessage;
    /** Runs while a choice box would be open (a box of a desktop runs an event loop). */
    std::function<void()> whileAsking;
};

RecordingPresenter& presenter();

class FixedClock : public core::Clock
{
public:
    core::ClockReading now() const override { return reading; }
    core::ClockReading reading{"13:45:27", 27};
};

/** A program folder with the ten samples and the notice, removed afterwards. */
class ProgramFolder
{
public:
    ProgramFolder();
    ~ProgramFolder();
    std::string folder() const;
    /** Writes a file of the folder; `utf8` is turned into code page 936 first. */
    void writeAnsi(const std::string& name, const QString& utf8) const;
    void writeBytes(const std::string& name, const QByteArray& bytes) const;
    QByteArray read(const std::string& name) const;
    std::string path(const std::string& name) const;

private:
    std::string m_path;
};

/** Code page 936 bytes of a text, to compare with what the program wrote. */
QByteArray ansiBytes(const QString& text);

/** Holds the services so that they are built before the window and go after it. */
struct ServicesOfFolder
{
    explicit ServicesOfFolder(const std::string& folder) : m_services(folder) {}
    app::TypingServices m_services;
};

/** The main window on the services the program's start-up builds for the same folder. */
class MainForm : private ServicesOfFolder, public ui::TMainForm
{
public:
    explicit MainForm(const std::string& folder, const core::Clock* clock = nullptr)
        : ServicesOfFolder(folder), ui::TMainForm(folder, m_services.forWindow(), clock)
    {
    }
};

} // namespace quarvel::testing

/** Runs a Qt Test class under the program's application frame and the recording presenter. */
#define QUARVEL_WINDOW_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        QCoreApplication::setAttribute(Qt::AA_Use96Dpi, true);                                     \
        quarvel::frame::TApplication application(argc, argv);                                      \
        quarvel::frame::setDialogPresenter(&quarvel::testing::presenter());                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
