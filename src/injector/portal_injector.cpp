/*
 * Injects input through the desktop's remote-desktop portal over D-Bus. Session walks one way
 * through its stages: begin() reads the portal version, then CreateSession, SelectDevices and
 * Start are sent in turn, each step beginning when onResponse() gets the answer to the last. The
 * send methods queue calls with notify(), pump() sends them one by one once the session has
 * started, and delivered() waits for their answers through the Delivery objects. PortalInjector
 * holds the Session and forwards to it; both end() and close() fail whatever is still waiting.
 */
#include "injector/portal_injector.h"

#include "async/completion.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QObject>
#include <QTimer>
#include <QVariantMap>

#include <deque>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace zentile::injector {

namespace {

constexpr const char *kRequestInterface = "org.freedesktop.portal.Request";
constexpr const char *kSessionInterface = "org.freedesktop.portal.Session";
constexpr uint kKeyboard = 1;
constexpr uint kPointer = 2;
constexpr uint kPersistUntilRevoked = 2;
// A Notify call the desktop has not answered by then counts as refused, and the next goes out.
constexpr int kReplyTimeoutMs = 2000;

// The order matters: isAsking() takes each stage between Idle and Started as still asking, so a
// new step before the session runs belongs between those two.
enum class Stage { Idle, Version, Creating, Selecting, Starting, Started, Ended };

using Delivery = async::Completion<std::monostate>;

// Accepts a path sent either as a D-Bus object path or as a plain string.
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
    // A portal that is not running yet still counts when the bus can start it on demand.
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(QString::fromLatin1(PortalInjector::kService));
}

} // namespace

// One remote desktop session: CreateSession, SelectDevices and Start, each answered by a
// Response signal on its request object, then Notify* calls, one in flight at a time, until
// the desktop closes it.
class PortalInjector::Session : public QObject
{
    Q_OBJECT

public:
    Session(QDBusConnection bus, PortalTokenStore tokens)
        : m_bus(std::move(bus))
        , m_tokens(std::move(tokens))
    {
    }

    // Nothing may be left waiting on a Delivery once the queue that would settle it is gone.
    ~Session() override { failOutstanding(); }

    void begin()
    {
        // Only the first call does anything: later ones find another stage, and an ended session
        // is not started again.
        if (m_stage != Stage::Idle)
            return;
        m_stage = Stage::Version;
        changed();
        QDBusMessage get = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << QString::fromLatin1(kInterface) << QStringLiteral("version");
        watch(m_bus.asyncCall(get), [this](const QDBusMessage &reply) {
            // The property comes wrapped in a D-Bus variant. A reply without one yields 0, which
            // select() treats like a version below 2.
            m_version = reply.arguments().value(0).value<QDBusVariant>().variant().toUInt();
            create();
        });
    }

    Stage stage() const { return m_stage; }
    bool isStarted() const { return m_stage == Stage::Started; }
    bool isAsking() const { return m_stage > Stage::Idle && m_stage < Stage::Started; }
    const QString &failure() const { return m_failure; }
    int dropped() const { return m_dropped; }

    void countDropped()
    {
        ++m_dropped;
        changed();
    }

    // Ends our side of the session (nothing is reported). Calls not yet answered fail.
    void close()
    {
        // Without a handle CreateSession has not been answered, so there is no path to send Close
        // to.
        if (!m_sessionHandle.isEmpty() && m_stage != Stage::Ended) {
            QDBusMessage closing = QDBusMessage::createMethodCall(QString::fromLatin1(kService), m_sessionHandle,
                                                                  QString::fromLatin1(kSessionInterface),
                                                                  QStringLiteral("Close"));
            m_bus.send(closing);
        }
        if (m_failure.isEmpty())
            m_failure = QStringLiteral("the remote-input session was closed");
        m_stage = Stage::Ended;
        // The owner is going away, so neither handler may run again, not even from a change
        // already posted.
        m_onLost = nullptr;
        m_onChange = nullptr;
        stopListening();
        failOutstanding();
    }

    // Queues a Notify call behind the ones not answered yet. A pointer motion behind another
    // one that has not gone out is merged into it. Throws when the session has ended.
    void notify(const QString &method, const QVariantList &values, bool motion = false)
    {
        if (m_stage == Stage::Ended)
            throw NativeCallError(m_failure.toStdString());
        // Only the last queued call is looked at, so a motion is never merged across a click or
        // key. With (3, 0) waiting, a motion of (2, -1) turns it into (5, -1).
        if (motion && !m_outbox.empty() && m_outbox.back().motion) {
            QVariantList &pending = m_outbox.back().values;
            pending[0] = pending[0].toDouble() + values.value(0).toDouble();
            pending[1] = pending[1].toDouble() + values.value(1).toDouble();
            return;
        }
        // A motion gets no Delivery, so delivered() does not wait for it and its failure is not
        // reported; other calls are also listed in m_unsettled for the next delivered().
        Outgoing call{method, values, motion ? nullptr : std::make_shared<Delivery>(), motion};
        if (call.done)
            m_unsettled.push_back(call.done);
        m_outbox.push_back(std::move(call));
        pump();
    }

    // The deliveries of the calls queued since the last take, in order.
    std::vector<std::shared_ptr<Delivery>> takeUnsettled() { return std::exchange(m_unsettled, {}); }

    int unanswered() const { return int(m_outbox.size()) + (m_inFlight ? 1 : 0); }

    LossHandler m_onLost;
    ChangeHandler m_onChange;

public Q_SLOTS:
    void onResponse(uint response, const QVariantMap &results)
    {
        // Each request is answered once, so the subscription goes before the next step sets up its
        // own.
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
            // Closed is subscribed as soon as the handle is known, so a session the desktop closes
            // before Start is answered is noticed too.
            m_bus.connect(QString::fromLatin1(kService), m_sessionHandle, QString::fromLatin1(kSessionInterface),
                          QStringLiteral("Closed"), this, SLOT(onClosed(QVariantMap)));
            select();
            break;
        case Stage::Selecting:
            start();
            break;
        case Stage::Starting: {
            // Set before pump(), which sends nothing in another stage; this releases the calls
            // queued so far.
            m_stage = Stage::Started;
            const QString token = results.value(QStringLiteral("restore_token")).toString();
            if (!token.isEmpty() && m_tokens.store)
                m_tokens.store(token);
            qCInfo(lcInjector).noquote() << "[Zentile Studio] the desktop started the remote-input session";
            changed();
            pump();
            break;
        }
        default:
            break;
        }
    }

    void onClosed(const QVariantMap &)
    {
        // The same signal means different losses: a running session was stopped on the desktop,
        // while one that never started could not be set up.
        if (m_stage == Stage::Started)
            end(Loss::Stopped, "the desktop stopped the remote-input session");
        else
            end(Loss::Closed, "the desktop closed the remote-input session");
    }

private:
    struct Outgoing {
        QString method;
        QVariantList values;
        std::shared_ptr<Delivery> done; // null for a motion: nothing waits for it
        bool motion = false;
    };

    // Sends the next queued call when none is in flight.
    void pump()
    {
        // May be called whenever something changed: the three tests make it do nothing until a
        // call can go out.
        if (m_inFlight || m_outbox.empty() || m_stage != Stage::Started)
            return;
        Outgoing call = std::move(m_outbox.front());
        m_outbox.pop_front();
        QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                                              QString::fromLatin1(kInterface), call.method);
        QVariantList arguments{QVariant::fromValue(QDBusObjectPath(m_sessionHandle)), QVariantMap()};
        arguments += call.values;
        message.setArguments(arguments);
        // Recorded before the answer can arrive; failOutstanding() uses the pair to fail a call
        // that has already left the queue.
        m_inFlight = true;
        m_inFlightDone = call.done;
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message, kReplyTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this, method = call.method, done = call.done](QDBusPendingCallWatcher *w) {
                    w->deleteLater();
                    if (!m_inFlight || m_inFlightDone != done)
                        return; // failed already, when the session ended
                    m_inFlight = false;
                    m_inFlightDone.reset();
                    const QDBusMessage reply = w->reply();
                    if (done) {
                        if (reply.type() == QDBusMessage::ErrorMessage)
                            done->fail(std::make_exception_ptr(NativeCallError(
                                "the desktop refused " + method.toStdString() + ": " + reply.errorMessage().toStdString())));
                        else
                            done->complete(std::monostate{});
                    }
                    // Waiting for this answer before sending the next keeps presses and releases
                    // in order, and a refusal does not stop the queue.
                    pump();
                });
    }

    // Fails every call that has not been answered: the session is gone.
    void failOutstanding()
    {
        // end() and close() set Ended before this runs, so a waiter that reacts by calling
        // notify() gets an exception instead of queueing a call that would never go out.
        const auto error = std::make_exception_ptr(
            NativeCallError(m_failure.isEmpty() ? std::string("the remote-input session ended") : m_failure.toStdString()));
        if (m_inFlightDone)
            m_inFlightDone->fail(error);
        m_inFlightDone.reset();
        m_inFlight = false;
        for (const Outgoing &call : m_outbox) {
            if (call.done)
                call.done->fail(error);
        }
        m_outbox.clear();
    }

    // Tells the owner, from the event loop, that the stage or the dropped count changed.
    void changed()
    {
        // Several changes before the event loop runs give one call to the handler, which then
        // reads the latest state.
        if (m_changePosted)
            return;
        m_changePosted = true;
        QTimer::singleShot(0, this, [this] {
            m_changePosted = false;
            if (m_onChange)
                m_onChange();
        });
    }

    QString nextToken() { return QStringLiteral("zentile%1").arg(++m_tokenCount); }

    // The object a request with this token answers on; subscribed before the call is made.
    void expectResponse(const QString &token)
    {
        // The portal derives the request path from the caller's unique bus name: ":1.42" with
        // token zentile1 becomes /org/freedesktop/portal/desktop/request/1_42/zentile1.
        QString sender = m_bus.baseService();
        if (sender.startsWith(QLatin1Char(':')))
            sender.remove(0, 1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        listenOn(QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token));
    }

    void listenOn(const QString &path)
    {
        // One subscription at a time; otherwise an answer on the old path would reach onResponse()
        // as well.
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
        // One token names the request, the other the session: zentile1 and zentile2 in a fresh
        // Session, so SelectDevices uses zentile3 and Start zentile4.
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
        // Persistence options exist from version 2 of the interface on, so an older portal is not
        // sent them.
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
            // An answer arriving after the end must not start the next step.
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
        // The first reason wins; later errors and signals of the same session report nothing.
        if (m_stage == Stage::Ended)
            return;
        m_stage = Stage::Ended;
        // Set before failOutstanding(), which builds its exception from it.
        m_failure = QString::fromStdString(reason);
        stopListening();
        failOutstanding();
        qCInfo(lcInjector).noquote() << "[Zentile Studio]" << m_failure;
        // The handler may end the injector that owns this session: take it off first.
        const LossHandler handler = std::move(m_onLost);
        m_onLost = nullptr;
        if (handler)
            handler(loss, reason);
    }

    QDBusConnection m_bus;
    PortalTokenStore m_tokens;
    Stage m_stage = Stage::Idle;
    std::deque<Outgoing> m_outbox;
    bool m_inFlight = false;
    // Null while a motion is in flight, so m_inFlight alone tells whether a call is out.
    std::shared_ptr<Delivery> m_inFlightDone;
    std::vector<std::shared_ptr<Delivery>> m_unsettled;
    int m_dropped = 0;
    bool m_changePosted = false;
    uint m_version = 0;
    int m_tokenCount = 0;
    QString m_requestPath;
    QString m_sessionHandle;
    // Empty until the session ends; then it is the text of later exceptions.
    QString m_failure;
};

// Checks only that a portal can be reached and throws otherwise, so the next backend gets its
// turn. Nobody is asked for permission before begin().
PortalInjector::PortalInjector(QDBusConnection bus, PortalTokenStore tokens)
{
    if (!bus.isConnected())
        throw BackendUnavailable("no session bus");
    if (!hasPortal(bus))
        throw BackendUnavailable("no desktop portal on the session bus");
    m_session = new Session(std::move(bus), std::move(tokens));
}

PortalInjector::~PortalInjector()
{
    // The loss handler may destroy this injector while Session::end() is still on the stack, so
    // the session is shut down now but deleted from the event loop.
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

NativeInjector::Permission PortalInjector::permission() const
{
    if (m_session->isStarted())
        return Permission::Granted;
    return m_session->isAsking() ? Permission::Asking : Permission::NotAsked;
}

void PortalInjector::prepare()
{
    m_session->begin();
}

int PortalInjector::droppedWhileAsking() const
{
    return m_session->dropped();
}

void PortalInjector::setChangeHandler(ChangeHandler handler)
{
    m_session->m_onChange = std::move(handler);
}

int PortalInjector::unanswered() const
{
    return m_session->unanswered();
}

void PortalInjector::countIfAsking()
{
    if (m_session->stage() == Stage::Idle)
        m_session->begin(); // input wanted before anyone asked: ask now
    // A first press in Idle starts the request, which moves the stage to Version, so that same
    // press is counted as dropped.
    if (m_session->isAsking())
        m_session->countDropped();
}

QCoro::Task<> PortalInjector::keyDown(int usage, int modifiers)
{
    countIfAsking();
    return KeyCodeInjector::keyDown(usage, modifiers);
}

QCoro::Task<> PortalInjector::consumerDown(int usage)
{
    countIfAsking();
    return KeyCodeInjector::consumerDown(usage);
}

QCoro::Task<> PortalInjector::mouseButton(int button, bool down)
{
    // Releases are not counted, so each lost click counts once.
    if (down)
        countIfAsking();
    return KeyCodeInjector::mouseButton(button, down);
}

QCoro::Task<> PortalInjector::ready()
{
    // Tells the three cases apart: ended with a reason, still asking, or not asked yet.
    if (!m_session->isStarted()) {
        throw NativeCallError(!m_session->failure().isEmpty() ? m_session->failure().toStdString()
                                  : m_session->isAsking()
                                  ? std::string("the desktop is still asking for the remote-input permission")
                                  : std::string("the desktop has not started the remote-input session yet"));
    }
    co_return;
}

QCoro::Task<> PortalInjector::delivered()
{
    std::exception_ptr failure;
    for (const std::shared_ptr<Delivery> &delivery : m_session->takeUnsettled()) {
        try {
            // Waits for the rest even after a failure and rethrows the first one, so none of the
            // listed calls is still open when the caller goes on.
            co_await delivery->wait();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> PortalInjector::scroll(int axis, int steps)
{
    // Checked before ready(), so a bad axis is reported whatever the stage.
    if (axis != 0 && axis != 1)
        throw NativeCallError("no scroll axis " + std::to_string(axis));
    // notify() would queue the step for a session not started yet; ready() refuses it instead.
    co_await ready();
    m_session->notify(QStringLiteral("NotifyPointerAxisDiscrete"), {uint(axis), steps});
    co_await delivered();
}

void PortalInjector::sendKey(int evdevCode, bool down)
{
    // Qt derives the D-Bus signature from the C++ types, so the signed code and the unsigned state
    // (1 pressed, 0 released) must keep them.
    m_session->notify(QStringLiteral("NotifyKeyboardKeycode"), {evdevCode, uint(down ? 1 : 0)});
}

void PortalInjector::sendCharacter(std::uint32_t keysym, bool down)
{
    m_session->notify(QStringLiteral("NotifyKeyboardKeysym"), {int(keysym), uint(down ? 1 : 0)});
}

void PortalInjector::sendConsumer(const keymap::ConsumerKey &key, bool down)
{
    // Media keys have evdev codes too, so they go out as ordinary keycodes.
    sendKey(int(key.evdevCode), down);
}

void PortalInjector::sendMotion(int dx, int dy)
{
    // Sent as doubles, which notify() adds up when it merges; the final true marks the call as a
    // motion.
    m_session->notify(QStringLiteral("NotifyPointerMotion"), {double(dx), double(dy)}, true);
}

void PortalInjector::sendButton(const keymap::PointerButton &button, bool down)
{
    m_session->notify(QStringLiteral("NotifyPointerButton"), {int(button.evdevCode), uint(down ? 1 : 0)});
}

} // namespace zentile::injector

#include "portal_injector.moc"
