// The point-of-sale session record: its company list and company switch.
#include "pos/models/global_data.h"

#include <QTest>

namespace {

// Builds the record the tests start from. Without an argument the company list is absent, which is
// a different case from a list that was given.
GlobalData _session(std::optional<QList<AccessibleCompany>> companies = std::nullopt)
{
    return GlobalData({.empresa = QStringLiteral("1"),
                       .sessao = QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"),
                       .server = QStringLiteral("srv"),
                       .codigoLingua = QStringLiteral("PT"),
                       .utilizador = QStringLiteral("ana"),
                       .nivel = QStringLiteral("1"),
                       .descricao = QStringLiteral("Loja Um"),
                       .cabecalho = QStringLiteral("Loja Um, Lda."),
                       .apiUrl = QStringLiteral("https://host/api/service.asmx"),
                       .empresas = std::move(companies)});
}

} // namespace

// Checks how the record answers for its company list, with and without one supplied, and what a
// company switch changes. Switching returns a new record, so the tests can compare it with the one
// it came from.
class TestGlobalData : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void withoutCompaniesListsItsOwnCompanyAndKeepsItOnSwitch()
    {
        const GlobalData session = _session();
        // With no list given, the record offers one entry built from its own empresa, descricao
        // and cabecalho.
        const QList<AccessibleCompany> own{AccessibleCompany("1", "Loja Um", "Loja Um, Lda.")};
        QCOMPARE(session.empresas(), own);

        const GlobalData switched = session.copyWithCompany(AccessibleCompany("2", "Loja Dois", "Loja Dois, SA"));
        QCOMPARE(switched.empresa(), QStringLiteral("2"));
        QCOMPARE(switched.descricao(), QStringLiteral("Loja Dois"));
        QCOMPARE(switched.cabecalho(), QStringLiteral("Loja Dois, SA"));
        // The list still names the first company after the switch. Rebuilding it from the current
        // fields would give company 2 and leave no way back.
        QCOMPARE(switched.empresas(), own);
        // The session and everything else stay as they were.
        QCOMPARE(switched.sessao(), session.sessao());
        QCOMPARE(switched.apiUrl(), session.apiUrl());
        QCOMPARE(switched.utilizador(), session.utilizador());
        QCOMPARE(switched.nivel(), session.nivel());
        QCOMPARE(session.empresa(), QStringLiteral("1")); // the original is untouched
        // Going there and back gives a record equal to the first, even though the first was built
        // without a list.
        QCOMPARE(switched.copyWithCompany(own.first()), session);
    }

    // A supplied list is returned as given, in its order, and a switch to its second entry neither
    // reorders nor shortens it.
    void givenCompaniesAreKept()
    {
        const QList<AccessibleCompany> companies{AccessibleCompany("1", "Loja Um", ""),
                                                 AccessibleCompany("2", "Loja Dois", "")};
        const GlobalData session = _session(companies);
        QCOMPARE(session.empresas(), companies);
        QCOMPARE(session.copyWithCompany(companies.last()).empresas(), companies);
    }
};

QTEST_GUILESS_MAIN(TestGlobalData)
#include "tst_global_data.moc"
