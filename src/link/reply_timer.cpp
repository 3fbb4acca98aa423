/*
 * Times a reply with a single-shot QTimer that the returned handle owns.
 */
#include "link/reply_timer.h"

#include <QTimer>

namespace zentile::link {

ReplyTimer systemReplyTimer()
{
    return [](std::chrono::milliseconds timeout, std::function<void()> expire) -> std::shared_ptr<void> {
        auto timer = std::make_shared<QTimer>();
        timer->setSingleShot(true);
        QObject::connect(timer.get(), &QTimer::timeout, std::move(expire));
        timer->start(timeout);
        // Dropping the last handle destroys the timer, so a pending expiry never fires.
        return timer;
    };
}

} // namespace zentile::link
