#pragma once

// The studio's one look: colours of the generated Material Design 3 dark scheme, the
// screen background, Roboto text styles, button kinds, shapes, tooltips and transient
// notices. Every view takes its colours, fonts and metrics from here.

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

class QAbstractButton;
class QApplication;
class QFrame;
class QLabel;
class QPushButton;
class QTimer;

namespace zentile::ui {

// All colours of the studio. The Material roles come from material_scheme.h (seed
// 0xFF00E5FF, dark tonal spot); the rest are the studio's own fixed colours.
struct ThemeColors
{
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh,
        surfaceContainerHighest;
    QColor outline, outlineVariant, inverseSurface, inverseOnSurface, inversePrimary;

    QColor screenBackground;  // 0xFF121218: background of every screen
    QColor sidebarBackground; // 0xFF0B0B12: the main window's layer sidebar
    QColor accentCyan;        // 0xFF00E5FF: the seed, used as a highlight accent
    QColor greenAccent;       // 0xFF69F0AE: linked
    QColor redAccent;         // 0xFFFF5252: not linked, warnings, destructive actions
};

// Text styles of the Material Design 3 type scale, in logical pixels.
enum class TextStyle {
    DisplaySmall,  // 36
    HeadlineSmall, // 24
    TitleLarge,    // 22
    TitleMedium,   // 16, medium weight
    TitleSmall,    // 14, medium weight
    BodyLarge,     // 16
    BodyMedium,    // 14
    BodySmall,     // 12
    LabelLarge,    // 14, medium weight
    LabelMedium,   // 12, medium weight
    LabelSmall,    // 11, medium weight
};

// Filled: the one main action of a place; Outlined: secondary actions; Text: low-emphasis
// actions; Icon: a small round icon-only button.
enum class ButtonKind { Filled, Outlined, Text, Icon };

class Theme
{
public:
    // Shapes (corner radii in logical pixels).
    static constexpr int kRadiusSmall = 8;
    static constexpr int kRadiusMedium = 12;
    static constexpr int kRadiusLarge = 16;
    static constexpr int kButtonHeight = 40;

    static const ThemeColors &colors();
    // White at the given opacity (0..1), the usual way dim texts and lines are drawn.
    static QColor white(qreal opacity);

    // Roboto at the style's size and weight, with the system sans-serif as fallback.
    static QFont font(TextStyle style);
    // Sets the font of `widget` and, when valid, its text colour.
    static void setTextStyle(QWidget *widget, TextStyle style, const QColor &color = QColor());
    static QLabel *makeLabel(const QString &text, TextStyle style, const QColor &color = QColor(),
                             QWidget *parent = nullptr);

    // The glyph of a Material icon code point, as a QIcon in `color`.
    static QIcon icon(int codePoint, const QColor &color, int sizePx = 18);
    // A label that shows one Material icon glyph.
    static QLabel *makeIconLabel(int codePoint, int sizePx, const QColor &color, QWidget *parent = nullptr);
    static void setIconLabel(QLabel *label, int codePoint, int sizePx, const QColor &color);

    // A push button of the given kind; `iconCodePoint` 0 means no icon. Icon buttons use
    // `text` as their tooltip and show only the glyph.
    static QPushButton *makeButton(ButtonKind kind, const QString &text, int iconCodePoint = 0,
                                   QWidget *parent = nullptr);
    // Gives an existing button the look of `kind` (property "zentileButtonKind").
    static void styleButton(QAbstractButton *button, ButtonKind kind);
    // Buttons drawn in the warning red (destructive actions).
    static void setDestructive(QAbstractButton *button, bool destructive);
    static ButtonKind buttonKind(const QAbstractButton *button);

    // A 1-unit horizontal line in white at the given opacity.
    static QFrame *makeDivider(QWidget *parent = nullptr, qreal opacity = 0.08);

    static void setTooltip(QWidget *widget, const QString &text);

    // Shows `text` as a transient notice at the bottom of `anchor`'s window for `duration`.
    // The notice deletes itself; the returned pointer becomes null then.
    static QPointer<QWidget> showNotice(QWidget *anchor, const QString &text,
                                        std::chrono::milliseconds duration = std::chrono::milliseconds(4000));

    // Installs the look on the application: Fusion style, dark palette, default font,
    // style sheet for buttons, tooltips, scroll bars and inputs. Call once after the
    // QApplication exists; safe to call again.
    static void apply(QApplication &app);
    static QString styleSheet();
    static QPalette palette();
};

// A one-line label that cuts its text with an ellipsis when it does not fit.
class ElidedLabel : public QWidget
{
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = QString(), QWidget *parent = nullptr);
    QString text() const { return m_text; }
    void setText(const QString &text);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    void setAlignment(Qt::Alignment alignment);
    // The text as drawn at the current width.
    QString displayedText() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_color;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// An indeterminate circular progress indicator in the primary colour.
class CircularProgressIndicator : public QWidget
{
    Q_OBJECT
public:
    explicit CircularProgressIndicator(int diameterPx = 36, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    void setColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_diameter;
    int m_angle = 0;
    QColor m_color;
    QTimer *m_timer;
};

} // namespace zentile::ui
