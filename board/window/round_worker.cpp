// Answers are posted to the application object, which outlives every window, and run only
// while the worker is alive: the flag is read and cleared on the window's thread alone.
#include "round_worker.h"

#include "core/ansi_text.h"
#include "core/errors.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quarvel::board {

RoundWorker::RoundWorker(std::unique_ptr<RoundService> service)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->service = std::move(service);
    std::thread([shared = m_shared] {
        std::unique_lock lock(shared->mutex);
        for (;;) {
            shared->wake.wait(lock, [&] { return shared->stopping || !shared->jobs.empty(); });
            if (shared->stopping)
                return;
            Job job = std::move(shared->jobs.front());
            shared->jobs.pop_front();
            lock.unlock();
            std::function<void()> answer = job(*shared->service);
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(answer),
                                      Qt::QueuedConnection);
            lock.lock();
        }
    }).detach();
}

RoundWorker::~RoundWorker()
{
    *m_alive = false;
    const std::lock_guard lock(m_shared->mutex);
    m_shared->stopping = true;
    m_shared->jobs.clear();
    m_shared->wake.notify_all();
}

QString RoundWorker::messageOf(const std::exception& error)
{
    if (const auto* core = dynamic_cast<const core::Exception*>(&error))
        return QString::fromStdString(core::utf8FromAnsi(core->message()));
    return QString::fromUtf8(error.what());
}

void RoundWorker::post(Job job)
{
    ++m_pending;
    // The answer runs only while this worker is: a window closed meanwhile hears nothing.
    Job guarded = [job = std::move(job), alive = m_alive,
                   pending = &m_pending](RoundService& service) -> std::function<void()> {
        std::function<void()> answer = job(service);
        return [answer = std::move(answer), alive, pending] {
            if (!*alive)
                return;
            --*pending;
            answer();
        };
    };
    const std::lock_guard lock(m_shared->mutex);
    m_shared->jobs.push_back(std::move(guarded));
    m_shared->wake.notify_one();
}

} // namespace quarvel::board
