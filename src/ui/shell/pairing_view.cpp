/*
 * Builds the page that links a phone and keeps it in step with the link, address and input state.
 * The constructor creates the widgets once; after that, change signals lead to _rebuild or
 * _rebuildStatusLines, which read the state afresh and set texts and visibility. Clicks go the
 * other way: they start work on the controllers and do not touch the result on screen, which
 * follows from the signals. While the view is shown it counts as a watcher of the address state,
 * and a timer brings up firewall advice when a code has waited too long for a phone. The end of
 * the file registers the view as the screen for PairingRoute.
 */
#include "ui/shell/pairing_view.h"

#include "state/input_controller.h"
#include "state/input_status_state.h"
#include "state/link_controller.h"
#include "state/pairing_address.h"
#include "async/detached.h"
#include "ui/editor/editor_controls.h"
#include "ui/shell/qr_code_view.h"
#include "ui/routes/screen_registry.h"
#include "ui/theme/circular_progress_indicator.h"
#include "ui/theme/elided_label.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QComboBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zentile::ui {

namespace {

constexpr int kMaxColumnWidth = 440;
constexpr int kPanelPadding = 12;
// These two ports are named in the status lines while nothing listens; a listening controller
// reports its own port. The firewall hint spells out the same numbers in its text, so change them
// together.
constexpr quint16 kInputPort = 47820;
constexpr quint16 kLinkPort = 47822;

// A dark text on the white code panel, centred and wrapped.
QLabel *makePanelText(QWidget *parent)
{
    auto *label = Theme::makeLabel(QString(), TextStyle::BodyMedium, QColor(0x30, 0x30, 0x30), parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A command the user may copy: monospace, selectable.
QLabel *makeCommand(const QString &command, QWidget *parent)
{
    auto *label = Theme::makeLabel(command, TextStyle::BodySmall, Theme::white(0.85), parent);
    QFont font = label->font();
    font.setFamily(QStringLiteral("monospace"));
    // The style hint lets Qt pick another fixed-width font where no family of that name exists.
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    label->setWordWrap(true);
    return label;
}

// The commands are passed outside tr(), so a translation can't alter what the user pastes into a
// shell. The caller hides the frame until the wait timer runs out.
QWidget *makeFirewallHint(QWidget *parent)
{
    auto *hint = new QFrame(parent);
    hint->setObjectName(QStringLiteral("firewallHint"));
    auto *layout = new QVBoxLayout(hint);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(6);
    layout->addWidget(Theme::makeLabel(PairingView::tr("Phone can't connect?"), TextStyle::TitleSmall,
                                       Theme::colors().onSurface, hint));
    const auto addText = [&](const QString &text) {
        auto *label = Theme::makeLabel(text, TextStyle::BodySmall, Theme::white(0.7), hint);
        label->setWordWrap(true);
        layout->addWidget(label);
    };
    addText(PairingView::tr("The phone and this computer must be on the same network."));
    addText(PairingView::tr("A guest Wi-Fi or a VPN may keep them apart."));
    addText(PairingView::tr("A firewall may block the studio's ports (UDP 47820 and TCP 47822). "
                            "To open them with ufw:"));
    layout->addWidget(makeCommand(QStringLiteral("sudo ufw allow zentile-studio"), hint));
    addText(PairingView::tr("or with firewalld:"));
    // Broken by the shell's own line continuation: the column is too narrow for the whole
    // command, and a wrap inside it would show a command that reads differently.
    layout->addWidget(makeCommand(QStringLiteral("sudo firewall-cmd --permanent \\\n"
                                                 "    --add-service=zentile-studio\n"
                                                 "sudo firewall-cmd --reload"),
                                  hint));
    return hint;
}

} // namespace

PairingView::PairingView(Services services, std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_onBack(std::move(onBack))
{
    setObjectName(QStringLiteral("PairingView"));
    const ThemeColors &colors = Theme::colors();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new QScrollArea(this);
    // The page takes the viewport's width, so long texts wrap and grow downwards; with the
    // horizontal bar off, there is no sideways scrolling to reach anything wider.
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
    // The column takes the width first, up to its maximum, and the two stretches share the rest.
    // In a viewport 1000 wide, the margins leave 952, the column gets 440 and each side 256.
    pageLayout->addWidget(column, 1, Qt::AlignVCenter);
    pageLayout->addStretch();

    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *heading = Theme::makeLabel(tr("Link your phone"), TextStyle::HeadlineSmall, colors.onSurface);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addSpacing(8);

    auto *explanation = Theme::makeLabel(tr("Edit your Zentile's layers from your desktop.\n"
                                            "On the phone: Connection \u2192 scan this code."),
                                         TextStyle::BodyMedium, Theme::white(0.6));
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    layout->addWidget(explanation);
    layout->addSpacing(24);

    m_panel = new QFrame(column);
    m_panel->setObjectName(QStringLiteral("qrPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground, true);
    // The id selector keeps the white background and the rounding to the panel itself; without it
    // the labels inside would take them on too.
    m_panel->setStyleSheet(
        QStringLiteral("#qrPanel { background: white; border-radius: %1px; }").arg(Theme::kRadiusLarge));
    m_panel->setAccessibleName(tr("Pairing code"));
    auto *panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(kPanelPadding, kPanelPadding, kPanelPadding, kPanelPadding);
    m_codeStack = new QStackedWidget(m_panel);
    // One fixed size for all pages keeps the panel and everything below it in place when the code
    // gives way to progress or an error.
    m_codeStack->setFixedSize(QrCodeView::kSize, QrCodeView::kSize);
    auto *progressArea = new QWidget(m_codeStack);
    auto *progressLayout = new QVBoxLayout(progressArea);
    progressLayout->addStretch();
    m_progress = new CircularProgressIndicator(40, progressArea);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    progressLayout->addSpacing(12);
    m_progressMessage = makePanelText(progressArea);
    progressLayout->addWidget(m_progressMessage);
    progressLayout->addStretch();
    m_errorPage = new QWidget(m_codeStack);
    auto *errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->addStretch();
    errorLayout->addWidget(new MaterialIconLabel(icons::kErrorOutline, 40, QColor(0xC6, 0x28, 0x28), m_errorPage), 0,
                           Qt::AlignCenter);
    errorLayout->addSpacing(12);
    m_errorMessage = makePanelText(m_errorPage);
    errorLayout->addWidget(m_errorMessage);
    errorLayout->addStretch();
    m_qr = new QrCodeView(m_codeStack);
    // The progress page must stay first: _rebuild selects it, and panelMessage recognises it, by
    // index 0. The other two pages are found by pointer.
    m_codeStack->addWidget(progressArea);
    m_codeStack->addWidget(m_qr);
    m_codeStack->addWidget(m_errorPage);
    panelLayout->addWidget(m_codeStack);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);
    layout->addSpacing(8);

    m_addresses = new Dropdown(column);
    m_addresses->setStyleSheet(QStringLiteral("QComboBox#dropdown { padding-right: %1px; }"
                                              "QComboBox#dropdown::drop-down { width: %1px; border: none; }"
                                              "QComboBox#dropdown::down-arrow { image: none; }")
                                   .arg(Dropdown::kArrowBox));
    m_addresses->setAccessibleName(tr("Address in the code"));
    m_addresses->setToolTip(tr("The address the phone links to"));
    layout->addWidget(m_addresses, 0, Qt::AlignHCenter);
    m_showLink = Theme::makeButton(ButtonKind::Text, tr("Show link"), 0, column);
    // The checked state is the sole record of whether the user asked for the link text; _rebuild
    // reads it for both the caption and the text.
    m_showLink->setCheckable(true);
    layout->addWidget(m_showLink, 0, Qt::AlignHCenter);
    m_linkText = Theme::makeLabel(QString(), TextStyle::BodySmall, Theme::white(0.8), column);
    m_linkText->setObjectName(QStringLiteral("pairingLink"));
    m_linkText->setAccessibleName(tr("Pairing link"));
    m_linkText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_linkText->setWordWrap(true);
    m_linkText->setAlignment(Qt::AlignCenter);
    m_linkText->hide();
    layout->addWidget(m_linkText);
    layout->addSpacing(12);

    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_statusIcon = new MaterialIconLabel(icons::kLinkOff, 20, colors.redAccent, column);
    // A phone's name may be long, so this label shortens it instead of wrapping like the ones
    // around it.
    m_status = new ElidedLabel(QString(), column);
    Theme::setTextStyle(m_status, TextStyle::BodyLarge);
    m_status->setColor(colors.onSurface);
    statusRow->addStretch();
    statusRow->addWidget(m_statusIcon);
    statusRow->addWidget(m_status, 0);
    statusRow->addStretch();
    layout->addLayout(statusRow);
    m_linkEnd = Theme::makeLabel(QString(), TextStyle::BodyMedium, colors.redAccent, column);
    m_linkEnd->setObjectName(QStringLiteral("linkEnd"));
    m_linkEnd->setAlignment(Qt::AlignCenter);
    m_linkEnd->setWordWrap(true);
    m_linkEnd->hide();
    layout->addSpacing(4);
    layout->addWidget(m_linkEnd);
    layout->addSpacing(8);

    // Takes the member pointers by reference and fills them, so the input and link lines get the
    // same layout. The first _rebuild sets the texts and decides whether each Retry shows.
    const auto addServiceLine = [&](QLabel *&text, QPushButton *&retry) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        text = Theme::makeLabel(QString(), TextStyle::BodySmall, Theme::white(0.6), column);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        retry = Theme::makeButton(ButtonKind::Text, tr("Retry"), icons::kRefresh, column);
        row->addStretch();
        row->addWidget(text);
        row->addWidget(retry);
        row->addStretch();
        layout->addLayout(row);
    };
    addServiceLine(m_inputStatus, m_inputRetry);
    addServiceLine(m_linkStatus, m_linkRetry);
    layout->addSpacing(12);

    m_firewallHint = makeFirewallHint(column);
    m_firewallHint->hide();
    layout->addWidget(m_firewallHint);
    layout->addSpacing(8);

    m_unlink = Theme::makeButton(ButtonKind::Outlined, tr("Unlink"), icons::kLinkOff, column);
    m_newCode = Theme::makeButton(ButtonKind::Outlined, tr("New QR code"), icons::kRefresh, column);
    m_back = Theme::makeButton(ButtonKind::Text, tr("Back to layers"), 0, column);
    for (QPushButton *button : {m_unlink, m_newCode, m_back}) {
        layout->addWidget(button);
        layout->addSpacing(8);
    }

    state::LinkController &link = m_services.link;
    state::PairingAddressState &addresses = m_services.addresses;
    // The destructor and the show and hide handlers go through this pointer and test it before
    // use.
    m_addressState = &addresses;

    // The click does not wait for the outcome; the view changes when the link controller signals
    // it.
    connect(m_unlink, &QPushButton::clicked, this, [this] {
        async::startDetached(m_services.link.unlink(), QStringLiteral("Unlink"));
    });
    connect(m_newCode, &QPushButton::clicked, this, [this] {
        // The addresses are read again before the code is requested, so that a network change
        // since the last reading is taken into account.
        m_services.addresses.reread();
        async::startDetached(m_services.link.newQrCode(), QStringLiteral("New QR code"));
    });
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_onBack)
            m_onBack();
    });
    // The activated signal comes from a user's choice alone. With currentIndexChanged, the clear
    // and refill in _rebuild would come back here as choices. The index fits because _rebuild adds
    // the entries in candidate order, and the range check covers a list that has become shorter
    // since.
    connect(m_addresses, &QComboBox::activated, this, [this](int index) {
        state::PairingAddressState &choice = m_services.addresses;
        if (index >= 0 && std::size_t(index) < choice.candidates().size())
            choice.choose(choice.candidates()[std::size_t(index)]);
    });
    connect(m_showLink, &QPushButton::toggled, this, &PairingView::_rebuild);
    connect(m_linkRetry, &QPushButton::clicked, this, [this] {
        async::startDetached(m_services.link.retryListening(), QStringLiteral("Retry of the link"));
    });
    connect(m_inputRetry, &QPushButton::clicked, this, [this] {
        // The receiver is asked for at each click and may still be null, in which case the click
        // does nothing.
        if (state::InputController *input = m_services.receiver())
            async::startDetached(input->startListening(), QStringLiteral("Retry of the report receiver"));
    });

    // Runs once per wait; _followWaiting starts and stops it.
    m_waitTimer.setSingleShot(true);
    m_waitTimer.setInterval(kFirewallHintDelay);
    connect(&m_waitTimer, &QTimer::timeout, m_firewallHint, &QWidget::show);

    // The subscriptions end with this view (the context object).
    connect(&link, &state::LinkController::pairingChanged, this, &PairingView::_rebuild);
    connect(&link, &state::LinkController::linkNameChanged, this, &PairingView::_rebuild);
    connect(&link, &state::LinkController::listeningChanged, this, &PairingView::_rebuild);
    connect(&addresses, &state::PairingAddressState::changed, this, &PairingView::_rebuild);
    // The input status affects nothing but the lines at the bottom, so the code and the address
    // list are left alone.
    connect(&m_services.inputStatus, &state::InputStatusState::valueChanged, this,
            &PairingView::_rebuildStatusLines);
    // Brings the new widgets to the current state at once; until here the buttons and the address
    // list have not been hidden where they don't apply.
    _rebuild();
}

// A view destroyed while shown still counts as a watcher. The hide event sent by the QWidget
// destructor no longer reaches this class's override, so the count is given back here.
PairingView::~PairingView()
{
    if (m_watching && m_addressState)
        m_addressState->removeWatcher();
}

// An empty function is allowed and means there is nowhere to go back to. The rebuild is needed
// because the Back button's visibility depends on it.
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

QString PairingView::linkEndText() const
{
    // isHidden looks at the label's own flag, so the answer is right even while the whole view is
    // off screen, where isVisible would be false.
    return m_linkEnd->isHidden() ? QString() : m_linkEnd->text();
}

// Empty while the code is shown, and also when the progress page has nothing to say beside its
// spinner.
QString PairingView::panelMessage() const
{
    if (m_codeStack->currentWidget() == m_errorPage)
        return m_errorMessage->text();
    if (m_codeStack->currentIndex() == 0)
        return m_progressMessage->text();
    return {};
}

QString PairingView::inputStatusText() const
{
    return m_inputStatus->text();
}

QString PairingView::linkStatusText() const
{
    return m_linkStatus->text();
}

void PairingView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Show events can repeat, for instance when a minimised window is restored. The flag makes
    // each addWatcher match exactly one removeWatcher.
    if (!m_watching && m_addressState) {
        m_watching = true;
        m_addressState->addWatcher();
    }
}

void PairingView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_watching) {
        m_watching = false;
        if (m_addressState)
            m_addressState->removeWatcher();
    }
}

// Can be called at any time and as often as needed, since it derives everything from the current
// state. The panel has three cases in order of rank: a payload shows the code, a listen error
// while not listening shows the reason, anything else shows progress. The steps below depend on
// that choice, so it comes first.
void PairingView::_rebuild()
{
    const ThemeColors &colors = Theme::colors();
    state::LinkController &link = m_services.link;
    const state::PairingAddressState &addresses = m_services.addresses;
    const std::optional<QString> &linkName = link.linkName();

    const std::optional<QString> payload = link.pairingPayload();
    if (payload) {
        m_qr->setPayload(*payload);
        m_codeStack->setCurrentWidget(m_qr);
    } else if (const std::optional<QString> error = link.listenError(); error && !link.isListening()) {
        // Never a code that names no port: the reason instead.
        m_qr->setPayload(QString());
        m_errorMessage->setText(tr("Link: %1").arg(*error));
        m_codeStack->setCurrentWidget(m_errorPage);
    } else {
        m_qr->setPayload(QString());
        // Listening without a chosen address means there is nothing to put in a code, so the user
        // is told to connect. If listening has simply not begun, the spinner stands alone.
        m_progressMessage->setText(link.isListening() && !addresses.chosen()
                                       ? tr("No network connection \u2014 connect to Wi-Fi or Ethernet")
                                       : QString());
        m_codeStack->setCurrentIndex(0);
    }

    // The other addresses to choose from, "192.168.1.23 (wlan0)".
    const std::vector<state::PairingAddress> &candidates = addresses.candidates();
    // Refilled from scratch so that entry n is candidate n, which the activated handler relies on.
    m_addresses->clear();
    for (const state::PairingAddress &candidate : candidates)
        m_addresses->addItem(candidate.label());
    // After the refill, Qt has made the first entry current. The chosen address replaces it if it
    // is among the candidates; otherwise the first entry stays selected.
    if (addresses.chosen()) {
        const auto it = std::find(candidates.begin(), candidates.end(), *addresses.chosen());
        if (it != candidates.end())
            m_addresses->setCurrentIndex(int(it - candidates.begin()));
    }
    // With a single candidate there is nothing to choose, and without a code the choice would have
    // no visible effect.
    m_addresses->setVisible(payload && candidates.size() > 1);

    // The link as text, for screen readers and typing it in: shown on request only.
    m_showLink->setVisible(payload.has_value());
    m_showLink->setText(m_showLink->isChecked() ? tr("Hide link") : tr("Show link"));
    // The button stays checked when the payload goes away, so the text returns by itself with the
    // next code.
    const bool showText = payload && m_showLink->isChecked();
    m_linkText->setText(showText ? *payload : QString());
    m_linkText->setVisible(showText);
    // Screen readers get the same message as the visible page, so this must follow both the page
    // switch and the message texts.
    m_panel->setAccessibleDescription(payload ? tr("QR code to scan with the phone")
                                              : m_codeStack->currentWidget() == m_errorPage ? m_errorMessage->text()
                                                                                            : m_progressMessage->text());

    const bool linked = linkName.has_value();
    m_statusIcon->setCodePoint(linked ? icons::kLink : icons::kLinkOff);
    m_statusIcon->setColor(linked ? colors.greenAccent : colors.redAccent);
    m_status->setText(linked ? tr("Linked to %1").arg(*linkName) : tr("Waiting for Zentile on your phone\u2026"));
    // A link that went because the phone stopped answering is not the user's doing: say
    // so until a phone links again.
    const bool stoppedAnswering = !linked && link.phoneStoppedAnswering();
    m_linkEnd->setText(stoppedAnswering ? tr("The phone stopped answering, so the link was closed") : QString());
    m_linkEnd->setVisible(stoppedAnswering);
    m_unlink->setVisible(linked);
    // Needs both a link and somewhere to go: during the wait for a phone the button stays hidden
    // even if a back action is set.
    m_back->setVisible(linked && m_onBack);
    _followWaiting(!linked && payload.has_value());
    _rebuildStatusLines();
}

// Also runs on its own when the input side changes. A missing receiver is reported as starting,
// and the next call looks for it again.
void PairingView::_rebuildStatusLines()
{
    if (state::InputController *receiver = m_services.receiver()) {
        // The receiver is created by the studio's start-up, not by this view: follow it once it is there.
        state::InputController &input = *receiver;
        // This method runs many times, so the flag limits it to one connection. Otherwise each
        // call would add another, and one change would run the method several times over.
        if (!m_followsReceiver) {
            m_followsReceiver = true;
            connect(&input, &state::InputController::changed, this, &PairingView::_rebuildStatusLines);
        }
        const std::optional<state::InputStatus> status = input.status();
        QString backend = status ? state::inputBackendLabel(*status) : QString();
        // A label "X" with layout "de" becomes "X, layout de"; without a layout the label stands
        // as it is.
        if (status && !status->layout.empty())
            backend = tr("%1, layout %2").arg(backend, QString::fromStdString(status->layout));
        if (input.isListening()) {
            // The port goes in before the backend text, so a percent sign with a digit in that
            // text can't be taken for a placeholder. An example is "Input: listening on UDP 47820
            // — X, layout de".
            m_inputStatus->setText(backend.isEmpty()
                                       ? tr("Input: listening on UDP %1").arg(input.listeningPort())
                                       : tr("Input: listening on UDP %1 \u2014 %2").arg(input.listeningPort()).arg(backend));
        } else if (const std::optional<QString> error = input.listenError()) {
            m_inputStatus->setText(tr("Input: %1").arg(*error));
        } else {
            m_inputStatus->setText(tr("Input: not listening on UDP %1").arg(kInputPort));
        }
        // Retry is offered after a failure; a receiver that is idle without an error gets the
        // message but no button.
        m_inputRetry->setVisible(!input.isListening() && input.listenError().has_value());
    } else {
        m_inputStatus->setText(tr("Input: starting\u2026"));
        m_inputRetry->hide();
    }

    // The same three cases as for the input: the controller's actual port, its error, or the usual
    // port as not listening.
    const state::LinkController &link = m_services.link;
    const std::optional<QString> linkError = link.listenError();
    if (link.isListening())
        m_linkStatus->setText(tr("Link: listening on TCP %1").arg(link.listeningPort()));
    else if (linkError)
        m_linkStatus->setText(tr("Link: %1").arg(*linkError));
    else
        m_linkStatus->setText(tr("Link: not listening on TCP %1").arg(kLinkPort));
    m_linkRetry->setVisible(!link.isListening() && linkError.has_value());
    // Fitting measures the text and asks whether Retry is hidden, so it comes after both have been
    // set.
    fitStatusLine(m_inputStatus, m_inputRetry);
    fitStatusLine(m_linkStatus, m_linkRetry);
}

// The 8 is the row's spacing between text and button. With a button 90 wide the room is 440 - 98 =
// 342: a text of 200 gets a minimum of 202 and stays on one line, while one of 500 gets 342 and
// wraps.
void PairingView::fitStatusLine(QLabel *text, QPushButton *retry)
{
    // A wrapping label gets no wider than its own guess at a size, which breaks even a
    // short line mid-phrase: ask for the whole line, as far as the column allows.
    const int room = kMaxColumnWidth - (retry->isHidden() ? 0 : retry->sizeHint().width() + 8);
    text->setMinimumWidth(std::min(text->fontMetrics().horizontalAdvance(text->text()) + 2, room));
}

// Times one unbroken wait for a phone. Linking, or losing the code, stops the timer and hides the
// hint, so the next wait begins with the full delay.
void PairingView::_followWaiting(bool waitingWithCode)
{
    if (!waitingWithCode) {
        m_waitTimer.stop();
        m_firewallHint->hide();
        return;
    }
    // Rebuilds during a wait leave a running timer alone; restarting it would let frequent changes
    // put the hint off for ever. Once the hint is out, there is nothing left to time.
    if (!m_waitTimer.isActive() && m_firewallHint->isHidden())
        m_waitTimer.start();
}

// Picks the services this view uses. The receiver is passed on as the callable itself, not its
// result, so the view can ask again later.
PairingView::Services PairingView::Services::from(const ScreenServices &services)
{
    return {services.link, services.pairingAddress, services.inputStatus, services.receiver};
}

namespace {

// Returns an empty function when the route has no way back, which the view takes as a reason to
// hide its Back button.
std::function<void()> backAction(const PairingRoute &route, const ScreenContext &context)
{
    return route.canGoBack ? context.moves.back : std::function<void()>();
}

// The first function builds the screen, the second adapts one that already exists. The update
// swaps the back action alone, so a running wait or an opened link text survives it; a widget of
// another type is left untouched.
ZENTILE_SCREEN(
    PairingRoute,
    [](const PairingRoute &route, const ScreenContext &context, QWidget *parent) -> QWidget * {
        return new PairingView(PairingView::Services::from(context.services), backAction(route, context), parent);
    },
    [](QWidget *screen, const PairingRoute &route, const ScreenContext &context) {
        if (auto *view = qobject_cast<PairingView *>(screen))
            view->setBackAction(backAction(route, context));
    });

} // namespace

} // namespace zentile::ui
