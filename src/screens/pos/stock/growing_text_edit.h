#pragma once

#include <QPlainTextEdit>

// A text box that is one line high while empty and grows with its text, line
// by line, up to `maxLines`; past that it scrolls.
class GrowingTextEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit GrowingTextEdit(int maxLines, QWidget *parent = nullptr);

    // Lines shown now: those of the text as it wraps, between 1 and maxLines.
    int shownLines() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    int _heightFor(int lines) const;
    void _fit();

    int _maxLines;
    int _shown = 1;
};
