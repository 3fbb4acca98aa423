#pragma once

#include "ui/shell/tappable_row.h"

#include <optional>

namespace zentile::ui {

class ElidedLabel;
class MaterialIconLabel;

// The link state as a rounded strip: link / link_off icon, the phone's name or "Not
// linked", and a QR code icon. Tapping it toggles the pairing view.
class LinkPill : public TappableRow
{
    Q_OBJECT
public:
    explicit LinkPill(QWidget *parent = nullptr);
    void setLinkName(const std::optional<QString> &linkName);
    QString text() const;
    bool isLinked() const { return m_linked; }
    int iconCodePoint() const;
    // What a tap does: "Show the QR code" or "Link a phone"; the tooltip, after the full
    // name when the pill shows it shortened.
    QString toolTipText() const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    MaterialIconLabel *m_icon;
    ElidedLabel *m_name;
    bool m_linked = false;
};

} // namespace zentile::ui
