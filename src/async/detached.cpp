/*
 * Turns the exception of a task nobody awaits into one warning line, rethrowing it locally because
 * an exception_ptr gives no other access to its message.
 */
#include "async/detached.h"

#include "async/async_logging.h"

namespace zentile::async {

void logDetachedFailure(const QString &what, std::exception_ptr failure)
{
    QString message;
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what()); // a link failure's what() is its user text
    } catch (...) {
        // Anything thrown that is no std::exception has no what().
        message = QStringLiteral("unknown failure");
    }
    qCWarning(lcAsync).noquote() << QStringLiteral("[Zentile Studio] %1 failed: %2").arg(what, message);
}

} // namespace zentile::async
