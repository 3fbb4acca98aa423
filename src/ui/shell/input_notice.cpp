#include "ui/shell/input_notice.h"

#include "state/input_status_state.h"
#include "async/detached.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/ui_icon.h"
#include "ui/theme/widget_factories.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace zentile::ui {

InputNotice::InputNotice(state::InputStatusState &inputStatus, AllowAgain allowAgain, QWidget *parent)
    : QFrame(parent)
    , m_status(inputStatus)
    , m_allowAgain(std::move(allowAgain))
{
    setObjectName(QStringLiteral("_AccessibilityBanner"));
    const ThemeColors &colors = Theme::colors();
    // A red tint over the screen's background, made opaque so that the strip looks the
    // same over whatever lies beneath it.
    const auto mix = [](int accent, int background) { return (accent * 14 + background * 86) / 100; };
    const QColor &base = colors.screenBackground;
    const QColor tint(mix(colors.redAccent.red(), base.red()), mix(colors.redAccent.green(), base.green()),
                      mix(colors.redAccent.blue(), base.blue()));
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, tint);
    setPalette(palette);
    setAccessibleName(tr("Input notice"));

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    row->addWidget(new MaterialIconLabel(icons::kWarningAmber, 22, colors.redAccent, this));
    m_text = Theme::makeLabel(QString(), TextStyle::BodyMedium, colors.onSurface, this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
    m_fix = Theme::makeButton(ButtonKind::Filled, tr("How to fix"), 0, this);
    row->addWidget(m_fix);
    connect(m_fix, &QPushButton::clicked, this, [this] {
        const std::optional<state::InputStatus> status = m_status.value();
        // The desktop stopped remote control: one click opens a new session, nothing to explain.
        if (status && status->kind == state::InputStatus::Kind::Stopped)
            async::startDetached(m_allowAgain(), QStringLiteral("Allow again"));
        else
            openFixDialog();
    });
    connect(&m_status, &state::InputStatusState::valueChanged, this, &InputNotice::_update);
    _update();
}

QString InputNotice::text() const
{
    return m_text->text();
}

QDialog *InputNotice::openFixDialog()
{
    const std::optional<state::InputStatus> status = m_status.value();
    // The main window is the dialog's parent, so that the desktop centres it over the window
    // (a transient parent on Wayland too) rather than placing it anywhere.
    QWidget *window = this->window();
    auto *dialog = new InputFixDialog(m_allowAgain, status && state::offersAllowAgain(*status), window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
    return dialog;
}

void InputNotice::_update()
{
    const std::optional<state::InputStatus> status = m_status.value();
    QString text = status ? state::inputNoticeText(*status) : QString();
    // Shown without a known reason (the shell decides): nothing is known to reach the desktop.
    if (text.isEmpty())
        text = state::inputNoticeText(state::InputStatus{});
    m_text->setText(text);
    // While the desktop asks there is nothing to fix; once it stopped remote control, the
    // button allows it again at once.
    const bool waiting = status && status->kind == state::InputStatus::Kind::Waiting;
    const bool stopped = status && status->kind == state::InputStatus::Kind::Stopped;
    m_fix->setText(stopped ? tr("Allow again") : tr("How to fix"));
    m_fix->setVisible(!waiting);
}

InputFixDialog::InputFixDialog(InputNotice::AllowAgain allowAgain, bool offersAllowAgain, QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("InputFixDialog"));
    setWindowTitle(tr("Let Zentile Studio reach your desktop's input"));
    auto *layout = new QVBoxLayout(this);
    const auto addText = [&](const QString &text) {
        auto *label = new QLabel(text, this);
        label->setWordWrap(true);
        layout->addWidget(label);
        return label;
    };
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    if (offersAllowAgain) {
        addText(tr("Your desktop asked whether Zentile Studio may send keystrokes and pointer input, "
                   "and the permission was refused or remote control was stopped. Allow it to use the "
                   "phone's keys."));
        m_allowAgain = buttons->addButton(tr("Allow again"), QDialogButtonBox::AcceptRole);
        connect(m_allowAgain, &QPushButton::clicked, this, [this, allowAgain = std::move(allowAgain)] {
            async::startDetached(allowAgain(), QStringLiteral("Allow again"));
            accept();
        });
    } else {
        addText(tr("On Wayland, Zentile Studio can send input through /dev/uinput. Access to it comes in a "
                   "separate package, zentile-studio-uinput, because it is not the studio's alone: every program "
                   "you run can then type and move the pointer as if it were you, past your desktop's input "
                   "isolation. Install it only if you trust the programs you run:"));
        auto *commands = new QLabel(manualCommands(), this);
        commands->setObjectName(QStringLiteral("commands"));
        QFont mono = commands->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        commands->setFont(mono);
        commands->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // Each command on one line, as it is typed, and the whole of each line in view: the
        // dialog is as wide as the longest one.
        commands->setContentsMargins(6, 6, 6, 6);
        commands->setFrameShape(QFrame::StyledPanel);
        commands->setMinimumWidth(commands->sizeHint().width());
        layout->addWidget(commands);
        m_copy = new QPushButton(tr("Copy"), this);
        layout->addWidget(m_copy, 0, Qt::AlignLeft);
        connect(m_copy, &QPushButton::clicked, this, [] {
            if (QClipboard *clipboard = QGuiApplication::clipboard())
                clipboard->setText(manualCommands());
        });
        addText(tr("Then log out and back in."));
    }
    layout->addStretch();
    layout->addWidget(buttons);
    // Wide enough for the whole title in the title bar, with room for its buttons.
    const QFontMetrics title(QGuiApplication::font());
    setMinimumWidth(std::max(minimumSizeHint().width(), title.horizontalAdvance(windowTitle()) + 160));
}

QString InputFixDialog::manualCommands()
{
    return QStringLiteral("sudo apt install zentile-studio-uinput");
}

} // namespace zentile::ui
