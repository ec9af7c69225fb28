// Every service sits beside the results file, in the program folder.
#include "typing_services.h"

#include "core/program_files.h"
#include "pc/hall/round_watch.h"
#include "store/history_journal.h"
#include "store/history_store.h"
#include "ui/Main/hall_link.h"
#include "ui/Main/round_link.h"

namespace quarvel::app {

TypingServices::TypingServices(const std::string& programFolder)
{
    const std::string historyPath = core::ProgramFiles(programFolder).historyPath();
    m_history = std::make_unique<store::HistoryStore>(historyPath);
    m_journal = std::make_unique<store::HistoryJournal>(historyPath);
    m_hall = std::make_unique<ui::HallLink>(programFolder, historyPath);
    // Rounds are watched only with a Contest.ini that can be used; without, none is ever shown.
    m_rounds = std::make_unique<ui::RoundLink>();
    m_rounds->setPosts(pc::watchRounds(programFolder, m_rounds->seat()));
}

TypingServices::~TypingServices() = default;

ui::MainFormServices TypingServices::forWindow()
{
    return {*m_history, *m_journal, *m_hall, *m_rounds};
}

} // namespace quarvel::app
