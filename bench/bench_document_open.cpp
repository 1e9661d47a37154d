// A listed document of 1,000 lines opened in the editor: both replies of
// its re-read decoded into rows, applied, and the view built with its lines
// table, against a bare pass over the same two replies (within 2x). The
// replies are answered in process, already fetched, so the network's noise
// stays out of both sides. The same open with no lines tells how much of it
// the lines table takes. Then one keystroke in the inline line creator's
// product field, with the 1,000 lines shown, against one 16 ms frame.
#include "paired.h"

#include "bare_xml.h"
#include "fake_backend.h"
#include "screens/documents/document_editor_controller.h"
#include "screens/documents/document_editor_view.h"
#include "services/reply_document.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QXmlStreamReader>
#include <memory>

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
};

QCoro::Task<RowList> _read(QByteArray reply)
{
    const std::optional<ReplyDocument> document = ReplyDocument::parse(reply);
    co_return document ? document->rows(u"Empresa") : RowList();
}

DocumentEditorController::Callbacks _callbacks(const Replies &replies)
{
    return {
        [replies](QString action, QString) -> QCoro::Task<RowList> {
            if (action == u"Document.Read")
                return _read(replies.header);
            if (action == u"Document.Line.Query")
                return _read(replies.lines);
            return _read(FakeBackend::rows({}));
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

// Opens the listed document and waits until its re-read is applied and
// shown.
Editor _open(const Replies &replies)
{
    Editor editor;
    editor.controller = new DocumentEditorController(header, false, QStringLiteral("pt"), _callbacks(replies));
    editor.view = std::make_unique<DocumentEditorView>(editor.controller);
    editor.view->resize(1500, 950);
    editor.view->show();
    QElapsedTimer timer;
    timer.start();
    while (!editor.controller->loaded() && timer.elapsed() < 20000)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    if (!editor.controller->loaded())
        Paired::failed() = true;
    return editor;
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
    const Replies full{FakeBackend::rows({header}), FakeBackend::rows(_lines(1000))};
    const Replies none{FakeBackend::rows({header}), FakeBackend::rows({})};

    Paired::ratio("document open / bare read, 1,000 lines", [&full] { _open(full); }, [&full] { _bareRead(full); },
                  2.0, Paired::defaultPairs, 0.2);
    Paired::ratio("document open, 1,000 lines / no lines", [&full] { _open(full); }, [&none] { _open(none); }, 2.0,
                  Paired::defaultPairs, 0.2);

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
