// A listed document of 1,000 lines opened in the editor: from its re-read's
// two replies coming in to both decoded into rows, applied, and the lines
// table built and painted in the editor already on screen, against a bare
// pass over the same two replies (within 2x). The editor's window is built
// and shown while the re-read is out, as in the program; the fake back end
// answers from a thread of its own, so its work is charged to neither side,
// and the bare pass fetches the replies with the program's own requests over
// the same loopback, so the exchange is charged to both; the building,
// showing and closing of each editor, outside the clock, is printed under
// the verdict. For information: the whole open
// with the window built, shown, painted and closed against the same bare
// pass, and that open with 1,000 lines against none. Then one keystroke in
// the inline line creator's product field, with the 1,000 lines shown,
// against one 16 ms frame.
#include "paired.h"

#include "bare_xml.h"
#include "fake_backend.h"
#include "server_thread.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_view.h"
#include "services/client/brevant_service.h"
#include "services/documents/document_service.h"
#include "offscreen.h"
#include "platform/http_client.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMutex>
#include <QXmlStreamReader>
#include <QSemaphore>
#include <atomic>
#include <memory>
#include <vector>

namespace {

const Row header{{QStringLiteral("Documento"), QStringLiteral("17")},
                 {QStringLiteral("Nome"), QStringLiteral("Padaria Central")},
                 {QStringLiteral("Entidade"), QStringLiteral("C1")},
                 {QStringLiteral("Data_Documento"), QStringLiteral("2026-05-01")},
                 {QStringLiteral("Data_Vencimento"), QStringLiteral("2026-05-31")},
                 {QStringLiteral("Tipo_Documento"), QStringLiteral("FT")},
                 {QStringLiteral("Serie"), QStringLiteral("A")},
                 {QStringLiteral("Estado"), QStringLiteral("Aberto")},
                 {QStringLiteral("Valor_Total"), QStringLiteral("1.234,50")}};

RowList _lines(int count)
{
    RowList rows;
    rows.reserve(count);
    for (int i = 1; i <= count; ++i) {
        const QString id = QString::number(i);
        rows.append(Row{{QStringLiteral("Numero_Linha_Documento"), id},
                        {QStringLiteral("Linha"), id},
                        {QStringLiteral("Tipo"), QStringLiteral("P")},
                        {QStringLiteral("Referencia"), QStringLiteral("ART%1").arg(i % 40)},
                        {QStringLiteral("Descricao"), QStringLiteral("Artigo %1").arg(i % 40)},
                        {QStringLiteral("Quantidade"), QString::number(1 + i % 7)},
                        {QStringLiteral("Preco"), QStringLiteral("%1,50").arg(i % 90)},
                        {QStringLiteral("Desconto"), QStringLiteral("0")},
                        {QStringLiteral("Taxa_IVA"), QStringLiteral("23")}});
    }
    return rows;
}

struct Replies {
    QByteArray header;
    QByteArray lines;
    qsizetype lineCount = 0;
};

// Holds the re-read's replies back, on the server's thread, until the timed
// step lets them in: the editor's window is built and shown while its
// re-read is out, as in the program.
struct Gate {
    std::atomic<bool> open{true};
    QSemaphore released;
    std::atomic<const Replies *> replies{nullptr};

    void close(const Replies &next)
    {
        replies.store(&next);
        while (released.tryAcquire())
            ;
        open.store(false);
    }
    void let()
    {
        open.store(true);
        released.release();
    }
    // On the server's thread.
    FakeBackend::Reply answer(bool header)
    {
        if (!open.load()) {
            released.acquire();
            released.release(); // the other read of the pair passes too
        }
        const Replies *current = replies.load();
        return FakeBackend::ok(header ? current->header : current->lines);
    }
};

Gate gate;

// The re-read's two requests as the program sent them, kept on the server's
// thread for the bare pass to send again.
struct Sent {
    QMutex mutex;
    FakeBackend::Request header;
    FakeBackend::Request lines;

    FakeBackend::Reply answer(const FakeBackend::Request &request, bool isHeader)
    {
        {
            const QMutexLocker locked(&mutex);
            FakeBackend::Request &kept = isHeader ? header : lines;
            if (kept.body.isEmpty())
                kept = request;
        }
        return gate.answer(isHeader);
    }
};

Sent sent;

DocumentService _documents(const QUrl &url)
{
    return DocumentService(BrevantService::create({.api = url.toString()}),
                           BrevantSession{.sessao = QStringLiteral("S"), .empresa = QStringLiteral("1")});
}

// The view owns its controller, as in the workspace.
struct Editor {
    std::unique_ptr<DocumentEditorView> view;
    DocumentEditorController *controller = nullptr;
};

Editor _show(const DocumentService &documents)
{
    Editor editor;
    editor.controller = new DocumentEditorController(header, false, QStringLiteral("pt"), documents, {});
    editor.view = std::make_unique<DocumentEditorView>(editor.controller);
    editor.view->resize(1500, 950);
    editor.view->show();
    return editor;
}

// Waits until the re-read is applied, then lets the window paint it.
void _settle(const Editor &editor, qsizetype lines)
{
    QElapsedTimer timer;
    timer.start();
    while (!editor.controller->loaded() && timer.elapsed() < 20000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!editor.controller->loaded() || editor.controller->lines().size() != lines)
        Paired::failed() = true;
}

// Opens the listed document and waits until its re-read is applied and
// shown.
Editor _open(const DocumentService &documents, const Replies &replies)
{
    gate.replies.store(&replies);
    Editor editor = _show(documents);
    _settle(editor, replies.lineCount);
    return editor;
}

// Seconds from the re-read's replies coming in to the editor showing them,
// over `calls` editors; building, showing and closing each is not counted,
// and timed apart.
double _reread(const DocumentService &documents, const Replies &replies, int calls)
{
    double seconds = 0;
    for (int i = 0; i < calls; ++i) {
        const double built = Paired::now(Paired::Clock::wall);
        gate.close(replies);
        Editor editor = _show(documents);
        QCoreApplication::processEvents();
        if (editor.controller->loaded())
            Paired::failed() = true;
        const double start = Paired::now(Paired::Clock::wall);
        Paired::noteUntimed(start - built);
        gate.let();
        _settle(editor, replies.lineCount);
        const double shown = Paired::now(Paired::Clock::wall);
        seconds += shown - start;
        editor = {};
        Paired::noteUntimed(Paired::now(Paired::Clock::wall) - shown);
    }
    return seconds;
}

QCoro::Task<HttpClient::Response> _post(HttpClient &client, QUrl url, const FakeBackend::Request &request)
{
    url.setPath(QString::fromUtf8(request.path));
    QList<HttpClient::Header> headers;
    for (const QByteArray &name : {QByteArrayLiteral("SOAPAction"), QByteArrayLiteral("Content-Type")})
        headers.append({name, request.header(name)});
    return client.post(url, request.body, headers, std::chrono::seconds(30));
}

// Both requests out at once, as the editor sends them; each reply walked.
void _bareRead(HttpClient &client, const QUrl &url)
{
    FakeBackend::Request header;
    FakeBackend::Request lines;
    {
        const QMutexLocker locked(&sent.mutex);
        header = sent.header;
        lines = sent.lines;
    }
    QCoro::Task<HttpClient::Response> headerPost = _post(client, url, header);
    QCoro::Task<HttpClient::Response> linesPost = _post(client, url, lines);
    for (QCoro::Task<HttpClient::Response> *post : {&headerPost, &linesPost}) {
        const HttpClient::Response response = QCoro::waitFor(std::move(*post));
        QXmlStreamReader reader(response.body);
        reader.setNamespaceProcessing(false);
        if (BareXml::walk(reader) == 0)
            Paired::failed() = true;
    }
}

void _key(QWidget *target, int key, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

} // namespace

int main(int argc, char **argv)
{
    benchOffscreenUnlessSet();
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    if (!options.paired)
        return 0;
    const Replies full{FakeBackend::rows({header}), FakeBackend::rows(_lines(1000)), 1000};
    const Replies none{FakeBackend::rows({header}), FakeBackend::rows({}), 0};
    gate.replies.store(&full);
    BenchServerThread server(FakeBackend::rows({}), BenchServerThread::Transport::TrustedHttps, {},
                             [](FakeBackend &backend) {
                                 backend.setResponder(QStringLiteral("Document.Read"),
                                                      [](const FakeBackend::Request &request) { return sent.answer(request, true); });
                                 backend.setResponder(QStringLiteral("Document.Line.Query"),
                                                      [](const FakeBackend::Request &request) { return sent.answer(request, false); });
                             });
    const DocumentService documents = _documents(server.url());
    HttpClient bareClient;

    {
        Paired::failed() = false;
        Paired::firstCall([&] { _reread(documents, full, 1); });
        const int calls = 4;
        std::vector<double> ratios;
        for (int pair = 0; pair < Paired::defaultPairs; ++pair) {
            const double open = _reread(documents, full, calls);
            const double bare = Paired::timeCalls([&] { _bareRead(bareClient, server.url()); }, calls);
            ratios.push_back(open / std::max(bare, 1e-12));
        }
        Paired::report("document re-read shown / bare read, 1,000 lines", ratios, 2.0, calls);
    }
    Paired::ratio("document open and close / bare read, 1,000 lines", [&] { _open(documents, full); },
                  [&] { _bareRead(bareClient, server.url()); }, 0, Paired::defaultPairs, 0.2);
    Paired::ratio("document open and close, 1,000 lines / no lines", [&] { _open(documents, full); },
                  [&] { _open(documents, none); }, 0, Paired::defaultPairs, 0.2);

    Editor editor = _open(documents, full);
    auto *product = editor.view->findChild<QLineEdit *>(QStringLiteral("document-field-LinhaProduto"));
    if (!product) {
        std::printf("no inline product field\n");
        return 1;
    }
    product->setFocus();
    bool typed = false;
    Paired::perCall("inline creator keystroke, 1,000 lines shown", [product, &typed] {
        // A letter, then its removal: the field changes on every call.
        typed = !typed;
        if (typed)
            _key(product, Qt::Key_A, QStringLiteral("a"));
        else
            _key(product, Qt::Key_Backspace, QString());
        QCoreApplication::processEvents();
    }, 0.016);
    return 0;
}
