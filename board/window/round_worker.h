// The round calls beside the window: the window asks, and hears back on its own thread.
#pragma once

#include "round_service.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

namespace quarvel::board {

/**
 * Owns a RoundService and runs its calls one after another on a pool of one thread; each
 * answer, or the failure's message, comes back on the window's thread. Going, it drops the
 * calls not yet made, stops the one at the server and waits for it: nothing of it, nor its
 * connection, outlives its window.
 */
class RoundWorker : public QObject
{
public:
    explicit RoundWorker(std::unique_ptr<RoundService> service);
    ~RoundWorker() override;

    using Failed = std::function<void(const QString& message)>;

    /**
     * Runs `call` beside the window; then `done` with its answer, or `failed` with the message
     * of what it threw, on the window's thread, unless the worker is gone by then.
     */
    template <class Call, class Done> void ask(Call call, Done done, Failed failed)
    {
        using Answer = std::invoke_result_t<Call, RoundService&>;
        post([call = std::move(call), done = std::move(done),
              failed = std::move(failed)](RoundService& service) mutable -> std::function<void()> {
            try {
                if constexpr (std::is_void_v<Answer>) {
                    call(service);
                    return [done = std::move(done)]() mutable { done(); };
                } else {
                    return [done = std::move(done), answer = call(service)]() mutable {
                        done(std::move(answer));
                    };
                }
            } catch (const std::exception& error) {
                return
                    [failed = std::move(failed), message = messageOf(error)] { failed(message); };
            }
        });
    }

    /** Calls asked and not yet answered on the window's thread. */
    int pending() const { return m_pending; }

    /** A failure's message: the hall's in UTF-8, the core's in code page 936. */
    static QString messageOf(const std::exception& error);

private:
    using Job = std::function<std::function<void()>(RoundService&)>;
    void post(Job job);

    std::unique_ptr<RoundService> m_service;
    /** Set as the worker goes: the calls still waiting are passed over. */
    std::atomic<bool> m_stopping = false;
    int m_pending = 0;
    /** One thread: the calls share one connection, in the order asked. */
    QThreadPool m_pool;
};

} // namespace quarvel::board
