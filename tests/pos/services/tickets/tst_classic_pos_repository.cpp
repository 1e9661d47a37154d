// The touch point of sale's catalogue: the button layout read from the
// server's replies, the data rows, open tickets and tables to join, the
// write confirmation and the image addresses.
#include "fake_backend.h"
#include "task_runner.h"

#include "pos/services/tickets/classic_pos_repository.h"
#include "support/xml_parse_exception.h"

#include <QTest>

using TestSupport::run;

Q_DECLARE_METATYPE(FakeBackend::Reply)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

GlobalData _session(const QString &apiUrl = {}, const QString &caminho = QStringLiteral("https://img.example/pos/"))
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"),
                       .caminho = caminho,
                       .apiUrl = apiUrl});
}

QString _escape(QString text)
{
    return text.replace(u'&', QLatin1String("&amp;"))
        .replace(u'<', QLatin1String("&lt;"))
        .replace(u'>', QLatin1String("&gt;"));
}

// Three families: coded, without a code (third place: "2") and with an
// empty code; images given, blank, and left to the catalogue.
const QString _familias = QStringLiteral(
    "<Familias>"
    "<Codigo_Familia Codigo=\"10\" Descricao=\"Cafetaria\">"
    "<Produto Codigo_Produto=\"CAF1\" Descricao_Produto=\"Café\" Imagem=\"artigos\\cafe.png\"/>"
    "<Produto Codigo_Produto=\"CAF2\" Descricao_Produto=\"Galão\" Imagem=\"  \"/>"
    "<Outro Codigo_Produto=\"X\"/>"
    "</Codigo_Familia>"
    "<Codigo_Familia Codigo=\"20\" Descricao=\"Bebidas\">"
    "<Produto Codigo_Produto=\"BEB1\" Descricao_Produto=\"Água\"/>"
    "</Codigo_Familia>"
    "<Codigo_Familia Descricao=\"Sem código\"><Produto Codigo_Produto=\"S1\" "
    "Descricao_Produto=\"Sem\"/></Codigo_Familia>"
    "<Codigo_Familia Codigo=\"\" Descricao=\"Vazio\"/>"
    "</Familias>");

QString _mobEnvelope(const QString &resultText)
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><MobResponse>"
                          "<MobResult>%1</MobResult></MobResponse></soap:Body></soap:Envelope>")
        .arg(resultText);
}

// The layout as the server sends it: FOR XML output cut into pieces over
// several XML_ cells, the data set escaped inside MobResult.
QString _serverLayout(const QString &familias)
{
    QString cells;
    for (qsizetype at = 0; at < familias.size(); at += 40) {
        cells += QStringLiteral("<Table><XML_F52E2B61-18A1-11d1-B105-00805F49916B>%1</XML_F52E2B61-18A1-11d1-B105-"
                                "00805F49916B></Table>")
                     .arg(_escape(familias.mid(at, 40)));
    }
    return _mobEnvelope(_escape(QStringLiteral("<NewDataSet>") + cells + QStringLiteral("</NewDataSet>")));
}

// The families carried `levels` times: each level a document whose leaf
// holds the next one as escaped text.
QString _carried(const QString &inner, int levels)
{
    QString text = inner;
    for (int i = 0; i < levels; ++i)
        text = QStringLiteral("<Level><Data>%1</Data></Level>").arg(_escape(text));
    return text;
}

QString _catalogue()
{
    return QString::fromUtf8(FakeBackend::mobRows({
        Row{{"Referencia", "CAF2"}, {"Imagem", "old.png"}},
        Row{{"Referencia", "CAF2"}, {"Imagem", "/artigos/galao.png"}},
        Row{{"Referencia", "CAF1"}, {"Imagem", "never-used.png"}},
    }));
}

QStringList _codes(const QList<ClassicCategory> &categories)
{
    QStringList codes;
    for (const ClassicCategory &category : categories)
        codes << category.code;
    return codes;
}

QString _image(const ClassicArticle &article)
{
    return article.image ? article.image->toString() : QStringLiteral("none");
}

Row _ticket(const QString &mesa, const QString &number, const QString &date, const Row &extra = {})
{
    Row row{{"Mesa", mesa}, {"Talao", number}, {"Tipo_Documento", "TAL"}, {"Data_Talao", date}};
    for (const auto &[name, value] : extra)
        row.insert(name, value);
    return row;
}

QStringList _tickets(const RowList &rows)
{
    QStringList out;
    for (const Row &row : rows)
        out << row.value(u"Talao");
    return out;
}

} // namespace

class TestClassicPosRepository : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void layoutAtAnyDepthOfEmbedding_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("found");
        QTest::newRow("the server's shape: XML_ pieces escaped in MobResult") << _serverLayout(_familias) << true;
        QTest::newRow("plain document") << _familias << true;
        QTest::newRow("escaped once in a text element") << _mobEnvelope(_escape(_familias)) << true;
        QTest::newRow("escaped twice: the text begins with &lt;") << _mobEnvelope(_escape(_escape(_familias))) << true;
        QTest::newRow("the reply itself escaped") << _escape(_familias) << true;
        QTest::newRow("six levels down") << _carried(_familias, 6) << true;
        QTest::newRow("seven levels down: too deep") << _carried(_familias, 7) << false;
        QTest::newRow("no families") << _mobEnvelope(_escape(QStringLiteral("<NewDataSet/>"))) << false;
    }

    void layoutAtAnyDepthOfEmbedding()
    {
        QFETCH(QString, reply);
        QFETCH(bool, found);
        if (!found) {
            try {
                ClassicPosRepository::parseLayout(reply);
                QFAIL("no families expected");
            } catch (const ClassicPosException &error) {
                QCOMPARE(error.message(), QStringLiteral("O Vuda_Dur não devolveu Familias de S_POS_XML."));
            }
            return;
        }
        const QList<ClassicLayoutFamily> families = ClassicPosRepository::parseLayout(reply);
        QCOMPARE(families.size(), 4);
        QCOMPARE(families[0].code, std::optional<QString>(QStringLiteral("10")));
        QCOMPARE(families[0].products.size(), 2); // only Produto children
        QCOMPARE(families[0].products[1].description, QStringLiteral("Galão"));
        QCOMPARE(families[2].code, std::nullopt);
        QCOMPARE(families[3].code, std::optional<QString>(QString()));
    }

    void layoutFaultsAndMalformedReplies()
    {
        try {
            ClassicPosRepository::parseLayout(QString::fromUtf8(FakeBackend::fault(QStringLiteral("Erro"))));
            QFAIL("a fault must fail");
        } catch (const ClassicPosException &error) {
            QCOMPARE(error.message(), QStringLiteral("Erro SOAP ao ler o XML do POS."));
        }
        QVERIFY_THROWS_EXCEPTION(XmlParseException, ClassicPosRepository::parseLayout(QStringLiteral("<a><b></a>")));
    }

    // Layout, then catalogue, each a compact Mob envelope; the lists from
    // both.
    void loadLayoutReadsLayoutAndCatalogue()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(_serverLayout(_familias).toUtf8()));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(_catalogue().toUtf8()));
        ClassicPosRepository repository(_session(backend.url().toString()));
        QVERIFY(run(repository.loadLayout()).ok());

        QCOMPARE(_codes(repository.categories()), (QStringList{"10", "20", "2", ""}));
        QCOMPARE(repository.categories()[0].description, QStringLiteral("Cafetaria"));
        const QList<ClassicArticle> cafe = repository.articles(QStringLiteral("10"));
        QCOMPARE(cafe.size(), 2);
        QCOMPARE(cafe[0].code, QStringLiteral("CAF1"));
        QCOMPARE(cafe[0].categoryCode, QStringLiteral("10"));
        // The layout's own image first; a blank one from the catalogue's
        // last row for the code; neither: none.
        QCOMPARE(_image(cafe[0]), QStringLiteral("https://img.example/artigos/cafe.png"));
        QCOMPARE(_image(cafe[1]), QStringLiteral("https://img.example/artigos/galao.png"));
        QCOMPARE(_image(repository.articles(QStringLiteral("20")).value(0)), QStringLiteral("none"));
        QCOMPARE(repository.articles(QStringLiteral("2")).value(0).code, QStringLiteral("S1"));
        QVERIFY(repository.articles(QStringLiteral("1")).isEmpty()); // exact codes only

        const QList<FakeBackend::Request> requests = backend.mobRequests();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests[0].action, QStringLiteral("POS.XML"));
        QCOMPARE(requests[1].action, QStringLiteral("POS.Catalog"));
        for (const FakeBackend::Request &request : requests) {
            QVERIFY(!request.body.startsWith("<?xml")); // the compact form
            QCOMPARE(request.elementText(QStringLiteral("Version")), QStringLiteral("1.0"));
            QCOMPARE(request.session, repository.session().sessao());
            QCOMPARE(request.comId.size(), 35);
        }
        QCOMPARE(requests[1].elementText(QStringLiteral("Category")), QString(""));
        QVERIFY(requests[0].elementText(QStringLiteral("Category")).isNull());
    }

    void aFailedCatalogueOnlyLeavesItsImagesOut()
    {
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.setMobReply(QStringLiteral("POS.XML"), FakeBackend::ok(_serverLayout(_familias).toUtf8()));
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::status(500, FakeBackend::fault("Erro")));
        ClassicPosRepository repository(_session(backend.url().toString()));
        QVERIFY(run(repository.loadLayout()).ok());
        const QList<ClassicArticle> cafe = repository.articles(QStringLiteral("10"));
        QCOMPARE(_image(cafe[0]), QStringLiteral("https://img.example/artigos/cafe.png"));
        QCOMPARE(_image(cafe[1]), QStringLiteral("none"));
    }

    // A layout that cannot be read ends the load with its message and keeps
    // the lists of the last good load.
    void aFailedLayoutKeepsTheLists_data()
    {
        QTest::addColumn<FakeBackend::Reply>("reply");
        QTest::addColumn<QString>("message");
        QTest::newRow("no reply") << FakeBackend::drop() << "Sem resposta do servidor SOAP.";
        QTest::newRow("blank reply") << FakeBackend::ok("  ") << "Sem resposta do servidor SOAP.";
        QTest::newRow("fault") << FakeBackend::status(500, FakeBackend::fault("Erro"))
                               << "Erro SOAP ao ler o XML do POS.";
        QTest::newRow("no families") << FakeBackend::ok(FakeBackend::mobRows({Row{{"Referencia", "A"}}}))
                                     << "O Vuda_Dur não devolveu Familias de S_POS_XML.";
    }

    void aFailedLayoutKeepsTheLists()
    {
        QFETCH(FakeBackend::Reply, reply);
        QFETCH(QString, message);
        FakeBackend backend;
        QVERIFY(backend.listenTrusted());
        backend.enqueueMob(QStringLiteral("POS.XML"), FakeBackend::ok(_serverLayout(_familias).toUtf8()));
        backend.setMobReply(QStringLiteral("POS.XML"), reply);
        backend.setMobReply(QStringLiteral("POS.Catalog"), FakeBackend::ok(_catalogue().toUtf8()));
        ClassicPosRepository repository(_session(backend.url().toString()));
        QVERIFY(run(repository.loadLayout()).ok());
        backend.clearRequests();

        const auto outcome = run(repository.loadLayout());
        const auto error = outcome.errorAs<ClassicPosException>();
        QVERIFY(error);
        QCOMPARE(error->message(), message);
        QCOMPARE(repository.categories().size(), 4);
        QCOMPARE(repository.articles(QStringLiteral("10")).size(), 2);
        QVERIFY(backend.mobRequests(QStringLiteral("POS.Catalog")).isEmpty());
    }

    void rows_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QStringList>("references");
        QTest::newRow("Table and Empresa rows, escaped in MobResult") << QString::fromUtf8(FakeBackend::mobResult(
            QStringLiteral("<NewDataSet><Table><Referencia>A</Referencia></Table><Empresa><Referencia> B "
                           "</Referencia><Nota><p>x</p></Nota></Empresa><Other><Referencia>C</Referencia>"
                           "</Other></NewDataSet>"))) << QStringList{"A", "B"};
        // The rows that carry an XML_ cell are not rows; the document in
        // those cells is read first.
        QTest::newRow("XML_ cells")
            << QStringLiteral("<NewDataSet><Table><Referencia>A</Referencia></Table><Table><XML_1>%1</XML_1></Table>"
                              "<Table><XML_1>%2</XML_1></Table></NewDataSet>")
                   .arg(_escape(QStringLiteral("<r><Table><Referencia>X")),
                        _escape(QStringLiteral("</Referencia></Table></r>")))
            << QStringList{"X", "A"};
        QTest::newRow("a carried document read where it stands")
            << QStringLiteral("<r><Table><Referencia>A</Referencia></Table><Data>%1</Data>"
                              "<Table><Referencia>C</Referencia></Table></r>")
                   .arg(_escape(QStringLiteral("<Table><Referencia>B</Referencia></Table>")))
            << QStringList{"A", "B", "C"};
        QTest::newRow("five levels down")
            << _carried(QStringLiteral("<Table><Referencia>D</Referencia></Table>"), 5) << QStringList{"D"};
        QTest::newRow("six levels down: too deep, nothing read")
            << _carried(QStringLiteral("<Table><Referencia>D</Referencia></Table>"), 6) << QStringList{};
        QTest::newRow("a Table without leaf children")
            << QStringLiteral("<r><Table><Group><a>1</a></Group></Table></r>") << QStringList{};
    }

    void rows()
    {
        QFETCH(QString, reply);
        QFETCH(QStringList, references);
        const RowList rows = ClassicPosRepository::rows(reply);
        QStringList found;
        for (const Row &row : rows)
            found << row.value(u"Referencia");
        QCOMPARE(found, references);
    }

    void rowValuesAndFaults()
    {
        const RowList rows = ClassicPosRepository::rows(
            QStringLiteral("<r><Table><Referencia>A</Referencia><Nota><p> x </p>y</Nota><Referencia>B</Referencia>"
                           "</Table></r>"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(u"Nota"), QStringLiteral("x y")); // the whole text, trimmed
        QCOMPARE(rows[0].value(u"Referencia"), QStringLiteral("B")); // a later child replaces

        try {
            ClassicPosRepository::rows(QString::fromUtf8(FakeBackend::fault(QStringLiteral("Erro"))));
            QFAIL("a fault must fail");
        } catch (const ClassicPosException &error) {
            QCOMPARE(error.message(), QStringLiteral("O servidor SOAP devolveu um erro."));
        }
        QVERIFY_THROWS_EXCEPTION(XmlParseException, ClassicPosRepository::rows(QStringLiteral("<r><Table>")));
    }

    void openTicket()
    {
        const RowList rows{
            _ticket(" 5", "T1", "2024-03-01 10:00:00"),
            _ticket("05", "T2", "2024-03-01 12:30:00"),
            _ticket("05", "T3", "2024-03-02 09:00:00", {{"Estado", "f"}}),
            _ticket("5", "T4", "2024-03-03 09:00:00", {{"Anulado", "1"}}),
            _ticket("5", "T5", "2024-03-03 09:00:00", {{"Fechado", "1"}}),
            _ticket("5", "", "2024-03-04 09:00:00"),
            _ticket("5", "T7", "2024-03-04 09:00:00", {{"Tipo_Documento", "FAC"}}),
            _ticket("6", "T8", "2024-03-05 09:00:00"),
            _ticket("7", "T9", "not a date"),
            _ticket("7", "T10", "1950-01-01"),
        };
        QCOMPARE(ClassicPosRepository::openTicket(rows, QStringLiteral("5"), QStringLiteral(" tal"))->value(u"Talao"),
                 QStringLiteral("T2"));
        QCOMPARE(ClassicPosRepository::openTicket(rows, QStringLiteral("5"), QStringLiteral("FAC"))->value(u"Talao"),
                 QStringLiteral("T7"));
        // An unreadable date counts as 1900 and loses to any later one.
        QCOMPARE(ClassicPosRepository::openTicket(rows, QStringLiteral("07"), QStringLiteral("TAL"))->value(u"Talao"),
                 QStringLiteral("T10"));
        QVERIFY(!ClassicPosRepository::openTicket(rows, QStringLiteral("8"), QStringLiteral("TAL")));
    }

    void joinTableCandidates()
    {
        const RowList rows{
            _ticket("10", "T10", "2024-03-01 10:00:00"),
            _ticket("-1", "TM", "2024-03-01 10:00:00"),
            _ticket("A", "TA", "2024-03-01 10:00:00"),
            _ticket("9", "T9", "2024-03-01 10:00:00"),
            _ticket("3", "CUR", "2024-03-01 10:00:00"),
            _ticket("9", "T9b", "2024-03-02 10:00:00"),
            _ticket("4", "T4", "2024-03-01", {{"Fechado", "1"}}),
        };
        // Each table's newest open ticket, by table number, the current
        // ticket left out; tables -1 and A are no tables.
        QCOMPARE(_tickets(ClassicPosRepository::joinTableCandidates(rows, QStringLiteral("TAL"), QStringLiteral("CUR"))),
                 (QStringList{"T9b", "T10"}));
        QCOMPARE(_tickets(ClassicPosRepository::joinTableCandidates(rows, QStringLiteral("TAL"), QStringLiteral("T10"))),
                 (QStringList{"CUR", "T9b"}));
    }

    // The write confirmation: SOAP replies by the server's rule; anything
    // that is not a readable SOAP envelope confirms nothing.
    void requireNoFault_data()
    {
        QTest::addColumn<std::optional<QString>>("reply");
        QTest::addColumn<QString>("message"); // empty: confirmed
        const QString unreadable = ClassicPosRepository::unreadableConfirmationMessage();
        const QString unconfirmed = QStringLiteral("Sem confirmação do Vuda_Dur. Atualize o talão antes de repetir.");
        const QString ok = _mobEnvelope(QStringLiteral("&lt;Status&gt;OK&lt;/Status&gt;"));
        QTest::newRow("absent") << std::optional<QString>() << unconfirmed;
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral(" \n ")) << unconfirmed;
        QTest::newRow("no Status") << std::optional<QString>(_mobEnvelope(QStringLiteral("1"))) << QString();
        QTest::newRow("Status OK") << std::optional<QString>(_mobEnvelope(QStringLiteral("<Status>OK</Status>")))
                                   << QString();
        QTest::newRow("Status erro with blanks")
            << std::optional<QString>(_mobEnvelope(QStringLiteral("<Status> erro </Status>")))
            << QStringLiteral("O Vuda_Dur recusou a operação.");
        QTest::newRow("Status FAIL") << std::optional<QString>(
            _mobEnvelope(QStringLiteral("<x:Status>FAIL</x:Status>")))
                                     << QStringLiteral("O Vuda_Dur recusou a operação.");
        QTest::newRow("fault") << std::optional<QString>(QString::fromUtf8(FakeBackend::fault(QStringLiteral("E"))))
                               << QStringLiteral("O Vuda_Dur devolveu um erro.");
        QTest::newRow("HTML error page") << std::optional<QString>(
            QStringLiteral("<html><head><title>502 Bad Gateway</title></head><body><h1>502 "
                           "Bad Gateway</h1><hr><center>nginx</center></body></html>"))
                                         << unreadable;
        QTest::newRow("HTML that is not XML")
            << std::optional<QString>(QStringLiteral("<!DOCTYPE html><html><body><p>Erro<br></body></html>"))
            << unreadable;
        QTest::newRow("truncated envelope") << std::optional<QString>(ok.left(ok.size() - 20)) << unreadable;
        QTest::newRow("plain text") << std::optional<QString>(QStringLiteral("OK")) << unreadable;
        QTest::newRow("an envelope without a body")
            << std::optional<QString>(QStringLiteral("<soap:Envelope xmlns:soap=\"urn:s\"/>")) << unreadable;
    }

    void requireNoFault()
    {
        QFETCH(std::optional<QString>, reply);
        QFETCH(QString, message);
        try {
            ClassicPosRepository::requireNoFault(reply);
            QVERIFY2(message.isEmpty(), "confirmed, but should not be");
        } catch (const ClassicPosException &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void number_data()
    {
        QTest::addColumn<std::optional<QString>>("value");
        QTest::addColumn<double>("number");
        QTest::newRow("blank as grouping") << std::optional<QString>(QStringLiteral("1 234,5")) << 1234.5;
        QTest::newRow("point") << std::optional<QString>(QStringLiteral("12.30")) << 12.3;
        // Both marks: the last one is the decimal mark.
        QTest::newRow("thousands point, decimal comma") << std::optional<QString>(QStringLiteral("1.234,5")) << 1234.5;
        QTest::newRow("thousands comma, decimal point") << std::optional<QString>(QStringLiteral("1,234.5")) << 1234.5;
        QTest::newRow("absent") << std::optional<QString>() << 0.0;
        QTest::newRow("not a number") << std::optional<QString>(QStringLiteral("abc")) << 0.0;
    }

    void number()
    {
        QFETCH(std::optional<QString>, value);
        QFETCH(double, number);
        QCOMPARE(ClassicPosRepository::number(value), number);
    }

    void imageUri_data()
    {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("address"); // "none" for none
        const QString base = QStringLiteral("https://img.example:8080/pos/");
        QTest::newRow("folder\\file from the root") << base << "artigos\\cafe com leite.png"
                                                    << "https://img.example:8080/artigos/cafe%20com%20leite.png";
        QTest::newRow("one leading slash dropped") << base << "/a/b.png"
                                                   << "https://img.example:8080/a/b.png";
        QTest::newRow("never above the root") << base << "../../etc/x.png"
                                              << "https://img.example:8080/etc/x.png";
        // http stays as written: the image cache asks it over https.
        QTest::newRow("http kept, user information dropped") << base << "http://user:secret@cdn.example/i.png?v=2"
                                                             << "http://cdn.example/i.png?v=2";
        QTest::newRow("relative under a Caminho of http") << "HTTP://img.example:8080/pos/"
                                                          << "a/b.png"
                                                          << "http://img.example:8080/a/b.png";
        QTest::newRow("relative under a Caminho without scheme") << "\\\\img.example\\pos"
                                                                 << "a/b.png"
                                                                 << "https://img.example/a/b.png";
        QTest::newRow("HTTPS kept") << base << "HTTPS://cdn.example:444/i.png"
                                    << "https://cdn.example:444/i.png";
        QTest::newRow("another scheme") << base << "ftp://cdn.example/i.png"
                                        << "none";
        QTest::newRow("a file path") << base << "C:\\imagens\\x.png"
                                     << "none";
        QTest::newRow("blank") << base << "  "
                               << "none";
        QTest::newRow("dot") << base << "."
                             << "none";
        QTest::newRow("relative without Caminho") << ""
                                                  << "a.png"
                                                  << "none";
        QTest::newRow("relative with a Caminho without host") << "imagens/pos"
                                                              << "a.png"
                                                              << "none";
    }

    void imageUri()
    {
        QFETCH(QString, caminho);
        QFETCH(QString, path);
        QFETCH(QString, address);
        const ClassicPosRepository repository(_session({}, caminho));
        const std::optional<QUrl> uri = repository.imageUri(path);
        QCOMPARE(uri ? uri->toString(QUrl::FullyEncoded) : QStringLiteral("none"), address);
    }
};

QTEST_GUILESS_MAIN(TestClassicPosRepository)
#include "tst_classic_pos_repository.moc"
