/*
 * Lays out the editor page and connects its controls to EditorState, which holds the document, the
 * interaction with the selection, and the push. Buttons, shortcuts and dialogs call into the
 * state; its signals come back to refresh the title bar, the side panel and the push button, so
 * the widgets reread the state instead of keeping copies. Text typed in the key panel is a draft
 * until commitPendingEdits(), which is called before undo, copy, export and leaving. Questions to
 * the user are coroutines, and those that go on to use the screen check that it still exists. The
 * screen ends through close(), which emits closed() once.
 */
#include "ui/editor/editor_screen.h"

#include "async/detached.h"
#include "async/dialog_answer.h"
#include "domain/format_error.h"
#include "state/layers_controller.h"
#include "ui/cells/widget_type_view.h"
#include "ui/editor/editor_canvas.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/editor_palette.h"
#include "ui/editor/key_action_editor.h"
#include "ui/editor/key_names.h"
#include "ui/theme/display_text.h"
#include "ui/theme/elided_label.h"
#include "ui/theme/question_dialog.h"
#include "ui/theme/fonts.h"
#include "ui/theme/notice.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeDatabase>
#include <QMouseEvent>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zentile::ui {

namespace {

constexpr int kArrowBack = 0xE092;
constexpr int kTitleBarHeight = 56;
constexpr int kRedoIcon = 0xE512;

// The canvas area: a tap target that clears the selection, holding the canvas centred in
// a box at most 720 units wide with 24 units of margin on every side.
class CanvasArea : public QWidget
{
public:
    CanvasArea(EditorState &state, QWidget *parent)
        : QWidget(parent)
        , m_state(state)
        , m_canvas(new EditorCanvas(state, this))
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    EditorCanvas *canvas() const { return m_canvas; }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        // An area 1000 wide gives a box of 720, a left edge of 140 + 24 = 164 and a canvas 672
        // wide. At 500 the box fills the area: left is 24 and the canvas 452. The lower bound of 0
        // keeps a tiny area from giving a negative size.
        const int boxWidth = std::min(EditorScreen::kCanvasMaxWidth, width());
        const int left = (width() - boxWidth) / 2 + EditorScreen::kCanvasMargin;
        const int canvasWidth = std::max(0, boxWidth - 2 * EditorScreen::kCanvasMargin);
        const int canvasHeight = std::max(0, height() - 2 * EditorScreen::kCanvasMargin);
        m_canvas->setGeometry(left, EditorScreen::kCanvasMargin, canvasWidth, canvasHeight);
    }
    // The press has to be accepted here, since QWidget ignores it by default and the release would
    // then go to a parent instead of to the handler below.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_state.interaction().clearSelection();
    }

private:
    EditorState &m_state;
    EditorCanvas *m_canvas;
};

// The layer name field with, under it while the content came from a file, the caption
// "Imported from <file>". 260 units wide where the title bar has room, narrower where it
// has not (the window's smallest size with the notice of widgets that don't fit). Without
// the caption the field sits centred in the bar, as a field of the bar's row would.
class NameBox : public QWidget
{
public:
    static constexpr int kPreferredWidth = 260;
    static constexpr int kMinimumWidth = 140;
    static constexpr int kMaximumWidth = 360;

    NameBox(QLineEdit *field, ElidedLabel *caption, int height, QWidget *parent)
        : QWidget(parent)
        , m_field(field)
        , m_caption(caption)
        , m_height(height)
    {
        field->setParent(this);
        caption->setParent(this);
        setMaximumWidth(kMaximumWidth);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return {kPreferredWidth, m_height}; }
    QSize minimumSizeHint() const override { return {kMinimumWidth, m_height}; }

protected:
    bool event(QEvent *event) override
    {
        // There is no layout in this box, so it places its children itself. A child whose size
        // hint changes makes Qt send this event, and refreshTitleBar() posts one when the caption
        // comes or goes.
        if (event->type() == QEvent::LayoutRequest)
            place();
        return QWidget::event(event);
    }
    void resizeEvent(QResizeEvent *) override { place(); }

private:
    void place()
    {
        const int fieldHeight = m_field->sizeHint().height();
        // isVisibleTo() asks whether the caption would show along with this box, so the placing is
        // right even before the window is on screen. In a height of 56, a field of 30 with a
        // caption of 16 starts at 5; without the caption it starts at 13.
        const int captionHeight = m_caption->isVisibleTo(this) ? m_caption->sizeHint().height() : 0;
        const int top = (height() - fieldHeight - captionHeight) / 2;
        m_field->setGeometry(0, top, width(), fieldHeight);
        if (captionHeight > 0)
            m_caption->setGeometry(2, top + fieldHeight, width() - 2, captionHeight);
    }

    QLineEdit *m_field;
    ElidedLabel *m_caption;
    int m_height;
};

// The answers of the question before leaving with unpushed changes (Cancel rejects).
constexpr int kLeavePush = 2;
// These answers begin at 2 to stay clear of QDialog::Rejected (0) and QDialog::Accepted (1), which
// share the same result value.
constexpr int kLeaveDiscard = 3;
// The answers of the question on a file of several layers (Cancel rejects).
constexpr int kImportFirst = 2;
constexpr int kImportAll = 3;

} // namespace

// The state is created in the initialiser list because the title bar, the canvas and the side
// panel read it while they are built. Connections follow once these widgets exist, and the first
// refresh comes last.
EditorScreen::EditorScreen(state::LayersController &layers, std::optional<domain::LayerDefinition> layer, QWidget *parent)
    : QWidget(parent)
    , m_state(std::make_unique<EditorState>(layers, std::move(layer)))
{
    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, Theme::colors().screenBackground);
    setPalette(background);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTitleBar());
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    auto *area = new CanvasArea(*m_state, this);
    m_canvas = area->canvas();
    connect(m_canvas, &EditorCanvas::openSelectionRequested, this, [this] {
        if (m_panel)
            m_panel->labelField()->setFocus(Qt::TabFocusReason);
    });
    body->addWidget(area, 1);
    body->addWidget(buildSidePanel());
    column->addLayout(body, 1);

    EditorDocument &document = m_state->document();
    EditorInteraction &interaction = m_state->interaction();
    EditorPush &pushing = m_state->push();
    // The push and the interaction decide when a question is needed; the screen only supplies the
    // dialogs.
    pushing.setReplaceConfirmer([this](ReplaceDialogTexts texts) { return confirmReplace(std::move(texts)); });
    interaction.setOffGridConfirmer([this](int widgets) { return confirmOffGrid(widgets); });
    connect(&interaction, &EditorInteraction::selectionChanged, this, &EditorScreen::showSelection);
    // The serial number tells which selection the panel was made for. When the selection has moved
    // on but showSelection() has not yet run, the numbers differ and the panel is left alone, so
    // it does not receive the key of another widget.
    const auto refreshPanel = [this] {
        if (m_panel && m_state->interaction().selectionSerial() == m_panelSerial) {
            m_panel->setSmartKey(m_state->interaction().selectedKey());
            refreshPreview();
        }
    };
    connect(&document, &EditorDocument::changed, this, refreshPanel);
    connect(&interaction, &EditorInteraction::changed, this, refreshPanel);
    connect(&pushing, &EditorPush::savingChanged, this, &EditorScreen::refreshPushButton);
    connect(&pushing, &EditorPush::pushed, this, [this] { close(true); });
    connect(&pushing, &EditorPush::noticeRequested, this,
            [this](const QString &text, std::chrono::milliseconds duration) { Theme::showNotice(this, text, duration); });
    // Lets the document fetch the panel's draft when it commits pending edits. The same serial
    // test keeps the draft of an earlier selection from being written to the widget that is
    // selected now.
    document.setPendingEditsHook([this] {
        if (m_panel && m_state->interaction().selectionSerial() == m_panelSerial)
            m_panel->applyPendingEdits();
    });
    // The name, the marker, the unplaced widgets and the undo state are announced by different
    // signals. refreshTitleBar() rereads all of them each time, so the order in which the signals
    // arrive does not matter.
    connect(&document, &EditorDocument::changed, this, &EditorScreen::refreshTitleBar);
    connect(&interaction, &EditorInteraction::changed, this, &EditorScreen::refreshTitleBar);
    connect(&document, &EditorDocument::unpushedChangesChanged, this, &EditorScreen::refreshTitleBar);
    connect(&document.undoStack(), &QUndoStack::canUndoChanged, this, &EditorScreen::refreshTitleBar);
    connect(&document.undoStack(), &QUndoStack::canRedoChanged, this, &EditorScreen::refreshTitleBar);
    addShortcuts();
    // Signals report changes only, so the starting state is shown by calling the refresh methods
    // directly.
    showSelection();
    refreshPushButton();
    refreshTitleBar();
}

EditorScreen::~EditorScreen()
{
    // Taking the state apart can still emit signals, which must not reach the slots of a screen
    // that is half destroyed.
    QObject::disconnect(&m_state->document().undoStack(), nullptr, this, nullptr);
    QObject::disconnect(&m_state->document(), nullptr, this, nullptr);
    QObject::disconnect(&m_state->interaction(), nullptr, this, nullptr);
    QObject::disconnect(&m_state->push(), nullptr, this, nullptr);
    // The widgets and an open dialog hold references to the state: they go first.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Left to itself, C++ would destroy the members, and m_state among them, before QWidget's
    // destructor deletes the child widgets. The canvas, the panels and the dialogs would then hold
    // dangling references for a while.
    qDeleteAll(children);
}

QWidget *EditorScreen::buildTitleBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(kTitleBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(8);

    auto *back = Theme::makeButton(ButtonKind::Icon, tr("Back"), kArrowBack, bar);
    back->setToolTip(tr("Back"));
    connect(back, &QPushButton::clicked, this, &EditorScreen::requestBack);
    m_back = back;
    row->addWidget(back);

    m_name = new QLineEdit(displayText(m_state->document().name()), bar);
    m_name->setObjectName(QStringLiteral("layerName"));
    m_name->setPlaceholderText(tr("Layer name"));
    m_name->setAccessibleName(tr("Layer name"));
    m_name->setMaximumWidth(360);
    QFont nameFont = Theme::font(TextStyle::TitleLarge);
    nameFont.setPixelSize(18);
    nameFont.setWeight(QFont::Medium);
    m_name->setFont(nameFont);
    const QColor accent = Theme::colors().accentCyan;
    m_name->setStyleSheet(QStringLiteral("QLineEdit#layerName { background: transparent; color: %1; border: none;"
                                         " border-bottom: 1px solid %2; border-radius: 0px; padding: 4px 2px; }"
                                         "QLineEdit#layerName:focus { border: none; border-bottom: 1px solid %3; }")
                              .arg(Theme::colors().onSurface.name(QColor::HexArgb), Theme::white(0.25).name(QColor::HexArgb),
                                   accent.name(QColor::HexArgb)));
    m_name->addAction(materialIcon(icons::kEdit).icon(Theme::white(0.45)), QLineEdit::TrailingPosition);
    // A longer name from the phone is shown whole (up to kMaxDisplayCharacters) and kept
    // exact until it is edited; edits keep it to 20 characters.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString limited = limitTextEdit(displayText(m_state->document().name()), text, kNameLimit);
        if (limited != text) {
            // setText() moves the cursor to the end, so its place is saved first and kept within
            // the shortened text. setText() does not emit textEdited, so this slot is not entered
            // again.
            const int cursor = int(std::min<qsizetype>(m_name->cursorPosition(), limited.size()));
            m_name->setText(limited);
            m_name->setCursorPosition(cursor);
        }
        m_state->document().setName(limited);
    });
    m_importedFrom = new ElidedLabel(QString(), bar);
    m_importedFrom->setObjectName(QStringLiteral("importedFrom"));
    m_importedFrom->setColor(Theme::white(0.6));
    m_importedFrom->setFont(Theme::font(TextStyle::BodySmall));
    m_importedFrom->hide();
    // The box becomes the parent of both the field and the caption, which were created as children
    // of the bar.
    row->addWidget(new NameBox(m_name, m_importedFrom, kTitleBarHeight, bar));
    auto *marker = new QLabel(QStringLiteral("\u25CF"), bar);
    marker->setObjectName(QStringLiteral("unpushedMarker"));
    marker->setToolTip(tr("Unpushed changes"));
    marker->setAccessibleName(tr("Unpushed changes"));
    QPalette markerColor = marker->palette();
    markerColor.setColor(QPalette::WindowText, Theme::colors().accentCyan);
    marker->setPalette(markerColor);
    m_marker = marker;
    row->addWidget(marker);
    m_unplaced = Theme::makeButton(ButtonKind::Text, QString(), icons::kWarningAmber, bar);
    m_unplaced->setObjectName(QStringLiteral("unplacedWidgets"));
    connect(m_unplaced, &QPushButton::clicked, this, &EditorScreen::showUnplacedMenu);
    row->addWidget(m_unplaced);
    row->addStretch(1);

    const auto iconButton = [&](const QString &text, int icon) {
        // Undo and redo are disabled often: their icons say so plainly.
        auto *button = Theme::makeButton(ButtonKind::Icon, text, 0, bar);
        button->setIcon(iconDimmedWhenDisabled(icon));
        button->setIconSize(QSize(20, 20));
        button->setToolTip(text);
        row->addWidget(button);
        return button;
    };
    m_undo = iconButton(tr("Undo"), icons::kUndo);
    connect(m_undo, &QPushButton::clicked, this, [this] {
        // The panel's draft goes into the document before the stack moves, so undo starts from
        // what the user sees and not from the state before the typing. Redo does the same.
        m_state->document().commitPendingEdits();
        m_state->document().undoStack().undo();
    });
    m_redo = iconButton(tr("Redo"), kRedoIcon);
    connect(m_redo, &QPushButton::clicked, this, [this] {
        m_state->document().commitPendingEdits();
        m_state->document().undoStack().redo();
    });
    m_import = Theme::makeButton(ButtonKind::Text, tr("Import\u2026"), 0, bar);
    connect(m_import, &QPushButton::clicked, this, &EditorScreen::importWithDialog);
    row->addWidget(m_import);
    m_export = Theme::makeButton(ButtonKind::Text, tr("Export\u2026"), 0, bar);
    connect(m_export, &QPushButton::clicked, this, &EditorScreen::exportWithDialog);
    row->addWidget(m_export);

    m_push = Theme::makeButton(ButtonKind::Text, tr(kPushText), icons::kCloudUpload, bar);
    connect(m_push, &QPushButton::clicked, this, [this] { push(); });
    row->addWidget(m_push);
    return bar;
}

QWidget *EditorScreen::buildSidePanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("editorSidePanel"));
    panel->setFixedWidth(kSidePanelWidth);
    panel->setStyleSheet(QStringLiteral("QFrame#editorSidePanel { background: #0B0B12; border: none;"
                                        " border-left: 1px solid %1; }"
                                        "QStackedWidget, QScrollArea { background: transparent; }")
                             .arg(Theme::white(0.08).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(panel);
    // The left margin of 1 keeps the children off the border line that the style sheet draws
    // there.
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    // The header stays above the stack, so the grid can be resized both while the palette is shown
    // and while a widget is being edited.
    m_header = new LayerHeader(*m_state, panel);
    column->addWidget(m_header);
    column->addWidget(Theme::makeDivider(panel, 0.08));
    m_sideStack = new QStackedWidget(panel);
    m_palette = new PalettePane(*m_state, m_sideStack);
    // The palette stays in the stack for the life of the screen; key panels are added beside it
    // and removed with each selection.
    m_sideStack->addWidget(m_palette);
    column->addWidget(m_sideStack, 1);
    return panel;
}

void EditorScreen::showSelection()
{
    const domain::SmartKeyPtr selected = m_state->interaction().selectedKey();
    // The selection can be announced again without being a new one. Keeping the panel then
    // preserves its draft, focus and cursor; a changed serial number, or no selected key, replaces
    // it.
    if (m_panel && selected && m_state->interaction().selectionSerial() == m_panelSerial)
        return;
    m_panelSerial = m_state->interaction().selectionSerial();
    if (m_panel) {
        // Its own button may have asked for this: let it return first.
        KeyEditorPanel *old = m_panel;
        // Cleared before the old panel is taken apart, so that slots and the pending edits hook,
        // which test m_panel, do not reach it while it goes.
        m_panel = nullptr;
        // Focus in the panel (Esc, its close or delete button) goes back to the canvas, not
        // to the next control in the window (Back).
        const bool hadFocus = old->isAncestorOf(QApplication::focusWidget());
        // Whether the panel had focus is determined before this point, because removing and hiding
        // it makes Qt move the focus elsewhere.
        m_sideStack->removeWidget(old);
        old->hide();
        old->deleteLater();
        if (hadFocus)
            m_canvas->setFocus(Qt::OtherFocusReason);
    }
    if (!selected) {
        m_sideStack->setCurrentWidget(m_palette);
        return;
    }
    EditorInteraction &interaction = m_state->interaction();
    // The callbacks hold the interaction and not the panel or the screen. It outlives the panel,
    // since the destructor deletes the widgets before the state.
    m_panel = new KeyEditorPanel(
        selected, [&interaction](domain::SmartKeyPtr key) { interaction.applyToSelection(std::move(key)); },
        [&interaction] { interaction.deleteSelection(); }, [&interaction] { interaction.clearSelection(); }, m_sideStack);
    m_sideStack->addWidget(m_panel);
    m_sideStack->setCurrentWidget(m_panel);
    connect(m_panel, &KeyEditorPanel::draftChanged, this, &EditorScreen::refreshPreview);
    refreshPreview();
}

void EditorScreen::refreshPreview()
{
    EditorInteraction &interaction = m_state->interaction();
    const domain::SmartKeyPtr selected = interaction.selectedKey();
    // Without a panel that belongs to the current selection there is no draft, and a preview left
    // from an earlier one is removed.
    if (!m_panel || !selected || interaction.selectionSerial() != m_panelSerial) {
        interaction.setSelectionPreview(nullptr);
        return;
    }
    // Only what the cell shows of the draft: label, icon and colours.
    const domain::SmartKeyPtr built = m_panel->state()._build();
    const auto sameLook = [](const domain::SmartKey &a, const domain::SmartKey &b) {
        return a.label() == b.label() && a.icon() == b.icon() && a.backgroundColorValue() == b.backgroundColorValue()
            && a.labelColorValue() == b.labelColorValue();
    };
    // A draft that looks like the stored key needs no preview, so the canvas goes back to drawing
    // the key itself. This is also how the preview ends once the draft has been applied.
    if (!built || sameLook(*built, *selected)) {
        interaction.setSelectionPreview(nullptr);
        return;
    }
    // This method also runs on EditorInteraction::changed(), so a preview that is already right
    // must not be set again. The base is compared as well: after the key itself was replaced, the
    // preview has to be rebuilt even if the look is equal, because its other fields come from the
    // key.
    const domain::SmartKeyPtr &shown = interaction.selectionPreview();
    if (shown && m_previewBase == selected && sameLook(*shown, *built))
        return; // shown already
    m_previewBase = selected;
    // Starts from the stored key and overwrites four fields. If the label is changed from "Copy"
    // to "Paste" and the action is changed too, the preview says "Paste" but keeps the stored
    // action, size and type.
    domain::SmartKey::Fields fields = selected->fields();
    fields.label = built->label();
    fields.icon = built->icon();
    fields.backgroundColorValue = built->backgroundColorValue();
    fields.labelColorValue = built->labelColorValue();
    interaction.setSelectionPreview(domain::SmartKey::create(std::move(fields)));
}

void EditorScreen::refreshTitleBar()
{
    // The field is written only if it differs, because setText() would throw the cursor to the
    // end. While the user types, the document already holds the same name and the field is left
    // alone; after an undo or an import it differs and is replaced.
    if (const QString shown = displayText(m_state->document().name()); m_name->text() != shown) {
        const QSignalBlocker blocker(m_name);
        m_name->setText(shown);
    }
    m_marker->setVisible(m_state->document().hasUnpushedChanges());
    const QString importedFrom = m_state->document().importedFrom();
    m_importedFrom->setText(importedFrom.isEmpty() ? QString() : tr("Imported from %1").arg(importedFrom));
    m_importedFrom->setToolTip(m_importedFrom->text());
    // Acts only when the caption has to appear or disappear, comparing against its state within
    // the box so that this also works while the window is hidden. The box has no layout to notice
    // the change, so it is sent the request that makes it place the field again.
    if (m_importedFrom->isVisibleTo(m_importedFrom->parentWidget()) != !importedFrom.isEmpty()) {
        m_importedFrom->setVisible(!importedFrom.isEmpty());
        m_importedFrom->parentWidget()->updateGeometry();
        QCoreApplication::postEvent(m_importedFrom->parentWidget(), new QEvent(QEvent::LayoutRequest));
    }
    m_undo->setEnabled(m_state->document().undoStack().canUndo());
    m_redo->setEnabled(m_state->document().undoStack().canRedo());
    // The button is hidden at 0, has a text of its own for 1 and shows the number from 2 on.
    const int unplaced = int(m_state->document().unplacedIndexes().size());
    m_unplaced->setVisible(unplaced > 0);
    m_unplaced->setText(unplaced == 1 ? tr("1 widget doesn't fit the grid")
                                      : tr("%1 widgets don't fit the grid").arg(unplaced));
}

void EditorScreen::showUnplacedMenu()
{
    auto *menu = new QMenu(this);
    // The menu is made anew for each click and deletes itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::vector<int> unplaced = m_state->document().unplacedIndexes();
    for (int index : unplaced) {
        const domain::SmartKey &key = *m_state->document().keys()[size_t(index)];
        const QString text = tr("Select \"%1\" (%2, %3\u00D7%4)")
                                 .arg(displayText(key.label()), widgetTypeText(key.type()))
                                 .arg(key.colSpan())
                                 .arg(key.rowSpan());
        menu->addAction(text, this, [this, index] { m_state->interaction().selectIndex(index); });
    }
    menu->addSeparator();
    // The indexes are asked for again when the entry is chosen, so the deletion works on the
    // widgets that do not fit at that moment.
    menu->addAction(tr("Delete the widgets that don't fit"), this,
                    [this] { m_state->interaction().deleteIndexes(m_state->document().unplacedIndexes()); });
    // popup() returns at once, with the menu's corner at the lower left of the button. The entries
    // act later, through their callbacks.
    menu->popup(m_unplaced->mapToGlobal(QPoint(0, m_unplaced->height())));
}

void EditorScreen::addShortcuts()
{
    const auto shortcut = [this](const QKeySequence &keys, auto action) {
        auto *item = new QShortcut(keys, this);
        // The keys work while the focus is on the screen or on a widget inside it, so other pages
        // of the same window do not trigger them.
        item->setContext(Qt::WidgetWithChildrenShortcut);
        connect(item, &QShortcut::activated, this, action);
    };
    // The shortcut goes through the button: click() does nothing on a disabled one, so keyboard
    // and mouse follow the same rule and the same commit of pending edits.
    shortcut(QKeySequence::Undo, [this] { m_undo->click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [this] { m_redo->click(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), [this] { m_redo->click(); });
    shortcut(QKeySequence::Copy, [this] { copySelection(); });
    shortcut(QKeySequence::Cut, [this] { cutSelection(); });
    shortcut(QKeySequence::Paste, [this] { pasteWidget(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { m_state->interaction().duplicateSelection(); });
    shortcut(QKeySequence::Delete, [this] { m_state->interaction().deleteSelection(); });
    shortcut(QKeySequence(Qt::Key_Escape), [this] { m_state->interaction().clearSelection(); });
    shortcut(QKeySequence::Save, [this] { push(); });
}

void EditorScreen::copySelection()
{
    // Committed first so that the copied JSON holds what the panel shows. With nothing to copy,
    // the clipboard keeps its content.
    m_state->document().commitPendingEdits();
    if (const std::optional<QString> json = m_state->interaction().selectedWidgetJson())
        QGuiApplication::clipboard()->setText(*json);
}

void EditorScreen::cutSelection()
{
    m_state->document().commitPendingEdits();
    if (const std::optional<QString> json = m_state->interaction().selectedWidgetJson()) {
        // The clipboard is filled before the widget is deleted, and without JSON neither step
        // happens, so a cut does not delete something it has not copied.
        QGuiApplication::clipboard()->setText(*json);
        m_state->interaction().deleteSelection();
    }
}

void EditorScreen::pasteWidget()
{
    const QString text = QGuiApplication::clipboard()->text();
    // Here a value is the failure to show, and an empty optional means that the paste went
    // through. Text from other programs arrives here as well, so a refusal is an ordinary result.
    if (const std::optional<QString> failure = m_state->interaction().pasteWidgetJson(text))
        m_state->push().showNotice(*failure);
}

std::optional<QString> EditorScreen::exportTo(const QString &path)
{
    EditorDocument &document = m_state->document();
    document.commitPendingEdits();
    // A layer opened for replacement keeps its id in the file; otherwise each export gets a new
    // custom id.
    const std::string id = document.isReplaceMode() ? document.openedLayer()->id : state::newCustomLayerId().toStdString();
    const std::string text = document.definitionFor(id, document.name().trimmed()).toJsonText();
    // QSaveFile writes to a temporary file and puts it in place of the target only in commit(). If
    // opening, writing or committing fails, a file that was already at the path stays as it was.
    // The conditions run from left to right and stop at the first failure, whose text the message
    // then shows.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !file.commit())
        return tr("Could not write %1: %2").arg(path, file.errorString());
    return std::nullopt;
}

std::optional<QString> EditorScreen::importFrom(const QString &path)
{
    LayerFileRead read = EditorDocument::readLayerFile(path);
    if (!read.refusal.isEmpty())
        return read.refusal;
    // Several layers need an answer first, so the question is started and this method returns at
    // once. An empty result therefore means only that there is nothing to report yet, not that a
    // layer was imported.
    if (read.layers.size() > 1) {
        async::startDetached(askWhichLayers(std::move(read.layers), QFileInfo(path).fileName()),
                             QStringLiteral("question on a file of several layers"));
        return std::nullopt;
    }
    // Relies on a reading without a refusal holding at least one layer. Only the file's name is
    // passed on, not its folder.
    m_state->interaction().importLayer(read.layers.front(), QFileInfo(path).fileName());
    return std::nullopt;
}

QCoro::Task<> EditorScreen::askWhichLayers(std::vector<domain::LayerDefinition> layers, QString fileName)
{
    // One question at a time: a second file with several layers is dropped while the dialog for
    // the first is open. The layers and the name are taken by value because the caller has
    // returned long before the answer comes.
    if (m_layersDialog)
        co_return;
    const QPointer<EditorScreen> self(this);
    Question question;
    question.title = tr("%1 holds %2 layers").arg(fileName).arg(layers.size());
    question.body = tr("Import the first one, \"%1\", into this editor, or add all of them to the phone as new "
                       "layers?")
                        .arg(displayText(QString::fromStdString(layers.front().displayName)));
    question.answers = {{tr("Cancel"), QStringLiteral("cancel"), ButtonKind::Text, QDialog::Rejected},
                        {tr("Add all to the phone"), QStringLiteral("all"), ButtonKind::Text, kImportAll},
                        {tr("Import the first"), QStringLiteral("first"), ButtonKind::Filled, kImportFirst}};
    question.minimumWidth = 400;
    question.maximumWidth = 520;
    // The callback stores the dialog as soon as it exists, which is what the test at the top
    // relies on.
    const int result =
        co_await ask(this, std::move(question), [this](QuestionDialog &dialog) { m_layersDialog = &dialog; });
    if (!self)
        co_return;
    // Cancel, or closing the dialog, matches neither branch and leaves both the editor and the
    // phone untouched.
    if (result == kImportFirst)
        m_state->interaction().importLayer(layers.front(), fileName);
    else if (result == kImportAll)
        co_await m_state->push().pushAsNewLayers(std::move(layers));
}

QIcon FileIconsByName::icon(const QFileInfo &info) const
{
    // Only what the directory entry says: reading a file to guess its kind would block on a
    // FIFO and never end on a device or a file under /proc.
    return QFileIconProvider::icon(info.isDir() ? QFileIconProvider::Folder : QFileIconProvider::File);
}

QString FileIconsByName::type(const QFileInfo &info) const
{
    if (info.isDir())
        return QFileIconProvider::type(info);
    // MatchExtension goes by the name alone, so "numpad.json" is described as JSON without being
    // opened. The default mode may read the content.
    return QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension).comment();
}

QFileDialog *EditorScreen::openFileDialog(const QString &title, QFileDialog::AcceptMode mode, const QString &selected)
{
    // The desktop's own chooser (the portal, where the platform offers it) when there is
    // one; Qt's dialog otherwise, which then looks at names only.
    auto *dialog = new QFileDialog(this, title, QString(), tr("Layer files (*.json)"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontUseCustomDirectoryIcons);
    // A file dialog does not own its icon provider. It is a member of the screen, and the
    // destructor deletes open dialogs before the members go.
    dialog->setIconProvider(&m_fileIcons);
    if (!selected.isEmpty())
        dialog->selectFile(selected);
    m_fileDialog = dialog;
    // open() shows the dialog and returns without waiting. The callers can connect to fileSelected
    // afterwards, because the choice arrives later from the event loop.
    dialog->open();
    return dialog;
}

void EditorScreen::exportWithDialog()
{
    // A layer named " Numpad " is offered as "Numpad.json".
    QFileDialog *dialog = openFileDialog(tr("Export layer"), QFileDialog::AcceptSave,
                                         m_state->document().name().trimmed() + QStringLiteral(".json"));
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (path.isEmpty())
            return;
        if (const std::optional<QString> failure = exportTo(path))
            m_state->push().showNotice(*failure);
    });
}

void EditorScreen::importWithDialog()
{
    QFileDialog *dialog = openFileDialog(tr("Import layer"), QFileDialog::AcceptOpen, QString());
    connect(dialog, &QFileDialog::fileSelected, this, [this](const QString &path) {
        if (path.isEmpty())
            return;
        if (const std::optional<QString> failure = importFrom(path))
            m_state->push().showNotice(*failure);
    });
}

void EditorScreen::requestBack()
{
    // A draft in the panel counts as a change, so it is committed before the question whether
    // there are any.
    m_state->document().commitPendingEdits();
    if (!m_state->document().hasUnpushedChanges()) {
        close(false);
        return;
    }
    async::startDetached(askBeforeLeaving(false), QStringLiteral("question before leaving the editor"));
}

void EditorScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is known for certain only once the screen is shown in it. Showing the screen
    // again does not stack up filters, as Qt keeps one entry for the same filter object. A screen
    // that is its own window installs none.
    if (window() != this)
        window()->installEventFilter(this); // closing the window asks too
}

bool EditorScreen::eventFilter(QObject *watched, QEvent *event)
{
    // After the editor has closed, or once Discard was answered, the event passes, so the
    // window()->close() in askBeforeLeaving() is not questioned again.
    if (watched == window() && event->type() == QEvent::Close && !m_closed && !m_leaving) {
        m_state->document().commitPendingEdits();
        if (m_state->document().hasUnpushedChanges()) {
            // The answer comes later, so the window has to stay open for now: the event is ignored
            // and kept from the window. If the user discards, the window is closed by a second
            // call.
            event->ignore();
            async::startDetached(askBeforeLeaving(true), QStringLiteral("question before closing the window"));
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QCoro::Task<> EditorScreen::askBeforeLeaving(bool closeWindow)
{
    // Back and the window's close button can both lead here; while one question is open, the other
    // request is dropped.
    if (m_leaveDialog)
        co_return;
    const QPointer<EditorScreen> self(this);
    Question question;
    question.title = tr("Unpushed changes");
    question.body = tr("This layer has changes that are not on the phone yet.");
    // Push answers the replace question too: its words come here, and it is not asked again.
    const ReplaceDialogTexts replace = m_state->push().replaceDialogTexts();
    // The body is empty for a layer that was not opened from the phone, and then nothing is added.
    if (!replace.body.isEmpty())
        question.body += QStringLiteral("\n\n") + replace.body;
    question.answers = {{tr("Cancel"), QStringLiteral("cancel"), ButtonKind::Text, QDialog::Rejected},
                        {tr("Discard"), QStringLiteral("discard"), ButtonKind::Text, kLeaveDiscard},
                        {tr("Push"), QStringLiteral("push"), ButtonKind::Filled, kLeavePush}};
    question.minimumWidth = 400;
    const int result =
        co_await ask(this, std::move(question), [this](QuestionDialog &dialog) { m_leaveDialog = &dialog; });
    // The screen may have been destroyed while the question was open, and from here on its members
    // are used.
    if (!self)
        co_return;
    if (result == kLeaveDiscard) {
        close(false);
        if (closeWindow && window() != this) {
            m_leaving = true;
            window()->close();
        }
    } else if (result == kLeavePush) {
        // A successful push closes the editor; a failed one leaves it open with a notice.
        co_await m_state->push().pushLayer(true);
    }
}

void EditorScreen::push()
{
    // A click handler cannot wait for the phone, so the coroutine runs on by itself and reports
    // through the signals of EditorPush. No confirmation is passed here, so replacing an opened
    // layer is asked about in pushLayer().
    async::startDetached(m_state->push().pushLayer(), QStringLiteral("push of the layer"));
}

void EditorScreen::refreshPushButton()
{
    // Read from the push and not from the signal's argument, so the same method also sets the
    // button up in the constructor.
    const bool saving = m_state->push().isSaving();
    m_push->setText(saving ? tr(kPushingText) : tr(kPushText));
    m_push->setEnabled(!saving);
}

void EditorScreen::close(bool pushed)
{
    // Hides QWidget::close() and does not take the widget off the screen; that is up to whoever
    // listens to closed(). The flag makes the first outcome the one that counts, so a Back during
    // a push that then succeeds emits a single signal.
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closed(pushed);
}

Question EditorScreen::offGridQuestion(int widgets)
{
    Question question;
    question.title = tr("No room for every widget");
    // One widget gets a sentence of its own, without a number; the other text names how many are
    // left without a place.
    question.body = widgets == 1 ? tr("A widget in the way finds no free place. It stays in the layer but is not "
                                      "shown until there is room.")
                                 : tr("%1 widgets in the way find no free place. They stay in the layer but are not "
                                      "shown until there is room.")
                                       .arg(widgets);
    question.answers = {{tr("Cancel"), QStringLiteral("cancel"), ButtonKind::Text, QDialog::Rejected},
                        {tr("Move anyway"), QStringLiteral("move"), ButtonKind::Filled, QDialog::Accepted}};
    question.minimumWidth = 400;
    question.maximumWidth = 520;
    return question;
}

QCoro::Task<bool> EditorScreen::confirmOffGrid(int widgets)
{
    const int result =
        co_await ask(this, offGridQuestion(widgets), [this](QuestionDialog &dialog) { m_offGridDialog = &dialog; });
    // Only "Move anyway" gives Accepted. Cancel, and closing the dialog with Esc, give Rejected
    // and so count as no.
    co_return result == QDialog::Accepted;
}

QCoro::Task<bool> EditorScreen::confirmReplace(ReplaceDialogTexts texts)
{
    Question question;
    question.title = texts.title;
    question.body = texts.body;
    question.answers = {{tr("Cancel"), QStringLiteral("cancel"), ButtonKind::Text, QDialog::Rejected},
                        {tr("Replace"), QStringLiteral("replace"), ButtonKind::Filled, QDialog::Accepted}};
    question.minimumWidth = 400;
    question.maximumWidth = 520;
    // The callback runs with the dialog before the answer is awaited: it names the two labels so
    // that they can be found, and keeps the dialog in m_dialog.
    const int result = co_await ask(this, std::move(question), [this](QuestionDialog &dialog) {
        dialog.titleLabel()->setObjectName(QStringLiteral("replaceTitle"));
        dialog.bodyLabel()->setObjectName(QStringLiteral("replaceBody"));
        m_dialog = &dialog;
    });
    co_return result == QDialog::Accepted;
}

} // namespace zentile::ui
