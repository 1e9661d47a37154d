#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class QScrollArea;

// One record of a workspace list as a card of read-only labelled fields,
// with "VOLTAR" back to the list, in a page that scrolls. It holds no state
// and reads nothing.
class ReadOnlyBvForm : public QWidget {
    Q_OBJECT
public:
    struct Field {
        QString key;
        QString label; // untranslated
        QString value; // as received
        int width;
        int lines;
        bool operator==(const Field &) const = default;
    };

    ReadOnlyBvForm(QString title, Row record, std::function<void()> back, QWidget *parent = nullptr);

    // The fields shown, in the record's order: Total and blank values left out.
    static QList<Field> fields(const Row &record);
    // The label of an element: its known label, else its own name.
    static QString label(const QString &key);

    // The card scrolls when taller than its place.
    QScrollArea *scrollArea() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _build();

    QString _title;
    Row _record;
    std::function<void()> _back;
    QScrollArea *_scroll;
    bool _shown = false;
};
