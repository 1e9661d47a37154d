#pragma once

#include "models/row.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class FakeBackend;

// The shop's document types and their numbering series: one book for a
// company's whole data set. Every part that keeps documents (the document
// search, the documents, the ledgers, the e-invoices, the workshop, the
// point of sale) numbers them in it, and the series lookup and the
// administration page read it, so every screen offers the same series and
// each type and series has one counter: no two documents share a number,
// and the numbers follow the documents' dates.
class DemoSeriesBook {
public:
    struct Type {
        QString code;
        QString description;
    };
    struct Series {
        QString code;
        QString description;
        QString atCode; // the tax authority's code; empty until communicated
        QString since; // yyyy-MM-dd
    };

    // Types FT, FS, FR, NC, GR and VD; series A (communicated) and B.
    DemoSeriesBook();

    const QList<Type> &types() const { return _types; }
    const QList<Series> &series() const { return _series; }
    bool knows(const QString &series) const;
    // Adds a series unless known.
    void add(const Series &series);
    // The number the next document of this type and series takes, and
    // takes it (after the documents reserved before it).
    int take(const QString &type, const QString &series);
    int next(const QString &type, const QString &series) const;

    // A document of the sample data, issued at `issued`: it is numbered
    // when the book settles, in date order among every document reserved
    // in its type and series, and `assign` is given its number.
    void reserve(const QString &type, const QString &series, const QDateTime &issued,
                 std::function<void(int)> assign);
    // Numbers what was reserved; while the book is held, waits until it is
    // released. A part that seeds documents settles after seeding, so a
    // book of its own is numbered at once; the whole shop holds the book
    // until every part has seeded, so the parts' documents are numbered in
    // one date order.
    void settle();
    void hold() { ++_held; }
    void release();

    // Answers "Lookup.DocumentSeries" (the series of a type, the query) and
    // the administration's "Types.Query" and "Series.Query".
    static void install(FakeBackend &backend, std::shared_ptr<DemoSeriesBook> book);
    RowList seriesRows() const;
    RowList adminTypeRows() const;
    RowList adminSeriesRows(const QString &type) const;

private:
    struct Reserved {
        QString key;
        QDateTime issued;
        std::function<void(int)> assign;
    };
    void _number();

    QList<Type> _types;
    QList<Series> _series;
    QHash<QString, int> _last; // "type|series" → last number issued
    QList<Reserved> _reserved;
    int _held = 0;
};
