// The theme's building blocks side by side: text styles, button kinds, notice, progress.
#include "scene_registry.h"

#include "ui/theme/circular_progress_indicator.h"
#include "ui/theme/fonts.h"
#include "ui/theme/notice.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zentile;

namespace {

// Builds the column top to bottom on a root that already owns its layout, so what is added to the
// column becomes a child of the root. The caller gets the root through the unique_ptr and with it
// the whole tree. The context stays unnamed because this scene keeps no services and needs no
// scratch files.
std::unique_ptr<QWidget> buildThemeSampler(screens::SceneContext &)
{
    auto root = std::make_unique<QWidget>();
    root->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(root.get());
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    const struct
    {
        ui::TextStyle style;
        const char *name;
    } styles[] = {
        {ui::TextStyle::DisplaySmall, "Display small"}, {ui::TextStyle::HeadlineSmall, "Headline small"},
        {ui::TextStyle::TitleLarge, "Title large"},     {ui::TextStyle::TitleMedium, "Title medium"},
        {ui::TextStyle::BodyLarge, "Body large"},       {ui::TextStyle::BodyMedium, "Body medium"},
        {ui::TextStyle::BodySmall, "Body small"},       {ui::TextStyle::LabelSmall, "LABEL SMALL"},
    };
    for (const auto &entry : styles)
        column->addWidget(ui::Theme::makeLabel(QString::fromLatin1(entry.name), entry.style));

    // This row has no parent yet. Its buttons are handed to the root only when addLayout() puts
    // the row into the column, so that call must not be dropped.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(ui::Theme::makeButton(ui::ButtonKind::Filled, QStringLiteral("New layer"), 0xe047));
    buttons->addWidget(ui::Theme::makeButton(ui::ButtonKind::Outlined, QStringLiteral("New QR code"), 0xe514));
    auto *destructive = ui::Theme::makeButton(ui::ButtonKind::Outlined, QStringLiteral("Delete"), 0xe1bb);
    ui::Theme::setDestructive(destructive, true);
    buttons->addWidget(destructive);
    buttons->addWidget(ui::Theme::makeButton(ui::ButtonKind::Text, QStringLiteral("Back to layers")));
    buttons->addWidget(ui::Theme::makeButton(ui::ButtonKind::Icon, QStringLiteral("Refresh"), 0xe514));
    auto *disabled = ui::Theme::makeButton(ui::ButtonKind::Filled, QStringLiteral("Disabled"), 0xe047);
    disabled->setEnabled(false);
    buttons->addWidget(disabled);
    buttons->addWidget(new ui::CircularProgressIndicator(28));
    // Takes the leftover width, so the buttons stay packed at the left.
    buttons->addStretch();
    column->addLayout(buttons);

    auto *swatches = new QGridLayout;
    const auto &c = ui::Theme::colors();
    const std::pair<const char *, QColor> colors[] = {
        {"primary", c.primary},         {"primaryContainer", c.primaryContainer},
        {"surface", c.surface},         {"surfaceContainerHigh", c.surfaceContainerHigh},
        {"screen", c.screenBackground}, {"sidebar", c.sidebarBackground},
        {"accentCyan", c.accentCyan},   {"greenAccent", c.greenAccent},
        {"redAccent", c.redAccent},     {"outline", c.outline},
    };
    int index = 0;
    for (const auto &[name, color] : colors) {
        auto *swatch = new QLabel(QString::fromLatin1(name));
        swatch->setAlignment(Qt::AlignCenter);
        swatch->setFixedSize(150, 44);
        // HexArgb writes #AARRGGBB, which keeps the alpha of translucent theme colours. Lightness
        // runs from 0 to 255: above 128 the name is drawn in black, at 128 or below in white, so
        // it stays readable on its own swatch.
        swatch->setStyleSheet(QStringLiteral("background: %1; color: %2; border: 1px solid #333;")
                                  .arg(color.name(QColor::HexArgb),
                                       color.lightness() > 128 ? QStringLiteral("black") : QStringLiteral("white")));
        // Five swatches to a row: index 7, greenAccent, lands in row 1, column 2. Five of 150
        // pixels plus the 64 of side margins make 814, which leaves 86 of the scene's 900 for the
        // four gaps.
        swatches->addWidget(swatch, index / 5, index % 5);
        ++index;
    }
    column->addLayout(swatches);
    // Collects the spare height at the bottom, so the rows above keep their spacing.
    column->addStretch();
    return root;
}

} // namespace

// The name also becomes the PNG's file name and is what filters match. The last function is the
// prepare step, which runs once the widget is shown. The notice has to outlast the settling that
// follows, or it would be missing from the picture.
ZENTILE_SCENE(screens::Scene{QStringLiteral("theme-sampler"), QStringLiteral("text styles, buttons and colours"),
                             QSize(900, 640), buildThemeSampler,
                             [](QWidget &widget, screens::SceneContext &) {
                                 ui::Theme::showNotice(&widget, QStringLiteral("Layer pushed to the phone."),
                                                       std::chrono::seconds(10));
                             }});
