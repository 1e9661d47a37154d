// Replies to the writes of the classic close are judged by their Status,
// fault and error elements, never by words found in their data.
#include "fake_backend.h"

#include "pos/services/close/classic_close_reply.h"
#include "texts/pos_text.h"

#include <QTest>

namespace {

QString _plain(const QString &xml)
{
    return QString::fromUtf8(FakeBackend::mobPlain(xml));
}

QString _escaped(const QString &xml)
{
    return QString::fromUtf8(FakeBackend::mobResult(xml));
}

} // namespace

// Builds reply texts with FakeBackend and reads them through ClassicCloseReply. The judged rows
// check success, close error and user text together for each reply, while the later slots pin
// literal Portuguese texts, blank replies and the detail taken from a refusal.
class TestClassicCloseReply : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The ok and closeError columns are separate because a reply may be neither: the Resposta row
    // is not accepted, yet holds no error. Accepted rows expect a text too, since closeErrorText
    // falls back to closeConfirmFailed when no refusal was found.
    void judged_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("closeError");
        QTest::addColumn<QString>("textKey");

        QTest::newRow("status OK") << _plain("<Status>OK</Status><Talao>41</Talao>") << true << false
                                   << "closeConfirmFailed";
        QTest::newRow("bare response") << _plain("<Talao>41</Talao>") << true << false << "closeConfirmFailed";
        // Not a point-of-sale response, and no Status: a name holding the
        // word "ok" confirms nothing.
        QTest::newRow("'ok' inside a customer name")
            << QString::fromUtf8(FakeBackend::envelope(QStringLiteral("<Resposta><Nome>Book ok Lda</Nome></Resposta>")))
            << false << false << "closeConfirmFailed";
        QTest::newRow("customer named Nok, note with error and exception")
            << _plain("<Status>OK</Status><Nome>Nok</Nome><Observacoes>error? exception! fault</Observacoes>") << true
            << false << "closeConfirmFailed";
        // The Status and Error sit inside a data set within the result, and must be found there as
        // they are in a plain reply.
        QTest::newRow("escaped inner refusal")
            << _escaped("<NewDataSet><Table><Status>ERRO</Status><Error>Talão fechado</Error></Table></NewDataSet>")
            << false << true << "serverCloseError";
        QTest::newRow("escaped inner OK") << _escaped("<NewDataSet><Table><Status>OK</Status></Table></NewDataSet>")
                                          << true << false << "closeConfirmFailed";
        // An error element holding 0 counts as no error, so its mere presence must not turn an
        // accepted close into a refusal.
        QTest::newRow("error element that says none")
            << _plain("<Status>OK</Status><Erro>0</Erro>") << true << false << "closeConfirmFailed";
        QTest::newRow("real fault") << QString::fromUtf8(FakeBackend::fault(QStringLiteral("Object reference")))
                                    << false << true << "serverCloseError";
        // Text that does not parse is a close error, but it keeps the closeConfirmFailed text,
        // unlike a fault or a refusing Status, which give serverCloseError.
        QTest::newRow("not XML") << "Service Unavailable" << false << true << "closeConfirmFailed";
        // A known code picks its own text ahead of the general serverCloseError that a Status of
        // ERRO gives.
        QTest::newRow("tax number code") << _plain(
            "<Status>ERRO</Status><Error>ERRO_TALAO_CONTRIBUINTE_OBRIGATORIO</Error>")
                                         << false << true << "taxIdRequired";
        // The code is in small letters here and in capitals in other rows, so matching must ignore
        // case.
        QTest::newRow("credit note code in the fault")
            << QString::fromUtf8(FakeBackend::fault(QStringLiteral("erro_nota_credito_referencia_obrigatoria")))
            << false << true << "creditReferenceRequired";
        QTest::newRow("numbering code as status, in capitals") << _escaped(
            "<NewDataSet><Table><Status>ERRO_ALTERAR_DOCUMENTO_ERRO_NUMERACAO</Status></Table></NewDataSet>")
                                                               << false << true << "serverCloseNumberingError";
        // Codes are also read from Codigo_Erro, besides Error, Status and the fault.
        QTest::newRow("null series code")
            << _plain("<Status>ERRO</Status><Codigo_Erro>ERRO_TALAO_SERIE_NULA</Codigo_Erro>") << false << true
            << "serverCloseNumberingError";
        QTest::newRow("code only in the data")
            << _plain("<Status>OK</Status><Observacoes>erro_talao_serie_nula</Observacoes>") << true << false
            << "closeConfirmFailed";
    }

    void judged()
    {
        QFETCH(QString, reply);
        QFETCH(bool, ok);
        QFETCH(bool, closeError);
        QFETCH(QString, textKey);
        const ClassicCloseReply judged = ClassicCloseReply::read(reply);
        QCOMPARE(judged.soapOk(), ok);
        // The static form takes the raw text and must agree with the reading made from the same
        // reply.
        QCOMPARE(ClassicCloseReply::soapOk(reply), ok);
        QCOMPARE(judged.hasCloseError(), closeError);

        const PosText t = PosText::fromCode(QStringLiteral("pt"));
        QString expected;
        // These two keys stand for composed texts, so they are not looked up as they are. For
        // taxIdRequired the two parts join as "NIF: Obrigatório".
        if (textKey == u"taxIdRequired")
            expected = t.ui(QStringLiteral("taxId")) + QStringLiteral(": ") + t.ui(QStringLiteral("required"));
        else if (textKey == u"creditReferenceRequired")
            expected = QStringLiteral("Tipo de documento, Série, Número, Motivo: Obrigatório");
        else
            expected = t.ui(textKey);
        QCOMPARE(judged.closeErrorText(t), expected);
    }

    // Spells the texts out, since judged takes most of its expected texts from the same PosText
    // and would not notice a wrong wording there.
    void portugueseTexts()
    {
        const PosText t = PosText::fromCode(QStringLiteral("pt"));
        const ClassicCloseReply taxId = ClassicCloseReply::read(
            _plain("<Status>ERRO_TALAO_CONTRIBUINTE_OBRIGATORIO</Status>"));
        QCOMPARE(taxId.closeErrorText(t), QStringLiteral("NIF: Obrigatório"));
        QCOMPARE(ClassicCloseReply::read(_plain("<Status>ERRO</Status><Error>ERRO_TALAO_SERIE_NULA</Error>"))
                     .closeErrorText(t),
                 QStringLiteral("Série/numeração deste documento não configurada no servidor."));
        // A refusing Status with no code and no Error element gets the general server text.
        QCOMPARE(ClassicCloseReply::read(_plain("<Status>NOK</Status>")).closeErrorText(t),
                 QStringLiteral("Erro do servidor ao fechar o documento."));
    }

    void blankAndMissingRepliesAreNotOk()
    {
        QVERIFY(!ClassicCloseReply::soapOk(std::nullopt));
        QVERIFY(!ClassicCloseReply::soapOk(QStringLiteral("  ")));
        // An empty reply is a close error, not just an unconfirmed close.
        QVERIFY(ClassicCloseReply::read(QString()).hasCloseError());
    }

    void detailSaysWhatTheServerSaid()
    {
        QCOMPARE(ClassicCloseReply::read(_plain("<Status>ERRO</Status><Error>Talão fechado</Error>")).detail(),
                 QStringLiteral("Talão fechado"));
        // With no Error element the detail falls back to the Status, here FAIL; an accepted reply
        // gives an empty detail.
        QCOMPARE(ClassicCloseReply::read(_plain("<Status>FAIL</Status>")).detail(), QStringLiteral("FAIL"));
        QCOMPARE(ClassicCloseReply::read(_plain("<Status>OK</Status>")).detail(), QString());
    }
};

QTEST_GUILESS_MAIN(TestClassicCloseReply)
#include "tst_classic_close_reply.moc"
