#include "ui/shell/pairing_view.h"

#include "state/providers.h"
#include "state/unawaited.h"
#include "ui/shell/qr_code_view.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QUrl>
#include <QUrlQuery>
#include <QVBoxLayout>

namespace zentile::ui {

namespace {

constexpr int kMaxColumnWidth = 440;
constexpr int kPanelPadding = 12;

} // namespace

PairingView::PairingView(state::StateContainer &state, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("PairingView"));
    const ThemeColors &colors = Theme::colors();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto *page = new QWidget;
    page->setAutoFillBackground(false);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    auto *pageLayout = new QHBoxLayout(page);
    pageLayout->setContentsMargins(24, 32, 24, 32);

    auto *column = new QWidget(page);
    column->setMaximumWidth(kMaxColumnWidth);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    pageLayout->addStretch();
    pageLayout->addWidget(column, 1, Qt::AlignVCenter);
    pageLayout->addStretch();

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *heading = Theme::makeLabel(QStringLiteral("Link your phone"), TextStyle::HeadlineSmall, colors.onSurface);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addSpacing(8);

    auto *explanation = Theme::makeLabel(QStringLiteral("Edit your Zentile's layers from your desktop.\n"
                                                        "On the phone: Connection \u2192 scan this code."),
                                         TextStyle::BodyMedium, Theme::white(0.6));
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    layout->addSpacing(24);

    auto *panel = new QFrame(column);
    panel->setObjectName(QStringLiteral("qrPanel"));
    panel->setAttribute(Qt::WA_StyledBackground, true);
    panel->setStyleSheet(
        QStringLiteral("#qrPanel { background: white; border-radius: %1px; }").arg(Theme::kRadiusLarge));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    m_codeStack = new QStackedWidget(panel);
    m_codeStack->setFixedSize(QrCodeView::kSize, QrCodeView::kSize);
    auto *progressArea = new QWidget(m_codeStack);
    auto *progressLayout = new QVBoxLayout(progressArea);
    m_progress = new CircularProgressIndicator(40, progressArea);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    m_qr = new QrCodeView(m_codeStack);
    m_codeStack->addWidget(progressArea);
    m_codeStack->addWidget(m_qr);
    panelLayout->addWidget(m_codeStack);
    layout->addWidget(panel, 0, Qt::AlignHCenter);
    layout->addSpacing(20);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_statusIcon = new MaterialIconLabel(icons::kLinkOff, 20, colors.redAccent, column);
    m_status = new ElidedLabel(QString(), column);
    Theme::setTextStyle(m_status, TextStyle::BodyLarge);
    m_status->setColor(colors.onSurface);
    statusRow->addStretch();
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 0);
    statusRow->addStretch();
    layout->addLayout(statusRow);
    layout->addSpacing(20);

    m_unlink = Theme::makeButton(ButtonKind::Outlined, QStringLiteral("Unlink"), icons::kLinkOff, column);
    m_newCode = Theme::makeButton(ButtonKind::Outlined, QStringLiteral("New QR code"), icons::kRefresh, column);
    m_back = Theme::makeButton(ButtonKind::Text, QStringLiteral("Back to layers"), 0, column);
    for (QPushButton *button : {m_unlink, m_newCode, m_back}) {
        layout->addWidget(button);
        layout->addSpacing(8);
    }

    connect(m_unlink, &QPushButton::clicked, this, [this] {
        state::runUnawaited(m_state.connectionProvider().unlink(), QStringLiteral("Unlink"));
    });
    connect(m_newCode, &QPushButton::clicked, this, [this] {
        state::runUnawaited(m_state.connectionProvider().newQrCode(), QStringLiteral("New QR code"));
    });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });

    // The subscriptions end with this view (the context object).
    connect(&m_state.connectionProvider(), &state::LinkController::pairingChanged, this, &PairingView::_rebuild);
    connect(&m_state.connectionProvider(), &state::LinkController::linkNameChanged, this, &PairingView::_rebuild);
    _rebuild();
}

void PairingView::setBackAction(std::function<void()> onBack)
{
    m_onBack = std::move(onBack);
    _rebuild();
}

bool PairingView::isShowingCode() const
{
    return m_codeStack->currentWidget() == m_qr;
}

QString PairingView::statusText() const
{
    return m_status->text();
}

void PairingView::_rebuild()
{
    const ThemeColors &colors = Theme::colors();
    const std::optional<QString> &linkName = m_state.connectionProvider().linkName();

    if (const std::optional<QString> payload = m_state.connectionProvider().pairingPayload()) {
        m_qr->setPayload(*payload);
        m_codeStack->setCurrentWidget(m_qr);
    } else {
        m_codeStack->setCurrentIndex(0);
    }

    const bool linked = linkName.has_value();
    m_statusIcon->setCodePoint(linked ? icons::kLink : icons::kLinkOff);
    m_statusIcon->setColor(linked ? colors.greenAccent : colors.redAccent);
    m_status->setText(linked ? QStringLiteral("Linked to ") + *linkName
                             : QStringLiteral("Waiting for Zentile on your phone\u2026"));
    m_unlink->setVisible(linked);
    m_back->setVisible(linked && m_onBack);
}

} // namespace zentile::ui
