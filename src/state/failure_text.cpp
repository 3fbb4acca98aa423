#include "state/failure_text.h"

#include "domain/format_error.h"
#include "link/link_exception.h"
#include "state/state_logging.h"

#include <QCoreApplication>

#include <stdexcept>

namespace zentile::state {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("zentile::state::FailureText", text);
}

// `key 3: action: "keyCode" is required` -> `missing "keyCode" in key 3, action`; other
// reader messages are short enough to show as they are.
QString readerDetail(const QString &raw)
{
    static const QString required = QStringLiteral(" is required");
    if (!raw.endsWith(required))
        return raw;
    QStringList parts = raw.chopped(required.size()).split(QStringLiteral(": "));
    QString detail = tr("missing %1").arg(parts.takeLast());
    if (!parts.isEmpty())
        detail += QLatin1Char(' ') + tr("in %1").arg(parts.join(QStringLiteral(", ")));
    return detail;
}

QString unreadableText(const QString &raw)
{
    static const QString replyPrefix = QStringLiteral("the phone's reply has no ");
    static const QString phonePrefix = QStringLiteral("the phone's ");
    static const QString entryPrefix = QStringLiteral("layer entry");
    if (raw.startsWith(replyPrefix))
        return tr("The phone sent a reply this studio can't read (%1)")
            .arg(tr("missing %1").arg(raw.mid(replyPrefix.size())));
    if (raw.startsWith(phonePrefix))
        return tr("The phone sent a reply this studio can't read (%1)").arg(raw.mid(phonePrefix.size()));
    if (raw.startsWith(entryPrefix))
        return tr("The phone sent a layer list this studio can't read (%1)").arg(raw);
    return tr("The phone sent a layer this studio can't read (%1)").arg(readerDetail(raw));
}

} // namespace

QString failureText(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const link::LinkException &e) {
        const QString code = e.code();
        if (code == QLatin1String("not_linked") || code == QLatin1String("timeout"))
            return e.message();
        if (code == QLatin1String("not_found"))
            return tr("The phone could not find that layer (%1)").arg(code);
        return tr("The phone could not do that (%1)").arg(code);
    } catch (const domain::FormatError &e) {
        const QString raw = QString::fromUtf8(e.what());
        qCWarning(lcState).noquote() << "unreadable reply from the phone:" << raw;
        return unreadableText(raw);
    } catch (const std::invalid_argument &e) {
        // The layer reader's other refusal, such as an action type it does not know.
        const QString raw = QString::fromUtf8(e.what());
        qCWarning(lcState).noquote() << "unreadable layer from the phone:" << raw;
        return tr("The phone sent a layer this studio can't read (%1)").arg(raw);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return tr("Unknown error");
    }
}

} // namespace zentile::state
