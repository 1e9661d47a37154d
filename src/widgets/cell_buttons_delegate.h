#pragma once

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMetaType>
#include <QPersistentModelIndex>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStyledItemDelegate>
#include <optional>

class QAbstractItemView;
class QStyleOptionViewItem;

// How a button drawn in a cell looks.
enum class CellButtonLook {
    tool, // the style's tool button, raised only under the mouse
    raisedTool, // the style's tool button, always raised
    push, // the style's push button
    tinted, // an icon alone, lit by the seed's tint under the mouse
    filled, // a text on the seed colour, as the screens' own buttons
    toggle, // a text that is on (drawn in the chosen colour) or off
};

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
    // The layout's look and icon size unless set.
    std::optional<CellButtonLook> look;
    QSize iconSize;
    bool on = false; // a toggle that is on
};
using CellButtons = QList<CellButton>;
Q_DECLARE_METATYPE(CellButton)

// Draws a cell's buttons side by side, in the look each asks for, and takes
// their clicks and tooltips from the view: a button acts when the mouse is
// let go over the button it went down on, and lights up under the mouse. A
// view that moves the keyboard's focus between the buttons of a cell tells
// the delegate which one holds it (`focusedButtonProperty` on the view): that
// one is drawn with the focus, and the cell without it.
class CellButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int buttonsRole = Qt::UserRole + 0x4200;
    static constexpr const char *focusedButtonProperty = "cellButtonsFocus";

    using Look = CellButtonLook;
    // Where the buttons stand in their cell: side by side from the
    // alignment's end; the room they leave shared out evenly around them;
    // or each in the middle of an equal share of the cell.
    enum class Spread { packed, evenGaps, evenSlots };
    struct Layout {
        Look look = Look::tool;
        QSize iconSize{15, 15};
        int spacing = 4; // between two buttons
        int margin = 2; // between the cell's edge and the first or last button
        Qt::Alignment alignment = Qt::AlignLeft; // AlignLeft or AlignRight
        // Every button this size; otherwise each as its look makes it.
        std::optional<QSize> buttonSize;
        Spread spread = Spread::packed;
        int verticalMargin = 0; // above and below, in the cell's size hint
    };

    // Measures and draws with the style and font of `view`; an item view's
    // mouse is followed for the buttons under it.
    CellButtonsDelegate(Layout layout, QWidget *view);
    ~CellButtonsDelegate() override;

    static CellButtons buttons(const QModelIndex &index);
    // An icon file read once, however many cells draw it; a shipped icon
    // (":/assets/icons/<name>.svg") is read as ShippedIcon reads it.
    static const QIcon &fileIcon(const QString &path);
    // A cell where the view paints it, in its viewport: a table showing its
    // grid right to left paints a cell one pixel past its visual rect.
    static QRect paintedCell(const QAbstractItemView *view, const QModelIndex &index);
    // Where a cell's button stands (in the coordinates of `cell`), and the
    // button at a point, or -1.
    QRect buttonRect(const QRect &cell, const QModelIndex &index, int button) const;
    int buttonAt(const QRect &cell, const QModelIndex &index, const QPoint &point) const;
    // The size of one button: the layout's, or as its look makes it.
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Look _look(const CellButton &button) const;
    QSize _iconSize(const CellButton &button) const;
    QRect _rect(const QRect &cell, const CellButtons &buttons, int button) const;
    QRect _eventCell(const QStyleOptionViewItem &option) const;
    void _drawStyled(QPainter *painter, const QStyleOptionViewItem &option, const CellButton &button,
                     const QRect &rect, bool hovered, bool sunken) const;
    void _drawOwn(QPainter *painter, const QStyleOptionViewItem &option, const CellButton &button, const QRect &rect,
                  bool hovered) const;
    // The view as an item view, while it is one (not while it goes).
    QAbstractItemView *_items() const;
    void _follow(QAbstractItemView *items, const QPoint &mouse);

    Layout _layout;
    QPointer<QWidget> _view;
    // The button under a held mouse button, drawn sunken until release.
    QPersistentModelIndex _pressedIndex;
    int _pressedButton = -1;
    // The mouse in the view's viewport, and the button under it.
    std::optional<QPoint> _mouse;
    QPersistentModelIndex _hoveredIndex;
    int _hoveredButton = -1;
    bool _hand = false;
    // Sizes by look, icon and text: measured once.
    mutable QHash<QString, QSize> _sizes;
};
