#include "ui/editor/editor_screen.h"

#include "ui/editor/editor_canvas.h"
#include "ui/editor/editor_palette.h"
#include "ui/editor/key_action_editor.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_icon.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <coroutine>

#include <algorithm>

namespace zentile::ui {

namespace {

constexpr int kArrowBack = 0xE092;
constexpr int kTitleBarHeight = 56;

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
        const int boxWidth = std::min(EditorScreen::kCanvasMaxWidth, width());
        const int left = (width() - boxWidth) / 2 + EditorScreen::kCanvasMargin;
        const int canvasWidth = std::max(0, boxWidth - 2 * EditorScreen::kCanvasMargin);
        const int canvasHeight = std::max(0, height() - 2 * EditorScreen::kCanvasMargin);
        m_canvas->setGeometry(left, EditorScreen::kCanvasMargin, canvasWidth, canvasHeight);
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton)
            m_state.clearSelection();
    }

private:
    EditorState &m_state;
    EditorCanvas *m_canvas;
};

// "Replace … on phone?": finished(Accepted) only for "Replace".
class ReplaceDialog : public QDialog
{
public:
    ReplaceDialog(const ReplaceDialogTexts &texts, QWidget *parent)
        : QDialog(parent)
    {
        setWindowTitle(texts.title);
        setModal(true);
        setMinimumWidth(400);
        setMaximumWidth(520);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 24, 24, 16);
        column->setSpacing(16);
        auto *title = Theme::makeLabel(texts.title, TextStyle::HeadlineSmall, QColor(), this);
        title->setObjectName(QStringLiteral("replaceTitle"));
        column->addWidget(title);
        auto *body = Theme::makeLabel(texts.body, TextStyle::BodyMedium, Theme::colors().onSurfaceVariant, this);
        body->setObjectName(QStringLiteral("replaceBody"));
        body->setWordWrap(true);
        column->addWidget(body);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        auto *cancel = Theme::makeButton(ButtonKind::Text, QStringLiteral("Cancel"), 0, this);
        cancel->setObjectName(QStringLiteral("cancel"));
        auto *replace = Theme::makeButton(ButtonKind::Filled, QStringLiteral("Replace"), 0, this);
        replace->setObjectName(QStringLiteral("replace"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        connect(replace, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(cancel);
        buttons->addWidget(replace);
        column->addLayout(buttons);
    }
};

// Awaits a dialog's result. Resumes at once from the finished signal (a queued resume
// would be lost when a dialog that deletes itself on close is gone first); a dialog
// destroyed before it answers gives Rejected.
class DialogAnswer
{
public:
    explicit DialogAnswer(QDialog *dialog)
        : m_dialog(dialog)
    {
    }

    bool await_ready() const noexcept { return !m_dialog; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_finished = QObject::connect(m_dialog, &QDialog::finished, [this, waiting](int result) {
            m_result = result;
            disconnect();
            waiting.resume();
        });
        m_destroyed = QObject::connect(m_dialog, &QObject::destroyed, [this, waiting] {
            disconnect();
            waiting.resume();
        });
    }
    int await_resume() const noexcept { return m_result; }

private:
    void disconnect()
    {
        QObject::disconnect(m_finished);
        QObject::disconnect(m_destroyed);
    }

    QPointer<QDialog> m_dialog;
    int m_result = QDialog::Rejected;
    QMetaObject::Connection m_finished;
    QMetaObject::Connection m_destroyed;
};

} // namespace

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
    body->addWidget(area, 1);
    body->addWidget(buildSidePanel());
    column->addLayout(body, 1);

    m_state->setReplaceConfirmer([this](ReplaceDialogTexts texts) { return confirmReplace(std::move(texts)); });
    connect(m_state.get(), &EditorState::selectionChanged, this, &EditorScreen::showSelection);
    connect(m_state.get(), &EditorState::changed, this, [this] {
        if (m_panel && m_state->selectionSerial() == m_panelSerial)
            m_panel->setSmartKey(m_state->selectedKey());
    });
    connect(m_state.get(), &EditorState::savingChanged, this, &EditorScreen::refreshPushButton);
    connect(m_state.get(), &EditorState::pushed, this, [this] { close(true); });
    connect(m_state.get(), &EditorState::noticeRequested, this,
            [this](const QString &text, std::chrono::milliseconds duration) { Theme::showNotice(this, text, duration); });
    showSelection();
    refreshPushButton();
}

EditorScreen::~EditorScreen()
{
    // The widgets and an open dialog hold references to the state: they go first.
    const auto children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    qDeleteAll(children);
}

QWidget *EditorScreen::buildTitleBar()
{
    auto *bar = new QWidget(this);
    bar->setFixedHeight(kTitleBarHeight);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 12, 0);
    row->setSpacing(8);

    auto *back = Theme::makeButton(ButtonKind::Icon, QStringLiteral("Back"), kArrowBack, bar);
    back->setToolTip(QStringLiteral("Back"));
    connect(back, &QPushButton::clicked, this, [this] { close(false); });
    m_back = back;
    row->addWidget(back);

    m_name = new QLineEdit(m_state->name(), bar);
    m_name->setObjectName(QStringLiteral("layerName"));
    m_name->setPlaceholderText(QStringLiteral("Layer name"));
    m_name->setAccessibleName(QStringLiteral("Layer name"));
    m_name->setMinimumWidth(260);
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
    // A longer name from the phone is shown whole; edits keep it to 20 characters.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString limited = limitTextEdit(m_state->name(), text, kNameLimit);
        if (limited != text) {
            const int cursor = int(std::min<qsizetype>(m_name->cursorPosition(), limited.size()));
            m_name->setText(limited);
            m_name->setCursorPosition(cursor);
        }
        m_state->setName(limited);
    });
    row->addWidget(m_name);
    row->addStretch(1);

    m_push = Theme::makeButton(ButtonKind::Text, kPushText, icons::kCloudUpload, bar);
    connect(m_push, &QPushButton::clicked, this, [this] { m_state->_save(); });
    row->addWidget(m_push);
    return bar;
}

QWidget *EditorScreen::buildSidePanel()
{
    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("editorSidePanel"));
    panel->setFixedWidth(kSidePanelWidth);
    panel->setStyleSheet(QStringLiteral("QFrame#editorSidePanel { background: #0B0B12; border: none;"
                                        " border-left: 1px solid %1; }")
                             .arg(Theme::white(0.08).name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(1, 0, 0, 0);
    column->setSpacing(0);
    m_header = new LayerHeader(*m_state, panel);
    column->addWidget(m_header);
    column->addWidget(Theme::makeDivider(panel, 0.08));
    m_sideStack = new QStackedWidget(panel);
    m_palette = new PalettePane(*m_state, m_sideStack);
    m_sideStack->addWidget(m_palette);
    column->addWidget(m_sideStack, 1);
    return panel;
}

void EditorScreen::showSelection()
{
    const domain::SmartKeyPtr selected = m_state->selectedKey();
    if (m_panel && selected && m_state->selectionSerial() == m_panelSerial)
        return;
    m_panelSerial = m_state->selectionSerial();
    if (m_panel) {
        // Its own button may have asked for this: let it return first.
        KeyEditorPanel *old = m_panel;
        m_panel = nullptr;
        m_sideStack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    if (!selected) {
        m_sideStack->setCurrentWidget(m_palette);
        return;
    }
    m_panel = new KeyEditorPanel(
        selected, [this](domain::SmartKeyPtr key) { m_state->applyToSelection(std::move(key)); },
        [this] { m_state->deleteSelection(); }, [this] { m_state->clearSelection(); }, m_sideStack);
    m_sideStack->addWidget(m_panel);
    m_sideStack->setCurrentWidget(m_panel);
}

void EditorScreen::refreshPushButton()
{
    const bool saving = m_state->isSaving();
    m_push->setText(saving ? kPushingText : kPushText);
    m_push->setEnabled(!saving);
}

void EditorScreen::close(bool pushed)
{
    if (m_closed)
        return;
    m_closed = true;
    Q_EMIT closed(pushed);
}

QCoro::Task<bool> EditorScreen::confirmReplace(ReplaceDialogTexts texts)
{
    auto *dialog = new ReplaceDialog(texts, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog = dialog;
    dialog->open();
    DialogAnswer answer(dialog);
    const int result = co_await answer;
    co_return result == QDialog::Accepted;
}

} // namespace zentile::ui
