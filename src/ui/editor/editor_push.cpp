/*
 * Runs pushes to the phone as coroutines on the GUI thread and turns their outcome into signals. A
 * push commits pending edits, asks for confirmation where an opened layer would be replaced,
 * raises the saving flag, waits for LayersController and then reports success or a notice. The
 * saving flag is the lock between the two kinds of push: while it is set, neither starts. The
 * object can be destroyed during a wait, so after the waits for the user and the controller a
 * QPointer is tested before members are used.
 */
#include "ui/editor/editor_push.h"

#include "domain/link_protocol.h"
#include "state/layers_controller.h"
#include "ui/editor/editor_document.h"
#include "ui/editor/editor_logging.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <string>

namespace zentile::ui {

EditorPush::EditorPush(EditorDocument &document, state::LayersController &layers, QObject *parent)
    : QObject(parent)
    , m_document(document)
    , m_layers(layers)
{
}

ReplaceDialogTexts EditorPush::replaceDialogTexts() const
{
    const auto &opened = m_document.openedLayer();
    // Empty texts mean that there is no opened layer and so nothing to replace; the question
    // before leaving tests the body for this.
    if (!opened)
        return {};
    const QString name = QString::fromStdString(opened->displayName);
    // The id alone tells the two cases apart: one that begins with "custom_" belongs to a layer
    // made by a user, and any other is treated as a built-in preset.
    const bool preset = !QString::fromStdString(opened->id).startsWith(QLatin1String("custom_"));
    if (preset) {
        return {tr("Replace preset on phone?"),
                tr("This overwrites the built-in \"%1\" preset on the phone with your changes. "
                               "You can revert to the original anytime from the layer list.")
                    .arg(name)};
    }
    return {tr("Replace layer on phone?"),
            tr("This replaces \"%1\" on the phone with your changes.").arg(name)};
}

QCoro::Task<bool> EditorPush::confirmReplace()
{
    // Without a way to ask, the answer is no, so an opened layer is not replaced unasked. A dialog
    // that throws counts as no too.
    if (!m_confirmer)
        co_return false;
    try {
        const ReplaceDialogTexts texts = replaceDialogTexts();
        const bool answer = co_await m_confirmer(texts);
        co_return answer;
    } catch (const std::exception &e) {
        qCWarning(lcEditor) << "replace dialog failed:" << e.what();
        co_return false;
    }
}

QCoro::Task<> EditorPush::pushLayer(bool replaceConfirmed)
{
    const QPointer<EditorPush> self(this);
    // Must come before the name and the definition are read, or text still being typed in the
    // panel would be left out of the push.
    m_document.commitPendingEdits();
    const QString name = m_document.name().trimmed();
    if (name.isEmpty() || m_saving)
        co_return;
    if (m_document.isReplaceMode() && !replaceConfirmed) {
        const bool confirmed = co_await confirmReplace();
        // The saving flag is tested again because another push may have started while the question
        // was open.
        if (!self || !confirmed || m_saving)
            co_return;
    }
    setSaving(true);
    const std::string id =
        m_document.isReplaceMode() ? m_document.openedLayer()->id : state::newCustomLayerId().toStdString();
    // Built once before the wait, so edits made while the phone is answering do not alter what is
    // being sent.
    const domain::LayerDefinition definition = m_document.definitionFor(id, name);
    state::LayersController &layers = m_layers;
    // The exception is kept and handled after the try block, so that the test of self comes first
    // on both paths.
    std::exception_ptr failure;
    try {
        co_await layers.pushLayer(definition);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (!failure) {
        m_document.markPushed();
        Q_EMIT pushed();
    } else {
        const QString text = state::failureText(failure);
        qCWarning(lcEditor).noquote() << "[Zentile Studio] push of" << QString::fromStdString(id) << "failed:" << text;
        Q_EMIT noticeRequested(pushFailureNotice(failure), kNoticeDuration);
        Q_EMIT pushFailed(text);
    }
    // A slot of pushed() may close and delete the editor, and this object with it.
    if (self)
        setSaving(false);
}

QCoro::Task<> EditorPush::pushAsNewLayers(std::vector<domain::LayerDefinition> layers)
{
    // The layers are taken by value: they live in the coroutine's own frame and stay valid over
    // each wait, whatever the caller does with its vector.
    const QPointer<EditorPush> self(this);
    if (m_saving || layers.empty())
        co_return;
    setSaving(true);
    state::LayersController &controller = m_layers;
    qint64 lastId = 0;
    int pushed = 0;
    for (domain::LayerDefinition &layer : layers) {
        // Ids are the time in milliseconds: two layers pushed within one get different ones.
        qint64 id = state::newCustomLayerId().mid(int(qstrlen("custom_"))).toLongLong();
        // If the clock gives 1700000000000 for two layers in a row, the first keeps it and the
        // second becomes 1700000000001. A third in the same millisecond gets ...002.
        id = std::max(id, lastId + 1);
        lastId = id;
        layer.id = "custom_" + std::to_string(id);
        layer.schemaVersion = domain::LayerDefinition::kCurrentSchemaVersion;
        std::exception_ptr failure;
        try {
            co_await controller.pushLayer(layer);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self)
            co_return;
        // Layers sent before the failing one are not taken back; the rest are not tried.
        if (failure) {
            qCWarning(lcEditor).noquote() << "[Zentile Studio] push of" << QString::fromStdString(layer.id)
                                          << "failed:" << state::failureText(failure);
            Q_EMIT noticeRequested(pushFailureNotice(failure), kNoticeDuration);
            setSaving(false);
            co_return;
        }
        ++pushed;
    }
    Q_EMIT noticeRequested(tr("%1 layers added to the phone").arg(pushed), kNoticeDuration);
    setSaving(false);
}

QString EditorPush::pushFailureNotice(std::exception_ptr failure)
{
    const QString code = state::failureCode(failure);
    if (code == QLatin1String(domain::protocol::error::kNotLinked))
        return tr("No phone linked: link your phone and push again");
    if (code == QLatin1String(domain::protocol::error::kTimeout))
        return tr("The phone did not answer in time: check the link and push again");
    if (code == QLatin1String(domain::protocol::error::kLinkClosed))
        return tr("The phone closed the link while receiving the layer");
    // A code without words of its own is shown as it is. Only a failure with no code at all falls
    // through to its text.
    if (!code.isEmpty())
        return tr("The phone refused the layer (%1)").arg(code);
    return tr("The push failed: %1").arg(state::failureText(failure));
}

void EditorPush::showNotice(const QString &text)
{
    Q_EMIT noticeRequested(text, kNoticeDuration);
}

void EditorPush::setSaving(bool saving)
{
    // Emits only on a real change, so listeners see strict pairs of true and false.
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged(saving);
}

} // namespace zentile::ui
