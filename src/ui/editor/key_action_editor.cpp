/*
 * Keeps the controls of the inspector panel and an editing state in step. A user's edit goes from
 * a control's signal into m_state; refresh() carries the draft the other way, into the controls.
 * Edits that may affect other controls end in refresh(), while simple ones such as the label write
 * the draft directly. The key, text and media pages are made on first use, so their pointers may
 * be null and are tested before use. No edit reaches the owner until applyPendingEdits() passes a
 * built widget to the apply callback.
 */
#include "ui/editor/key_action_editor.h"

#include "async/detached.h"
#include "domain/layers/media_keys.h"
#include "ui/cells/widget_type_view.h"
#include "ui/editor/dropdown_accessible.h"
#include "ui/editor/editor_controls.h"
#include "ui/editor/editor_palette.h"
#include "ui/editor/key_dropdown.h"
#include "ui/editor/key_names.h"
#include "ui/editor/macro_steps_editor.h"
#include "ui/editor/modifier_chips.h"
#include "ui/editor/swatch_row.h"
#include "ui/editor/widget_param_editors.h"
#include "ui/icons/icon_library.h"
#include "ui/theme/display_text.h"
#include "ui/theme/fonts.h"
#include "ui/theme/palette.h"
#include "ui/theme/widget_factories.h"
#include "ui/theme/ui_icon.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace zentile::ui {

using domain::ActionKind;
using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;

namespace {

// The media key names as the translation template sees them: the domain's table, in its
// order, each entry pinned to it below so that the two cannot drift apart.
constexpr std::array<const char *, domain::kMediaKeys.size()> kMediaKeyNames{
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Play/Pause"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Play"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Pause"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Next track"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Previous track"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Stop"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Fast forward"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Rewind"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Record"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Eject"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Mute"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Volume up"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Volume down"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Brightness up"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Brightness down"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Sleep"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Media player"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Email"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Calculator"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "File browser"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Web browser"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Search"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Home page"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Browser back"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Browser forward"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Stop loading"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Refresh"),
    QT_TRANSLATE_NOOP("zentile::ui::MediaKeys", "Bookmarks"),
};

// Compares character by character, since std::strcmp cannot be used in a constant expression. The
// last comparison tells a prefix from a match: "Play" against "Play/Pause" stops at the end of the
// first, where '\0' differs from '/', so the result is false.
constexpr bool sameText(const char *a, const char *b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr bool mediaKeyNamesMatch()
{
    for (size_t i = 0; i < kMediaKeyNames.size(); ++i)
        if (!sameText(kMediaKeyNames[i], domain::kMediaKeys[i].name))
            return false;
    return true;
}
// Stops the build when a name is changed, moved or added on one side only. buildMediaPage() pairs
// label and usage by index, so a shift would put a wrong label on a usage. A name missing at the
// end leaves a null pointer, which sameText() cannot read in a constant expression, so that fails
// to compile as well.
static_assert(mediaKeyNamesMatch(), "kMediaKeyNames must follow domain::kMediaKeys");

// The picker works on int code points; a stored value beyond that range is passed as none
// and kept unless the user picks another icon.
QCoro::Task<std::optional<int64_t>> pickIcon(QWidget *parent, std::optional<int64_t> current)
{
    // A value such as 2147483648, one above the largest 32-bit int, would change in the cast
    // below, so it is not passed on.
    const bool fits = current && *current >= std::numeric_limits<int>::min() && *current <= std::numeric_limits<int>::max();
    const std::optional<int> shown = fits ? std::optional<int>(int(*current)) : std::nullopt;
    const std::optional<int> chosen = co_await IconPickerDialog::choose(parent, shown);
    // With no icon returned, a value that fitted gives way to none, as the picker had been told of
    // it. One that did not fit was never shown to the picker, so it is handed back unchanged.
    if (!chosen)
        co_return current && !fits ? current : std::nullopt;
    co_return int64_t(*chosen);
}


// The span is stored as item data next to its text, and findData() looks it up there: with choices
// 1, 2, 3 and a current span of 2 the index is 1. A span outside the choices gives -1, so the box
// shows no selection while the draft keeps its value.
void fillSpanBox(QComboBox *box, const std::vector<int> &choices, int current)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (int span : choices)
        box->addItem(QString::number(span), span);
    box->setCurrentIndex(box->findData(current));
}

// One style sheet for the whole panel: drop-downs, chips, segments, the icon button and the
// macro step cards.
QString panelStyle()
{
    const auto &c = Theme::colors();
    // The alpha part has to be kept: several colours here are translucent whites, which a plain
    // #RRGGBB name would make solid.
    const auto hex = [](const QColor &color) { return color.name(QColor::HexArgb); };
    // Each arg() call fills the lowest numbered places still open, so the order of the calls
    // matters: the arrow width takes %1, the eight colours of the second call take %2 to %9, and
    // the last two take %10 and %11. A new place needs its argument at the matching position.
    return QStringLiteral(
               "QComboBox#dropdown { padding-right: %1px; }"
               "QComboBox#dropdown::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
               " width: %1px; border: none; }"
               "QPushButton#modifierChip { color: %2; background: transparent; border: 1px solid %3;"
               " border-radius: 8px; padding: 4px 10px; min-height: 22px; }"
               "QPushButton#modifierChip:hover { background: %4; }"
               "QPushButton#modifierChip:checked { color: %5; background: %6; border-color: %6; }"
               "QPushButton[segment=\"true\"] { color: %7; background: transparent; border: 1px solid %3;"
               " border-radius: 0px; min-height: 26px; padding: 2px 8px; }"
               "QPushButton[segmentEnd=\"first\"] { border-top-left-radius: 14px; border-bottom-left-radius: 14px; }"
               "QPushButton[segmentEnd=\"last\"] { border-top-right-radius: 14px; border-bottom-right-radius: 14px; }"
               "QPushButton[segment=\"true\"]:checked { color: %5; background: %6; }"
               "QToolButton#iconButton { border: 1px solid %8; border-radius: 8px; background: transparent; }"
               "QToolButton#iconButton:hover { background: %4; }"
               "QToolButton#iconButton:focus { border: 2px solid %11; }"
               "QFrame#macroStepCard { background: %9; border: 1px solid %10; border-radius: 10px; }")
        .arg(Dropdown::kArrowBox)
        .arg(hex(c.onSurfaceVariant), hex(c.outline), hex(Theme::white(0.06)), hex(c.onSecondaryContainer),
             hex(c.secondaryContainer), hex(c.onSurface), hex(Theme::white(0.2)), hex(Theme::white(0.04)))
        .arg(hex(Theme::white(0.10)), hex(c.primary));
}

} // namespace

// ---- KeyEditorPanel ----

KeyEditorPanel::KeyEditorPanel(SmartKeyPtr smartKey, std::function<void(SmartKeyPtr)> onApply,
                               std::function<void()> onDelete, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent)
    , m_state(std::move(smartKey))
    , m_onApply(std::move(onApply))
    , m_onDelete(std::move(onDelete))
    , m_onClose(std::move(onClose))
    , m_iconChooser(&pickIcon)
{
    installDropdownAccessibility();
    setStyleSheet(panelStyle());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *title = new QHBoxLayout;
    title->setContentsMargins(16, 12, 8, 4);
    QLabel *caption = _sectionHeader(tr("Widget"), this);
    caption->setContentsMargins(0, 0, 0, 0); // shares its row with the close button
    title->addWidget(caption);
    title->addStretch();
    auto *close = Theme::makeButton(ButtonKind::Icon, tr("Close (deselect)"), icons::kClose, this);
    close->setToolTip(tr("Close (deselect)"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_onClose)
            m_onClose();
    });
    m_close = close;
    title->addWidget(close);
    column->addLayout(title);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Filled once in place: moving a finished body under the panel's style sheet would
    // restyle every control in it.
    scroll->setWidget(new QWidget);
    buildBody(scroll->widget());
    // The body keeps the scroll bar's width free at its right while there is no bar, so that
    // nothing in the panel moves or changes width when the bar comes and goes.
    QScrollBar *bar = scroll->verticalScrollBar();
    // The right margin gives back what the bar takes. With a bar 14 pixels wide the margin is 30
    // while there is no bar; once the maximum is above 0 the viewport loses 14 pixels and the
    // margin falls to 16, so the fields keep their width.
    const auto fitToBar = [body = scroll->widget(), bar](int, int maximum) {
        QMargins margins = body->layout()->contentsMargins();
        margins.setRight(maximum > 0 ? kBodyMargin : kBodyMargin + bar->sizeHint().width());
        // Setting margins invalidates the layout, and this runs from a signal that a layout change
        // can cause, so an unchanged value is skipped.
        if (margins != body->layout()->contentsMargins())
            body->layout()->setContentsMargins(margins);
    };
    connect(bar, &QScrollBar::rangeChanged, this, fitToBar);
    // rangeChanged comes only on a change, so the margin for the starting range is set by hand.
    fitToBar(bar->minimum(), bar->maximum());
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this fill on, so it has to be turned off after that call for
    // the panel's background to show through.
    scroll->widget()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 16, 12);
    m_delete = Theme::makeButton(ButtonKind::Text, tr("Delete"), icons::kDeleteOutline, this);
    Theme::setDestructive(m_delete, true);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    m_apply = Theme::makeButton(ButtonKind::Filled, tr("Apply"), 0, this);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        applyPendingEdits();
    });
    bottom->addWidget(m_delete);
    bottom->addStretch();
    bottom->addWidget(m_apply);
    column->addLayout(bottom);

    refresh();
}

void KeyEditorPanel::buildBody(QWidget *body)
{
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(kBodyMargin, 4, kBodyMargin, 16);
    column->setSpacing(8);

    // Label with counter, and the icon button.
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(10);
    auto *labelColumn = new QVBoxLayout;
    labelColumn->setSpacing(4);
    labelColumn->addWidget(fieldCaption(tr("Label"), body));
    m_labelField = new QLineEdit(body);
    m_labelField->setAccessibleName(tr("Label"));
    labelColumn->addWidget(m_labelField);
    m_counter = Theme::makeLabel(QString(), TextStyle::BodySmall, Theme::white(0.45), body);
    m_counter->setAlignment(Qt::AlignRight);
    labelColumn->addWidget(m_counter);
    labelRow->addLayout(labelColumn, 1);
    // textEdited is sent for the user's typing only, so the setText() calls here and in refresh()
    // do not come back into this handler.
    connect(m_labelField, &QLineEdit::textEdited, this, [this](const QString &text) {
        // A label too long to show is kept exact until it is edited; the edit starts from
        // what the field shows.
        const QString limited = KeyEditorPanelState::limitLabel(displayText(m_state.draft().label), text);
        if (limited != text) {
            // setText() moves the cursor to the end, so its place is read first and cut to the new
            // length: a cursor at 15 in a text limited to 12 characters goes to 12.
            const int cursor = int(std::min<qsizetype>(m_labelField->cursorPosition(), limited.size()));
            m_labelField->setText(limited);
            m_labelField->setCursorPosition(cursor);
        }
        m_state.draft().label = limited;
        refreshCounter();
        Q_EMIT draftChanged();
    });

    m_iconButton = new QToolButton(body);
    m_iconButton->setFixedSize(40, 40);
    m_iconButton->setIconSize(QSize(22, 22));
    m_iconButton->setToolTip(tr("Choose icon"));
    m_iconButton->setAccessibleName(tr("Choose icon"));
    m_iconButton->setFocusPolicy(Qt::StrongFocus);
    m_iconButton->setCursor(Qt::PointingHandCursor);
    m_iconButton->setObjectName(QStringLiteral("iconButton"));
    // The click returns at once and the coroutine goes on by itself, so the picker may outlast the
    // panel; chooseIcon() is written for that.
    connect(m_iconButton, &QToolButton::clicked, this,
            [this] { async::startDetached(chooseIcon(), QStringLiteral("icon picker")); });
    labelRow->addWidget(m_iconButton, 0, Qt::AlignTop | Qt::AlignRight);
    labelRow->setAlignment(m_iconButton, Qt::AlignVCenter);
    column->addLayout(labelRow);

    column->addWidget(_subHeader(tr("Background"), body));
    m_bgRow = new SwatchRow(tr("Background"), {kBackgroundSwatches.begin(), kBackgroundSwatches.end()},
                            m_state.draft().backgroundColor,
                            [this](std::optional<int64_t> color) {
                                m_state.draft().backgroundColor = color;
                                Q_EMIT draftChanged();
                            }, body);
    column->addWidget(m_bgRow);
    column->addWidget(_subHeader(tr("Content (label & icon)"), body));
    m_fgRow = new SwatchRow(tr("Content"), {kContentSwatches.begin(), kContentSwatches.end()},
                            m_state.draft().contentColor,
                            [this](std::optional<int64_t> color) {
                                m_state.draft().contentColor = color;
                                Q_EMIT draftChanged();
                            }, body);
    column->addWidget(m_fgRow);

    column->addWidget(fieldCaption(tr("Widget type"), body));
    m_typeBox = new Dropdown(body);
    m_typeBox->setAccessibleName(tr("Widget type"));
    for (LayerWidgetType type : domain::allWidgetTypes())
        m_typeBox->addItem(widgetTypeText(type), int(type));
    // activated is sent only for a choice by the user, not for setCurrentIndex(), so refresh()
    // does not lead back here. The whole panel is refreshed afterwards because the span choices,
    // the action section and the parameter fields are all read again from the state there.
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_state.setType(LayerWidgetType(m_typeBox->itemData(index).toInt()));
        refresh();
    });
    column->addWidget(m_typeBox);

    auto *spans = new QHBoxLayout;
    spans->setSpacing(12);
    // Makes one captioned span box and stores it in the member passed by reference. The pointer to
    // member says which draft field the box edits, so one handler serves columns and rows. That
    // handler outlives this call and therefore captures a copy of the box pointer, not the
    // reference.
    const auto addSpanBox = [&](const QString &label, QComboBox *&box, int KeyDraft::*field) {
        auto *spanColumn = new QVBoxLayout;
        spanColumn->setSpacing(4);
        spanColumn->addWidget(fieldCaption(label, body));
        box = new Dropdown(body);
        box->setAccessibleName(label);
        QComboBox *self = box;
        connect(box, &QComboBox::activated, this, [this, self, field](int index) {
            if (index < 0)
                return;
            m_state.draft().*field = self->itemData(index).toInt();
        });
        spanColumn->addWidget(box);
        spans->addLayout(spanColumn, 1);
    };
    addSpanBox(tr("Col span"), m_colSpanBox, &KeyDraft::colSpan);
    addSpanBox(tr("Row span"), m_rowSpanBox, &KeyDraft::rowSpan);
    column->addLayout(spans);

    // The action section of keys and toggles.
    m_actionSection = new QWidget(body);
    auto *actionColumn = new QVBoxLayout(m_actionSection);
    actionColumn->setContentsMargins(0, 8, 0, 0);
    actionColumn->setSpacing(8);
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    m_segments = new QButtonGroup(this);
    // Checking one segment unchecks the others; refresh() relies on this and checks only the
    // selected one.
    m_segments->setExclusive(true);
    // The order here is the order on screen. It need not follow the enum, as m_segmentButtons is
    // indexed by the kind's value. noop has no entry, so its pointer stays null.
    const std::pair<ActionKind, QString> segments[] = {{ActionKind::keystroke, tr("Key")},
                                                       {ActionKind::text, tr("Text")},
                                                       {ActionKind::macro, tr("Macro")},
                                                       {ActionKind::consumer, tr("Media")}};
    for (size_t i = 0; i < std::size(segments); ++i) {
        auto *button = new QPushButton(segments[i].second, m_actionSection);
        button->setCheckable(true);
        const std::string_view kindName = domain::actionTypeName(segments[i].first);
        button->setObjectName(QString::fromLatin1(kindName.data(), qsizetype(kindName.size())));
        button->setCursor(Qt::PointingHandCursor);
        button->setProperty("segment", true);
        // Picks the corners the style sheet rounds: of the four segments, index 0 is "first", 1
        // and 2 are "middle" and 3 is "last".
        button->setProperty("segmentEnd", i == 0 ? "first" : i + 1 == std::size(segments) ? "last" : "middle");
        m_segments->addButton(button);
        segmentRow->addWidget(button, 1);
        const ActionKind value = segments[i].first;
        m_segmentButtons[std::size_t(value)] = button;
        connect(button, &QPushButton::clicked, this, [this, value] {
            m_state.draft().actionKind = value;
            refresh();
        });
    }
    actionColumn->addLayout(segmentRow);

    // The pages of the other kinds are made when first shown. The macro page is made at once:
    // the tallest of them, it gives the section the height it keeps whichever kind is shown.
    m_pagesHost = new QWidget(m_actionSection);
    m_actionPages = new QStackedLayout(m_pagesHost);
    m_macroPage = new QWidget(m_pagesHost);
    auto *macroColumn = new QVBoxLayout(m_macroPage);
    macroColumn->setContentsMargins(0, 0, 0, 0);
    // Made with the body, so refresh() can use m_macroEditor without a test, unlike the controls
    // of the pages made later.
    m_macroEditor = new MacroStepsEditor(m_state.draft().steps,
                                         [this] {
                                             m_state.markActionEdited();
                                             refresh();
                                         },
                                         m_macroPage);
    macroColumn->addWidget(m_macroEditor);
    macroColumn->addStretch();
    m_actionPages->addWidget(m_macroPage);
    actionColumn->addWidget(m_pagesHost);
    column->addWidget(m_actionSection);

    m_paramEditor = new WidgetParamEditor(m_state.draft().params, [this] { refresh(); }, body);
    column->addWidget(m_paramEditor);
    column->addStretch();
}

// noop has no page of its own and shares the keystroke page, by leaving the switch. The pointer of
// a page doubles as the mark that it has been built, so a build function runs once per panel.
QWidget *KeyEditorPanel::actionPage(ActionKind kind)
{
    switch (kind) {
    case ActionKind::macro:
        return m_macroPage;
    case ActionKind::text:
        return m_textPage ? m_textPage : buildTextPage();
    case ActionKind::consumer:
        return m_mediaPage ? m_mediaPage : buildMediaPage();
    case ActionKind::keystroke:
    case ActionKind::noop:
        break;
    }
    return m_keystrokePage ? m_keystrokePage : buildKeystrokePage();
}

// Common last step of the build functions. The macro page was added first and is the current one,
// so adding another does not change what is shown. Controls made late would otherwise stand at the
// end of the window's tab order, hence the placing by m_pagesHost.
QWidget *KeyEditorPanel::addActionPage(QWidget *page)
{
    m_actionPages->addWidget(page);
    placeInTabOrder(page, m_pagesHost);
    return page;
}

// Both controls start from the draft, so the page is right even when it is made through
// keyDropdown() or modifierChips() without a refresh(). The callbacks mark the action as edited
// before they refresh, so a listener of draftChanged() already finds the mark set.
QWidget *KeyEditorPanel::buildKeystrokePage()
{
    m_keystrokePage = new QWidget(m_pagesHost);
    auto *keystrokeColumn = new QVBoxLayout(m_keystrokePage);
    keystrokeColumn->setContentsMargins(0, 0, 0, 0);
    m_keyDropdown = new KeyDropdown(tr("Key"), m_state.draft().keyName,
                                    [this](const QString &name) {
                                        m_state.draft().keyName = name;
                                        m_state.markActionEdited();
                                        refresh();
                                    },
                                    m_keystrokePage);
    keystrokeColumn->addWidget(m_keyDropdown);
    m_chips = new ModifierChips(m_state.draft().modifiers,
                                [this](int64_t modifiers) {
                                    m_state.draft().modifiers = modifiers;
                                    m_state.markActionEdited();
                                    refresh();
                                },
                                m_keystrokePage);
    keystrokeColumn->addWidget(m_chips);
    keystrokeColumn->addStretch();
    return addActionPage(m_keystrokePage);
}

QWidget *KeyEditorPanel::buildTextPage()
{
    m_textPage = new QWidget(m_pagesHost);
    auto *textColumn = new QVBoxLayout(m_textPage);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    textColumn->addWidget(fieldCaption(tr("Text to type"), m_textPage));
    m_textField = new QPlainTextEdit(m_textPage);
    m_textField->setPlaceholderText(QStringLiteral("=SUM("));
    m_textField->setAccessibleName(tr("Text to type"));
    m_textField->setTabChangesFocus(true);
    // The height is two lines of text plus 24 pixels: with a line spacing of 17 the field is 58
    // high.
    const int lineHeight = QFontMetrics(m_textField->font()).lineSpacing();
    m_textField->setFixedHeight(2 * lineHeight + 24);
    // Loaded before the signal is connected, so that building the page does not mark the action as
    // edited.
    m_textField->setPlainText(m_state.draft().text);
    // Unlike QLineEdit::textEdited, textChanged is also sent when code sets the text. m_refreshing
    // filters out those changes: without it, showing a loaded widget would count as an edit of its
    // action.
    connect(m_textField, &QPlainTextEdit::textChanged, this, [this] {
        if (m_refreshing)
            return;
        m_state.draft().text = m_textField->toPlainText();
        m_state.markActionEdited();
    });
    textColumn->addWidget(m_textField);
    textColumn->addStretch();
    return addActionPage(m_textPage);
}

QWidget *KeyEditorPanel::buildMediaPage()
{
    m_mediaPage = new QWidget(m_pagesHost);
    auto *mediaColumn = new QVBoxLayout(m_mediaPage);
    mediaColumn->setContentsMargins(0, 0, 0, 0);
    mediaColumn->setSpacing(4);
    mediaColumn->addWidget(fieldCaption(tr("Media key"), m_mediaPage));
    m_mediaBox = new Dropdown(m_mediaPage);
    m_mediaBox->setAccessibleName(tr("Media key"));
    m_mediaBox->setMaxVisibleItems(16);
    // The usage is stored as qlonglong, the type refreshMediaBox() searches for with findData().
    // The label is translated here, as the table holds only the source texts.
    for (size_t i = 0; i < domain::kMediaKeys.size(); ++i)
        m_mediaBox->addItem(QCoreApplication::translate("zentile::ui::MediaKeys", kMediaKeyNames[i]),
                            qlonglong(domain::kMediaKeys[i].usage));
    connect(m_mediaBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_state.draft().mediaUsage = m_mediaBox->itemData(index).toLongLong();
        m_state.markActionEdited();
        refresh();
    });
    mediaColumn->addWidget(m_mediaBox);
    mediaColumn->addStretch();
    refreshMediaBox();
    return addActionPage(m_mediaPage);
}

// actionPage() is called for its effect of building the page; the page on show stays the same.
// Without the call the pointer would be null until the keystroke page was first needed. The three
// accessors below work the same way.
KeyDropdown *KeyEditorPanel::keyDropdown()
{
    actionPage(ActionKind::keystroke);
    return m_keyDropdown;
}

ModifierChips *KeyEditorPanel::modifierChips()
{
    actionPage(ActionKind::keystroke);
    return m_chips;
}

QPlainTextEdit *KeyEditorPanel::textField()
{
    actionPage(ActionKind::text);
    return m_textField;
}

QComboBox *KeyEditorPanel::mediaBox()
{
    actionPage(ActionKind::consumer);
    return m_mediaBox;
}

// Does nothing and returns false when the state holds no pending edits, so callers need not check
// first. A true result means that edits were pending, whether or not an apply callback is set.
bool KeyEditorPanel::applyPendingEdits()
{
    if (!m_state.hasPendingEdits())
        return false;
    if (m_onApply)
        m_onApply(m_state._build());
    return true;
}

// Selects the item of the draft's usage. If 0x1a0 is not in the list, an item "Media 0x1a0" is
// added at the end and selected; it stays there, so the next call finds it by its data and adds no
// second one.
void KeyEditorPanel::refreshMediaBox()
{
    const QSignalBlocker blocker(m_mediaBox);
    int index = m_mediaBox->findData(qlonglong(m_state.draft().mediaUsage));
    if (index < 0) {
        // A usage the list does not name is shown by number and kept.
        m_mediaBox->addItem(tr("Media 0x%1").arg(m_state.draft().mediaUsage, 0, 16), qlonglong(m_state.draft().mediaUsage));
        index = m_mediaBox->count() - 1;
    }
    m_mediaBox->setCurrentIndex(index);
}

void KeyEditorPanel::setSmartKey(SmartKeyPtr smartKey)
{
    m_state.setSmartKey(std::move(smartKey));
}

// at() checks the index, so a kind outside the array throws std::out_of_range instead of reading
// beyond it. The result is null for noop, so callers have to test it.
QAbstractButton *KeyEditorPanel::segment(ActionKind kind) const
{
    return m_segmentButtons.at(std::size_t(kind));
}

// The handlers of many controls end here, so this runs in the middle of editing and must not
// disturb a field in use.
void KeyEditorPanel::refresh()
{
    m_refreshing = true;
    // Written only when different: setText() would move the cursor to the end and drop the undo
    // steps.
    if (const QString shown = displayText(m_state.draft().label); m_labelField->text() != shown)
        m_labelField->setText(shown);
    refreshCounter();
    refreshIconButton();
    m_bgRow->setCurrent(m_state.draft().backgroundColor);
    m_fgRow->setCurrent(m_state.draft().contentColor);
    {
        const QSignalBlocker blocker(m_typeBox);
        m_typeBox->setCurrentIndex(m_typeBox->findData(int(m_state.draft().type)));
    }
    refreshSpans();

    m_actionSection->setVisible(m_state.hasActionSection());
    // Null for noop, in which case the segment checked before stays checked.
    if (QAbstractButton *selected = segment(m_state.draft().actionKind))
        selected->setChecked(true);
    // This may build the page. For a widget type without an action section no page is made here.
    if (m_state.hasActionSection())
        m_actionPages->setCurrentWidget(actionPage(m_state.draft().actionKind));
    // The drop-down and the chips are made together in buildKeystrokePage(), so one test covers
    // both.
    if (m_keyDropdown) {
        m_keyDropdown->setCurrentName(m_state.draft().keyName);
        m_chips->setModifiers(m_state.draft().modifiers);
    }
    // The comparison keeps the cursor and the undo steps when nothing changed; m_refreshing keeps
    // a real change from being taken for typing.
    if (m_textField && m_textField->toPlainText() != m_state.draft().text)
        m_textField->setPlainText(m_state.draft().text);
    if (m_mediaBox)
        refreshMediaBox();
    m_macroEditor->sync();
    m_paramEditor->refresh(m_state.draft().type);
    m_refreshing = false;
    Q_EMIT draftChanged();
}

void KeyEditorPanel::refreshCounter()
{
    const int count = characterCount(m_state.draft().label);
    // A label loaded longer than the limit is kept as it is; the phone shows it shortened.
    const bool tooLong = count > KeyEditorPanelState::kLabelLimit;
    // The hint is longer than the count and may need to wrap. A label exactly at the limit still
    // shows the count, since the test is for greater than.
    m_counter->setWordWrap(tooLong);
    m_counter->setText(tooLong ? tr("long labels are shortened on the phone")
                               : QStringLiteral("%1/%2").arg(count).arg(KeyEditorPanelState::kLabelLimit));
}

void KeyEditorPanel::refreshSpans()
{
    fillSpanBox(m_colSpanBox, m_state.colSpanChoices(), m_state.draft().colSpan);
    fillSpanBox(m_rowSpanBox, m_state.rowSpanChoices(), m_state.draft().rowSpan);
}

void KeyEditorPanel::refreshIconButton()
{
    if (m_state.draft().icon)
        m_iconButton->setIcon(materialIcon(int(*m_state.draft().icon)).icon(Qt::white));
    else
        m_iconButton->setIcon(materialIcon(icons::kAddPhotoAlternate).icon(Theme::white(0.5)));
}

QCoro::Task<> KeyEditorPanel::chooseIcon()
{
    // The panel can be destroyed while the picker is open. This guard lives in the coroutine's own
    // frame, so it can be read after the wait, while a member could not.
    const QPointer<KeyEditorPanel> self(this);
    const std::optional<int64_t> current = m_state.draft().icon;
    const std::optional<int64_t> chosen = co_await m_iconChooser(this, current);
    if (!self)
        co_return;
    // The result replaces the icon as it is: an empty one clears it, so a chooser that was
    // cancelled has to return the value it was given.
    m_state.draft().icon = chosen;
    refresh();
}

} // namespace zentile::ui
