// The history of a PC in a contest hall: each test kept at home, then handed to the sender.
#pragma once

#include "core/finished_test.h"
#include "hall_sender.h"

namespace quarvel::hall {

class SendingHistory : public core::TestHistory
{
public:
    SendingHistory(core::TestHistory& local, HallSender& sender) : m_local(local), m_sender(sender)
    {
    }

    /** Keeps the test at home as ever; the sender is woken whether that worked or not. */
    void append(const core::FinishedTest& test) override
    {
        struct WakeAfter
        {
            HallSender& sender;
            ~WakeAfter() { sender.wake(); }
        } wake{m_sender};
        m_local.append(test);
    }

private:
    core::TestHistory& m_local;
    HallSender& m_sender;
};

} // namespace quarvel::hall
