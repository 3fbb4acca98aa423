#include "ui/theme/notice.h"

#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/style_sheet.h"
#include "ui/theme/widget_factories.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace zentile::ui {

namespace {

constexpr int kShadowBlur = 16;
constexpr int kShadowOffset = 3;

// The snackbar-like strip of showNotice, kept at the bottom of its window as that resizes.
class Notice : public QFrame
{
public:
    // Hides the notice and then deletes it.
    void dismiss()
    {
        const QRect area = shadowArea();
        hide();
        // The shadow reaches past the strip, by a pixel more than its blur at some scales:
        // the window repaints all of it, or a faint outline stays behind.
        parentWidget()->update(area);
        deleteLater();
    }

    Notice(QWidget *window, const QString &text)
        : QFrame(window)
    {
        setObjectName(QStringLiteral("zentileNotice"));
        setAttribute(Qt::WA_StyledBackground, true);
        setStyleSheet(QStringLiteral("#zentileNotice { background: %1; border-radius: 4px; }")
                          .arg(Theme::cssColor(Theme::colors().inverseSurface)));
        auto *layout = new QHBoxLayout(this);
        layout->setContentsMargins(16, 12, 16, 12);
        m_label = Theme::makeLabel(text, TextStyle::BodyMedium, Theme::colors().inverseOnSurface, this);
        m_label->setWordWrap(true);
        layout->addWidget(m_label);
        auto *shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(kShadowBlur);
        shadow->setOffset(0, kShadowOffset);
        shadow->setColor(QColor(0, 0, 0, 140));
        setGraphicsEffect(shadow);
        window->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            place();
        return QFrame::eventFilter(watched, event);
    }

private:
    // Where the strip and its shadow may have drawn, with a margin for rounding.
    QRect shadowArea() const
    {
        constexpr int margin = kShadowBlur + kShadowOffset + 2;
        return geometry().adjusted(-margin, -margin, margin, margin);
    }

    void place()
    {
        QWidget *window = parentWidget();
        const QRect before = shadowArea();
        const int width = std::min(560, std::max(200, window->width() - 48));
        setFixedWidth(width);
        adjustSize();
        move((window->width() - width) / 2, window->height() - height() - 24);
        if (isVisible())
            window->update(before);
    }

    QLabel *m_label;
};

} // namespace

QPointer<QWidget> Theme::showNotice(QWidget *anchor, const QString &text, std::chrono::milliseconds duration)
{
    if (!anchor)
        return {};
    auto *notice = new Notice(anchor->window(), text);
    notice->show();
    notice->raise();
    QTimer::singleShot(duration, notice, [notice] { notice->dismiss(); });
    return notice;
}

} // namespace zentile::ui
