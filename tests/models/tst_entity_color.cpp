// The entity colour and tax-number check enumerations.
#include "models/entity_color.h"
#include "models/entity_tax_id_status.h"

#include <QTest>

// Pins the text forms of two enumerations: the order and spelling of the colour codes, the label
// key, the qualified names from toString, and how codes are parsed back.
class TestEntityColor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void colours()
    {
        QStringList codes;
        for (EntityColor color : EntityColors::values())
            codes << EntityColors::code(color);
        QCOMPARE(codes, (QStringList{"Blue", "Green", "Yellow", "Red", "Black"}));
        QCOMPARE(EntityColors::labelKey(EntityColor::yellow), QStringLiteral("colorYellow"));
        QCOMPARE(toString(EntityColor::green), QStringLiteral("EntityColor.green"));
        // Parsing ignores surrounding spaces and letter case, so " black " and "RED" still match
        // Black and Red.
        QVERIFY(EntityColors::fromCode(" black ") == EntityColor::black);
        QVERIFY(EntityColors::fromCode("RED") == EntityColor::red);
        // Unknown and empty codes must give a result that tests false, not a fallback colour.
        QVERIFY(!EntityColors::fromCode("purple"));
        QVERIFY(!EntityColors::fromCode(""));
    }

    void taxIdStatusText()
    {
        QCOMPARE(toString(EntityTaxIdStatus::notRegistered), QStringLiteral("EntityTaxIdStatus.notRegistered"));
        QCOMPARE(toString(EntityTaxIdStatus::empty), QStringLiteral("EntityTaxIdStatus.empty"));
    }
};

QTEST_GUILESS_MAIN(TestEntityColor)
#include "tst_entity_color.moc"
