#pragma once

// The push of the edited layer to the phone, and what the editor says to the user on the
// way: the confirmation before an opened layer is replaced and its texts, the saving flag,
// and the notices (the push's failures, a full grid, the screen's own). Reads an
// EditorDocument; part of EditorState; GUI thread.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "domain/layers/layer_definition.h"

#include <chrono>
#include <exception>
#include <functional>
#include <vector>

namespace zentile::state {
class LayersController;
}

namespace zentile::ui {

class EditorDocument;

struct ReplaceDialogTexts
{
    QString title;
    QString body;
};

class EditorPush : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kNoticeDuration{4000};

    // Asks the user whether to replace the opened layer on the phone; true only for "Replace".
    using ReplaceConfirmer = std::function<QCoro::Task<bool>(ReplaceDialogTexts texts)>;

    // `document` and `layers` must outlive this part.
    EditorPush(EditorDocument &document, state::LayersController &layers, QObject *parent = nullptr);

    bool isSaving() const { return m_saving; }
    void setReplaceConfirmer(ReplaceConfirmer confirmer) { m_confirmer = std::move(confirmer); }
    // The confirmation's texts; they name the layer as it was opened.
    ReplaceDialogTexts replaceDialogTexts() const;

    // Pushes the layer and makes it active, after the confirmation in replace mode (unless
    // the user already gave it in another question: `replaceConfirmed`); emits pushed() on
    // success. Does nothing for a blank name or while a push runs. Never throws.
    QCoro::Task<> pushLayer(bool replaceConfirmed = false);
    // Pushes each of `layers` to the phone as a new layer of its own (a fresh id each), in
    // order, and tells the user how many arrived; stops at the first failure with its
    // notice. The layer being edited is not touched. Never throws.
    QCoro::Task<> pushAsNewLayers(std::vector<domain::LayerDefinition> layers);
    // The notice for a failed push, in plain words from the failure's code.
    static QString pushFailureNotice(std::exception_ptr failure);

    // Shows `text` to the user for kNoticeDuration.
    void showNotice(const QString &text);

Q_SIGNALS:
    void savingChanged(bool saving);
    void noticeRequested(const QString &text, std::chrono::milliseconds duration);
    // The push succeeded: the screen closes.
    void pushed();
    // The push failed; the edits stay. `message` goes to the debug log; the notice shows
    // the failure in plain words.
    void pushFailed(const QString &message);

private:
    QCoro::Task<bool> confirmReplace();
    void setSaving(bool saving);

    EditorDocument &m_document;
    state::LayersController &m_layers;
    ReplaceConfirmer m_confirmer;
    bool m_saving = false;
};

} // namespace zentile::ui
