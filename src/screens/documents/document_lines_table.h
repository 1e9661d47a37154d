#pragma once

#include "services/values/lookup_values.h"
#include "models/row.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <optional>

// The lines of an open document as a table model: a cell's text is made the
// first time the view asks for it, so a long document costs only the rows on
// screen.
class DocumentLinesModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { number, type, reference, description, quantity, price, discount, vat, product, actions, columns };

    using QAbstractTableModel::QAbstractTableModel;

    void setLines(RowList lines, QList<LookupEntry> types);
    void setHeaders(QStringList headers);
    // The row buttons' tooltips, pencil and bin.
    void setTips(QString editTip, QString removeTip);
    // The row buttons are refused while the document is busy.
    void setBusy(bool busy);
    bool busy() const { return _busy; }
    const Row &line(int row) const { return _lines.at(row); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const QStringList &_cells(int row) const;

    RowList _lines;
    QList<LookupEntry> _types;
    QStringList _headers;
    QString _editTip;
    QString _removeTip;
    bool _busy = false;
    // Per row, filled when the row is first drawn.
    mutable QList<std::optional<QStringList>> _texts;
};

// The lines table: the model, the row buttons (pencil and bin, drawn in a
// line's last cell), and the keys that stand for them (Enter or Space edits
// the current line, Delete removes it).
class DocumentLinesView : public QTableView {
    Q_OBJECT
public:
    enum Button { edit, remove };

    explicit DocumentLinesView(QWidget *parent = nullptr);

    DocumentLinesModel *linesModel() const { return _model; }

Q_SIGNALS:
    void editRequested(const Row &line);
    void removeRequested(const Row &line);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _act(int row, int button);
    // The reference and the description share what the other columns leave,
    // 2 to 4.
    void _fitColumns();

    DocumentLinesModel *_model;
};
