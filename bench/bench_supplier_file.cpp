// A supplier document file at the 25 MB limit read, encoded and sent in the
// converter's request, as the import dialog does it (SupplierImport::readFile,
// then analyze), against the fake back end in a process of its own (this
// program again, with --serve), so that only the client's memory is counted.
//
// Each import's peak resident size above what the process held just before
// it, as a multiple of the file's size (goal: under 4x: the file itself, its
// Base64 text and the envelope that carries it are about 1 + 1.33 + 1.33).
// The peak is read from VmHWM, set back to the resident size before each
// import. The verdict is the largest of the imports after one not counted;
// min, median and max are printed beside it.
#include "paired.h"
#include "server_process.h"
#include "task_runner.h"

#include "platform/heap_settings.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/supplier_import/supplier_import.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace {

constexpr int _imports = 9;
constexpr double _goal = 4.0;

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};

// Two supplier candidates: the analysis ends there, with nothing to map.
void _serveImport(FakeBackend &backend)
{
    const QString import = QStringLiteral("Supplier.Document.Import/");
    const QString analysis = QStringLiteral(
        R"({"cabecalho":{"numero_externo":"FT 2026/118","data_documento":"2026-12-01","fornecedor_nif":"509876543"},)"
        R"("linhas":[{"referencia_externa":"ATL-100","quantidade":1,"preco":1,"desconto1":0,"iva_percentagem":23}]})");
    backend.setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
    backend.setReply(import + QStringLiteral("Available"),
                     FakeBackend::ok(FakeBackend::rows({Row{{QStringLiteral("Disponivel"), QStringLiteral("1")}}})));
    backend.setReply(import + QStringLiteral("Analyze"),
                     FakeBackend::ok(FakeBackend::rows({Row{{QStringLiteral("Json"), analysis}}})));
    backend.setReply(import + QStringLiteral("FindSupplier"),
                     FakeBackend::ok(FakeBackend::rows({Row{{QStringLiteral("Entidade"), QStringLiteral("F7")}},
                                                        Row{{QStringLiteral("Entidade"), QStringLiteral("F8")}}})));
}

// Resident or peak resident size of this process, in bytes.
qint64 _status(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

// Sets the peak back to the present resident size.
bool _resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// A file of the largest size allowed, of bytes that do not compress, as a
// PDF's streams are.
QString _writeFile(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("fatura-fornecedor.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray piece(1024 * 1024, Qt::Uninitialized);
    for (qint64 written = 0; written < SupplierImport::maximumFileSize; written += piece.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(piece.data()), piece.size() / 4);
        if (file.write(piece) != piece.size())
            return {};
    }
    return path;
}

// One import as the dialog runs it: the file read, then analysed. Returns
// the peak above the resident size before it, in bytes, or -1 on failure.
qint64 _import(const std::shared_ptr<BrevantService> &service, const QString &path)
{
    if (!_resetPeak())
        return -1;
    const qint64 before = _status("VmRSS:");
    auto model = SupplierImport::create(service, _session);
    bool read = true;
    {
        SupplierImport::ChosenFile file;
        try {
            file = SupplierImport::readFile(path);
        } catch (const BrevantException &) {
            read = false;
        }
        if (read) {
            const auto outcome = TestSupport::run(model->analyze(file.name, std::move(file.bytes)));
            if (!outcome.ok()) {
                if (const auto error = outcome.errorAs<BrevantException>())
                    std::fprintf(stderr, "the import failed: %s\n", qPrintable(error->rawMessage()));
                read = false;
            }
        }
    }
    const qint64 peak = _status("VmHWM:");
    if (!read || model->fileSize != SupplierImport::maximumFileSize || model->supplierRows.size() != 2)
        return -1;
    return peak - before;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program itself does at start.
    HeapSettings::apply();
    if (const std::optional<QString> folder = ServerProcess::serveFolder(argc, argv)) {
        QCoreApplication app(argc, argv);
        return ServerProcess::serve(*folder, _serveImport);
    }
    QCoreApplication app(argc, argv);
    Paired::options(argc, argv); // only verdicts here: --paired-only changes nothing
    const ServerProcess::Child server;
    if (server.url().isEmpty()) {
        std::fprintf(stderr, "the fake back end did not start\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.isValid() ? _writeFile(dir) : QString();
    if (path.isEmpty()) {
        std::fprintf(stderr, "the supplier file cannot be written\n");
        return 1;
    }
    const auto service = BrevantService::create({.api = server.url().toString()});
    const double fileSize = double(SupplierImport::maximumFileSize);

    // The first one opens the connection and sets up what stays.
    const qint64 first = _import(service, path);
    std::vector<double> ratios;
    std::vector<double> megabytes;
    for (int i = 0; first >= 0 && i < _imports; ++i) {
        const qint64 above = _import(service, path);
        if (above < 0)
            break;
        ratios.push_back(double(above) / fileSize);
        megabytes.push_back(double(above) / (1024 * 1024));
    }
    if (first < 0 || int(ratios.size()) < _imports) {
        std::printf("MEMORY  supplier file of %.0f MB read, encoded and sent: FAILED (the import did not end)\n",
                    fileSize / (1024 * 1024));
        return 1;
    }
    const Paired::Spread ratio = Paired::spread(ratios);
    const Paired::Spread mb = Paired::spread(megabytes);
    std::printf("MEMORY  supplier file of %.0f MB read, encoded and sent, %d imports: peak above the resident size "
                "before, min %.2fx median %.2fx max %.2fx the file (%.1f / %.1f / %.1f MB; first %.1f MB) "
                "(goal: under %.0fx) %s  [load %s]\n",
                fileSize / (1024 * 1024), _imports, ratio.min, ratio.median, ratio.max, mb.min, mb.median, mb.max,
                double(first) / (1024 * 1024), _goal, ratio.max < _goal ? "met" : "OVER",
                qPrintable(Paired::load()));
    return 0;
}
