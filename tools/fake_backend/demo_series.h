#pragma once

#include "models/row.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <memory>

class FakeBackend;

// The shop's document types and their numbering series: one book for a
// company (DemoCompany holds it), in which every document of the company
// is numbered, and which the series lookup and the administration page
// read, so every screen offers the same series and each type and series
// has one counter: no two documents share a number.
class DemoSeriesBook {
public:
    struct Type {
        QString code;
        QString description;
    };
    struct Series {
        QString code;
        QString description;
        // The tax authority's code of each type in this series, as it gives
        // one per type and series when the series is communicated; a type
        // without one is not communicated.
        QHash<QString, QString> atCodes;
        QString since; // yyyy-MM-dd
    };

    // Types FT, FS, FR, NC, GR, VD, RC, ENC and ORC; series A
    // (communicated for every type) and B.
    DemoSeriesBook();

    const QList<Type> &types() const { return _types; }
    const QList<Series> &series() const { return _series; }
    bool knows(const QString &series) const;
    // Adds a series unless known.
    void add(const Series &series);
    // The number the next document of this type and series takes, and
    // takes it.
    int take(const QString &type, const QString &series);
    int next(const QString &type, const QString &series) const;

    // Gives a type's series the tax authority's code (communicates it).
    void setAtCode(const QString &series, const QString &type, const QString &atCode);
    // The tax authority's code of a type's series; empty while not communicated.
    QString atCode(const QString &type, const QString &series) const;

    // Answers "Lookup.DocumentSeries" (the series of a type, the query) and
    // the administration's "Types.Query" and "Series.Query".
    static void install(FakeBackend &backend, std::shared_ptr<DemoSeriesBook> book);
    RowList seriesRows() const;
    RowList adminTypeRows() const;
    RowList adminSeriesRows(const QString &type) const;

private:
    QList<Type> _types;
    QList<Series> _series;
    QHash<QString, int> _last; // "type|series" → last number issued
};
