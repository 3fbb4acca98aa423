/*
 * Shows one selected layer: a header with its name and action buttons, a strip for the last
 * failure, and a body that switches between progress, error and grid. setInputs starts the flow:
 * it stores the summary in m_state, rebuilds the header and, when the state asks for it, starts a
 * numbered fetch whose answer comes back through _finishLoad. Header actions run as detached
 * coroutines counted in m_running, and the header is disabled while that count is above zero or
 * the layer loads. The coroutines hold the pane through a QPointer, because it may be destroyed
 * during any wait. The registration at the end creates the pane for a route and feeds later routes
 * into the same one.
 */
#include "ui/preview/layer_preview_pane.h"

#include "async/detached.h"
#include "state/layers_controller.h"
#include "state/failure_text.h"
#include "ui/preview/grid_preview.h"
#include "ui/preview/preview_logging.h"
#include "ui/routes/screen_registry.h"
#include "ui/theme/circular_progress_indicator.h"
#include "ui/theme/display_text.h"
#include "ui/theme/elided_label.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/question_dialog.h"
#include "ui/theme/ui_icon.h"
#include "ui/theme/widget_factories.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>

namespace zentile::ui {

namespace {

// Any result of the awaited call is dropped, so that the action fits the plain Task<> which _track
// takes. The id is taken by value because the coroutine needs its own copy across the wait.
QCoro::Task<> duplicateLayer(state::LayersController *layers, QString id)
{
    co_await layers->duplicateAsCustom(id);
}

// The height of one laid-out line of text in `font` (the font's ascent and descent rounded up
// together, as text layout measures them).
int lineHeight(const QFont &font)
{
    return QFontMetrics(font).boundingRect(0, 0, 2000, 2000, Qt::AlignLeft, QStringLiteral("M")).height();
}

} // namespace

// Builds every widget once and fetches nothing: the body stays on the progress page until
// setInputs brings a layer.
LayerPreviewPane::LayerPreviewPane(state::LayersController &layers, QWidget *parent)
    : QWidget(parent), m_layers(layers)
{
    ensureIconFontLoaded();
    const ThemeColors &colors = Theme::colors();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: name and kind, "Edit", the actions.
    auto *header = new QHBoxLayout;
    header->setContentsMargins(24, 20, 24, 16);
    header->setSpacing(0);
    auto *names = new QVBoxLayout;
    names->setSpacing(2);
    m_title = new ElidedLabel(QString(), this);
    QFont titleFont = Theme::font(TextStyle::TitleLarge);
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    m_title->setColor(colors.onSurface);
    // A fixed height of one line keeps the header from changing height with the text it shows.
    m_title->setFixedHeight(lineHeight(titleFont));
    m_subtitle = new ElidedLabel(QString(), this);
    m_subtitle->setFont(Theme::font(TextStyle::BodySmall));
    m_subtitle->setColor(Theme::white(0.55));
    m_subtitle->setFixedHeight(lineHeight(m_subtitle->font()));
    names->addWidget(m_title);
    names->addWidget(m_subtitle);
    // The names take all the spare width through their stretch factor, while the buttons keep
    // their own size.
    header->addLayout(names, 1);
    header->addSpacing(16);

    auto *edit = Theme::makeButton(ButtonKind::Filled, tr("Edit"), icons::kEdit, this);
    edit->setAccessibleName(tr("Edit"));
    connect(edit, &QPushButton::clicked, this, &LayerPreviewPane::_runEdit);
    m_edit = edit;
    header->addWidget(edit);

    // Every action button is made once; a layer shows the ones it needs.
    m_actionsBox = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actionsBox);
    actions->setContentsMargins(8, 0, 0, 0);
    actions->setSpacing(8);
    // m_buttonTexts and m_actionButtons must stay in step, index by index. The compact header
    // empties a button's text, so its label can then be read only from this list.
    m_buttonTexts = LayerPreviewState::allActionButtons();
    for (const PreviewActionButton &entry : m_buttonTexts) {
        auto *button = Theme::makeButton(ButtonKind::Outlined, entry.label, entry.icon, m_actionsBox);
        if (entry.destructive)
            Theme::setDestructive(button, true);
        button->setIconSize(QSize(16, 16));
        Theme::setTooltip(button, entry.tooltip);
        button->setAccessibleName(entry.label);
        // The action travels on the button as an int; actionButton, _rebuildHeader and
        // _updateActionsEnabled read it back to tell the buttons apart.
        button->setProperty("previewAction", int(entry.action));
        // Hidden explicitly, or showing the pane would show the button too. _rebuildHeader later
        // reveals those the layer needs.
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, action = entry.action] { _runAction(action); });
        actions->addWidget(button);
        m_actionButtons.append(button);
    }
    header->addWidget(m_actionsBox);
    column->addLayout(header);
    column->addWidget(Theme::makeDivider(this, 0.08));

    // The failure of the last action, in plain words.
    m_notice = new QWidget(this);
    m_notice->setObjectName(QStringLiteral("actionNotice"));
    m_notice->setAutoFillBackground(true);
    QPalette noticePalette = m_notice->palette();
    QColor tint = colors.redAccent;
    tint.setAlphaF(0.14f);
    noticePalette.setColor(QPalette::Window, tint);
    m_notice->setPalette(noticePalette);
    auto *noticeRow = new QHBoxLayout(m_notice);
    noticeRow->setContentsMargins(24, 8, 24, 8);
    noticeRow->setSpacing(10);
    noticeRow->addWidget(new MaterialIconLabel(icons::kErrorOutline, 18, colors.redAccent, m_notice));
    m_noticeText = new QLabel(m_notice);
    // Failure text may contain characters that look like markup; plain text shows them as they
    // are.
    m_noticeText->setTextFormat(Qt::PlainText);
    m_noticeText->setWordWrap(true);
    m_noticeText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Theme::setTextStyle(m_noticeText, TextStyle::BodyMedium, colors.onSurface);
    noticeRow->addWidget(m_noticeText, 1);
    m_notice->hide();
    column->addWidget(m_notice);

    // Body: progress, error with "Retry", or the grid.
    m_body = new QStackedWidget(this);
    m_progress = new QWidget(m_body);
    auto *progressLayout = new QVBoxLayout(m_progress);
    progressLayout->addStretch(1);
    progressLayout->addWidget(new CircularProgressIndicator(36, m_progress), 0, Qt::AlignCenter);
    progressLayout->addStretch(1);
    m_body->addWidget(m_progress);

    m_error = new QWidget(m_body);
    auto *errorLayout = new QVBoxLayout(m_error);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    errorLayout->setSpacing(0);
    errorLayout->addStretch(1);
    errorLayout->addWidget(new MaterialIconLabel(icons::kErrorOutline, 40, Theme::white(0.40), m_error), 0,
                           Qt::AlignHCenter);
    errorLayout->addSpacing(12);
    m_errorText = new QLabel(m_error);
    m_errorText->setAlignment(Qt::AlignCenter);
    m_errorText->setWordWrap(true);
    m_errorText->setTextFormat(Qt::PlainText);
    Theme::setTextStyle(m_errorText, TextStyle::BodyMedium, Theme::white(0.60));
    errorLayout->addWidget(m_errorText);
    errorLayout->addSpacing(16);
    auto *retry = Theme::makeButton(ButtonKind::Outlined, tr("Retry"), icons::kRefresh, m_error);
    // Retry takes the same path as a first load, with a new request number.
    connect(retry, &QPushButton::clicked, this, &LayerPreviewPane::_load);
    m_retry = retry;
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addStretch(1);
    m_body->addWidget(m_error);

    m_grid = new GridPreview(m_body);
    m_body->addWidget(m_grid);
    column->addWidget(m_body, 1);

    m_body->setCurrentWidget(m_progress);
    // The id is compared when the signal arrives, so one connection serves whichever layer the
    // pane shows at that time.
    connect(&m_layers, &state::LayersController::editingChanged, this, [this](const QString &id) {
        if (id == m_state.summary().id)
            _updateActionsEnabled();
    });
}

LayerPreviewPane::~LayerPreviewPane() = default;

// The callbacks are replaced on every call, even without a reload, so that they belong to the
// layer now shown. m_state must take the summary before _rebuildHeader and _load, which both read
// it from there.
void LayerPreviewPane::setInputs(const state::LayerSummary &summary, int refreshCounter,
                                 LayerPreviewCallbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    const bool reload = m_state.setInputs(summary, refreshCounter);
    _rebuildHeader();
    if (reload)
        _load();
}

// Also finds buttons that are hidden for the current layer; returns nullptr when no button carries
// the action.
QAbstractButton *LayerPreviewPane::actionButton(PreviewAction action) const
{
    for (QAbstractButton *button : m_actionButtons)
        if (button->property("previewAction").toInt() == int(action))
            return button;
    return nullptr;
}

QWidget *LayerPreviewPane::currentBody() const
{
    return m_body->currentWidget();
}

// Visibility is settled first, because the compact layout measures only the buttons that are not
// hidden.
void LayerPreviewPane::_rebuildHeader()
{
    const state::LayerSummary &summary = m_state.summary();
    const QString title = displayText(summary.displayName);
    m_title->setText(title);
    // The name comes from the phone: a tooltip would render markup in it, so it is escaped.
    m_title->setToolTip(Qt::convertFromPlainText(title, Qt::WhiteSpaceNoWrap));
    m_title->setAccessibleName(title);
    m_subtitle->setText(LayerPreviewState::subtitle(summary));

    const QList<PreviewActionButton> shown = LayerPreviewState::actionButtons(summary);
    for (QAbstractButton *button : m_actionButtons) {
        const int action = button->property("previewAction").toInt();
        button->setVisible(std::any_of(shown.begin(), shown.end(),
                                       [action](const PreviewActionButton &b) { return int(b.action) == action; }));
    }
    _updateCompactHeader();
    _updateActionsEnabled();
}

// Must run after each change to the loading state, to m_running or to the set of layers being
// edited, since nothing else enables the buttons. With no load and no running action but an editor
// open on the layer, Edit and Duplicate are enabled while Delete and Revert are not.
void LayerPreviewPane::_updateActionsEnabled()
{
    // One thing at a time: an Edit pressed while the layer loads would wait behind the
    // fetch, and a Delete while Edit fetches would remove the layer the editor then opens.
    const bool idle = !m_state.isLoading() && m_running == 0;
    const bool editing = m_layers.isBeingEdited(m_state.summary().id);
    m_edit->setEnabled(idle);
    for (QAbstractButton *button : m_actionButtons) {
        const auto action = PreviewAction(button->property("previewAction").toInt());
        const bool removal = action == PreviewAction::Delete || action == PreviewAction::Revert;
        button->setEnabled(idle && !(removal && editing));
    }
}

// Tests isHidden rather than isVisible: the latter is false for every button as long as the pane
// itself is not on screen.
QList<QAbstractButton *> LayerPreviewPane::actionButtons() const
{
    QList<QAbstractButton *> shown;
    for (QAbstractButton *button : m_actionButtons)
        if (!button->isHidden())
            shown.append(button);
    return shown;
}

void LayerPreviewPane::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _updateCompactHeader();
}

// The buttons give up their labels before the title is squeezed: the title keeps the
// width of its text (up to a cap), and the buttons show icons only when that and their
// labels do not fit side by side.
void LayerPreviewPane::_updateCompactHeader()
{
    constexpr int kTitleCap = 260;
    // The left and right margins of the header plus the spacing after the names, 64 in all; it
    // must follow the values set in the constructor.
    constexpr int kHeaderMargins = 24 + 24 + 16;
    const QString title = displayText(m_state.summary().displayName);
    // The wider of the two text lines counts, up to the cap: a name of 180 and a subtitle of 210
    // want 210, while a name of 400 wants 260.
    const int titleWant = qMin(kTitleCap, qMax(m_title->fontMetrics().horizontalAdvance(title),
                                               m_subtitle->fontMetrics().horizontalAdvance(m_subtitle->text())));
    QList<QAbstractButton *> buttons{m_edit};
    QStringList labels{tr("Edit")};
    for (qsizetype i = 0; i < m_actionButtons.size(); ++i) {
        if (!m_actionButtons[i]->isHidden()) {
            buttons.append(m_actionButtons[i]);
            labels.append(m_buttonTexts[i].label);
        }
    }
    // Starts with 8 for each gap between buttons and 8 more: four buttons give 8 * 3 + 8 = 32.
    int fullWidth = 8 * int(buttons.size() - 1) + 8;
    // Labels are put back before measuring. Otherwise a compact header would measure its icon-only
    // buttons, find room, expand, and turn compact again at the next update.
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        buttons[i]->setText(labels[i]);
        fullWidth += buttons[i]->sizeHint().width();
    }
    // With 64 for margins, 210 for the names and 432 for the buttons, the header needs 706: it is
    // compact at a width of 705 and shows labels at 706.
    m_compact = kHeaderMargins + titleWant + fullWidth > width();
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        buttons[i]->setText(m_compact ? QString() : labels[i]);
        // Edit needs a tooltip only while its label is gone; the action buttons keep the tooltips
        // given at construction.
        if (buttons[i] == m_edit)
            Theme::setTooltip(m_edit, m_compact ? labels[i] : QString());
    }
}

// The request number is taken before the fetch starts, so that _finishLoad can match the answer to
// it.
void LayerPreviewPane::_load()
{
    const quint64 request = m_state.beginRequest();
    _showBody();
    _updateActionsEnabled();
    // The task catches everything itself; a newer request makes its answer stale.
    async::startDetached(_fetch(QPointer<LayerPreviewPane>(this), &m_layers, m_state.summary().id, request),
                         QStringLiteral("layer preview fetch"));
}

// Static, with its arguments held by value, so that it can outlive the pane. Exactly one outcome
// is passed on: a layer, or an empty optional with the error text. If the pane is gone after the
// wait, the outcome is dropped.
QCoro::Task<> LayerPreviewPane::_fetch(QPointer<LayerPreviewPane> self, state::LayersController *layers, QString id,
                                       quint64 request)
{
    std::optional<domain::LayerDefinition> layer;
    QString errorText;
    try {
        domain::LayerDefinition fetched = co_await layers->fetchLayer(id);
        layer = std::move(fetched);
    } catch (...) {
        errorText = state::failureText(std::current_exception());
        qCDebug(lcPreview) << "fetch of" << id << "failed:" << errorText;
    }
    if (self)
        self->_finishLoad(request, std::move(layer), std::move(errorText));
}

// The presence of a layer decides between success and failure. When the user moves from one layer
// to another during request 1, request 2 is current; the late answer to 1 is refused and changes
// neither body nor buttons, and loadFinished is not emitted for it.
void LayerPreviewPane::_finishLoad(quint64 request, std::optional<domain::LayerDefinition> layer, QString errorText)
{
    const bool current = layer ? m_state.finishRequest(request, std::move(*layer))
                               : m_state.failRequest(request, std::move(errorText));
    if (!current)
        return;
    _showBody();
    _updateActionsEnabled();
    Q_EMIT loadFinished();
}

// An error also empties the grid, so that no earlier layer stays in it. Progress leaves the grid's
// content alone, hidden behind the progress page.
void LayerPreviewPane::_showBody()
{
    switch (m_state.body()) {
    case LayerPreviewState::Body::Progress:
        m_body->setCurrentWidget(m_progress);
        break;
    case LayerPreviewState::Body::Error:
        m_errorText->setText(m_state.errorText());
        m_grid->setLayer(std::nullopt);
        m_body->setCurrentWidget(m_error);
        break;
    case LayerPreviewState::Body::Grid:
        m_grid->setLayer(m_state.layer());
        m_body->setCurrentWidget(m_grid);
        break;
    }
}

QCoro::Task<> LayerPreviewPane::_afterCall(QCoro::Task<> call, std::function<void()> callback)
{
    co_await std::move(call);
    // Calling an empty std::function throws, which would report a completed removal as failed.
    if (callback)
        callback();
}

// Catches every failure, so that _callFinished runs on success and failure alike and balances the
// count taken in _track. Once the pane is gone, a failure is only logged.
QCoro::Task<> LayerPreviewPane::_tracked(QPointer<LayerPreviewPane> self, QCoro::Task<> call, QString what)
{
    QString failure;
    try {
        co_await std::move(call);
    } catch (...) {
        failure = state::failureText(std::current_exception());
        async::logDetachedFailure(what, std::current_exception());
    }
    if (self)
        self->_callFinished(failure);
}

// QCoro tasks start eagerly, so `call` has already run up to its first wait when it arrives here.
void LayerPreviewPane::_track(QCoro::Task<> call, const QString &what)
{
    // The task starts at once; a call that fails at once releases the header in it.
    ++m_running;
    _updateActionsEnabled();
    // Hidden before the task is started: a call that has failed already shows its notice during
    // startDetached, and hiding later would wipe it out.
    m_notice->hide();
    async::startDetached(_tracked(QPointer<LayerPreviewPane>(this), std::move(call), what), what);
}

// An empty text means there is nothing to report, which is also how a closed removal question
// ends. The count must not drop below zero, because _updateActionsEnabled enables the header only
// at exactly zero.
void LayerPreviewPane::_callFinished(const QString &failure)
{
    if (m_running > 0)
        --m_running;
    _updateActionsEnabled();
    if (!failure.isEmpty())
        _showNotice(failure);
}

void LayerPreviewPane::_showNotice(const QString &text)
{
    m_noticeText->setText(text);
    m_notice->show();
}

void LayerPreviewPane::_runEdit()
{
    if (!m_callbacks.edit || m_running > 0 || m_state.isLoading())
        return;
    _track(m_callbacks.edit(), QStringLiteral("Edit"));
}

// Repeats the test behind the disabled buttons, so that a call arriving by another way cannot
// start a second action. Delete and Revert share one path, as they differ only in the texts of
// their question.
void LayerPreviewPane::_runAction(PreviewAction action)
{
    if (m_running > 0 || m_state.isLoading())
        return;
    const QString id = m_state.summary().id;
    switch (action) {
    case PreviewAction::Duplicate:
        // The controller refreshes the list once; the shell selects the copy.
        _track(duplicateLayer(&m_layers, id), QStringLiteral("Duplicate"));
        break;
    case PreviewAction::SetActive:
        _track(m_layers.setActive(id), QStringLiteral("Set active"));
        break;
    case PreviewAction::Hide:
    case PreviewAction::Show:
        // The refreshed list brings the new flag; the layer itself is the same.
        _track(m_layers.setHidden(id, action == PreviewAction::Hide),
               action == PreviewAction::Hide ? QStringLiteral("Hide") : QStringLiteral("Show"));
        break;
    case PreviewAction::Revert:
    case PreviewAction::Delete:
        _delete();
        break;
    }
}

// The question holds a count of its own, released when it is answered; a confirmed removal then
// takes another through _track. For one confirmed delete m_running goes 0, 1, 0, 1, 0.
void LayerPreviewPane::_delete()
{
    const state::LayerSummary summary = m_state.summary();
    std::optional<RemovalTexts> texts = LayerPreviewState::removalTexts(summary);
    if (!texts)
        return;
    if (m_layers.isBeingEdited(summary.id))
        return;
    // One question at a time, and nothing else meanwhile.
    ++m_running;
    _updateActionsEnabled();
    // The question opens before this returns: the task runs up to its first wait at once.
    async::startDetached(confirmRemoval(QPointer<LayerPreviewPane>(this), std::move(*texts), summary.id),
                         QStringLiteral("Delete"));
}

// Reading through `self` without a test is valid only before the first wait, while _delete is
// still on the stack. The id stays that of the layer asked about, even if the pane shows another
// one by the time of the answer.
QCoro::Task<> LayerPreviewPane::confirmRemoval(QPointer<LayerPreviewPane> self, RemovalTexts texts, QString id)
{
    // Taken now: the answer is handled once the dialog has closed, and the shell may have
    // discarded the pane by then (the removal and its callback must still run).
    state::LayersController *layers = &self->m_layers;
    const std::function<void()> deleted = self->m_callbacks.deleted;
    Question question;
    question.title = texts.title;
    question.body = texts.body;
    question.answers = {{tr("Cancel"), QStringLiteral("cancel"), ButtonKind::Text, QDialog::Rejected},
                        {texts.confirm, QStringLiteral("confirm"), ButtonKind::Filled, QDialog::Accepted}};
    question.objectName = QStringLiteral("removalDialog");
    question.minimumWidth = 360;
    question.enter = Question::Enter::Nothing;
    const int answer = co_await ask(self, std::move(question));
    if (self)
        self->_callFinished(QString()); // the question is over
    // Only the confirming answer carries Accepted, so any other result leaves the layer in place.
    if (answer != QDialog::Accepted)
        co_return;
    QCoro::Task<> removal = _afterCall(layers->deleteLayer(id), deleted);
    // A live pane tracks the removal and can show its failure as a notice. Without one the removal
    // is awaited here, and a failure passes on to startDetached.
    if (self)
        self->_track(std::move(removal), QStringLiteral("Delete"));
    else
        co_await std::move(removal);
}

namespace {

// The edit closure copies the function and the layer id, so it does not depend on the route or
// context staying alive.
LayerPreviewCallbacks callbacksFor(const LayerPreviewRoute &route, const ScreenContext &context)
{
    return {[edit = context.moves.edit, id = route.layer.id] { return edit(id); }, context.moves.clearSelection};
}

// The first function creates the pane, the second updates an existing one; both go through
// setInputs. The route's revision serves as the refresh counter, so going from 3 to 4 fetches the
// same layer again without replacing the pane.
ZENTILE_SCREEN(
    LayerPreviewRoute,
    [](const LayerPreviewRoute &route, const ScreenContext &context, QWidget *parent) -> QWidget * {
        auto *pane = new LayerPreviewPane(context.services.layers, parent);
        pane->setInputs(route.layer, route.revision, callbacksFor(route, context));
        return pane;
    },
    [](QWidget *screen, const LayerPreviewRoute &route, const ScreenContext &context) {
        if (auto *pane = qobject_cast<LayerPreviewPane *>(screen))
            pane->setInputs(route.layer, route.revision, callbacksFor(route, context));
    });

} // namespace

} // namespace zentile::ui
