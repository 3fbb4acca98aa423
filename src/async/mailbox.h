#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <functional>
#include <mutex>
#include <utility>

namespace zentile::async {

// Reaches an object on its own thread from any thread, for as long as it exists: what a
// thread of the input path tells the GUI. The owner closes the mailbox before it goes;
// calls posted after that are dropped, and so are calls still queued when it is destroyed.
// Shared (std::shared_ptr) by the owner and whoever posts.
template<typename Owner>
class Mailbox
{
public:
    explicit Mailbox(Owner *owner)
        : m_owner(owner)
    {
    }

    // Runs `call` with the owner on the owner's thread: at once when that is this thread,
    // queued otherwise; not at all once the mailbox is closed.
    void post(std::function<void(Owner &)> call)
    {
        std::unique_lock lock(m_mutex);
        Owner *owner = m_owner;
        if (!owner)
            return;
        if (owner->thread() == QThread::currentThread()) {
            lock.unlock();
            call(*owner);
            return;
        }
        // Queued while the owner cannot go (close() waits for the lock).
        QMetaObject::invokeMethod(owner, [owner, call = std::move(call)] { call(*owner); }, Qt::QueuedConnection);
    }

    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_owner = nullptr;
    }

private:
    std::mutex m_mutex;
    Owner *m_owner;
};

} // namespace zentile::async
