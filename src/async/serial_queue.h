#pragma once

#include "async/completion.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <variant>

namespace zentile::async {

// Jobs that must not interleave (the receiver's input steps, the link's requests) run one
// at a time, in the order they were queued; a job starts once every earlier one has
// finished, whatever its outcome. Destroying the queue cancels nothing: jobs already queued
// still run in order, so a job that needs its owner must guard it (QPointer, weak_ptr).
// Event-loop thread only.
class SerialQueue
{
public:
    using Job = std::function<QCoro::Task<>()>;

    SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;
    ~SerialQueue();

    // Queues a job that nobody awaits. It starts at once when the queue is idle. Its
    // failure is logged with `what` and does not stop the queue.
    void post(Job job, QString what = QStringLiteral("queued job"));

    // Queues a job and waits for its result; its failure is rethrown here. The time spent
    // waiting for earlier jobs is the caller's to bear: a time-out belongs inside the job.
    template<typename T>
    QCoro::Task<T> run(std::function<QCoro::Task<T>()> job);

    // No job is running or waiting.
    bool isIdle() const;

private:
    struct State;
    static QCoro::Task<> drain(std::shared_ptr<State> state);

    template<typename T>
    using Slot = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
    template<typename T>
    static QCoro::Task<> runInto(std::function<QCoro::Task<T>()> job, std::shared_ptr<Completion<Slot<T>>> done);

    std::shared_ptr<State> m_state;
};

template<typename T>
QCoro::Task<> SerialQueue::runInto(std::function<QCoro::Task<T>()> job, std::shared_ptr<Completion<Slot<T>>> done)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await job();
            done->complete(std::monostate{});
        } else {
            done->complete(co_await job());
        }
    } catch (...) {
        done->fail(std::current_exception());
    }
}

template<typename T>
QCoro::Task<T> SerialQueue::run(std::function<QCoro::Task<T>()> job)
{
    auto done = std::make_shared<Completion<Slot<T>>>();
    post([job = std::move(job), done]() { return runInto<T>(job, done); });
    // Without a time-out the wait ends only with the job's value or its failure.
    std::optional<Slot<T>> value = co_await done->wait();
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*value);
}

} // namespace zentile::async
