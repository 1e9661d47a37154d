#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

// Plain text on at most a given number of lines, the last one cut with an
// ellipsis when the text does not fit; the whole text is its tooltip and
// accessible name. It shrinks to almost nothing, so a crowded line never
// pushes its neighbours over each other.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, int maxLines = 1, QWidget *parent = nullptr);

    const QString &text() const { return _text; }
    void setText(const QString &text);
    int maxLines() const { return _maxLines; }
    // Where each line stands across the width: left (the start) unless set.
    Qt::Alignment alignment() const { return _alignment; }
    void setAlignment(Qt::Alignment alignment);
    // Line breaks start new lines (within the cap) instead of flowing as
    // spaces: for texts made of short notes, one a line.
    void setKeepsLineBreaks(bool keeps);
    // The lines drawn at the current width.
    QStringList shownLines() const { return _lines(width()); }
    // The lines a text takes in a font at a width, at most maxLines, the last
    // cut with an ellipsis: for views that draw such texts themselves.
    static QStringList lines(const QString &text, const QFont &font, int width, int maxLines,
                             bool keepsLineBreaks = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QStringList _lines(int width) const;

    QString _text;
    int _maxLines;
    Qt::Alignment _alignment = Qt::AlignLeft;
    bool _keepsLineBreaks = false;
};
