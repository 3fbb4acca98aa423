/*
 * Turns a caught exception into the sentence a screen shows, or into the link error code it
 * carries. Both public functions rethrow the stored exception and let the catch clauses sort it by
 * type. Link failures are worded by their code, while reader failures are logged raw and then
 * reworded from the fixed phrases in the reader's message. That rewording depends on the exact
 * English wording of those messages: one that matches no phrase is still shown, just less neatly.
 */
#include "state/failure_text.h"

#include "domain/format_error.h"
#include "domain/link_protocol.h"
#include "link/link_exception.h"
#include "state/state_logging.h"

#include <QCoreApplication>

#include <stdexcept>

namespace zentile::state {

namespace {

// The translation context of the texts below.
struct FailureText
{
    Q_DECLARE_TR_FUNCTIONS(zentile::state::FailureText)
};

// `key 3: action: "keyCode" is required` -> `missing "keyCode" in key 3, action`; other
// reader messages are short enough to show as they are.
QString readerDetail(const QString &raw)
{
    static const QString required = QStringLiteral(" is required");
    if (!raw.endsWith(required))
        return raw;
    // For the message above, the split gives three parts: key 3, action and "keyCode". The last is
    // the missing field and the rest are the path to it.
    QStringList parts = raw.chopped(required.size()).split(QStringLiteral(": "));
    QString detail = FailureText::tr("missing %1").arg(parts.takeLast());
    // takeLast() has already removed the field, so an empty list means the message named no path:
    // `"id" is required` becomes just `missing "id"`.
    if (!parts.isEmpty())
        detail += QLatin1Char(' ') + FailureText::tr("in %1").arg(parts.join(QStringLiteral(", ")));
    return detail;
}

QString unreadableText(const QString &raw)
{
    static const QString replyPrefix = QStringLiteral("the phone's reply has no ");
    static const QString phonePrefix = QStringLiteral("the phone's ");
    static const QString entryPrefix = QStringLiteral("layer entry");
    // This test must come before the one for phonePrefix, which also matches such a message and
    // would show "reply has no ..." instead of "missing ...".
    if (raw.startsWith(replyPrefix))
        return FailureText::tr("The phone sent a reply this studio can't read (%1)")
            .arg(FailureText::tr("missing %1").arg(raw.mid(replyPrefix.size())));
    if (raw.startsWith(phonePrefix))
        return FailureText::tr("The phone sent a reply this studio can't read (%1)").arg(raw.mid(phonePrefix.size()));
    if (raw.startsWith(entryPrefix))
        return FailureText::tr("The phone sent a layer list this studio can't read (%1)").arg(raw);
    return FailureText::tr("The phone sent a layer this studio can't read (%1)").arg(readerDetail(raw));
}

} // namespace

QString failureText(std::exception_ptr error)
{
    // Rethrowing a null exception_ptr is undefined behaviour, so no error ends here with an empty
    // text.
    if (!error)
        return {};
    // The specific types must stay ahead of std::exception: LayerOpenInEditor derives from it and
    // would otherwise show its untranslated what().
    try {
        std::rethrow_exception(error);
    } catch (const link::LinkException &e) {
        const QString code = e.code();
        if (code == QLatin1String(domain::protocol::error::kNotLinked))
            return FailureText::tr("No phone linked — scan the QR code first.");
        if (code == QLatin1String(domain::protocol::error::kTimeout))
            return FailureText::tr("The phone didn't answer in time.");
        if (code == QLatin1String(domain::protocol::error::kLinkClosed))
            return FailureText::tr("The phone closed the link before answering.");
        if (code == QLatin1String(domain::protocol::error::kNotFound))
            return FailureText::tr("The phone could not find that layer (%1)").arg(code);
        // Codes without a sentence of their own end here, so a new code from the phone still
        // shows: bad_layer gives "The phone could not do that (bad_layer)".
        return FailureText::tr("The phone could not do that (%1)").arg(code);
    } catch (const LayerOpenInEditor &) {
        return FailureText::tr("This layer is open in the editor: close the editor before deleting it");
    } catch (const domain::FormatError &e) {
        const QString raw = QString::fromUtf8(e.what());
        qCWarning(lcState).noquote() << "unreadable reply from the phone:" << raw;
        return unreadableText(raw);
    } catch (const std::invalid_argument &e) {
        // The layer reader's other refusal, such as an action type it does not know.
        const QString raw = QString::fromUtf8(e.what());
        qCWarning(lcState).noquote() << "unreadable layer from the phone:" << raw;
        return FailureText::tr("The phone sent a layer this studio can't read (%1)").arg(raw);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return FailureText::tr("Unknown error");
    }
}

QString failureCode(std::exception_ptr error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const link::LinkException &e) {
        return e.code();
    } catch (...) {
        // An empty result does not mean success: a null error and any exception other than
        // LinkException give the same.
        return {};
    }
}

} // namespace zentile::state
