// The typing program's services, built by its start-up before the window and outliving it.
#pragma once

#include "ui/Main/main_form_services.h"

#include <memory>
#include <string>

namespace quarvel::store {
class HistoryJournal;
class HistoryStore;
} // namespace quarvel::store

namespace quarvel::app {

/**
 * The history, the journal of the running test, the contest hall's link and its rounds, for
 * one program folder. They go in the reverse order: the rounds, then the hall link (which sends
 * into the history), before the journal and the history.
 */
class TypingServices
{
public:
    explicit TypingServices(const std::string& programFolder);
    ~TypingServices();
    TypingServices(const TypingServices&) = delete;
    TypingServices& operator=(const TypingServices&) = delete;

    /** What the window is handed; valid while this lives. */
    ui::MainFormServices forWindow();

private:
    std::unique_ptr<store::HistoryStore> m_history;
    std::unique_ptr<store::HistoryJournal> m_journal;
    std::unique_ptr<ui::HallLink> m_hall;
    std::unique_ptr<ui::RoundLink> m_rounds; ///< goes first: its watcher reports into it
};

} // namespace quarvel::app
