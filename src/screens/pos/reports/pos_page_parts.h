#pragma once

#include <QString>
#include <functional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

// The parts the point of sale's report and history pages share.
namespace PosPageParts {

// A label that shows its text as plain text, wrapped.
QLabel *plainLabel(QWidget *parent, const QString &text = {}, Qt::Alignment alignment = Qt::AlignCenter);

// The top bar: a back button that leaves the page (pops it off its page
// stack) and a bold title; actions go after the title.
struct Bar {
    QHBoxLayout *layout;
    QPushButton *back;
    QLabel *title;
};
Bar bar(QWidget *page);

// A centred busy bar, for the body while a page loads.
QWidget *busyView(QWidget *parent);

// The body of a failed load: an error icon, the text and a retry button.
struct ErrorView {
    QWidget *view;
    QLabel *text;
    QPushButton *retry;
};
ErrorView errorView(QWidget *parent, std::function<void()> retry);

} // namespace PosPageParts
