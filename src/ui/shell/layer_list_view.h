#pragma once

// The sidebar's layer list: a list view over LayerListModel whose rows are drawn as tiles
// (highlight bar, kind icon, name over kind label, crossed-out eye when hidden). A tile is
// picked by a click released on it, or by Enter or Space on the focused tile; Up and Down
// move the focus. The focused tile shows a ring that follows its rounded shape. GUI thread.

#include <QListView>

namespace zentile::ui {

class LayerListModel;

class LayerListView : public QListView
{
    Q_OBJECT

public:
    explicit LayerListView(QWidget *parent = nullptr);

    void setLayerModel(LayerListModel *model);
    LayerListModel *layerModel() const { return m_model; }
    // Where the tile of `id` is, in viewport coordinates; empty when it is not listed.
    QRect tileRect(const QString &id) const;

    // The tile's geometry shared by painting, tests and tooltips.
    static int tileHeight();
    // The focused tile shows its ring while the focus came from the keyboard.
    bool showsFocusRing() const { return hasFocus() && m_keyboardFocus; }

Q_SIGNALS:
    void layerActivated(const QString &id);

protected:
    void focusInEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    LayerListModel *m_model = nullptr;
    bool m_keyboardFocus = false;
};

} // namespace zentile::ui
