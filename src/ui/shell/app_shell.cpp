#include "ui/shell/app_shell.h"

#include "async/detached.h"
#include "async/dialog_answer.h"
#include "state/providers.h"
#include "ui/shell/input_notice.h"
#include "ui/shell/layer_list_model.h"
#include "ui/shell/layer_list_view.h"
#include "ui/shell/pairing_view.h"
#include "ui/shell/shell_logging.h"
#include "ui/theme/circular_progress_indicator.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QHBoxLayout>
#include <QLabel>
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
    widget->hide();
    widget->deleteLater();
}

void fillBackground(QWidget *widget, const QColor &color)
{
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

// The preview's Edit. A coroutine of its own, not a lambda's body: the pane may drop the
// lambda while the edit runs, and the coroutine frame keeps its own copies of the arguments.
QCoro::Task<> editLayer(QPointer<AppShellState> shellState, QString id)
{
    if (shellState)
        co_await shellState->_edit(std::move(id));
}

} // namespace

// ---------------------------------------------------------------------------------------
// AppShell

AppShell::AppShell(state::StateContainer &state, ShellViews views, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_views(std::move(views))
{
    setObjectName(QStringLiteral("AppShell"));
    const ThemeColors &colors = Theme::colors();
    m_pages = new QStackedLayout(this);
    m_home = new QWidget(this);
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
    m_banner = new InputNotice(m_state, content);
    contentColumn->addWidget(m_banner);
    m_contentStack = new QStackedWidget(content);
    m_emptyContent = makeEmptyContent(m_contentStack);
    m_contentStack->addWidget(m_emptyContent);
    contentColumn->addWidget(m_contentStack, 1);
    homeRow->addWidget(content, 1);

    m_shellState = new AppShellState(
        m_state, [this](std::optional<domain::LayerDefinition> layer) { return openEditorPage(std::move(layer)); },
        this);

    connect(m_pill, &LinkPill::tapped, m_shellState, &AppShellState::togglePairing);
    connect(m_refreshButton, &QPushButton::clicked, m_shellState, &AppShellState::_refresh);
    connect(m_newLayer, &QPushButton::clicked, m_shellState, [this] {
        async::startDetached(m_shellState->_newLayer(), QStringLiteral("New layer"));
    });
    connect(m_layerList, &LayerListView::layerActivated, m_shellState, &AppShellState::_select);
    connect(m_shellState, &AppShellState::changed, this, &AppShell::_rebuild);
    _rebuild();
}

AppShell::~AppShell() = default;

QCoro::Task<> AppShell::openEditorPage(std::optional<domain::LayerDefinition> layer)
{
    auto *closer = new PageCloser(this);
    const QPointer<PageCloser> closerGuard(closer);
    std::function<void()> close = [closerGuard] {
        if (closerGuard)
            Q_EMIT closerGuard->finished(1);
    };
    QPointer<QWidget> page = m_views.createEditorPage(m_state, std::move(layer), close, this);
    if (!page) {
        qCDebug(lcShell) << "no editor page to open";
        closer->deleteLater();
        co_return;
    }
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    const QPointer<AppShell> self(this);
    co_await async::dialogAnswer(closer);
    if (!self)
        co_return;
    closer->deleteLater();
    if (page) {
        m_pages->removeWidget(page);
        discard(page);
    }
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
    return m_listStack->currentWidget() == m_listMessage ? m_listMessage->text() : QString();
}

bool AppShell::isListLoading() const
{
    return m_listStack->currentIndex() == 0;
}

PairingView *AppShell::pairingView() const
{
    return m_pairing && m_contentStack->currentWidget() == m_pairing ? m_pairing.data() : nullptr;
}

QWidget *AppShell::previewPane() const
{
    return m_preview && m_contentStack->currentWidget() == m_preview ? m_preview.data() : nullptr;
}

bool AppShell::isShowingEmptyContent() const
{
    return m_contentStack->currentWidget() == m_emptyContent;
}

bool AppShell::isShowingAccessibilityNotice() const
{
    return !m_banner->isHidden();
}

void AppShell::_rebuild()
{
    const AppShellState &s = *m_shellState;
    m_pill->setLinkName(s.linkName());
    m_newLayer->setEnabled(s.canCreateLayer());
    // Busy while the list loads: a second press would only ask again.
    m_refreshButton->setEnabled(!s.listState().isLoading());
    m_banner->setVisible(s.showsAccessibilityNotice());
    _rebuildList();
    _rebuildContent();
}

void AppShell::_rebuildList()
{
    const AppShellState &s = *m_shellState;
    const state::LayersState &list = s.listState();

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
    m_layerModel->setLayers(list.layers);
    m_layerModel->setHighlightedId(s.highlightedId());
    m_listStack->setCurrentWidget(m_layerList);
}

PreviewPaneInputs AppShell::_previewInputs(const state::LayerSummary &summary)
{
    const QPointer<AppShellState> shellState(m_shellState);
    PreviewPaneInputs inputs;
    inputs.summary = summary;
    inputs.revision = m_shellState->previewRevision();
    inputs.onEdit = [shellState, id = summary.id] { return editLayer(shellState, id); };
    inputs.onChanged = [shellState] {
        if (shellState)
            shellState->_refresh();
    };
    inputs.onDeleted = [shellState] {
        if (shellState)
            shellState->clearSelection();
    };
    return inputs;
}

void AppShell::_rebuildContent()
{
    const AppShellState &s = *m_shellState;

    if (s.pairingShown()) {
        if (!m_pairing) {
            m_pairing = new PairingView(m_state, {}, m_contentStack);
            m_contentStack->addWidget(m_pairing);
        }
        // A back action only while a phone is linked.
        if (s.linkName())
            m_pairing->setBackAction([shellState = QPointer<AppShellState>(m_shellState)] {
                if (shellState)
                    shellState->back();
            });
        else
            m_pairing->setBackAction({});
        m_contentStack->setCurrentWidget(m_pairing);
    }

    const std::optional<state::LayerSummary> selected = s.pairingShown() ? std::nullopt : s.selectedSummary();
    if (!selected || selected->id != m_previewId) {
        if (m_preview) {
            m_contentStack->removeWidget(m_preview);
            discard(m_preview);
        }
        m_preview = nullptr;
        m_previewId.clear();
    }
    if (selected) {
        const PreviewPaneInputs inputs = _previewInputs(*selected);
        if (m_preview) {
            if (m_views.updatePreviewPane)
                m_views.updatePreviewPane(m_preview, inputs);
        } else if (m_views.createPreviewPane) {
            m_preview = m_views.createPreviewPane(m_state, inputs, m_contentStack);
            m_previewId = selected->id;
            if (m_preview)
                m_contentStack->addWidget(m_preview);
        }
    }

    if (s.pairingShown())
        return;
    if (m_preview)
        m_contentStack->setCurrentWidget(m_preview);
    else
        m_contentStack->setCurrentWidget(m_emptyContent);
}

} // namespace zentile::ui

#include "app_shell.moc"
