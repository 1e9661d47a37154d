// The point-of-sale session made from a back-office session.
#include "pos/services/transport/pos_data_from_session.h"

#include <QTest>

// The point-of-sale data draws on two sources: the named members of the session, such as company,
// user and session id, and the raw row of the sign-in reply, where the remaining texts are looked
// up by column name. One test fills both sources and checks each getter; the other leaves the row
// empty and checks what remains.
class TestPosDataFromSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void takesTheSessionAndTheFirstFilledRowValue()
    {
        // The members are filled by position: session id, company code, company name, user and
        // language code. They come back through sessao, empresa, descricao, utilizador and
        // codigoLingua.
        BrevantSession session{QStringLiteral("6f1c2a8e-3d4b"), QStringLiteral("7"), QStringLiteral("Loja Sete"),
                               QStringLiteral("ana"), QStringLiteral("BR")};
        // Values with blanks around them must come out trimmed, as " srv.example " does. Column
        // names are matched as spelled here, so "Vendeddor" feeds vendedor and "Tpv" feeds pos.
        // Where two columns could supply one text, the heading is taken from "Cabeçalho" and not
        // from "Empresa_Cabecalho".
        session.raw = Row{{"Server", " srv.example "},
                          {"Lingua", " pt "},
                          {"UserID", "  "}, // blank: the next name counts
                          {"UserId", "42"},
                          {"Pais", "BR"},
                          {"Tela", "1"},
                          {"Nivel", " 2 "},
                          {"Caminho", "https://img.example/"},
                          {"Tela1", "3"},
                          {"Cabeçalho", "Loja Sete, Lda."},
                          {"Empresa_Cabecalho", "not this one"},
                          {"Tpv", "1"},
                          {"Vendeddor", "sim"},
                          {"iMerla", "0"}};
        const GlobalData data = posDataFromSession(session, QStringLiteral("https://host/service.asmx"));
        QCOMPARE(data.empresa(), QStringLiteral("7"));
        QCOMPARE(data.sessao(), QStringLiteral("6f1c2a8e-3d4b"));
        QCOMPARE(data.server(), QStringLiteral("srv.example"));
        // The two language texts have different sources: this code is the session's own member,
        // while lingua comes from the row.
        QCOMPARE(data.codigoLingua(), QStringLiteral("BR"));
        QCOMPARE(data.lingua(), QStringLiteral("pt"));
        QCOMPARE(data.userId(), QStringLiteral("42"));
        QCOMPARE(data.pais(), QStringLiteral("BR"));
        QCOMPARE(data.utilizador(), QStringLiteral("ana"));
        QCOMPARE(data.tela(), QStringLiteral("1"));
        QCOMPARE(data.nivel(), QStringLiteral("2"));
        QCOMPARE(data.descricao(), QStringLiteral("Loja Sete"));
        QCOMPARE(data.caminho(), QStringLiteral("https://img.example/"));
        QCOMPARE(data.tela1(), QStringLiteral("3"));
        QCOMPARE(data.cabecalho(), QStringLiteral("Loja Sete, Lda."));
        QCOMPARE(data.pos(), QStringLiteral("1"));
        QCOMPARE(data.vendedor(), QStringLiteral("sim"));
        QCOMPARE(data.iMerla(), QStringLiteral("0"));
        QCOMPARE(data.apiUrl(), QStringLiteral("https://host/service.asmx"));
        // The view holds the signed-in session itself, row and all.
        BrevantSession held = session;
        // The endpoint was not set on the session passed in; it is filled from the second
        // argument, the same text that apiUrl returns.
        held.endpoint = QStringLiteral("https://host/service.asmx");
        QVERIFY(data.session() == held);
        // The company list is the session's own company alone.
        QCOMPARE(data.empresas(), QList<AccessibleCompany>{AccessibleCompany("7", "Loja Sete", "Loja Sete, Lda.")});
    }

    void aBareSessionGivesEmptyTexts()
    {
        // The language code is not given and there is no row at all. The code then reads PT, and
        // row texts that cannot be found are empty instead of causing a failure.
        const BrevantSession session{QStringLiteral("s"), QStringLiteral("1"), {}, {}};
        const GlobalData data = posDataFromSession(session, {});
        QCOMPARE(data.codigoLingua(), QStringLiteral("PT"));
        QVERIFY(data.server().isEmpty());
        QVERIFY(data.nivel().isEmpty());
        QVERIFY(data.pos().isEmpty());
        QVERIFY(data.cabecalho().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPosDataFromSession)
#include "tst_pos_data_from_session.moc"
