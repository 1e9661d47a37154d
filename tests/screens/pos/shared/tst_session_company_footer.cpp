// The point-of-sale footer's line: company, user and level.
#include "screens/pos/shared/session_company_footer.h"

#include "texts/pos_locale_controller.h"

#include <QTest>

namespace {

// All four parameters are strings, so swapped arguments still compile. They come in the order of
// the data columns, while the initializer names userId before utilizador because designated
// initializers must follow declaration order.
GlobalData _session(const QString &empresa, const QString &utilizador, const QString &userId, const QString &nivel)
{
    return GlobalData({.empresa = empresa, .userId = userId, .utilizador = utilizador, .nivel = nivel});
}

} // namespace

class TestSessionCompanyFooter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first row. The expected lines are Portuguese, so the language is fixed
    // here rather than left to the machine running the test.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void text_data()
    {
        QTest::addColumn<QString>("empresa");
        QTest::addColumn<QString>("utilizador");
        QTest::addColumn<QString>("userId");
        QTest::addColumn<QString>("nivel");
        QTest::addColumn<QString>("expected");
        // Padding is trimmed from each part, and the user id 42 stays out because a user name is
        // present.
        QTest::newRow("everything") << " 7 "
                                    << " ana "
                                    << "42"
                                    << " 2 "
                                    << "Empresa 7  •  ana  •  Nível 2";
        // A company of spaces counts as undefined, and an empty level drops its part together with
        // the separator.
        QTest::newRow("blank company, no level") << " "
                                                 << "ana"
                                                 << ""
                                                 << ""
                                                 << "Empresa Empresa não definida  •  ana";
        // A user of spaces falls back to the trimmed id. Level 0 is a real level and is still
        // shown.
        QTest::newRow("user id when the user is blank") << "1"
                                                        << " "
                                                        << " 42 "
                                                        << "0"
                                                        << "Empresa 1  •  42  •  Nível 0";
        QTest::newRow("no user at all") << "1"
                                        << ""
                                        << ""
                                        << "3"
                                        << "Empresa 1  •  Nível 3";
    }

    void text()
    {
        QFETCH(QString, empresa);
        QFETCH(QString, utilizador);
        QFETCH(QString, userId);
        QFETCH(QString, nivel);
        QFETCH(QString, expected);
        const GlobalData session = _session(empresa, utilizador, userId, nivel);
        QCOMPARE(SessionCompanyFooter::text(session), expected);
        // The same session goes through a constructed footer, so what it shows must match the
        // static text.
        SessionCompanyFooter footer(session);
        QCOMPARE(footer.shownText(), expected);
    }
};

QTEST_MAIN(TestSessionCompanyFooter)
#include "tst_session_company_footer.moc"
