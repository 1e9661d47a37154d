// A listed document of 1,000 lines opened in the editor: from its re-read's
// two replies coming in to both decoded into rows, applied, and the lines
// table built and painted in the editor already on screen, against a bare
// pass over the same two replies (within 2x). The editor's window is built
// and shown while the re-read is out, as in the program, where the replies
// come over the network; the replies are answered in process, so the
// network's noise stays out of both sides. For information: the whole open
// with the window built, shown, painted and closed against the same bare
// pass, and that open with 1,000 lines against none. Then one keystroke in
// the inline line creator's product field, with the 1,000 lines shown,
// against one 16 ms frame.
#include "paired.h"

#include "bare_xml.h"
#include "fake_backend.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_view.h"
#include "services/client/reply_document.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QXmlStreamReader>
#include <coroutine>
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

// Holds the re-read's replies back until the timed step lets them in.
class Gate {
public:
    // Awaited by address: an awaiter copied on its way would keep the
    // waiting coroutines out of reach.
    struct Wait {
        Gate *gate;
        bool await_ready() const noexcept { return gate->_open; }
        void await_suspend(std::coroutine_handle<> waiting) { gate->_waiting.push_back(waiting); }
        void await_resume() const noexcept {}
    };
    Wait wait() { return {this}; }

    void open()
    {
        _open = true;
        const std::vector<std::coroutine_handle<>> waiting = std::move(_waiting);
        for (std::coroutine_handle<> handle : waiting)
            handle.resume();
    }

private:
    bool _open = true;
    std::vector<std::coroutine_handle<>> _waiting;

    friend std::shared_ptr<Gate> _closedGate();
};

std::shared_ptr<Gate> _closedGate()
{
    auto gate = std::make_shared<Gate>();
    gate->_open = false;
    return gate;
}

QCoro::Task<RowList> _read(QByteArray reply, std::shared_ptr<Gate> gate)
{
    if (gate)
        co_await gate->wait();
    const std::optional<ReplyDocument> document = ReplyDocument::parse(reply);
    co_return document ? document->rows(u"Empresa") : RowList();
}

// The re-read waits at `gate` when there is one; lookups answer at once.
DocumentEditorController::Callbacks _callbacks(const Replies &replies, std::shared_ptr<Gate> gate = {})
{
    return {
        [replies, gate](QString action, QString) -> QCoro::Task<RowList> {
            if (action == u"Document.Read")
                return _read(replies.header, gate);
            if (action == u"Document.Line.Query")
                return _read(replies.lines, gate);
            return _read(FakeBackend::rows({}), {});
        },
        [](QString, QString, Row) -> QCoro::Task<RowList> { co_return RowList(); },
        [](Row fields) -> QCoro::Task<std::optional<Row>> { co_return fields; },
        {},
        {},
    };
}

// The view owns its controller, as in the workspace.
struct Editor {
    std::unique_ptr<DocumentEditorView> view;
    DocumentEditorController *controller = nullptr;
};

Editor _show(const Replies &replies, std::shared_ptr<Gate> gate)
{
    Editor editor;
    editor.controller =
        new DocumentEditorController(header, false, QStringLiteral("pt"), _callbacks(replies, std::move(gate)));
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
Editor _open(const Replies &replies)
{
    Editor editor = _show(replies, {});
    _settle(editor, replies.lineCount);
    return editor;
}

// Seconds from the re-read's replies coming in to the editor showing them,
// over `calls` editors; building, showing and closing each is not counted.
double _reread(const Replies &replies, int calls)
{
    double seconds = 0;
    for (int i = 0; i < calls; ++i) {
        const std::shared_ptr<Gate> gate = _closedGate();
        Editor editor = _show(replies, gate);
        QCoreApplication::processEvents();
        if (editor.controller->loaded())
            Paired::failed() = true;
        const double start = Paired::now(Paired::Clock::wall);
        gate->open();
        _settle(editor, replies.lineCount);
        seconds += Paired::now(Paired::Clock::wall) - start;
    }
    return seconds;
}

void _bareRead(const Replies &replies)
{
    for (const QByteArray *reply : {&replies.header, &replies.lines}) {
        QXmlStreamReader reader(*reply);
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
    QApplication app(argc, argv);
    const Paired::Options options = Paired::options(argc, argv);
    if (!options.paired)
        return 0;
    const Replies full{FakeBackend::rows({header}), FakeBackend::rows(_lines(1000)), 1000};
    const Replies none{FakeBackend::rows({header}), FakeBackend::rows({}), 0};

    {
        Paired::failed() = false;
        _reread(full, 1);
        const int calls = 4;
        std::vector<double> ratios;
        for (int pair = 0; pair < Paired::defaultPairs; ++pair) {
            const double open = _reread(full, calls);
            const double bare = Paired::timeCalls([&full] { _bareRead(full); }, calls);
            ratios.push_back(open / std::max(bare, 1e-12));
        }
        Paired::report("document re-read shown / bare read, 1,000 lines", ratios, 2.0, calls);
    }
    Paired::ratio("document open and close / bare read, 1,000 lines", [&full] { _open(full); },
                  [&full] { _bareRead(full); }, 0, Paired::defaultPairs, 0.2);
    Paired::ratio("document open and close, 1,000 lines / no lines", [&full] { _open(full); },
                  [&none] { _open(none); }, 0, Paired::defaultPairs, 0.2);

    Editor editor = _open(full);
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
