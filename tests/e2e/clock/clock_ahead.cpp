// A file polled, not watched: the test writes it by renaming a new file over it, which a
// watcher of the file itself loses track of.
#include "clock_ahead.h"

#include <QTimer>

#include <fstream>

namespace quarvel::testing {

std::int64_t ClockAhead::Ticks::milliseconds() const
{
    return m_steady.milliseconds() + m_aheadMs.load();
}

std::int64_t ClockAhead::Utc::unixMilliseconds() const
{
    return m_system.unixMilliseconds() + m_aheadMs.load();
}

ClockAhead::ClockAhead(std::string path) : m_path(std::move(path))
{
    read();
    m_poll = new QTimer(this);
    m_poll->setInterval(50);
    connect(m_poll, &QTimer::timeout, this, &ClockAhead::read);
    m_poll->start();
}

void ClockAhead::read()
{
    std::ifstream file(m_path);
    std::int64_t seconds = 0;
    if (!(file >> seconds) || seconds < 0 || seconds > 100'000'000)
        return;
    if (seconds * 1000 > m_aheadMs.load())
        m_aheadMs.store(seconds * 1000);
}

} // namespace quarvel::testing
