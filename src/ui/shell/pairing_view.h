#pragma once

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <functional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedWidget;

namespace zentile::state {
class InputController;
class InputStatusState;
class LinkController;
class PairingAddressState;
}

namespace zentile::ui {

class CircularProgressIndicator;
class ElidedLabel;
class MaterialIconLabel;
class QrCodeView;
struct ScreenServices;

// The screen that links a phone: the pairing payload as a QR code (or why there is none:
// no network, the link port taken), the address it names with the others to choose from,
// the link behind a "Show link" toggle, whether and to which phone the studio is linked,
// one status line per service with Retry for a failed one, help with the firewall after
// a while of waiting, and "Unlink" / "New QR code" / "Back to layers". Redrawn on every
// announcement of the link server, change of the link state, of the address or of the
// services; while on screen it has the address re-read every few seconds.
class PairingView : public QWidget
{
    Q_OBJECT

public:
    // What the view uses; the state container behind them outlives it.
    struct Services
    {
        state::LinkController &link;
        state::PairingAddressState &addresses;
        state::InputStatusState &inputStatus;
        // The report receiver, null until the studio's start-up made it (the view never creates it).
        std::function<state::InputController *()> receiver;

        static Services from(const ScreenServices &services);
    };

    // `onBack`: the back action; "Back to layers" shows only with one, and only while linked.
    explicit PairingView(Services services, std::function<void()> onBack = {}, QWidget *parent = nullptr);

    ~PairingView() override;

    void setBackAction(std::function<void()> onBack);
    bool hasBackAction() const { return bool(m_onBack); }

    // For tests and the screens tool.
    QrCodeView *qrCodeView() const { return m_qr; }
    bool isShowingCode() const;
    QString statusText() const;
    // Why the last link ended, while that is worth saying ("The phone stopped answering,
    // so the link was closed"); empty otherwise.
    QString linkEndText() const;
    QPushButton *unlinkButton() const { return m_unlink; }
    QPushButton *newCodeButton() const { return m_newCode; }
    QPushButton *backButton() const { return m_back; }
    QFrame *codePanel() const { return m_panel; }
    // The text under the progress indicator or the error in place of the code, or empty.
    QString panelMessage() const;
    QComboBox *addressChoice() const { return m_addresses; }
    QPushButton *showLinkButton() const { return m_showLink; }
    QLabel *linkText() const { return m_linkText; }
    QString inputStatusText() const;
    QString linkStatusText() const;
    QPushButton *inputRetryButton() const { return m_inputRetry; }
    QPushButton *linkRetryButton() const { return m_linkRetry; }
    QWidget *firewallHint() const { return m_firewallHint; }

    // How long the view waits for the phone before it offers the firewall help.
    void setFirewallHintDelay(std::chrono::milliseconds delay) { m_waitTimer.setInterval(delay); }
    static constexpr std::chrono::milliseconds kFirewallHintDelay{20000};

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _rebuild();
    void _rebuildStatusLines();
    void _followWaiting(bool waitingWithCode);
    void fitStatusLine(QLabel *text, QPushButton *retry);

    Services m_services;
    std::function<void()> m_onBack;
    QFrame *m_panel;
    QStackedWidget *m_codeStack;
    CircularProgressIndicator *m_progress;
    QLabel *m_progressMessage;
    QWidget *m_errorPage;
    QLabel *m_errorMessage;
    QrCodeView *m_qr;
    QComboBox *m_addresses;
    QPushButton *m_showLink;
    QLabel *m_linkText;
    QLabel *m_inputStatus;
    QPushButton *m_inputRetry;
    QLabel *m_linkStatus;
    QPushButton *m_linkRetry;
    QWidget *m_firewallHint;
    QTimer m_waitTimer;
    QPointer<state::PairingAddressState> m_addressState; // polled while this view is on screen
    bool m_watching = false;
    bool m_followsReceiver = false;
    MaterialIconLabel *m_statusIcon;
    ElidedLabel *m_status;
    QLabel *m_linkEnd;
    QPushButton *m_unlink;
    QPushButton *m_newCode;
    QPushButton *m_back;
};

} // namespace zentile::ui
