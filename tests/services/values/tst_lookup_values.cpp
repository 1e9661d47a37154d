// Lookup replies as value lists, the record's current code kept in them,
// and descriptions of codes.
#include "services/values/lookup_values.h"
#include "support/json_support.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"

#include <QTest>

// Calls the static functions of LookupValues on small literal lists, with no back end. Rows become
// code and description pairs in parse; withCurrent and offered then fit a record's code into such
// a list, and description looks one up. Codes are expected to match with outer blanks and letter
// case ignored. One test changes the process-wide language and translation table and restores
// both, since the others expect Portuguese.
Q_DECLARE_METATYPE(QList<LookupEntry>)

class TestLookupValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse()
    {
        // The first row's Codigo is blank, so Code is used and trimmed to X1. The second has no
        // code and is dropped. The third has its text under a name not asked for, so it gets the
        // placeholder. The last repeats X1 and is kept: parse does not remove duplicates.
        const RowList rows{
            Row{{"Codigo", " "}, {"Code", " X1 "}, {"Descricao", "Um"}},
            Row{{"Descricao", "sem código"}},
            Row{{"Codigo", "X2"}, {"Description", "  "}},
            Row{{"Codigo", "X1"}, {"Nome", "Repetido"}},
        };
        const QList<LookupEntry> values = LookupValues::parse(rows, {"Codigo", "Code"}, {"Descricao", "Nome"});
        QCOMPARE(values, (QList<LookupEntry>{{"X1", "Um"}, {"X2", "Sem descrição"}, {"X1", "Repetido"}}));
    }

    void withCurrent()
    {
        const QList<LookupEntry> list{{"PT", "Portugal"}, {"ES", "Espanha"}};
        QCOMPARE(LookupValues::withCurrent(list, " pt "), list);
        QCOMPARE(LookupValues::withCurrent(list, "   "), list);
        // An unlisted code goes to the front, while a blank one, as above, adds nothing.
        QCOMPARE(LookupValues::withCurrent(list, "ZZ"),
                 (QList<LookupEntry>{{"ZZ", "Sem descrição"}, {"PT", "Portugal"}, {"ES", "Espanha"}}));
        QCOMPARE(LookupValues::withCurrent(list, "ZZ", " Zed "),
                 (QList<LookupEntry>{{"ZZ", "Zed"}, {"PT", "Portugal"}, {"ES", "Espanha"}}));
        // A description given for a listed code replaces only its description.
        QCOMPARE(LookupValues::withCurrent(list, "es", "Reino de Espanha"),
                 (QList<LookupEntry>{{"PT", "Portugal"}, {"ES", "Reino de Espanha"}}));
    }

    void offered()
    {
        // Holds a second spelling of PT and a blank code. The first PT wins, the blank entry goes,
        // and a missing current code is put last, unlike in withCurrent.
        const QList<LookupEntry> list{{"PT", "Portugal"}, {" pt", "Outra"}, {" ", "Vazio"}, {"ES", "Espanha"}};
        QCOMPARE(LookupValues::offered(list, "ES"), (QList<LookupEntry>{{"PT", "Portugal"}, {"ES", "Espanha"}}));
        QCOMPARE(LookupValues::offered(list, " FR "),
                 (QList<LookupEntry>{{"PT", "Portugal"}, {"ES", "Espanha"}, {"FR", "Sem descrição"}}));
    }

    // A reply's entry without a description speaks the interface language; a
    // current code the list lacks reads "Sem descrição" as written, in every
    // language.
    void noDescriptionInEnglish()
    {
        BvTranslations::loadFromJson(JsonSupport::readFile(QStringLiteral(":/assets/bv_translations.json")), "[]");
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // Results are collected first and compared after the language is restored: a failed
        // QCOMPARE returns at once and would leave English on for the tests that follow.
        const QList<LookupEntry> parsed = LookupValues::parse({Row{{"Codigo", "X2"}}}, {"Codigo"}, {"Descricao"});
        const QList<LookupEntry> withCurrent = LookupValues::withCurrent({}, "ZZ");
        const QList<LookupEntry> offered = LookupValues::offered({}, "FR");
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QCOMPARE(parsed, (QList<LookupEntry>{{"X2", "No description"}}));
        QCOMPARE(withCurrent, (QList<LookupEntry>{{"ZZ", "Sem descrição"}}));
        QCOMPARE(offered, (QList<LookupEntry>{{"FR", "Sem descrição"}}));
    }

    void description()
    {
        // The description comes back trimmed. An unlisted code stands for itself, so " BR " gives
        // "BR", and a blank code gives an empty text.
        const QList<LookupEntry> list{{"PT", " Portugal "}};
        QCOMPARE(LookupValues::description(list, "pt"), QStringLiteral("Portugal"));
        QCOMPARE(LookupValues::description(list, " BR "), QStringLiteral("BR"));
        QCOMPARE(LookupValues::description(list, "  "), QString());
    }
};

QTEST_GUILESS_MAIN(TestLookupValues)
#include "tst_lookup_values.moc"
