#pragma once

#include <QColor>
#include <QPushButton>

class ElidedLabel;

// One tab of a row of equal tabs, 40 high: its caption centred on one line
// and cut with an ellipsis, the whole caption in its tooltip. The chosen tab
// is filled; a tab that cannot be chosen greys its caption.
class StripTab : public QPushButton {
    Q_OBJECT
public:
    struct Look {
        QColor fill; // an unchosen tab's background (transparent for none)
        QColor text;
        QColor chosenFill;
        QColor chosenText;
    };

    explicit StripTab(const Look &look, QWidget *parent = nullptr);

    // The caption as given (already translated).
    void setCaption(const QString &caption);
    const QString &caption() const { return _caption; }
    // The caption as drawn.
    ElidedLabel *captionLabel() const { return _label; }

private:
    void _colourCaption();

    Look _look;
    QString _caption;
    ElidedLabel *_label;
};
