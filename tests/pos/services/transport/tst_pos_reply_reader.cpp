// Every reader of point-of-sale replies refuses a document type declaration
// before it expands an entity of it; where elements with children carry
// documents, each is read once, where it stands.
#include "pos/services/tickets/classic_pos_repository.h"
#include "pos/services/tickets/classic_table_statuses.h"
#include "pos/services/customers/entity_search_rows.h"
#include "pos/services/mail/pos_email_suggestion_service.h"
#include "pos/services/tickets/pos_fiscal_parser.h"
#include "pos/services/tickets/pos_produto_parsers.h"
#include "pos/services/transport/pos_reply_judge.h"
#include "pos/services/transport/pos_reply_reader.h"
#include "pos/services/transport/pos_soap_rows.h"
#include "support/format_exception.h"
#include "support/xml_tree.h"

#include <QTest>
#include <functional>

namespace {

using Reader = std::function<QString(const QString &)>;

QString _rows(const RowList &rows)
{
    QStringList texts;
    for (const Row &row : rows) {
        for (const auto &[name, value] : row)
            texts.append(name + u'=' + value);
    }
    return texts.join(u' ');
}

// A reply whose every value is `value`; with a DTD that declares it as the
// entity x when `value` is "&x;".
QString _reply(const QString &value)
{
    const QString dtd = value == u"&x;" ? QStringLiteral("<!DOCTYPE Envelope [<!ENTITY x \"INJECTED\">]>")
                                        : QString();
    return dtd
        + QStringLiteral("<Envelope><Body><NewDataSet><Familias><Codigo_Familia Codigo=\"1\" Descricao=\"%1\">"
                         "<Produto Codigo_Produto=\"%1\" Descricao_Produto=\"%1\" Imagem=\"\"/></Codigo_Familia>"
                         "</Familias><Table><Referencia>%1</Referencia><Descricao>%1</Descricao>"
                         "<Talao>%1</Talao><Mesa>%1</Mesa><Entidade>%1</Entidade><Nome>%1</Nome>"
                         "<Email>%1@example.com</Email><ATCUD>%1</ATCUD><Erro>%1</Erro></Table></NewDataSet>"
                         "</Body></Envelope>")
              .arg(value);
}

} // namespace

Q_DECLARE_METATYPE(Reader)

class TestPosReplyReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusesDtd_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::newRow("soap rows") << Reader([](const QString &reply) { return _rows(readPosSoapRows(reply)); });
        QTest::newRow("repository rows")
            << Reader([](const QString &reply) { return _rows(ClassicPosRepository::rows(reply)); });
        QTest::newRow("layout") << Reader([](const QString &reply) {
            QStringList texts;
            for (const ClassicLayoutFamily &family : ClassicPosRepository::parseLayout(reply)) {
                texts.append(family.description);
                for (const ClassicLayoutFamily::Product &product : family.products)
                    texts.append(product.code);
            }
            return texts.join(u' ');
        });
        QTest::newRow("entity rows") << Reader([](const QString &reply) { return _rows(entitySearchRows(reply)); });
        QTest::newRow("judge") << Reader([](const QString &reply) {
            const PosReplyVerdict verdict = PosReplyJudge::judge(reply);
            return verdict.readable() ? verdict.detail() : QString();
        });
        QTest::newRow("articles") << Reader([](const QString &reply) {
            QStringList texts;
            for (const ProdutoPos &article : parseProdutosFromXml(reply))
                texts.append(article.Referencia);
            return texts.join(u' ');
        });
        QTest::newRow("e-mails") << Reader([](const QString &reply) {
            return emailsFromXmlResponse(reply).join(u' ');
        });
        QTest::newRow("fiscal data") << Reader([](const QString &reply) {
            return PosFiscalParser::parse(reply).atcud.value_or(QString());
        });
        QTest::newRow("xml tree") << Reader([](const QString &reply) {
            const std::optional<XmlElement> root = XmlTree::parse(reply);
            return root ? root->text : QString();
        });
    }

    void refusesDtd()
    {
        QFETCH(Reader, reader);
        // The reader does read the values where they are plain text...
        QVERIFY(reader(_reply(QStringLiteral("INJECTED"))).contains(u"INJECTED"));
        // ...and none comes from an entity of a DTD.
        try {
            const QString read = reader(_reply(QStringLiteral("&x;")));
            QVERIFY2(!read.contains(u"INJECTED"), qPrintable(read));
        } catch (const FormatException &) {
        }
    }

    // The body holds exactly the result's text, so the result alone reads
    // it; the envelope's text joins two documents, which do not read as
    // one; the element whose text around a child is a document reads it,
    // before the child's row.
    void parentsCarryEachDocumentOnce()
    {
        PosReplyReader::Reading reading = PosReplyReader::asWritten();
        reading.row = [](const PosReplyReader::Element &element) -> std::optional<Row> {
            if (!element.fields.empty())
                return std::nullopt;
            Row row;
            row.append(element.name.toString(), element.text.trimmed());
            return row;
        };
        reading.carries = PosReplyReader::carriesAnyDocument;
        reading.rowsCarry = true;
        reading.parentsCarry = true;
        reading.failure = PosReplyReader::Failure::replyThrows;
        const QString reply = "<s:Envelope xmlns:s=\"urn:s\"><s:Body><Result> &lt;a&gt;1&lt;/a&gt; </Result></s:Body>"
                              "<Mixed>&lt;c&gt;<i>x</i>&lt;/c&gt;</Mixed></s:Envelope>";
        QCOMPARE(_rows(PosReplyReader::read(reply, reading).rows), QStringLiteral("Result=<a>1</a> a=1 c=x i=x"));
        reading.parentsCarry = false;
        QCOMPARE(_rows(PosReplyReader::read(reply, reading).rows), QStringLiteral("Result=<a>1</a> a=1 i=x"));
    }

    // A long reply is read a piece at a time: whatever falls across two
    // pieces (a name, a text, an entity, a character outside the basic
    // plane) reads as it is written, and a page is still known by its start.
    void aLongReplyReadsWhole_data()
    {
        QTest::addColumn<int>("shift");
        for (int shift = 0; shift < 12; ++shift)
            QTest::addRow("shifted by %d", shift) << shift;
    }
    void aLongReplyReadsWhole()
    {
        QFETCH(int, shift);
        const QString value = QStringLiteral("Café 😀 &amp; bolo");
        QString body;
        for (int i = 0; i < 4000; ++i)
            body += QStringLiteral("<Table><Referencia>R%1</Referencia><Descricao>%2</Descricao></Table>").arg(i).arg(value);
        const QString reply = QStringLiteral("<Envelope><Body>") + QString(shift, u' ') + body
            + QStringLiteral("</Body></Envelope>");
        const RowList rows = readPosSoapRows(reply);
        QCOMPARE(rows.size(), 4000);
        for (int i = 0; i < rows.size(); ++i) {
            if (rows.at(i).value(u"Referencia") != QStringLiteral("R%1").arg(i)
                || rows.at(i).value(u"Descricao") != QStringLiteral("Café 😀 & bolo"))
                QFAIL(qPrintable(_rows({rows.at(i)})));
        }
        QVERIFY(!PosReplyReader::isPage(reply));
        QVERIFY(PosReplyReader::isPage(QStringLiteral("<!-- ") + QString(40000, u'x') + QStringLiteral(" --><HTML/>")));
    }

    // A reply is text already: the encoding a declaration names, the
    // reply's own or a carried document's, changes nothing of its reading.
    void aDeclaredEncodingChangesNothing_data()
    {
        QTest::addColumn<QString>("reply");
        const QString rows = QStringLiteral(
            "<NewDataSet><Table><Referencia>R1</Referencia><Descricao>Açúcar €</Descricao></Table></NewDataSet>");
        const auto declared = [](const char *encoding) {
            return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>").arg(QLatin1String(encoding));
        };
        const auto envelope = [](const QString &body) {
            return QStringLiteral("<Envelope><Body>") + body + QStringLiteral("</Body></Envelope>");
        };
        QTest::newRow("reply in latin-1") << declared("ISO-8859-1") + envelope(rows);
        QTest::newRow("reply in utf-16") << declared("utf-16") + envelope(rows);
        QTest::newRow("carried in utf-16")
            << envelope(QStringLiteral("<GetResult>") + (declared("utf-16") + rows).toHtmlEscaped()
                        + QStringLiteral("</GetResult>"));
    }
    void aDeclaredEncodingChangesNothing()
    {
        QFETCH(QString, reply);
        const RowList rows = readPosSoapRows(reply);
        QCOMPARE(_rows(rows), QStringLiteral("Referencia=R1 Descricao=Açúcar €"));
    }
};

QTEST_GUILESS_MAIN(TestPosReplyReader)
#include "tst_pos_reply_reader.moc"
