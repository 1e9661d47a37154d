#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QToolButton;

// The white bar across the top of a pushed page: a back button, the title
// (plain text) and, at the far end, the page's own icon buttons.
class PageBar : public QWidget {
public:
    // `backName`: the back button's object name.
    explicit PageBar(const QString &backName, QWidget *parent = nullptr);

    QToolButton *back() const { return _back; }
    QLabel *title() const { return _title; }
    // An icon button (an icon name under :/assets/icons/) after the title.
    QToolButton *addButton(const QString &icon, const QString &name);

    static QToolButton *iconButton(const QString &icon, const QString &name, QWidget *parent);

private:
    QHBoxLayout *_layout;
    QToolButton *_back;
    QLabel *_title;
};
