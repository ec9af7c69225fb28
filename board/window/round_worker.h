// A thread of its own for the round calls: the window asks, and hears back on its own thread.
#pragma once

#include "round_service.h"

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace quarvel::board {

/**
 * Owns a RoundService and runs its calls one after another on its thread; each answer, or the
 * failure's message, comes back on the thread that made the worker (the window's). Going, it
 * waits on no call: one still at the server runs out on its own, and its answer is dropped.
 */
class RoundWorker
{
public:
    explicit RoundWorker(std::unique_ptr<RoundService> service);
    ~RoundWorker();
    RoundWorker(const RoundWorker&) = delete;
    RoundWorker& operator=(const RoundWorker&) = delete;

    using Failed = std::function<void(const QString& message)>;

    /**
     * Runs `call` on the worker's thread; then `done` with its answer, or `failed` with the
     * message of what it threw, on the window's thread, unless the worker is gone by then.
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

    struct Shared
    {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        bool stopping = false;
        std::unique_ptr<RoundService> service;
    };
    std::shared_ptr<Shared> m_shared;
    /** Read on the window's thread only: false once the worker is gone. */
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    int m_pending = 0;
};

} // namespace quarvel::board
