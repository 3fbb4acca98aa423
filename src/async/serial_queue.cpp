#include "async/serial_queue.h"

#include "async/async_logging.h"
#include "async/detached.h"

#include <deque>

namespace zentile::async {

struct SerialQueue::State
{
    struct Entry
    {
        Job job;
        QString what;
    };
    std::deque<Entry> pending;
    bool running = false;
};

SerialQueue::SerialQueue()
    : m_state(std::make_shared<State>())
{
}

SerialQueue::~SerialQueue() = default;

void SerialQueue::post(Job job, QString what)
{
    m_state->pending.push_back({std::move(job), std::move(what)});
    if (!m_state->running)
        startDetached(drain(m_state), QStringLiteral("serial queue")); // runs until its first suspension
}

bool SerialQueue::isIdle() const
{
    return !m_state->running && m_state->pending.empty();
}

// The drain holds the state, so queued jobs outlive the queue object. Nobody awaits it,
// so it catches everything itself.
QCoro::Task<> SerialQueue::drain(std::shared_ptr<State> state)
{
    state->running = true;
    while (!state->pending.empty()) {
        State::Entry entry = std::move(state->pending.front());
        state->pending.pop_front();
        try {
            co_await entry.job();
        } catch (const std::exception &e) {
            qCWarning(lcAsync).noquote() << entry.what << "failed:" << e.what();
        } catch (...) {
            qCWarning(lcAsync).noquote() << entry.what << "failed";
        }
    }
    state->running = false;
}

} // namespace zentile::async
