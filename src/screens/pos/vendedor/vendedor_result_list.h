#pragma once

#include "pos/services/vendedor/vendedor_records.h"

#include <QList>
#include <QWidget>

class QVBoxLayout;

// The customers a search found, one tappable row each: a person symbol, the
// name, the code and tax number, a chevron. Rows stay tappable while a
// choice loads.
class VendedorResultList : public QWidget {
    Q_OBJECT
public:
    explicit VendedorResultList(QWidget *parent = nullptr);

    // Rows are made anew only when the customers differ from those shown.
    void setResults(const QList<VendedorEntity> &results);
    const QList<VendedorEntity> &results() const { return _shown; }

Q_SIGNALS:
    void chosen(const VendedorEntity &entity);

private:
    QVBoxLayout *_rows;
    QList<VendedorEntity> _shown;
};
