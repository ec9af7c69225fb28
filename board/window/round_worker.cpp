// Each call is a task of the worker's pool, its answer handed to the window's thread by a
// future's watcher that is the worker's child: a worker gone takes its watchers, and with them
// every answer still on its way.
#include "round_worker.h"

#include "core/ansi_text.h"
#include "core/errors.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

namespace quarvel::board {

RoundWorker::RoundWorker(std::unique_ptr<RoundService> service) : m_service(std::move(service))
{
    m_pool.setMaxThreadCount(1);
    m_pool.setObjectName(QStringLiteral("round calls"));
}

RoundWorker::~RoundWorker()
{
    m_stopping = true; // the calls still waiting pass over the service
    m_service->stop(); // a call at the server gives up now, not at its timeout
    m_pool.waitForDone();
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
    using Answer = std::function<void()>;
    auto* watcher = new QFutureWatcher<Answer>(this);
    connect(watcher, &QFutureWatcher<Answer>::finished, this, [this, watcher] {
        watcher->deleteLater();
        --m_pending;
        const Answer answer = watcher->result();
        if (answer)
            answer();
    });
    watcher->setFuture(QtConcurrent::run(&m_pool, [this, job = std::move(job)]() -> Answer {
        if (m_stopping)
            return {};
        return job(*m_service);
    }));
}

} // namespace quarvel::board
