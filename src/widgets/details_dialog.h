#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QList>
#include <QString>
#include <utility>

// The fields of one list row, read-only: a title and a scrollable column of
// entries, each a small grey label above its selectable value.
class DetailsDialog : public QDialog {
    Q_OBJECT
public:
    // A label and its value.
    using Entry = std::pair<QString, QString>;

    static constexpr int defaultBodyWidth = 520;

    // Texts are shown as given, in a scrolling body `bodyWidth` wide.
    DetailsDialog(const QString &title, QList<Entry> entries, QWidget *parent = nullptr,
                  int bodyWidth = defaultBodyWidth);

    const QList<Entry> &entries() const { return _entries; }

    // Opens the dialog without blocking, completes when it closes, and then
    // deletes it.
    static QCoro::Task<> present(QWidget *parent, QString title, QList<Entry> entries,
                                 int bodyWidth = defaultBodyWidth);

private:
    QList<Entry> _entries;
};
