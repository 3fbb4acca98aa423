#pragma once

// The layer editor, a full-window page over the main window: the title bar with the name
// field and the push button, the grid canvas, and the side panel with the grid size, the
// widget palette or the key editor panel. Opened by the app shell for a fetched layer
// (replace mode) or for none (create mode); it emits closed() once, after a successful
// push (true) or from the back control (false), and the shell then removes it.

#include "domain/layers/layer_definition.h"
#include "ui/editor/editor_state.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace zentile::state {
class LayersController;
}

namespace zentile::ui {

class EditorCanvas;
class ElidedLabel;
struct Question;
class KeyEditorPanel;
class LayerHeader;
class PalettePane;

// Icons and kinds of files for Qt's own file dialog from their names alone: never by
// reading a file, which blocks on a FIFO and never ends on a device or under /proc.
class FileIconsByName : public QFileIconProvider
{
public:
    QIcon icon(const QFileInfo &info) const override;
    using QFileIconProvider::icon;
    QString type(const QFileInfo &info) const override;
};

class EditorScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kSidePanelWidth = 300;
    static constexpr int kCanvasMaxWidth = 720;
    static constexpr int kCanvasMargin = 24;
    static constexpr int kNameLimit = 20;
    static constexpr const char *kPushText = QT_TR_NOOP("Push to phone");
    static constexpr const char *kPushingText = QT_TR_NOOP("Pushing…");

    // `layers` must outlive the screen.
    EditorScreen(state::LayersController &layers, std::optional<domain::LayerDefinition> layer, QWidget *parent = nullptr);
    ~EditorScreen() override;

    EditorState &state() { return *m_state; }

    QAbstractButton *backButton() const { return m_back; }
    QLineEdit *nameField() const { return m_name; }
    QPushButton *pushButton() const { return m_push; }
    EditorCanvas *canvas() const { return m_canvas; }
    LayerHeader *layerHeader() const { return m_header; }
    PalettePane *palettePane() const { return m_palette; }
    // The key editor panel of the current selection, or null while nothing is selected.
    KeyEditorPanel *keyPanel() const { return m_panel; }
    // The open replace confirmation, if any.
    QDialog *replaceDialog() const { return m_dialog; }
    // The open question before widgets leave the grid, if any.
    QDialog *offGridDialog() const { return m_offGridDialog; }
    // The open import or export file dialog, if any.
    QFileDialog *fileDialog() const { return m_fileDialog; }
    // The open question on a file of several layers, if any.
    QDialog *layersDialog() const { return m_layersDialog; }
    // The open "Push / Discard / Cancel" question, if any.
    QDialog *leaveDialog() const { return m_leaveDialog; }
    QAbstractButton *undoButton() const { return m_undo; }
    QAbstractButton *redoButton() const { return m_redo; }
    QWidget *unpushedMarker() const { return m_marker; }
    // "Imported from <file>" after an import; hidden while the content is the layer's own.
    ElidedLabel *importedFromLabel() const { return m_importedFrom; }
    QAbstractButton *exportButton() const { return m_export; }
    QAbstractButton *importButton() const { return m_import; }
    // "N widgets don't fit the grid"; hidden while every widget has a place.
    QPushButton *unplacedButton() const { return m_unplaced; }

    // The question before a drop or move leaves `widgets` widgets without a place.
    static Question offGridQuestion(int widgets);

    // Back: asks "Push / Discard / Cancel" when there are unpushed changes.
    void requestBack();
    // Writes the layer document, as the phone would receive it, to `path`; an error text
    // on failure.
    std::optional<QString> exportTo(const QString &path);
    // Replaces the content of the layer being edited by the layer document at `path` (the
    // push target stays; EditorDocument::readLayerFile); an error text (and nothing
    // changed) when the file is refused. A file of several layers asks first: the first
    // into the editor, or all of them to the phone as new layers.
    std::optional<QString> importFrom(const QString &path);
    // Clipboard and keyboard operations of the selected widget.
    void copySelection();
    void cutSelection();
    void pasteWidget();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

Q_SIGNALS:
    // The editor is done: after a successful push (pushed = true) or the back control.
    void closed(bool pushed);

private:
    QWidget *buildTitleBar();
    QWidget *buildSidePanel();
    void showSelection();
    // Hands the panel's unapplied label, icon and colours to the canvas.
    void refreshPreview();
    void push();
    void refreshPushButton();
    void close(bool pushed);
    QCoro::Task<bool> confirmReplace(ReplaceDialogTexts texts);
    QCoro::Task<bool> confirmOffGrid(int widgets);
    QCoro::Task<> askWhichLayers(std::vector<domain::LayerDefinition> layers, QString fileName);
    QCoro::Task<> askBeforeLeaving(bool closeWindow);
    void addShortcuts();
    void refreshTitleBar();
    void showUnplacedMenu();
    QFileDialog *openFileDialog(const QString &title, QFileDialog::AcceptMode mode, const QString &selected);
    void exportWithDialog();
    void importWithDialog();

    std::unique_ptr<EditorState> m_state;
    bool m_closed = false;
    QAbstractButton *m_back = nullptr;
    QLineEdit *m_name = nullptr;
    QPushButton *m_push = nullptr;
    EditorCanvas *m_canvas = nullptr;
    LayerHeader *m_header = nullptr;
    PalettePane *m_palette = nullptr;
    QStackedWidget *m_sideStack = nullptr;
    QPointer<KeyEditorPanel> m_panel;
    quint64 m_panelSerial = 0;
    domain::SmartKeyPtr m_previewBase; // the widget the canvas's preview was made from
    QPointer<QDialog> m_dialog;
    QPointer<QDialog> m_leaveDialog;
    QPointer<QDialog> m_offGridDialog;
    QPointer<QDialog> m_layersDialog;
    QPointer<QFileDialog> m_fileDialog;
    FileIconsByName m_fileIcons;
    QAbstractButton *m_undo = nullptr;
    QAbstractButton *m_redo = nullptr;
    QWidget *m_marker = nullptr;
    ElidedLabel *m_importedFrom = nullptr;
    QAbstractButton *m_export = nullptr;
    QAbstractButton *m_import = nullptr;
    QPushButton *m_unplaced = nullptr;
    bool m_leaving = false;
};

} // namespace zentile::ui
