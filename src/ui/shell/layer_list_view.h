#pragma once

// The sidebar's layer list: a list view over LayerListModel whose rows are drawn as tiles
// (highlight bar, kind icon, name over kind label, crossed-out eye when hidden). A tile is
// picked by a click released on it, or by Enter or Space on the focused tile; Up and Down
// move the focus, and typing a name's first letters moves it there. A filter text shows
// only the layers whose names hold it. The focused tile shows a ring that follows its
// rounded shape. GUI thread.

#include <QListView>

class QSortFilterProxyModel;

namespace zentile::ui {

class LayerListModel;

class LayerListView : public QListView
{
    Q_OBJECT

public:
    explicit LayerListView(QWidget *parent = nullptr);

    void setLayerModel(LayerListModel *model);
    LayerListModel *layerModel() const { return m_model; }
    // Where the tile of `id` is, in viewport coordinates; empty when it is not listed or
    // filtered out.
    QRect tileRect(const QString &id) const;

    // Shows only the layers whose names hold `text` (any case); empty: all of them.
    void setFilterText(const QString &text);
    QString filterText() const;
    // How many tiles the filter leaves.
    int shownCount() const;
    bool isShown(const QString &id) const;
    // The id of the tile in row `row` of those shown.
    QString shownId(int row) const;
    // Scrolls the tile of `id` into view and puts the focus cursor on it.
    void reveal(const QString &id);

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
    QModelIndex shownIndex(const QString &id) const;

    LayerListModel *m_model = nullptr;
    QSortFilterProxyModel *m_filter;
    QString m_filterText;
    bool m_keyboardFocus = false;
};

} // namespace zentile::ui
