// The converter's analysis from any bytes: it decodes, with every member and
// line, or throws the format or type error, never anything else; a decoded
// one is checked, its notes cleaned and its text written again, which
// decodes to the same document.
#include "services/client/brevant_exception.h"
#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_values.h"
#include "support/format_exception.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), qsizetype(size));
    SupplierImport::Analysis read;
    try {
        read = SupplierImport::readAnalysis(json);
    } catch (const FormatException &) {
        return 0;
    } catch (const std::runtime_error &) {
        return 0;
    }
    // What was read keeps every member and line the reader found: a copy
    // that lost them would show an analysis without lines.
    const QJsonObject decoded = QJsonDocument::fromJson(json).object();
    if (read.analysis.keys() != decoded.keys()
        || read.lines.size() != decoded.value(QStringLiteral("linhas")).toArray().size())
        std::abort();
    SupplierImport model(nullptr, {});
    model.analysis = read.analysis;
    model.analysisText = read.text;
    model.lines = read.lines;
    model.fileName = QStringLiteral("fatura.pdf");
    model.noticeWebsite = QStringLiteral("https://fornecedor.example");
    try {
        model.validateCalculatedTotals();
    } catch (const BrevantException &) {
    }
    (void)model.observations();
    (void)model.externalReference();
    for (const QJsonObject &line : std::as_const(model.lines)) {
        (void)SupplierImport::text(line, {QStringLiteral("referencia_externa"), QStringLiteral("descricao")});
        (void)SupplierImportValues::numberText(SupplierImport::number(line.value(QStringLiteral("quantidade"))));
    }
    const QByteArray compact = model.analysisJson();
    const QByteArray indented = SupplierImportValues::writeJson(read.text, true);
    const QJsonDocument original = QJsonDocument::fromJson(read.text);
    if (QJsonDocument::fromJson(compact) != original || QJsonDocument::fromJson(indented) != original)
        std::abort();
    return 0;
}
