#include "injector/portal_injector.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <string>

namespace zentile::injector {

namespace {

constexpr const char *kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char *kSessionInterface = "org.freedesktop.portal.Session";
constexpr uint kKeyboard = 1;
constexpr uint kPointer = 2;
constexpr uint kPersistUntilRevoked = 2;

enum class Stage { Version, Creating, Selecting, Starting, Started, Ended };

QString objectPathText(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    return value.toString();
}

bool hasPortal(const QDBusConnection &bus)
{
    QDBusConnectionInterface *daemon = bus.interface();
    if (!daemon)
        return false;
    const QDBusReply<bool> running = daemon->isServiceRegistered(QString::fromLatin1(PortalInjector::kService));
    if (running.isValid() && running.value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(PortalInjector::kService));
}

} // namespace

// One remote desktop session: CreateSession, SelectDevices and Start, each answered by a
// Response signal on its request object, then Notify* calls until the desktop closes it.
class PortalInjector::Session : public QObject
{
    Q_OBJECT

public:
    Session(QDBusConnection bus, PortalTokenStore tokens)
        : m_bus(std::move(bus))
        , m_tokens(std::move(tokens))
    {
    }

    void begin()
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QString::fromLatin1(kInterface) << QStringLiteral("version");
        watch(m_bus.asyncCall(get), [this](const QDBusMessage &reply) {
            m_version = reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
            create();
        });
    }

    bool isStarted() const { return m_stage == Stage::Started; }
    const QString &failure() const { return m_failure; }

    // Ends our side of the session (nothing is reported).
    void close()
    {
        if (!m_sessionHandle.isEmpty() && m_stage != Stage::Ended) {
            QDBusMessage closing = QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_sessionHandle,
                                                                  QString::fromLatin1(kSessionInterface),
                                                                  QStringLiteral("Close"));
            m_bus.send(closing);
        }
        m_stage = Stage::Ended;
        m_onLost = nullptr;
        stopListening();
    }

    void notify(const QString &method, const QVariantList &values)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                              QString::fromLatin1(kInterface), method);
        QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_sessionHandle)), QVariantMap()};
        arguments += values;
        message.setArguments(arguments);
        m_bus.send(message);
    }

    LossHandler m_onLost;

public Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results)
    {
        stopListening();
        if (response == 1) {
            end(Loss::Refused, "the user refused the remote-input permission");
            return;
        }
        if (response != 0) {
            end(Loss::Closed, "the desktop portal ended the request (response " + std::to_string(response) + ")");
            return;
        }
        switch (m_stage) {
        case Stage::Creating:
            m_sessionHandle = objectPathText(results.value(QStringLiteral("session_handle")));
            m_bus.connect(QString::fromLatin1(kService), m_sessionHandle, QString::fromLatin1(kSessionInterface),
                          QStringLiteral("Closed"), this, SLOT(onClosed(QVariantMap)));
            select();
            break;
        case Stage::Selecting:
            start();
            break;
        case Stage::Starting: {
            m_stage = Stage::Started;
            const QString token = results.value(QStringLiteral("restore_token")).toString();
            if (!token.isEmpty() && m_tokens.store)
                m_tokens.store(token);
            qCInfo(lcInjector).noquote() << "[Zentile Studio] the desktop started the remote-input session";
            break;
        }
        default:
            break;
        }
    }

    void onClosed(const QVariantMap &)
    {
        end(Loss::Closed, "the desktop closed the remote-input session");
    }

private:
    QString nextToken() { return QStringLiteral("zentile%1").arg(++m_tokenCount); }

    // The object a request with this token answers on; subscribed before the call is made.
    void expectResponse(const QString &token)
    {
        QString sender = m_bus.baseService();
        if (sender.startsWith(QLatin1Char(':')))
            sender.remove(0, 1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        listenOn(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
    }

    void listenOn(const QString &path)
    {
        stopListening();
        m_requestPath = path;
        m_bus.connect(QString::fromLatin1(kService), m_requestPath, QString::fromLatin1(kRequestInterface),
                      QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
    }

    void stopListening()
    {
        if (m_requestPath.isEmpty())
            return;
        m_bus.disconnect(QString::fromLatin1(kService), m_requestPath, QString::fromLatin1(kRequestInterface),
                         QStringLiteral("Response"), this, SLOT(onResponse(uint, QVariantMap)));
        m_requestPath.clear();
    }

    // Calls a RemoteDesktop method that answers with a request object.
    void request(const QString &method, const QVariantList &arguments, const QString &token)
    {
        expectResponse(token);
        QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                           QString::fromLatin1(kInterface), method);
        call.setArguments(arguments);
        watch(m_bus.asyncCall(call), [this](const QDBusMessage &reply) {
            // Older portals choose the request path themselves.
            const QString path = objectPathText(reply.arguments().value(0));
            if (!path.isEmpty() && path != m_requestPath)
                listenOn(path);
        });
    }

    void create()
    {
        m_stage = Stage::Creating;
        const QString token = nextToken();
        request(QStringLiteral("CreateSession"),
                {QVariantMap{{QStringLiteral("handle_token"), token},
                             {QStringLiteral("session_handle_token"), nextToken()}}},
                token);
    }

    void select()
    {
        m_stage = Stage::Selecting;
        const QString token = nextToken();
        QVariantMap options{{QStringLiteral("handle_token"), token}, {QStringLiteral("types"), kKeyboard | kPointer}};
        if (m_version >= 2) {
            options.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
            const QString restore = m_tokens.load ? m_tokens.load() : QString();
            if (!restore.isEmpty())
                options.insert(QStringLiteral("restore_token"), restore);
        }
        request(QStringLiteral("SelectDevices"), {QVariant::fromValue(QDBusObjectPath(m_sessionHandle)), options},
                token);
    }

    void start()
    {
        m_stage = Stage::Starting;
        const QString token = nextToken();
        request(QStringLiteral("Start"),
                {QVariant::fromValue(QDBusObjectPath(m_sessionHandle)), QString(),
                 QVariantMap{{QStringLiteral("handle_token"), token}}},
                token);
    }

    template<typename OnReply>
    void watch(const QDBusPendingCall &call, OnReply onReply)
    {
        auto *watcher = new QDBusPendingCallWatcher(call, this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, onReply](QDBusPendingCallWatcher *w) {
            w->deleteLater();
            if (m_stage == Stage::Ended)
                return;
            const QDBusMessage reply = w->reply();
            if (reply.type() == QDBusMessage::ErrorMessage) {
                end(Loss::Closed, "the desktop portal failed: " + reply.errorMessage().toStdString());
                return;
            }
            onReply(reply);
        });
    }

    void end(Loss loss, const std::string &reason)
    {
        if (m_stage == Stage::Ended)
            return;
        m_stage = Stage::Ended;
        m_failure = QString::fromStdString(reason);
        stopListening();
        qCInfo(lcInjector).noquote() << "[Zentile Studio]" << m_failure;
        // The handler may end the injector that owns this session: take it off first.
        const LossHandler handler = std::move(m_onLost);
        m_onLost = nullptr;
        if (handler)
            handler(loss, reason);
    }

    QDBusConnection m_bus;
    PortalTokenStore m_tokens;
    Stage m_stage = Stage::Version;
    uint m_version = 0;
    int m_tokenCount = 0;
    QString m_requestPath;
    QString m_sessionHandle;
    QString m_failure;
};

PortalInjector::PortalInjector(QDBusConnection bus, PortalTokenStore tokens)
{
    if (!bus.isConnected())
        throw BackendUnavailable("no session bus");
    if (!hasPortal(bus))
        throw BackendUnavailable("no desktop portal on the session bus");
    m_session = new Session(std::move(bus), std::move(tokens));
    m_session->begin();
}

PortalInjector::~PortalInjector()
{
    m_session->close();
    m_session->deleteLater();
}

bool PortalInjector::isStarted() const
{
    return m_session->isStarted();
}

void PortalInjector::setLossHandler(LossHandler handler)
{
    m_session->m_onLost = std::move(handler);
}

QCoro::Task<> PortalInjector::ready()
{
    if (!m_session->isStarted()) {
        throw NativeCallError(m_session->failure().isEmpty()
                                  ? std::string("the desktop has not started the remote-input session yet")
                                  : m_session->failure().toStdString());
    }
    co_return;
}

QCoro::Task<> PortalInjector::scroll(int axis, int steps)
{
    if (axis != 0 && axis != 1)
        throw NativeCallError("no scroll axis " + std::to_string(axis));
    co_await ready();
    m_session->notify(QStringLiteral("NotifyPointerAxisDiscrete"), {uint(axis), steps});
}

void PortalInjector::sendKey(int evdevCode, bool down)
{
    m_session->notify(QStringLiteral("NotifyKeyboardKeycode"), {evdevCode, uint(down ? 1 : 0)});
}

void PortalInjector::sendConsumer(const keymap::ConsumerKey &key, bool down)
{
    sendKey(int(key.evdevCode), down);
}

void PortalInjector::sendMotion(int dx, int dy)
{
    m_session->notify(QStringLiteral("NotifyPointerMotion"), {double(dx), double(dy)});
}

void PortalInjector::sendButton(const keymap::PointerButton &button, bool down)
{
    m_session->notify(QStringLiteral("NotifyPointerButton"), {int(button.evdevCode), uint(down ? 1 : 0)});
}

} // namespace zentile::injector

#include "portal_injector.moc"
