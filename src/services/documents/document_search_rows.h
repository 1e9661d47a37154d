#pragma once

#include "models/row.h"

#include <QList>
#include <QString>
#include <QStringView>
#include <array>
#include <functional>
#include <optional>

// The rows of the document search results: their texts and markers, and the
// grid's local filter, sort and paging over the rows held so far.

// A flag key holding "1", "true" or "sim" (trimmed, any case); missing is unset.
bool documentFlag(const Row &row, QStringView key);
// "Documento anulado", "Documento interno/sistema", "Documento fechado" or
// "Documento aberto" (untranslated).
QString documentSearchStatus(const Row &row);
// Type, series and visible number (else the number), blanks left out.
QString documentSearchIdentity(const Row &row);
// The first non-blank of Nome_Entidade, Nome, Nome_Cliente, Cliente.
QString documentSearchEntity(const Row &row);

struct DocumentSearchColumn {
    QString label;
    int width;
    bool alignRight;
};
// The seven columns, in order.
const QList<DocumentSearchColumn> &documentSearchColumns();

// (column label, row) → the shown text of a column the grid does not compute.
using DocumentSearchCellText = std::function<QString(const QString &, const Row &)>;
// The shown text of a cell: identity and entity here, the owner's otherwise.
QString documentSearchCell(const QString &label, const Row &row, const DocumentSearchCellText &owner);

// The shown texts of a row's seven cells, in column order.
using DocumentSearchCells = std::array<QString, 7>;
DocumentSearchCells documentSearchCells(const Row &row, const DocumentSearchCellText &owner);
// The same texts lower-cased, as the local filter compares them.
DocumentSearchCells documentSearchFolded(const DocumentSearchCells &cells);

struct DocumentSearchSort {
    std::optional<QString> column;
    bool ascending = true;
};
// Every row position, in server order or sorted; equal keys keep server order.
QList<qsizetype> documentSearchOrder(const RowList &rows, const DocumentSearchSort &sort,
                                     const DocumentSearchCellText &owner);
// The positions of `order` (kept in that order) whose folded cells contain
// the filter, lower-cased; an empty filter keeps them all.
QList<qsizetype> documentSearchFiltered(const QList<qsizetype> &order, const QList<DocumentSearchCells> &folded,
                                        const QString &filter);
// The positions of the rows kept by the filter (any cell containing it, any
// case), in server order or sorted; equal keys keep server order.
QList<qsizetype> documentSearchKept(const RowList &rows, const QString &filter, const DocumentSearchSort &sort,
                                    const DocumentSearchCellText &owner);

struct DocumentSearchPage {
    int count; // pages, at least 1
    int shown; // the page index shown
    qsizetype first; // slice of the kept rows shown
    qsizetype end;
};
// Page size 0 shows every kept row on one page.
DocumentSearchPage documentSearchPage(qsizetype kept, int pageSize, int page);
