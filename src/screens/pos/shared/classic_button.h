#pragma once

#include "screens/pos/shared/classic_line_text.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>

// The button of every classic screen: a three-frame sprite picture
// (assets/classic/<sprite>) stretched to the button's width and three times
// its height, the first frame shown, the second when selected, with a
// centred caption, or a content widget in its place. A button without a tap
// (setTapEnabled(false)) draws the same, takes no taps and is announced as
// disabled.
class ClassicButton : public QAbstractButton {
    Q_OBJECT
public:
    // Caption lines are 1.12 times the caption's size high.
    static constexpr double captionLineHeight = 1.12;

    ClassicButton(const QString &label, const QString &sprite, QWidget *parent = nullptr);

    const QString &label() const { return _label; }
    void setLabel(const QString &label);
    const QString &sprite() const { return _sprite; }
    void setSprite(const QString &sprite);
    bool selected() const { return _selected; }
    void setSelected(bool selected);
    int fontSize() const { return _fontSize; }
    void setFontSize(int size);
    // Drawn instead of the caption (an article's picture and badge); taps
    // still reach the button.
    void setContent(QWidget *content);
    void setTapEnabled(bool enabled) { setEnabled(enabled); }

    // The caption's text: the label translated.
    QString caption() const;
    // The close key's caption is kept on one line.
    bool singleLine() const;
    // Where and how the caption is drawn (bold Arial of fontSize design
    // points, scaled with the canvas).
    QFont captionFont() const;
    QRectF captionArea() const;
    // Centred, in lines of captionLineHeight, wrapped unless singleLine.
    ClassicLineText::Options captionOptions() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _placeContent();

    QString _label;
    QString _sprite;
    bool _selected = false;
    int _fontSize = 12;
    QPointer<QWidget> _content;
};
