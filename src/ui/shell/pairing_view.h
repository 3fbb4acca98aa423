#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace zentile::state {
class StateContainer;
}

namespace zentile::ui {

class CircularProgressIndicator;
class ElidedLabel;
class MaterialIconLabel;
class QrCodeView;

// The screen that links a phone: the pairing payload as a QR code, whether and to which
// phone the studio is linked, and "Unlink" / "New QR code" / "Back to layers". Redrawn
// on every announcement of the link server and every change of the link state.
class PairingView : public QWidget
{
    Q_OBJECT

public:
    // `onBack`: the back action; "Back to layers" shows only with one, and only while linked.
    explicit PairingView(state::StateContainer &state, std::function<void()> onBack = {}, QWidget *parent = nullptr);

    void setBackAction(std::function<void()> onBack);
    bool hasBackAction() const { return bool(m_onBack); }

    // For tests and the screens tool.
    QrCodeView *qrCodeView() const { return m_qr; }
    bool isShowingCode() const;
    QString statusText() const;
    QPushButton *unlinkButton() const { return m_unlink; }
    QPushButton *newCodeButton() const { return m_newCode; }
    QPushButton *backButton() const { return m_back; }

private:
    void _rebuild();

    state::StateContainer &m_state;
    std::function<void()> m_onBack;
    QStackedWidget *m_codeStack;
    CircularProgressIndicator *m_progress;
    QrCodeView *m_qr;
    MaterialIconLabel *m_statusIcon;
    ElidedLabel *m_status;
    QPushButton *m_unlink;
    QPushButton *m_newCode;
    QPushButton *m_back;
};

} // namespace zentile::ui
