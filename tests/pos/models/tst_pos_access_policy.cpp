// Who may open which kind of point-of-sale terminal.
#include "pos/models/pos_access_policy.h"

#include <QTest>

Q_DECLARE_METATYPE(PosTerminal)

class TestPosAccessPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a level and two flags, then the expected answer for the selling kinds,
    // vendedor and stock. Levels 0 and 1 open everything, level 2 opens stock alone, and the flags
    // then narrow or shift that.
    void allows_data()
    {
        QTest::addColumn<QString>("nivel");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<QString>("vendedor");
        // Selling kinds (mesaZero, restaurante, restaurante2, balcao, varejo), vendedor, stock.
        QTest::addColumn<bool>("selling");
        QTest::addColumn<bool>("salesperson");
        QTest::addColumn<bool>("stock");

        QTest::newRow("level 0") << "0"
                                 << ""
                                 << "" << true << true << true;
        // The level is read with its outer blanks removed, so " 1 " counts as 1.
        QTest::newRow("level 1") << " 1 "
                                 << ""
                                 << "" << true << true << true;
        QTest::newRow("level 2") << "2"
                                 << ""
                                 << "" << false << false << true;
        // The salesperson flag trades stock for the vendedor terminal; selling stays closed at
        // level 2.
        QTest::newRow("level 2, salesperson Sim") << "2"
                                                  << ""
                                                  << "Sim" << false << true << false;
        // At level 1 the same flag takes stock away but leaves selling open.
        QTest::newRow("level 1, salesperson") << "1"
                                              << ""
                                              << "1" << true << true << false;
        // The pos flag opens the selling kinds even at a level that opens nothing by itself.
        QTest::newRow("level 3, pos 1") << "3"
                                        << "1"
                                        << "" << true << false << false;
        // The pos flag also restricts: level 0 would open everything, but with the flag on
        // vendedor and stock are closed.
        QTest::newRow("level 0, pos on") << "0"
                                         << "true"
                                         << "" << true << false << false;
        QTest::newRow("level 3") << "3"
                                 << ""
                                 << "" << false << false << false;
        // The salesperson flag does not raise a level: it has effect at 1 and 2, not at 3.
        QTest::newRow("level 3, salesperson") << "3"
                                              << ""
                                              << "s" << false << false << false;
        QTest::newRow("empty level") << ""
                                     << ""
                                     << "" << false << false << false;
        // The pos flag is enough without a readable level, so a missing level must not lead to a
        // refusal before the flag is looked at.
        QTest::newRow("empty level, pos on") << ""
                                             << "yes"
                                             << "" << true << false << false;
        // A level that is not a number opens nothing, even with the salesperson flag on; the 1
        // inside "x1" is not picked out.
        QTest::newRow("non-numeric level") << "x1"
                                           << ""
                                           << "1" << false << false << false;
        // The level must be written as a whole number: "1.0" is refused although its value is 1.
        QTest::newRow("fractional level") << "1.0"
                                          << ""
                                          << "" << false << false << false;
        // A flag is not on merely because it is a number other than zero: "2" leaves level 3 with
        // nothing open.
        QTest::newRow("pos flag 2 is off") << "3"
                                           << "2"
                                           << "" << false << false << false;
    }

    void allows()
    {
        QFETCH(QString, nivel);
        QFETCH(QString, pos);
        QFETCH(QString, vendedor);
        QFETCH(bool, selling);
        QFETCH(bool, salesperson);
        QFETCH(bool, stock);
        // The five selling kinds must agree, so they share one expected column. A failed
        // comparison leaves the function, and the kinds after it are then not checked for that
        // row.
        for (const PosTerminal terminal : {PosTerminal::mesaZero, PosTerminal::restaurante, PosTerminal::restaurante2,
                                           PosTerminal::balcao, PosTerminal::varejo})
            QCOMPARE(PosAccessPolicy::allows(terminal, nivel, pos, vendedor), selling);
        QCOMPARE(PosAccessPolicy::allows(PosTerminal::vendedor, nivel, pos, vendedor), salesperson);
        QCOMPARE(PosAccessPolicy::allows(PosTerminal::stock, nivel, pos, vendedor), stock);
    }

    // The rows are named after the flag text itself, except for the empty text, which gets a name
    // of its own so that it can be recognised in the results.
    void enabled_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<bool>("on");
        // Letter case and outer blanks do not matter, as " YES " shows.
        for (const char *on : {"1", "true", "TRUE", "sim", "Sim", " YES ", "yes", "s", "S"})
            QTest::newRow(on) << QString::fromLatin1(on) << true;
        // The whole word has to match: "y" and "si" are the beginnings of accepted words and are
        // still off, while "s" is accepted as it stands.
        for (const char *off : {"", " ", "0", "2", "no", "nao", "false", "y", "si"})
            QTest::newRow(off[0] ? off : "empty") << QString::fromLatin1(off) << false;
    }

    void enabled()
    {
        QFETCH(QString, flag);
        QFETCH(bool, on);
        QCOMPARE(PosAccessPolicy::enabled(flag), on);
    }
};

QTEST_GUILESS_MAIN(TestPosAccessPolicy)
#include "tst_pos_access_policy.moc"
