/*
 * Turns a stored exception into one warning line, rethrowing it so that the handlers can pick the
 * text by type.
 */
#include "state/unawaited.h"

#include "link/link_exception.h"

namespace zentile::state {

Q_LOGGING_CATEGORY(lcState, "zentile.state")

void logUnawaitedFailure(const QString &what, std::exception_ptr failure)
{
    QString message;
    try {
        // The pointer must hold an exception; rethrowing a null one is undefined.
        std::rethrow_exception(std::move(failure));
    } catch (const link::LinkException &e) {
        message = e.message();
    } catch (const std::exception &e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("unknown failure");
    }
    // Both arguments go in at once, so a "%2" inside `what` stays literal.
    qCWarning(lcState).noquote() << QStringLiteral("[Zentile Studio] %1 failed: %2").arg(what, message);
}

} // namespace zentile::state
