#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

class QStyleOptionViewItem;

// One button drawn in a table cell: nothing of it is a widget. A model hands
// the buttons of a cell as a CellButtons value under
// CellButtonsDelegate::buttonsRole.
struct CellButton {
    QString name; // what it stands for, as the grid's owner knows it
    QIcon icon; // drawn when set; otherwise the text
    QString text;
    QString toolTip;
    bool enabled = true;
    // Its work runs: its place stays empty for the spinner the grid puts
    // there, and it cannot be pressed.
    bool busy = false;
};
using CellButtons = QList<CellButton>;
Q_DECLARE_METATYPE(CellButton)

// Draws a cell's buttons side by side, as the style draws tool buttons
// (auto-raised, an icon) or push buttons, and takes their clicks and
// tooltips from the view: a button acts when the mouse is let go over the
// button it went down on. A view that moves the keyboard's focus between
// the buttons of a cell tells the delegate which one holds it
// (`focusedButtonProperty` on the view), and it is drawn with a focus frame.
class CellButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int buttonsRole = Qt::UserRole + 0x4200;
    static constexpr const char *focusedButtonProperty = "cellButtonsFocus";

    enum class Look { tool, push };
    struct Layout {
        Look look = Look::tool;
        QSize iconSize{15, 15};
        int spacing = 4; // between two buttons
        int margin = 2; // between the cell's edge and the first or last button
        Qt::Alignment alignment = Qt::AlignLeft; // AlignLeft or AlignRight
        // Every button this size; otherwise each as its widget would take.
        std::optional<QSize> buttonSize;
    };

    // Measures and draws with the style and font of `view`.
    CellButtonsDelegate(Layout layout, QWidget *view);

    static CellButtons buttons(const QModelIndex &index);
    // Where a cell's button stands (in the coordinates of `cell`), and the
    // button at a point, or -1.
    QRect buttonRect(const QRect &cell, const QModelIndex &index, int button) const;
    int buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &point) const;
    // The size of one button: the layout's, or as its widget would take.
    QSize buttonSize(const CellButton &button) const;
    // The width that a row of these buttons takes, margins included.
    int width(const CellButtons &buttons) const;

    // Whether a button can be pressed now, and pressing it as a click
    // would; nothing when it cannot.
    static bool pressable(const QModelIndex &index, int button);
    bool press(const QModelIndex &index, int button);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

Q_SIGNALS:
    // A button that is enabled and not busy was pressed (by the mouse, or
    // by a key through press()).
    void pressed(const QModelIndex &index, int button);

private:
    QRect _rect(const QRect &cell, const CellButtons &buttons, int button) const;

    Layout _layout;
    QWidget *_view;
    // The button under a held mouse button, drawn sunken until release.
    QPersistentModelIndex _pressedIndex;
    int _pressedButton = -1;
    // Sizes by text, as the style gives them: measured once.
    mutable QHash<QString, QSize> _sizes;
};
