/*
 * Forwards input calls to one replaceable backend and folds what that backend reports into a
 * single status. Construction, reprobe() and a loss all go through use(), so handlers, key mode
 * and status are set up in one place. Reports of loss, permission and layout come back through the
 * handlers, update m_status and then reach the listener. Awaitable calls hold their own reference
 * to the backend, so a swap halfway through does not destroy what they run on.
 */
#include "injector/session_injector.h"

#include <QString>

namespace zentile::injector {

namespace {

// Keeps the backend alive until the call that runs on it has completed.
QCoro::Task<> onBackend(std::shared_ptr<NativeInjector> backend, QCoro::Task<> call)
{
    // The coroutine frame owns both parameters, so this reference lasts across the suspension even
    // if use() replaces m_backend meanwhile. If the call throws, the reference goes with the frame
    // instead.
    co_await std::move(call);
    backend.reset();
}

} // namespace

SessionInjector::SessionInjector(InputEnvironment environment)
    : m_environment(std::move(environment))
    , m_alive(std::make_shared<bool>(true))
{
    // No listener is set yet, so the first choice is seen only through status().
    use(chooseInputBackend(m_environment));
}

// Clears the flag the handlers share: a running call can keep the backend, and its handlers, alive
// longer than this object.
SessionInjector::~SessionInjector()
{
    *m_alive = false;
}

void SessionInjector::setStatusListener(StatusListener listener)
{
    // The new listener is not called with the current status, only from the next change on.
    m_listener = std::move(listener);
}

void SessionInjector::reprobe()
{
    qCInfo(lcInjector).noquote() << "[Zentile Studio] input: choosing the backend again";
    use(chooseInputBackend(m_environment));
    // Comes after use() has installed the handlers, so a loss or a permission change during
    // preparation is heard.
    m_backend->prepare();
}

void SessionInjector::prepare()
{
    m_backend->prepare();
}

void SessionInjector::use(InputBackendChoice choice)
{
    std::shared_ptr<NativeInjector> previous = std::move(m_backend);
    m_backend = std::shared_ptr<NativeInjector>(std::move(choice.injector));
    // The handlers hold a copy of the shared flag and test it before they touch this object.
    m_backend->setLossHandler([this, alive = m_alive](Loss loss, const std::string &reason) {
        if (*alive)
            onLost(loss, reason);
    });
    m_backend->setChangeHandler([this, alive = m_alive] {
        if (*alive)
            onBackendChanged();
    });
    m_backend->setKeyMode(m_mode);
    // The raw pointer only identifies the backend, so a late report from a replaced one is
    // ignored; a shared pointer here could make the backend own itself through its handler.
    m_backend->setLayoutHandler([this, alive = m_alive, backend = m_backend.get()] {
        if (!*alive || backend != m_backend.get())
            return;
        const std::string layout = m_backend->layoutLabel();
        if (layout == m_status.layout)
            return;
        m_status.layout = layout;
        qCInfo(lcInjector).noquote() << "[Zentile Studio] input: keyboard layout" << QString::fromStdString(layout);
        if (m_listener)
            m_listener(m_status);
    });
    // Empty on the first call, from the constructor.
    if (previous) {
        previous->setLossHandler(nullptr);
        previous->setChangeHandler(nullptr);
        previous->setLayoutHandler(nullptr);
    }
    previous.reset();
    // Needs the new m_backend in place, because withPermission() asks it for its permission.
    m_status = withPermission(std::move(choice.status));
    m_status.layout = m_backend->layoutLabel();
    if (m_listener)
        m_listener(m_status);
}

InputStatus SessionInjector::withPermission(InputStatus status) const
{
    // Other kinds pass through, so a fallback keeps Refused or Stopped. Full with a backend that
    // is asking and has dropped 3 presses becomes Waiting with 3; once it no longer asks, it is
    // Full with 0.
    if (status.kind == InputStatus::Kind::Full || status.kind == InputStatus::Kind::Waiting) {
        const bool asking = m_backend->permission() == Permission::Asking;
        status.kind = asking ? InputStatus::Kind::Waiting : InputStatus::Kind::Full;
        status.dropped = asking ? m_backend->droppedWhileAsking() : 0;
    }
    return status;
}

void SessionInjector::onBackendChanged()
{
    InputStatus next = withPermission(m_status);
    if (next == m_status)
        return;
    m_status = std::move(next);
    if (m_listener)
        m_listener(m_status);
}

void SessionInjector::onLost(Loss loss, const std::string &reason)
{
    const QString lost = QString::fromUtf8(m_backend->name().data(), qsizetype(m_backend->name().size()));
    InputBackendChoice next = chooseInputBackend(m_environment, false);
    qCInfo(lcInjector).noquote() << QStringLiteral("[Zentile Studio] input: %1 lost (%2); now injecting through %3")
                                        .arg(lost, QString::fromStdString(reason),
                                             QString::fromUtf8(next.injector->name().data(),
                                                               qsizetype(next.injector->name().size())));
    // Joins both reasons: "closed" and "no access" give "closed; no access", while an empty second
    // reason leaves "closed" alone.
    next.status.reason = next.status.reason.empty() ? reason : reason + "; " + next.status.reason;
    // Set before use(), whose permission check leaves these two kinds alone; other losses keep the
    // kind that came with the choice.
    if (loss == Loss::Refused)
        next.status.kind = InputStatus::Kind::Refused;
    else if (loss == Loss::Stopped)
        next.status.kind = InputStatus::Kind::Stopped;
    use(std::move(next));
}

QCoro::Task<> SessionInjector::keyDown(int usage, int modifiers)
{
    return onBackend(m_backend, m_backend->keyDown(usage, modifiers));
}

QCoro::Task<> SessionInjector::keyUp(int usage, int modifiers)
{
    return onBackend(m_backend, m_backend->keyUp(usage, modifiers));
}

QCoro::Task<> SessionInjector::consumerDown(int usage)
{
    return onBackend(m_backend, m_backend->consumerDown(usage));
}

QCoro::Task<> SessionInjector::consumerUp(int usage)
{
    return onBackend(m_backend, m_backend->consumerUp(usage));
}

QCoro::Task<> SessionInjector::mouseMove(int dx, int dy)
{
    return onBackend(m_backend, m_backend->mouseMove(dx, dy));
}

QCoro::Task<> SessionInjector::mouseButton(int button, bool down)
{
    return onBackend(m_backend, m_backend->mouseButton(button, down));
}

void SessionInjector::setKeyMode(KeyMode mode)
{
    // Remembered as well as forwarded, since use() hands it to each later backend.
    m_mode = mode;
    m_backend->setKeyMode(mode);
}

void SessionInjector::flush()
{
    m_backend->flush();
}

} // namespace zentile::injector
