// A partial close's reply counts only when it echoes the request.
#include "pos/services/close/pos_partial_close_contract.h"
#include "support/format_exception.h"

#include <QTest>

namespace {

// Checks that a partial close's reply is accepted only with an OK status, the requested ComId and
// both tickets, and that otherwise the FormatException's message tells what failed. Each data row
// pairs a raw reply, wrapped by _reply where its fields matter, with one expected text, which
// parseAck compares with the issued ticket or the error. A last test calls the field lookup
// directly, without XML.
QString _reply(const QString &fields)
{
    // As the server sends it: the data escaped inside the Mob result.
    QString escaped = fields;
    // The ampersand must be replaced first; in the other order, the ampersands brought in for the
    // angle brackets would be escaped a second time.
    escaped.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;"));
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<MobResponse><MobResult>%1</MobResult></MobResponse></soap:Body></soap:Envelope>")
        .arg(escaped);
}

} // namespace

class TestPosPartialCloseContract : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parseAck_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("result"); // the issued ticket, or the error

        // Shared by rows that are not about the remaining ticket, so that its absence cannot be
        // what rejects them.
        const QString tail = QStringLiteral("<Talao_Restante>77</Talao_Restante>");
        QTest::newRow("accepted, status in lower case")
            << _reply("<R><Status>ok</Status><ComId>C1</ComId><Talao_Emitido>501</Talao_Emitido>" + tail + "</R>")
            << "501";
        QTest::newRow("NovoTalao, CommandId, Talao-Restante in another spelling")
            << _reply("<R><status>OK</status><CommandId>C1</CommandId><NovoTalao>502</NovoTalao>"
                      "<talao-restante>77</talao-restante></R>")
            << "502";
        QTest::newRow("blank") << "  "
                               << "POS.PartialClose sem resposta.";
        QTest::newRow("not XML") << "<R><Status>"
                                 << "Resposta POS.PartialClose inválida.";
        QTest::newRow("status NOK") << _reply("<R><Status>nok</Status><ComId>C1</ComId></R>")
                                    << "POS.PartialClose retornou NOK.";
        QTest::newRow("no status") << _reply("<R><ComId>C1</ComId></R>") << "POS.PartialClose sem Status=OK.";
        // Both tickets are present, so only an exact comparison of c1 with the requested C1 can
        // refuse this reply.
        QTest::newRow("ComId differs in case only")
            << _reply("<R><Status>OK</Status><ComId>c1</ComId><Talao_Emitido>501</Talao_Emitido>" + tail + "</R>")
            << "ComId da resposta POS.PartialClose não corresponde ao pedido.";
        QTest::newRow("no issued ticket") << _reply("<R><Status>OK</Status><ComId>C1</ComId>" + tail + "</R>")
                                          << "Resposta POS.PartialClose sem Talao_Emitido.";
        QTest::newRow("no remaining ticket")
            << _reply("<R><Status>OK</Status><ComId>C1</ComId><Talao_Emitido>501</Talao_Emitido></R>")
            << "Resposta POS.PartialClose sem Talao_Restante.";
    }

    void parseAck()
    {
        QFETCH(QString, reply);
        QFETCH(QString, result);
        try {
            // If a bad reply is accepted, the ticket is compared with the error text and the row
            // fails, so a missing exception cannot pass unnoticed.
            const PosPartialCloseAck ack = PosPartialCloseContract::parseAck(reply, QStringLiteral("C1"));
            QCOMPARE(ack.issuedTicket, result);
            QCOMPARE(ack.rawReply, reply);
        } catch (const FormatException &error) {
            QCOMPARE(error.message(), result);
        }
    }

    void firstFollowsTheFieldsOrder()
    {
        // Talao_Emitido is asked for first, yet 9 is expected and not 8, because NovoTalao stands
        // before it in the row. The blank value ahead of both is not returned.
        const Row fields{{"talao-emitido", " "}, {"NovoTalao", "9"}, {"Talao_Emitido", "8"}};
        QCOMPARE(PosPartialCloseContract::_first(fields, {"Talao_Emitido", "NovoTalao"}), QStringLiteral("9"));
        QCOMPARE(PosPartialCloseContract::_first(fields, {"Outro"}), QString());
    }
};

QTEST_GUILESS_MAIN(TestPosPartialCloseContract)
#include "tst_pos_partial_close_contract.moc"
