// The organiser's new round: its title, its sample file, its minutes, its start, its roster.
#pragma once

#include "hall/contest_round.h"

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace quarvel::board {

/** What the dialog asks the server to create: the plan and the roster file's text. */
struct NewRound
{
    hall::RoundPlan plan;
    std::string rosterCsv; ///< the roster file's bytes; empty: no roster
};

class NewRoundDialog : public QDialog
{
    Q_OBJECT

public:
    /** `clockOffsetMs` is the server's clock minus this PC's: a set start is the server's. */
    explicit NewRoundDialog(std::int64_t clockOffsetMs, QWidget* parent = nullptr);

    /**
     * The round as filled in, its files read; none, with the reason shown in a message box,
     * when something is missing or a file cannot be taken.
     */
    std::optional<NewRound> round() const;
    /** Takes the round when it is complete: accept() only then. */
    void accept() override;
    const NewRound& accepted() const { return m_accepted; }

    QLineEdit& title() { return *m_title; }
    QLineEdit& sampleFile() { return *m_sample; }
    QSpinBox& minutes() { return *m_minutes; }
    QRadioButton& startNow() { return *m_now; }
    QRadioButton& startAt() { return *m_at; }
    QDateTimeEdit& startTime() { return *m_startTime; }
    QLineEdit& rosterFile() { return *m_roster; }

private:
    std::int64_t m_clockOffsetMs;
    NewRound m_accepted;
    QLineEdit* m_title;
    QLineEdit* m_sample;
    QSpinBox* m_minutes;
    QRadioButton* m_now;
    QRadioButton* m_at;
    QDateTimeEdit* m_startTime;
    QLineEdit* m_roster;
};

} // namespace quarvel::board
