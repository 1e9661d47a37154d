#pragma once

#include <QComboBox>

// A drop-down list whose chosen entry shows on one line, cut with an
// ellipsis when the box is narrower than its text (a plain one clips it);
// the list it opens shows every entry whole.
class ElidedComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

    // The chosen entry's text as the box shows it at its current width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _textRoom() const;
};
