// The statuses a sender reports on its thread, kept for a test to look at.
#pragma once

#include "hall/hall_sender.h"

#include <mutex>
#include <vector>

namespace quarvel::testing {

class StatusLog
{
public:
    hall::HallSender::StatusReport report()
    {
        return [this](const hall::HallStatus& status) {
            std::lock_guard lock(m_mutex);
            m_statuses.push_back(status);
        };
    }
    hall::HallStatus last() const
    {
        std::lock_guard lock(m_mutex);
        if (!m_statuses.empty())
            return m_statuses.back();
        hall::HallStatus none;
        none.waiting = -1;
        return none;
    }

    std::vector<hall::HallStatus> all() const
    {
        std::lock_guard lock(m_mutex);
        return m_statuses;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<hall::HallStatus> m_statuses;
};

} // namespace quarvel::testing
