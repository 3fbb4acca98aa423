/*
 * Maps each text style to a font and applies it to widgets. font() first has the text family
 * looked for, then turns the style's size, weight and letter spacing into a QFont, which
 * setTextStyle() puts on a widget. The search runs once per process, and it needs the application
 * object to exist, as the font database does.
 */
#include "ui/theme/fonts.h"

#include <QDir>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace zentile::ui {

// The offscreen platform of the tests and the screens tool can miss Roboto in fontconfig.
void Theme::loadTextFont()
{
    static bool done = false;
    if (done)
        return;
    // Set before the search, so that a failed one is not repeated on every call of font().
    done = true;
    if (QFontDatabase::families().contains(QStringLiteral("Roboto")))
        return;
    const QDir dir(QStringLiteral("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF"));
    for (const QString &name : {QStringLiteral("Roboto-Regular.ttf"), QStringLiteral("Roboto-Medium.ttf"),
                                QStringLiteral("Roboto-Bold.ttf")}) {
        // A file that is absent is skipped without an error; font() then relies on its fallback
        // families.
        if (dir.exists(name))
            QFontDatabase::addApplicationFont(dir.filePath(name));
    }
}

QFont Theme::font(TextStyle style)
{
    loadTextFont();
    struct Metrics
    {
        int pixelSize;
        QFont::Weight weight;
        qreal letterSpacing;
    };
    // The same values as BodyMedium; they stay in force if the style matches no case, as the
    // switch has no default.
    Metrics metrics{14, QFont::Normal, 0.25};
    switch (style) {
    case TextStyle::DisplaySmall:
        metrics = {36, QFont::Normal, 0};
        break;
    case TextStyle::HeadlineSmall:
        metrics = {24, QFont::Normal, 0};
        break;
    case TextStyle::TitleLarge:
        metrics = {22, QFont::Normal, 0};
        break;
    case TextStyle::TitleMedium:
        metrics = {16, QFont::Medium, 0.15};
        break;
    case TextStyle::TitleSmall:
        metrics = {14, QFont::Medium, 0.1};
        break;
    case TextStyle::BodyLarge:
        metrics = {16, QFont::Normal, 0.5};
        break;
    case TextStyle::BodyMedium:
        metrics = {14, QFont::Normal, 0.25};
        break;
    case TextStyle::BodySmall:
        metrics = {12, QFont::Normal, 0.4};
        break;
    case TextStyle::LabelLarge:
        metrics = {14, QFont::Medium, 0.1};
        break;
    case TextStyle::LabelMedium:
        metrics = {12, QFont::Medium, 0.5};
        break;
    case TextStyle::LabelSmall:
        metrics = {11, QFont::Medium, 0.5};
        break;
    }
    QFont font;
    font.setFamilies({QStringLiteral("Roboto"), QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                      QStringLiteral("sans-serif")});
    font.setPixelSize(metrics.pixelSize);
    font.setWeight(metrics.weight);
    // The spacing is in pixels added after each letter, not a percentage: BodyLarge gets half a
    // pixel.
    font.setLetterSpacing(QFont::AbsoluteSpacing, metrics.letterSpacing);
    return font;
}

void Theme::setTextStyle(QWidget *widget, TextStyle style, const QColor &color)
{
    widget->setFont(font(style));
    // The default colour argument is invalid, and then the widget's palette stays as it is.
    if (color.isValid()) {
        QPalette palette = widget->palette();
        // Both roles are set because labels draw with WindowText and entry fields with Text.
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    }
}

} // namespace zentile::ui
