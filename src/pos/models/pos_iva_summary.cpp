#include "pos/models/pos_iva_summary.h"

bool PosIvaSummary::hasAnyValue() const
{
    for (const QString *field : {&imposto, &incidencia, &taxa, &lei, &valor}) {
        if (!field->trimmed().isEmpty())
            return true;
    }
    return false;
}

QString PosIvaSummary::toString() const
{
    return QStringLiteral("PosIvaSummary(imposto=") + imposto + QStringLiteral(", incidencia=") + incidencia
        + QStringLiteral(", taxa=") + taxa + QStringLiteral(", lei=") + lei + QStringLiteral(", valor=") + valor + u')';
}
