#include "support/text_folding.h"

#include <QTest>

class TestTextFolding : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The Portuguese accents and the cedilla go, in either case; letters of
    // other languages stay as they are.
    void foldsPortugueseAccents()
    {
        QCOMPARE(foldAccents(QStringLiteral("ÃÁÀÂÄ ÉÈÊË ÍÌÎÏ ÓÒÔÕÖ ÚÙÛÜ Çç Ñ")),
                 QStringLiteral("aaaaa eeee iiii ooooo uuuu cc ñ"));
        QCOMPARE(foldAccents(QStringLiteral("Sessão Inválida")), QStringLiteral("sessao invalida"));
    }
};

QTEST_GUILESS_MAIN(TestTextFolding)
#include "tst_text_folding.moc"
