/*
 * Builds the main window's widgets once, then keeps them in step with an AppShellState. Clicks on
 * the link pill, the layer list and its buttons go to that state; its changed signal leads to
 * _rebuild(), which reads the state anew and sets the sidebar, the banner and the content screen
 * from it. Screens come from the registry by route. Editor pages lie above the home page in a
 * stacked layout, and openEditorPage() is a coroutine that waits until its page is closed. Since
 * such calls may outlive the shell, they hold QPointers and test them.
 */
#include "ui/shell/app_shell.h"

#include "async/detached.h"
#include "async/dialog_answer.h"
#include "state/input_status_state.h"
#include "ui/shell/input_notice.h"
#include "ui/shell/layer_list_model.h"
#include "ui/shell/layer_list_view.h"
#include "ui/shell/pairing_view.h"
#include "ui/shell/shell_logging.h"
#include "ui/theme/circular_progress_indicator.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/ui_icon.h"
#include "ui/theme/widget_factories.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace zentile::ui {

namespace {

constexpr int kSidebarWidth = 240;

// Deletes a widget that may be running one of its own handlers right now.
void discard(QWidget *widget)
{
    if (!widget)
        return;
    // The deletion waits for the event loop, so without hiding it first the widget could stay on
    // screen until then.
    widget->hide();
    widget->deleteLater();
}

void fillBackground(QWidget *widget, const QColor &color)
{
    // A plain child widget lets its parent show through unless it fills its own background; the
    // colour in the palette alone would change nothing.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// Answers like a dialog (finished) when an editor page asks to be closed, so that the
// shell awaits the page as it awaits a dialog, also when the shell goes first.
class PageCloser : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    // The close callback sends 1, but openEditorPage() ignores the value: the signal itself is the
    // answer.
    void finished(int result);
};

QWidget *makeEmptyContent(QWidget *parent)
{
    auto *hint = new QWidget(parent);
    hint->setObjectName(QStringLiteral("_EmptyContent"));
    auto *layout = new QVBoxLayout(hint);
    layout->addStretch();
    layout->addWidget(new MaterialIconLabel(icons::kGridView, 64, Theme::white(0.2), hint), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto *title = Theme::makeLabel(AppShell::tr("Select a layer from the sidebar"), TextStyle::TitleMedium,
                                   Theme::white(0.7), hint);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(4);
    auto *subtitle = Theme::makeLabel(AppShell::tr("or create a new one with the button below the list."),
                                      TextStyle::BodySmall, Theme::white(0.45), hint);
    subtitle->setAlignment(Qt::AlignCenter);
    layout->addWidget(subtitle);
    layout->addStretch();
    return hint;
}

// Registered without an update function: the hint takes nothing from its route, so a kept one
// needs no change.
ZENTILE_SCREEN(HintRoute, [](const HintRoute &, const ScreenContext &, QWidget *parent) { return makeEmptyContent(parent); });

// The preview's Edit. A coroutine of its own, not a lambda's body: the pane may drop the
// lambda while the edit runs, and the coroutine frame keeps its own copies of the arguments.
QCoro::Task<> editLayer(QPointer<AppShellState> shellState, QString id)
{
    // If the shell's state is already gone, the task completes without doing anything. Nothing
    // here touches the state after the await, so it is tested just once.
    if (shellState)
        co_await shellState->_edit(std::move(id));
}

} // namespace

// ---------------------------------------------------------------------------------------
// AppShell

AppShell::AppShell(const ScreenServices &services, ScreenRegistry screens, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_screens(std::move(screens))
{
    setObjectName(QStringLiteral("AppShell"));
    const ThemeColors &colors = Theme::colors();
    m_pages = new QStackedLayout(this);
    m_home = new QWidget(this);
    // Added first, so the home page has index 0; pages() counts the editor pages from 1 on.
    m_pages->addWidget(m_home);
    fillBackground(m_home, colors.screenBackground);

    auto *homeRow = new QHBoxLayout(m_home);
    homeRow->setContentsMargins(0, 0, 0, 0);
    homeRow->setSpacing(0);

    // Sidebar
    auto *sidebar = new QWidget(m_home);
    sidebar->setObjectName(QStringLiteral("_Sidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    fillBackground(sidebar, colors.sidebarBackground);
    auto *side = new QVBoxLayout(sidebar);
    side->setContentsMargins(16, 20, 16, 16);
    side->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *logo = new QLabel(sidebar);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setAccessibleName(tr("Zentile Studio"));
    const QPixmap logoPixmap(QStringLiteral(":/logo-icon.png"));
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels and then marked with the ratio: at a ratio of 2 the pixmap has room
    // for 80 by 80 pixels but is drawn as 40 by 40, which keeps the logo sharp.
    QPixmap scaled = logoPixmap.scaled(QSize(40, 40) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(ratio);
    logo->setPixmap(scaled);
    logo->setFixedSize(40, 40);
    header->addWidget(logo);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *product = Theme::makeLabel(QStringLiteral("Zentile"), TextStyle::TitleMedium, colors.onSurface, sidebar);
    QFont productFont = product->font();
    productFont.setPixelSize(18);
    productFont.setWeight(QFont::Bold);
    product->setFont(productFont);
    titles->addWidget(product);
    titles->addWidget(Theme::makeLabel(QStringLiteral("Studio"), TextStyle::BodySmall, Theme::white(0.5), sidebar));
    header->addLayout(titles, 1);
    m_settingsButton = Theme::makeButton(ButtonKind::Icon, tr("Settings"), icons::kSettings, sidebar);
    connect(m_settingsButton, &QPushButton::clicked, this, &AppShell::settingsRequested);
    header->addWidget(m_settingsButton, 0, Qt::AlignVCenter);
    side->addLayout(header);
    side->addSpacing(20);

    m_pill = new LinkPill(sidebar);
    side->addWidget(m_pill);
    side->addSpacing(20);

    auto *caption = new QHBoxLayout;
    auto *layersLabel = Theme::makeLabel(tr("LAYERS"), TextStyle::LabelSmall, Theme::white(0.45), sidebar);
    QFont captionFont = layersLabel->font();
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
    layersLabel->setFont(captionFont);
    caption->addWidget(layersLabel);
    caption->addStretch();
    m_refreshButton = Theme::makeButton(ButtonKind::Icon, tr("Refresh"), icons::kRefresh, sidebar);
    caption->addWidget(m_refreshButton);
    side->addLayout(caption);
    side->addSpacing(6);

    // The search and its gap below go together: hidden, they take no room.
    m_searchBox = new QWidget(sidebar);
    auto *searchLayout = new QVBoxLayout(m_searchBox);
    searchLayout->setContentsMargins(0, 0, 0, 6);
    m_search = new QLineEdit(m_searchBox);
    m_search->setObjectName(QStringLiteral("layerSearch"));
    m_search->setPlaceholderText(tr("Search layers"));
    m_search->setAccessibleName(tr("Search layers"));
    m_search->setClearButtonEnabled(true);
    m_search->addAction(Theme::icon(icons::kSearch, Theme::white(0.45), 18), QLineEdit::LeadingPosition);
    // The field keeps the keyboard focus while typing, so eventFilter() gets its keys first and
    // can steer the list from here.
    m_search->installEventFilter(this);
    searchLayout->addWidget(m_search);
    side->addWidget(m_searchBox);

    m_listStack = new QStackedWidget(sidebar);
    auto *progressPage = new QWidget(m_listStack);
    auto *progressLayout = new QVBoxLayout(progressPage);
    m_listProgress = new CircularProgressIndicator(24, progressPage);
    progressLayout->addWidget(m_listProgress, 0, Qt::AlignCenter);
    m_listMessage = Theme::makeLabel(QString(), TextStyle::BodySmall, Theme::white(0.45), m_listStack);
    m_listMessage->setAlignment(Qt::AlignCenter);
    m_listMessage->setWordWrap(true);
    m_layerModel = new LayerListModel(this);
    m_layerList = new LayerListView(m_listStack);
    m_layerList->setLayerModel(m_layerModel);
    // The progress page has to be added first: _rebuildList() and isListLoading() address it as
    // index 0. The other two pages are found by pointer.
    m_listStack->addWidget(progressPage);
    m_listStack->addWidget(m_listMessage);
    m_listStack->addWidget(m_layerList);
    side->addWidget(m_listStack, 1);

    side->addSpacing(8);
    side->addWidget(Theme::makeDivider(sidebar, 0.08));
    side->addSpacing(12);
    m_newLayer = Theme::makeButton(ButtonKind::Filled, tr("New layer"), icons::kAdd, sidebar);
    side->addWidget(m_newLayer);
    homeRow->addWidget(sidebar);

    // Content
    auto *content = new QWidget(m_home);
    content->setObjectName(QStringLiteral("content"));
    fillBackground(content, colors.screenBackground);
    auto *contentColumn = new QVBoxLayout(content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    m_banner = new InputNotice(m_services.inputStatus, m_services.requestInputAccess, content);
    contentColumn->addWidget(m_banner);
    m_contentStack = new QStackedWidget(content);
    contentColumn->addWidget(m_contentStack, 1);
    homeRow->addWidget(content, 1);

    // The state decides when an editor is needed and calls back here to open the page, so it needs
    // no knowledge of widgets. It is created once the widgets that _rebuild() writes to exist.
    m_shellState = new AppShellState(
        m_services.link, m_services.layers, m_services.accessibility,
        [this](std::optional<domain::LayerDefinition> layer) { return openEditorPage(std::move(layer)); }, this);
    // The screens may keep these beyond the shell's life (a pane's call still running): each
    // checks that the shell's state is still there.
    const QPointer<AppShellState> shellState(m_shellState);
    m_moves.edit = [shellState](QString id) { return editLayer(shellState, std::move(id)); };
    m_moves.refresh = [shellState] {
        if (shellState)
            shellState->_refresh();
    };
    m_moves.clearSelection = [shellState] {
        if (shellState)
            shellState->clearSelection();
    };
    m_moves.back = [shellState] {
        if (shellState)
            shellState->back();
    };

    connect(m_pill, &LinkPill::tapped, m_shellState, &AppShellState::togglePairing);
    connect(m_refreshButton, &QPushButton::clicked, m_shellState, &AppShellState::_refresh);
    // The slot cannot await the task, so it is started detached.
    connect(m_newLayer, &QPushButton::clicked, m_shellState, [this] {
        async::startDetached(m_shellState->_newLayer(), QStringLiteral("New layer"));
    });
    connect(m_layerList, &LayerListView::layerActivated, m_shellState, &AppShellState::_select);
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Blanks at the ends do not count: " nav " filters by "nav". A new filter concerns the
        // list alone, so the content screen is left as it is.
        m_layerList->setFilterText(text.trimmed());
        _rebuildList();
    });
    connect(m_shellState, &AppShellState::changed, this, &AppShell::_rebuild);
    connect(m_shellState, &AppShellState::revealRequested, this, &AppShell::_reveal);
    // Shows the state as it is at the start; later passes follow from the changed signal.
    _rebuild();
}

AppShell::~AppShell() = default;

// Opens an editor page on top and stays suspended until the page asks to be closed, then removes
// it. The page gets a close callback that makes the closer emit finished, which ends the wait
// below. The caller's task thus lasts as long as the page is open, or ends at once when no editor
// is registered.
QCoro::Task<> AppShell::openEditorPage(std::optional<domain::LayerDefinition> layer)
{
    auto *closer = new PageCloser(this);
    const QPointer<PageCloser> closerGuard(closer);
    // The page may keep this callback longer than the closer lives; the guard turns a late call
    // into nothing.
    std::function<void()> close = [closerGuard] {
        if (closerGuard)
            Q_EMIT closerGuard->finished(1);
    };
    QPointer<QWidget> page = m_screens.make(EditorRoute{std::move(layer)}, ScreenContext{m_services, m_moves, close}, this);
    if (!page) {
        qCDebug(lcShell) << "no editor page to open";
        closer->deleteLater();
        co_return;
    }
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // The shell can be destroyed during the wait. The coroutine's own frame survives that, but its
    // members do not, so self is tested before any of them is used.
    const QPointer<AppShell> self(this);
    co_await async::dialogAnswer(closer);
    if (!self)
        co_return;
    closer->deleteLater();
    // The page may have been deleted in the meantime. Otherwise it leaves the layout before it is
    // discarded: deletion is delayed, and the count below would still include it.
    if (page) {
        m_pages->removeWidget(page);
        discard(page);
    }
    // Shows the topmost page left. With the home page and one editor the count falls from 2 to 1,
    // so index 0, the home page, comes back.
    m_pages->setCurrentIndex(m_pages->count() - 1);
}

std::vector<QWidget *> AppShell::pages() const
{
    std::vector<QWidget *> result;
    for (int i = 1; i < m_pages->count(); ++i)
        result.push_back(m_pages->widget(i));
    return result;
}

QString AppShell::listMessage() const
{
    // The label keeps its last text while another page is shown, so the text counts only when the
    // label is the current page.
    return m_listStack->currentWidget() == m_listMessage ? m_listMessage->text() : QString();
}

bool AppShell::isListLoading() const
{
    return m_listStack->currentIndex() == 0;
}

PairingView *AppShell::pairingView() const
{
    // The route tells what kind of screen is meant, and the cast still gives null if the
    // registered screen is of another class or none was made.
    return std::holds_alternative<PairingRoute>(m_contentRoute) ? qobject_cast<PairingView *>(m_content.data())
                                                                 : nullptr;
}

QWidget *AppShell::previewPane() const
{
    return std::holds_alternative<LayerPreviewRoute>(m_contentRoute) ? m_content.data() : nullptr;
}

bool AppShell::isShowingEmptyContent() const
{
    return std::holds_alternative<HintRoute>(m_contentRoute) && m_content;
}

bool AppShell::isShowingAccessibilityNotice() const
{
    // Asks for the banner's own hidden flag. isVisible() would also be false while the window
    // itself has not been shown.
    return !m_banner->isHidden();
}

// Sets everything from the current state without asking what changed, so it can run at any time
// and any number of times.
void AppShell::_rebuild()
{
    const AppShellState &s = *m_shellState;
    m_pill->setLinkName(s.linkName());
    m_newLayer->setEnabled(s.canCreateLayer());
    // Busy while the list loads: a second press would only ask again.
    m_refreshButton->setEnabled(!s.listState().isLoading() && !s.listState().refreshing);
    m_banner->setVisible(s.showsAccessibilityNotice());
    _rebuildList();
    _rebuildContent();
}

void AppShell::_rebuildList()
{
    const AppShellState &s = *m_shellState;
    const state::LayersState &list = s.listState();

    // Depends on all layers, not on the matches: a search that finds nothing must leave its field
    // in place, or it could not be cleared.
    m_searchBox->setVisible(list.hasData() && !list.layers.empty());
    // The cases are tested in order and each returns: loading, then an error, then an empty list.
    // The model is therefore filled only when there are layers to show, and keeps its old rows
    // otherwise.
    if (list.isLoading()) {
        m_listStack->setCurrentIndex(0);
        return;
    }
    if (list.hasError()) {
        m_listMessage->setText(list.errorText);
        m_listStack->setCurrentWidget(m_listMessage);
        return;
    }
    if (list.layers.empty()) {
        m_listMessage->setText(s.linkName() ? tr("No layers yet")
                                            : tr("Link your phone to see layers"));
        m_listStack->setCurrentWidget(m_listMessage);
        return;
    }
    // In place: the view keeps its scroll position and focus while the list is refreshed.
    m_layerModel->setLayers(list.layers);
    m_layerModel->setHighlightedId(s.highlightedId());
    // There are layers, but the filter hides them all. This is asked after setLayers(), so that
    // the count belongs to the new list.
    if (m_layerList->shownCount() == 0) {
        m_listMessage->setText(tr("No layer name contains \u201C%1\u201D").arg(m_layerList->filterText()));
        m_listStack->setCurrentWidget(m_listMessage);
        return;
    }
    m_listStack->setCurrentWidget(m_layerList);
}

void AppShell::_reveal(const QString &id)
{
    // A layer just made is shown even when the search would hide it.
    if (!m_layerList->isShown(id))
        m_search->clear();
    // Clearing the field emits textChanged at once, so the filter is reset and the list rebuilt
    // before this line looks for the row.
    m_layerList->reveal(id);
}

bool AppShell::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true consumes the key, so the field does not see it. Keys not handled here go on
    // to the base class and then to the field as usual.
    if (watched == m_search && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Escape:
            // Escape is consumed only when there is text to clear; in an empty field it passes on
            // and can serve whatever else listens for it.
            if (!m_search->text().isEmpty()) {
                m_search->clear();
                return true;
            }
            break;
        case Qt::Key_Down:
            // On into the matches, the first one under the cursor.
            if (m_layerList->shownCount() > 0 && m_listStack->currentWidget() == m_layerList) {
                m_layerList->setFocus(Qt::TabFocusReason);
                // A row that is already current is kept, so going back to the list does not jump
                // to the top.
                if (!m_layerList->currentIndex().isValid())
                    m_layerList->setCurrentIndex(m_layerList->model()->index(0, 0));
                return true;
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // The first match is opened, as a click on it would.
            if (m_layerList->shownCount() > 0 && !m_search->text().trimmed().isEmpty()) {
                // Row 0 is counted among the shown rows, so this is the first match and not the
                // first layer. A search of blanks alone opens nothing.
                m_shellState->_select(m_layerList->shownId(0));
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the content area to the state's route. A screen that fits the new route is handed it and
// keeps its own state, such as an unfinished load; otherwise it is replaced. The old route is
// needed for that choice, so it is overwritten only after the screen has been settled.
void AppShell::_rebuildContent()
{
    const Route route = m_shellState->route();
    // This context lives for the duration of the call, while the services and moves it refers to
    // are members of the shell. A screen that needs its close callback later has to copy it.
    const ScreenContext context{m_services, m_moves, {}};
    // Without a current screen, one is made even if the route is unchanged, for instance when the
    // last attempt found none registered.
    if (m_content && keepsScreen(m_contentRoute, route)) {
        m_screens.update(m_content, route, context);
    } else {
        if (m_content) {
            // Taken out of the stack at once, because the delayed deletion would leave it there
            // beside its successor.
            m_contentStack->removeWidget(m_content);
            discard(m_content);
        }
        m_content = m_screens.make(route, context, m_contentStack);
        if (m_content)
            m_contentStack->addWidget(m_content);
        else
            qCDebug(lcShell) << "no screen for route" << route.index();
    }
    // Stored even when no screen was made. The accessors above read the route together with
    // m_content, so the two have to change together.
    m_contentRoute = route;
    if (m_content)
        m_contentStack->setCurrentWidget(m_content);
}

} // namespace zentile::ui

#include "app_shell.moc"
