#include "screens/pos/stock/growing_text_edit.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QTextBlock>
#include <QTextLayout>

GrowingTextEdit::GrowingTextEdit(int maxLines, QWidget *parent) : QPlainTextEdit(parent), _maxLines(qMax(1, maxLines))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &GrowingTextEdit::_fit);
    connect(this, &QPlainTextEdit::textChanged, this, &GrowingTextEdit::_fit);
}

int GrowingTextEdit::shownLines() const
{
    return _shown;
}

int GrowingTextEdit::_heightFor(int lines) const
{
    const QMargins frame = contentsMargins();
    const QMargins viewport = viewportMargins();
    // Two points to spare: a line's box may round up past its spacing.
    return lines * fontMetrics().lineSpacing() + int(2 * document()->documentMargin()) + frame.top() + frame.bottom()
           + viewport.top() + viewport.bottom() + 2;
}

QSize GrowingTextEdit::sizeHint() const
{
    return {QPlainTextEdit::sizeHint().width(), _heightFor(_shown)};
}

QSize GrowingTextEdit::minimumSizeHint() const
{
    return {QPlainTextEdit::minimumSizeHint().width(), _heightFor(_shown)};
}

void GrowingTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    // A new font or style sheet changes the height of a line and the frame.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        _fit();
    }
}

void GrowingTextEdit::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text anew.
    _fit();
}

void GrowingTextEdit::_fit()
{
    // The lines the text takes as it wraps now; a block not laid out yet
    // counts as one.
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid() && lines <= _maxLines; block = block.next())
        lines += qMax(1, block.layout() ? block.layout()->lineCount() : 1);
    const int shown = qBound(1, lines, _maxLines);
    const int height = _heightFor(shown);
    // A scroll bar only once the text is longer than the box may grow.
    setVerticalScrollBarPolicy(lines > _maxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    if (shown == _shown && maximumHeight() == height)
        return;
    _shown = shown;
    setFixedHeight(height);
    updateGeometry();
}
