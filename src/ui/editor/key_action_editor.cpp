#include "ui/editor/key_action_editor.h"

#include "domain/layers/key_catalog.h"
#include "ui/editor/editor_palette.h"
#include "ui/icons/icon_library.h"
#include "ui/theme/theme.h"
#include "ui/theme/ui_icon.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace zentile::ui {

using domain::LayerWidgetType;
using domain::SmartKey;
using domain::SmartKeyPtr;

namespace {
Q_LOGGING_CATEGORY(lcKeyPanel, "zentile.ui")
}

// ---- Key names, numbers and modifiers ----

QString _nameForUsage(std::optional<int64_t> usage, const QString &fallback)
{
    return QString::fromStdString(domain::keyNameForUsage(usage, fallback.toStdString()));
}

int64_t usageForKeyName(const QString &name, int64_t fallback)
{
    if (const auto usage = domain::usageForKeyName(name.toStdString()))
        return *usage;
    // The naming rule's third case, "Key 0x" and the usage in hex (with a sign when negative),
    // read back so that a usage without a catalog name is kept.
    static const QRegularExpression hexName(QStringLiteral("^Key 0x(-?)([0-9a-f]{1,16})$"));
    const QRegularExpressionMatch match = hexName.match(name);
    if (!match.hasMatch())
        return fallback;
    bool ok = false;
    const quint64 magnitude = match.captured(2).toULongLong(&ok, 16);
    if (!ok)
        return fallback;
    const bool negative = !match.captured(1).isEmpty();
    constexpr quint64 maxPositive = quint64(std::numeric_limits<int64_t>::max());
    if (!negative)
        return magnitude <= maxPositive ? int64_t(magnitude) : fallback;
    if (magnitude > maxPositive + 1)
        return fallback;
    return magnitude == maxPositive + 1 ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
}

QStringList keyDropdownEntries(const QString &current)
{
    QStringList entries;
    entries.reserve(int(domain::allKeys().size()) + 1);
    for (const auto &[name, usage] : domain::allKeys())
        entries.append(QString::fromStdString(name));
    if (!entries.contains(current))
        entries.append(current);
    return entries;
}

std::optional<int64_t> readInteger(const QString &text)
{
    static const QRegularExpression integer(QStringLiteral("^\\s*([+-]?[0-9]+)\\s*$"));
    const QRegularExpressionMatch match = integer.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    bool ok = false;
    const qlonglong value = match.captured(1).toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt; // beyond 64 bits
    return int64_t(value);
}

int characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() >= 0)
        ++count;
    return count;
}

QString limitTextEdit(const QString &before, const QString &after, int limit)
{
    if (characterCount(after) <= limit)
        return after;
    if (characterCount(before) == limit)
        return before;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, after);
    qsizetype end = 0;
    for (int i = 0; i < limit; ++i)
        end = finder.toNextBoundary();
    return after.left(end);
}

// ---- ModifierChips ----

namespace {

QString chipStyle()
{
    const auto &c = Theme::colors();
    return QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                          " border-radius: 8px; padding: 4px 10px; min-height: 22px; }"
                          "QPushButton:hover { background: %3; }"
                          "QPushButton:checked { color: %4; background: %5; border-color: %5; }")
        .arg(c.onSurfaceVariant.name(QColor::HexArgb), c.outline.name(QColor::HexArgb),
             Theme::white(0.06).name(QColor::HexArgb), c.onSecondaryContainer.name(QColor::HexArgb),
             c.secondaryContainer.name(QColor::HexArgb));
}

// A drop-down whose arrow is the icon font's chevron inside the field's own border (the
// style's arrow button would cover the right-hand border and look cut off).
class Dropdown : public QComboBox
{
public:
    explicit Dropdown(QWidget *parent)
        : QComboBox(parent)
    {
        setStyleSheet(QStringLiteral("QComboBox { padding-right: %1px; }"
                                     "QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right;"
                                     " width: %1px; border: none; }")
                          .arg(kArrowBox));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF arrow(width() - kArrowBox, (height() - kArrowSize) / 2.0, kArrowSize, kArrowSize);
        materialIcon(icons::kKeyboardArrowDown).paint(painter, arrow, kArrowSize, isEnabled() ? Theme::white(0.7) : Theme::white(0.3));
    }

private:
    static constexpr int kArrowBox = 28;
    static constexpr int kArrowSize = 18;
};

QLabel *fieldCaption(const QString &text, QWidget *parent)
{
    return Theme::makeLabel(text, TextStyle::BodySmall, Theme::white(0.6), parent);
}

} // namespace

QLabel *_subHeader(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text.toUpper(), parent);
    QFont font = Theme::font(TextStyle::LabelSmall);
    font.setPixelSize(10);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Theme::white(0.45));
    label->setPalette(palette);
    label->setContentsMargins(0, 4, 0, 2);
    return label;
}

namespace {

QString widgetTypeText(LayerWidgetType type)
{
    switch (type) {
    case LayerWidgetType::key:
        return QStringLiteral("Key");
    case LayerWidgetType::slider:
        return QStringLiteral("Slider");
    case LayerWidgetType::jogDial:
        return QStringLiteral("Jog dial");
    case LayerWidgetType::dpad:
        return QStringLiteral("D-Pad");
    case LayerWidgetType::toggle:
        return QStringLiteral("Toggle");
    case LayerWidgetType::label:
        return QStringLiteral("Label");
    case LayerWidgetType::trackpad:
        return QStringLiteral("Trackpad");
    }
    return {};
}

bool isKeyOrToggle(LayerWidgetType type)
{
    return type == LayerWidgetType::key || type == LayerWidgetType::toggle;
}

int clampSpan(int64_t span, int minimum)
{
    return int(std::clamp<int64_t>(span, minimum, KeyEditorPanelState::kMaxSpan));
}

// The picker works on int code points; a stored value beyond that range is passed as none
// and kept unless the user picks another icon.
QCoro::Task<std::optional<int64_t>> pickIcon(QWidget *parent, std::optional<int64_t> current)
{
    const bool fits = current && *current >= std::numeric_limits<int>::min() && *current <= std::numeric_limits<int>::max();
    const std::optional<int> shown = fits ? std::optional<int>(int(*current)) : std::nullopt;
    const std::optional<int> chosen = co_await IconPickerDialog::choose(parent, shown);
    if (!chosen)
        co_return current && !fits ? current : std::nullopt;
    co_return int64_t(*chosen);
}

std::vector<int> spanChoices(int minimum)
{
    std::vector<int> choices;
    for (int span = minimum; span <= KeyEditorPanelState::kMaxSpan; ++span)
        choices.push_back(span);
    return choices;
}

void fillSpanBox(QComboBox *box, const std::vector<int> &choices, int current)
{
    const QSignalBlocker blocker(box);
    box->clear();
    for (int span : choices)
        box->addItem(QString::number(span), span);
    box->setCurrentIndex(box->findData(current));
}

} // namespace

ModifierChips::ModifierChips(int64_t modifiers, std::function<void(int64_t)> onChange, QWidget *parent)
    : QWidget(parent)
    , m_modifiers(modifiers)
    , m_onChange(std::move(onChange))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (size_t i = 0; i < kModifierChips.size(); ++i) {
        const ModifierChip chip = kModifierChips[i];
        auto *button = new QPushButton(QString::fromLatin1(chip.text), this);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(chipStyle());
        button->setFont(Theme::font(TextStyle::LabelLarge));
        connect(button, &QPushButton::clicked, this, [this, chip](bool checked) {
            const int64_t next = toggledModifier(m_modifiers, chip.bit, checked);
            // Show the byte the owner holds until it hands back the new one.
            setModifiers(m_modifiers);
            if (m_onChange)
                m_onChange(next);
        });
        row->addWidget(button);
        m_chips[i] = button;
    }
    row->addStretch();
    setModifiers(modifiers);
}

void ModifierChips::setModifiers(int64_t modifiers)
{
    m_modifiers = modifiers;
    for (size_t i = 0; i < kModifierChips.size(); ++i)
        m_chips[i]->setChecked((modifiers & kModifierChips[i].bit) != 0);
}

// ---- KeyDropdown ----

KeyDropdown::KeyDropdown(const QString &label, const QString &current, std::function<void(const QString &)> onChoose,
                         QWidget *parent)
    : QWidget(parent)
    , m_combo(new Dropdown(this))
    , m_onChoose(std::move(onChoose))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 8);
    column->setSpacing(4);
    if (!label.isEmpty())
        column->addWidget(fieldCaption(label, this));
    m_combo->setMaxVisibleItems(16);
    m_combo->setAccessibleName(label);
    column->addWidget(m_combo);
    setCurrentName(current);
    connect(m_combo, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return; // a choice of nothing keeps the name
        const QString name = m_combo->itemText(index);
        if (m_onChoose)
            m_onChoose(name);
    });
}

void KeyDropdown::setCurrentName(const QString &name)
{
    const QSignalBlocker blocker(m_combo);
    const QStringList entries = keyDropdownEntries(name);
    bool same = entries.size() == m_combo->count();
    for (int i = 0; same && i < entries.size(); ++i)
        same = m_combo->itemText(i) == entries[i];
    if (!same) {
        m_combo->clear();
        m_combo->addItems(entries);
    }
    m_combo->setCurrentIndex(int(entries.indexOf(name)));
}

QString KeyDropdown::currentName() const
{
    return m_combo->currentText();
}

// ---- SwatchRow ----

SwatchRow::SwatchRow(std::vector<QRgb> colors, std::optional<int64_t> current,
                     std::function<void(std::optional<int64_t>)> onChoose, QWidget *parent)
    : QWidget(parent)
    , m_colors(std::move(colors))
    , m_current(current)
    , m_onChoose(std::move(onChoose))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setCursor(Qt::PointingHandCursor);
    setMouseTracking(true);
}

void SwatchRow::setCurrent(std::optional<int64_t> current)
{
    if (current == m_current)
        return;
    m_current = current;
    update();
}

QRectF SwatchRow::swatchRect(int index, int width)
{
    constexpr int slot = kDiameter + 2 * kGap;
    const int perRow = std::max(1, width / slot);
    const int column = index % perRow;
    const int row = index / perRow;
    return QRectF(column * slot + kGap, row * slot + kGap, kDiameter, kDiameter);
}

int SwatchRow::swatchAt(QPointF point) const
{
    for (int i = 0; i <= int(m_colors.size()); ++i) {
        const QRectF box = swatchRect(i, width());
        const QPointF delta = point - box.center();
        if (delta.x() * delta.x() + delta.y() * delta.y() <= (kDiameter / 2.0) * (kDiameter / 2.0))
            return i;
    }
    return -1;
}

int SwatchRow::heightForWidth(int width) const
{
    return int(swatchRect(int(m_colors.size()), width).bottom()) + kGap;
}

QSize SwatchRow::sizeHint() const
{
    constexpr int slot = kDiameter + 2 * kGap;
    const int width = slot * (int(m_colors.size()) + 1);
    return QSize(width, heightForWidth(width));
}

void SwatchRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF reset = swatchRect(0, width());
    painter.setBrush(Theme::white(0.08));
    painter.drawEllipse(reset);
    const QColor resetInk = m_current ? Theme::white(0.54) : Theme::colors().primary;
    materialIcon(icons::kFormatColorReset).paint(painter, reset, 14, resetInk);
    for (size_t i = 0; i < m_colors.size(); ++i) {
        const QRectF box = swatchRect(int(i) + 1, width());
        const QColor color = QColor::fromRgba(m_colors[i]);
        painter.setBrush(color);
        painter.setPen(QPen(Theme::white(0.15), 1));
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setPen(Qt::NoPen);
        if (m_current && *m_current == int64_t(m_colors[i])) {
            const QColor check = color.lightnessF() > 0.6 ? QColor(0xFF121218) : QColor(Qt::white);
            materialIcon(icons::kCheck).paint(painter, box, 14, check);
        }
    }
}

void SwatchRow::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const int index = swatchAt(event->position());
    if (index < 0)
        return;
    const std::optional<int64_t> chosen =
        index == 0 ? std::nullopt : std::optional<int64_t>(int64_t(m_colors[size_t(index - 1)]));
    setCurrent(chosen);
    if (m_onChoose)
        m_onChoose(chosen);
}

bool SwatchRow::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        if (swatchAt(help->pos()) == 0)
            QToolTip::showText(help->globalPos(), QStringLiteral("Theme default"), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// ---- KeyEditorPanelState ----

KeyEditorPanelState::KeyEditorPanelState(SmartKeyPtr smartKey)
    : m_smartKey(std::move(smartKey))
{
    Q_ASSERT(m_smartKey);
    const SmartKey &key = *m_smartKey;
    _label = QString::fromStdString(key.label());
    _icon = key.icon();
    _bgColor = key.backgroundColorValue();
    _fgColor = key.labelColorValue();
    _type = key.type();
    const domain::Span minimum = domain::defaultSpan(_type);
    _colSpan = clampSpan(key.colSpan(), minimum.columns);
    _rowSpan = clampSpan(key.rowSpan(), minimum.rows);
    loadParams(key);

    const auto &action = key.action();
    if (const auto keystroke = std::dynamic_pointer_cast<const domain::KeystrokeAction>(action)) {
        _actionType = kKeystroke;
        _modifiers = keystroke->modifiers();
        _keyName = _nameForUsage(keystroke->keyCode(), QStringLiteral("Enter"));
    } else if (const auto text = std::dynamic_pointer_cast<const domain::TextBlockAction>(action)) {
        _actionType = kText;
        _text = QString::fromStdString(text->text());
    } else if (const auto macro = std::dynamic_pointer_cast<const domain::MacroAction>(action)) {
        _actionType = kMacro;
        for (const auto &step : macro->steps()) {
            const auto &usages = step.report().usages();
            MacroStepDraft draft;
            draft.keyName = _nameForUsage(usages.empty() ? 0 : usages.front(), QStringLiteral("Enter"));
            draft.modifiers = step.report().modifiers();
            draft.delayMs = step.delayAfterMs();
            _steps.push_back(draft);
        }
    } else {
        // Consumer keys and no-ops open as the default keystroke; the consumer usage is
        // not shown and not kept.
        _actionType = kKeystroke;
    }
    if (_steps.empty())
        _steps.push_back(MacroStepDraft{});
}

void KeyEditorPanelState::setSmartKey(SmartKeyPtr smartKey)
{
    if (smartKey)
        m_smartKey = std::move(smartKey);
}

void KeyEditorPanelState::setType(LayerWidgetType type)
{
    _type = type;
    const domain::Span minimum = domain::defaultSpan(type);
    _colSpan = std::max(_colSpan, minimum.columns);
    _rowSpan = std::max(_rowSpan, minimum.rows);
}

std::vector<int> KeyEditorPanelState::colSpanChoices() const
{
    return spanChoices(domain::defaultSpan(_type).columns);
}

std::vector<int> KeyEditorPanelState::rowSpanChoices() const
{
    return spanChoices(domain::defaultSpan(_type).rows);
}

bool KeyEditorPanelState::hasActionSection() const
{
    return isKeyOrToggle(_type);
}

SmartKeyPtr KeyEditorPanelState::_build() const
{
    const domain::Span minimum = domain::defaultSpan(_type);
    SmartKey::Fields fields;
    fields.type = _type;
    fields.colSpan = clampSpan(_colSpan, minimum.columns);
    fields.rowSpan = clampSpan(_rowSpan, minimum.rows);
    fields.label = _label.isEmpty() ? std::string("?") : _label.toStdString();
    fields.subLabel = m_smartKey->subLabel();
    fields.action = hasActionSection() ? _buildAction() : domain::NoopAction::instance();
    fields.backgroundColorValue = _bgColor;
    fields.labelColorValue = _fgColor;
    fields.icon = _icon;
    fields.col = m_smartKey->col();
    fields.row = m_smartKey->row();
    domain::Json params = buildParams(_type);
    fields.params = params.empty() ? SmartKey::emptyParams() : std::make_shared<const domain::Json>(std::move(params));
    return SmartKey::create(std::move(fields));
}

domain::SmartKeyActionPtr KeyEditorPanelState::_buildAction() const
{
    constexpr int64_t kEnter = 40;
    if (_actionType == kText)
        return std::make_shared<const domain::TextBlockAction>(_text.toStdString());
    if (_actionType == kMacro) {
        std::vector<domain::MacroStep> steps;
        steps.reserve(_steps.size());
        for (const MacroStepDraft &draft : _steps) {
            domain::HidReport report(draft.modifiers, {usageForKeyName(draft.keyName, kEnter)});
            steps.emplace_back(std::move(report), draft.delayMs);
        }
        return std::make_shared<const domain::MacroAction>(std::move(steps));
    }
    return std::make_shared<const domain::KeystrokeAction>(usageForKeyName(_keyName, kEnter), _modifiers);
}

QString KeyEditorPanelState::limitLabel(const QString &before, const QString &after)
{
    return limitTextEdit(before, after, kLabelLimit);
}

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
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *title = new QHBoxLayout;
    title->setContentsMargins(16, 12, 8, 4);
    QLabel *caption = _sectionHeader(QStringLiteral("Widget"), this);
    caption->setContentsMargins(0, 0, 0, 0); // shares its row with the close button
    title->addWidget(caption);
    title->addStretch();
    auto *close = Theme::makeButton(ButtonKind::Icon, QStringLiteral("Close (deselect)"), icons::kClose, this);
    close->setToolTip(QStringLiteral("Close (deselect)"));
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
    scroll->setWidget(buildBody());
    scroll->viewport()->setAutoFillBackground(false);
    scroll->widget()->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    auto *bottom = new QHBoxLayout;
    bottom->setContentsMargins(12, 8, 16, 12);
    m_delete = Theme::makeButton(ButtonKind::Text, QStringLiteral("Delete"), icons::kDeleteOutline, this);
    Theme::setDestructive(m_delete, true);
    connect(m_delete, &QPushButton::clicked, this, [this] {
        if (m_onDelete)
            m_onDelete();
    });
    m_apply = Theme::makeButton(ButtonKind::Filled, QStringLiteral("Apply"), 0, this);
    connect(m_apply, &QPushButton::clicked, this, [this] {
        if (m_onApply)
            m_onApply(m_state._build());
    });
    bottom->addWidget(m_delete);
    bottom->addStretch();
    bottom->addWidget(m_apply);
    column->addLayout(bottom);

    refresh();
}

QWidget *KeyEditorPanel::buildBody()
{
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 4, 16, 16);
    column->setSpacing(8);

    // Label with counter, and the icon button.
    auto *labelRow = new QHBoxLayout;
    labelRow->setSpacing(10);
    auto *labelColumn = new QVBoxLayout;
    labelColumn->setSpacing(4);
    labelColumn->addWidget(fieldCaption(QStringLiteral("Label"), body));
    m_labelField = new QLineEdit(body);
    m_labelField->setAccessibleName(QStringLiteral("Label"));
    labelColumn->addWidget(m_labelField);
    m_counter = Theme::makeLabel(QString(), TextStyle::BodySmall, Theme::white(0.45), body);
    m_counter->setAlignment(Qt::AlignRight);
    labelColumn->addWidget(m_counter);
    labelRow->addLayout(labelColumn, 1);
    connect(m_labelField, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString limited = KeyEditorPanelState::limitLabel(m_state._label, text);
        if (limited != text) {
            const int cursor = int(std::min<qsizetype>(m_labelField->cursorPosition(), limited.size()));
            m_labelField->setText(limited);
            m_labelField->setCursorPosition(cursor);
        }
        m_state._label = limited;
        m_counter->setText(QStringLiteral("%1/%2")
                               .arg(characterCount(limited))
                               .arg(KeyEditorPanelState::kLabelLimit));
    });

    m_iconButton = new QToolButton(body);
    m_iconButton->setFixedSize(40, 40);
    m_iconButton->setIconSize(QSize(22, 22));
    m_iconButton->setToolTip(QStringLiteral("Choose icon"));
    m_iconButton->setCursor(Qt::PointingHandCursor);
    m_iconButton->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 8px;"
                                               " background: transparent; }"
                                               "QToolButton:hover { background: %2; }")
                                    .arg(Theme::white(0.2).name(QColor::HexArgb), Theme::white(0.06).name(QColor::HexArgb)));
    connect(m_iconButton, &QToolButton::clicked, this, [this] { chooseIcon(); });
    labelRow->addWidget(m_iconButton, 0, Qt::AlignTop | Qt::AlignRight);
    labelRow->setAlignment(m_iconButton, Qt::AlignVCenter);
    column->addLayout(labelRow);

    column->addWidget(_subHeader(QStringLiteral("Background"), body));
    m_bgRow = new SwatchRow({kBackgroundSwatches.begin(), kBackgroundSwatches.end()}, m_state._bgColor,
                            [this](std::optional<int64_t> color) { m_state._bgColor = color; }, body);
    column->addWidget(m_bgRow);
    column->addWidget(_subHeader(QStringLiteral("Content (label & icon)"), body));
    m_fgRow = new SwatchRow({kContentSwatches.begin(), kContentSwatches.end()}, m_state._fgColor,
                            [this](std::optional<int64_t> color) { m_state._fgColor = color; }, body);
    column->addWidget(m_fgRow);

    column->addWidget(fieldCaption(QStringLiteral("Widget type"), body));
    m_typeBox = new Dropdown(body);
    m_typeBox->setAccessibleName(QStringLiteral("Widget type"));
    for (LayerWidgetType type : domain::allWidgetTypes())
        m_typeBox->addItem(widgetTypeText(type), int(type));
    connect(m_typeBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_state.setType(LayerWidgetType(m_typeBox->itemData(index).toInt()));
        refresh();
    });
    column->addWidget(m_typeBox);

    auto *spans = new QHBoxLayout;
    spans->setSpacing(12);
    const auto addSpanBox = [&](const QString &label, QComboBox *&box, int KeyEditorPanelState::*field) {
        auto *spanColumn = new QVBoxLayout;
        spanColumn->setSpacing(4);
        spanColumn->addWidget(fieldCaption(label, body));
        box = new Dropdown(body);
        box->setAccessibleName(label);
        QComboBox *self = box;
        connect(box, &QComboBox::activated, this, [this, self, field](int index) {
            if (index < 0)
                return;
            m_state.*field = self->itemData(index).toInt();
        });
        spanColumn->addWidget(box);
        spans->addLayout(spanColumn, 1);
    };
    addSpanBox(QStringLiteral("Col span"), m_colSpanBox, &KeyEditorPanelState::_colSpan);
    addSpanBox(QStringLiteral("Row span"), m_rowSpanBox, &KeyEditorPanelState::_rowSpan);
    column->addLayout(spans);

    // The action section of keys and toggles.
    m_actionSection = new QWidget(body);
    auto *actionColumn = new QVBoxLayout(m_actionSection);
    actionColumn->setContentsMargins(0, 8, 0, 0);
    actionColumn->setSpacing(8);
    auto *segmentRow = new QHBoxLayout;
    segmentRow->setSpacing(0);
    m_segments = new QButtonGroup(this);
    m_segments->setExclusive(true);
    const std::pair<QString, QString> segments[] = {{KeyEditorPanelState::kKeystroke, QStringLiteral("Key")},
                                                    {KeyEditorPanelState::kText, QStringLiteral("Text")},
                                                    {KeyEditorPanelState::kMacro, QStringLiteral("Macro")}};
    const auto &c = Theme::colors();
    for (size_t i = 0; i < std::size(segments); ++i) {
        auto *button = new QPushButton(segments[i].second, m_actionSection);
        button->setCheckable(true);
        button->setObjectName(segments[i].first);
        button->setCursor(Qt::PointingHandCursor);
        const QString left = i == 0 ? QStringLiteral("14px") : QStringLiteral("0px");
        const QString right = i + 1 == std::size(segments) ? QStringLiteral("14px") : QStringLiteral("0px");
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %2;"
                                             " border-top-left-radius: %3; border-bottom-left-radius: %3;"
                                             " border-top-right-radius: %4; border-bottom-right-radius: %4;"
                                             " min-height: 26px; padding: 2px 8px; }"
                                             "QPushButton:checked { color: %5; background: %6; }")
                                  .arg(c.onSurface.name(QColor::HexArgb), c.outline.name(QColor::HexArgb), left, right,
                                       c.onSecondaryContainer.name(QColor::HexArgb),
                                       c.secondaryContainer.name(QColor::HexArgb)));
        m_segments->addButton(button);
        segmentRow->addWidget(button, 1);
        const QString value = segments[i].first;
        connect(button, &QPushButton::clicked, this, [this, value] {
            m_state._actionType = value;
            refresh();
        });
    }
    actionColumn->addLayout(segmentRow);

    auto *pagesHost = new QWidget(m_actionSection);
    m_actionPages = new QStackedLayout(pagesHost);
    m_keystrokePage = new QWidget(pagesHost);
    auto *keystrokeColumn = new QVBoxLayout(m_keystrokePage);
    keystrokeColumn->setContentsMargins(0, 0, 0, 0);
    m_keyDropdown = new KeyDropdown(QStringLiteral("Key"), m_state._keyName,
                                    [this](const QString &name) {
                                        m_state._keyName = name;
                                        refresh();
                                    },
                                    m_keystrokePage);
    keystrokeColumn->addWidget(m_keyDropdown);
    m_chips = new ModifierChips(m_state._modifiers,
                                [this](int64_t modifiers) {
                                    m_state._modifiers = modifiers;
                                    refresh();
                                },
                                m_keystrokePage);
    keystrokeColumn->addWidget(m_chips);
    keystrokeColumn->addStretch();
    m_actionPages->addWidget(m_keystrokePage);

    m_textPage = new QWidget(pagesHost);
    auto *textColumn = new QVBoxLayout(m_textPage);
    textColumn->setContentsMargins(0, 0, 0, 0);
    textColumn->setSpacing(4);
    textColumn->addWidget(fieldCaption(QStringLiteral("Text to type"), m_textPage));
    m_textField = new QPlainTextEdit(m_textPage);
    m_textField->setPlaceholderText(QStringLiteral("=SUM("));
    m_textField->setAccessibleName(QStringLiteral("Text to type"));
    m_textField->setTabChangesFocus(true);
    const int lineHeight = QFontMetrics(m_textField->font()).lineSpacing();
    m_textField->setFixedHeight(2 * lineHeight + 24);
    connect(m_textField, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_state._text = m_textField->toPlainText();
    });
    textColumn->addWidget(m_textField);
    textColumn->addStretch();
    m_actionPages->addWidget(m_textPage);

    m_macroPage = new QWidget(pagesHost);
    auto *macroColumn = new QVBoxLayout(m_macroPage);
    macroColumn->setContentsMargins(0, 0, 0, 0);
    m_macroEditor = new MacroStepsEditor(m_state._steps, &KeyEditorPanel::_modifierChips, [this] { refresh(); },
                                         m_macroPage);
    macroColumn->addWidget(m_macroEditor);
    macroColumn->addStretch();
    m_actionPages->addWidget(m_macroPage);
    actionColumn->addWidget(pagesHost);
    column->addWidget(m_actionSection);

    m_paramEditor = new WidgetParamEditor(m_state, [this] { refresh(); }, body);
    column->addWidget(m_paramEditor);
    column->addStretch();
    return body;
}

QWidget *KeyEditorPanel::_modifierChips(int64_t modifiers, std::function<void(int64_t)> onChange)
{
    return new ModifierChips(modifiers, std::move(onChange));
}

void KeyEditorPanel::setSmartKey(SmartKeyPtr smartKey)
{
    m_state.setSmartKey(std::move(smartKey));
}

QAbstractButton *KeyEditorPanel::segment(const QString &actionType) const
{
    for (QAbstractButton *button : m_segments->buttons()) {
        if (button->objectName() == actionType)
            return button;
    }
    return nullptr;
}

void KeyEditorPanel::refresh()
{
    m_refreshing = true;
    if (m_labelField->text() != m_state._label)
        m_labelField->setText(m_state._label);
    m_counter->setText(QStringLiteral("%1/%2")
                           .arg(characterCount(m_state._label))
                           .arg(KeyEditorPanelState::kLabelLimit));
    refreshIconButton();
    m_bgRow->setCurrent(m_state._bgColor);
    m_fgRow->setCurrent(m_state._fgColor);
    {
        const QSignalBlocker blocker(m_typeBox);
        m_typeBox->setCurrentIndex(m_typeBox->findData(int(m_state._type)));
    }
    refreshSpans();

    m_actionSection->setVisible(m_state.hasActionSection());
    if (QAbstractButton *selected = segment(m_state._actionType))
        selected->setChecked(true);
    if (m_state._actionType == KeyEditorPanelState::kText)
        m_actionPages->setCurrentWidget(m_textPage);
    else if (m_state._actionType == KeyEditorPanelState::kMacro)
        m_actionPages->setCurrentWidget(m_macroPage);
    else
        m_actionPages->setCurrentWidget(m_keystrokePage);
    m_keyDropdown->setCurrentName(m_state._keyName);
    m_chips->setModifiers(m_state._modifiers);
    if (m_textField->toPlainText() != m_state._text)
        m_textField->setPlainText(m_state._text);
    m_macroEditor->rebuild();
    m_paramEditor->refresh(m_state._type);
    m_refreshing = false;
}

void KeyEditorPanel::refreshSpans()
{
    fillSpanBox(m_colSpanBox, m_state.colSpanChoices(), m_state._colSpan);
    fillSpanBox(m_rowSpanBox, m_state.rowSpanChoices(), m_state._rowSpan);
}

void KeyEditorPanel::refreshIconButton()
{
    if (m_state._icon)
        m_iconButton->setIcon(materialIcon(int(*m_state._icon)).icon(Qt::white));
    else
        m_iconButton->setIcon(materialIcon(icons::kAddPhotoAlternate).icon(Theme::white(0.5)));
}

QCoro::Task<> KeyEditorPanel::chooseIcon()
{
    const QPointer<KeyEditorPanel> self(this);
    try {
        const std::optional<int64_t> current = m_state._icon;
        const std::optional<int64_t> chosen = co_await m_iconChooser(this, current);
        if (!self)
            co_return;
        m_state._icon = chosen;
        refresh();
    } catch (const std::exception &e) {
        qCWarning(lcKeyPanel) << "[Zentile Studio] icon picker failed:" << e.what();
    }
}

} // namespace zentile::ui
