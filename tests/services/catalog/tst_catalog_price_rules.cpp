// The price editor's state: starting values of each type, the checks in
// their order, and the result that the panel sends.
#include "services/catalog/catalog_price_rules.h"

#include <QTest>

// QTest columns and QFETCH carry values through the meta-type system, so Row and the optional line
// must be declared before the data functions name them.
Q_DECLARE_METATYPE(Row)
Q_DECLARE_METATYPE(std::optional<Row>)

namespace {

using Edits = QList<std::pair<QString, QString>>; // field, text; "type" and "day" pick

// One loaded line of type Q from 1 to 50 with the stamp S1. Its type and start are those a new
// line opens with, so a new line saved untouched meets it as a duplicate.
RowList _qtyLines()
{
    return {Row{{"Tipo", "Q"}, {"Inicio", "1"}, {"Fim", "50"}, {"Data", "S1"}}};
}

} // namespace

// Each case builds a PriceEditorState from an optional line under edit and the lines already
// loaded, changes it as the panel would, and reads back either the row to send or the error. The
// order of the checks is pinned by cases that break two rules at once and expect the message of
// the earlier one.
class TestCatalogPriceRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty error column means the save must succeed and give the result column. With an error
    // text the save must give nothing, and the result is not looked at. No line in the first
    // column means a new price, a line there means editing it.
    void save_data()
    {
        QTest::addColumn<std::optional<Row>>("line");
        QTest::addColumn<RowList>("loaded");
        QTest::addColumn<Edits>("edits");
        QTest::addColumn<QString>("error");
        QTest::addColumn<Row>("result");
        const std::optional<Row> none;
        // What an untouched new line sends. Dates and days are present but empty, not left out,
        // because save() compares the key lists too.
        const Row qtyStart{{"Tipo", "Q"},         {"Inicio", "1"},       {"Fim", "50"},   {"Preco_Venda", "0"},
                           {"Desconto", "0"},     {"Data_Inicio", ""},   {"Data_Fim", ""}, {"Dia", ""}};

        QTest::newRow("new line as it opens") << none << RowList{} << Edits{} << "" << qtyStart;
        // A price other than 0 sets the discount back to 0 in the result: 12,5 and 10 typed give
        // 12.5 and 0. The decimal comma also becomes a point.
        QTest::newRow("price wins over the discount")
            << none << RowList{} << Edits{{"Preco_Venda", "12,5"}, {"Desconto", "10"}} << ""
            << Row{{"Tipo", "Q"},        {"Inicio", "1"},     {"Fim", "50"},    {"Preco_Venda", "12.5"},
                   {"Desconto", "0"},    {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""}};
        QTest::newRow("discount alone kept")
            << none << RowList{} << Edits{{"Desconto", "10"}} << ""
            << Row{{"Tipo", "Q"},       {"Inicio", "1"},     {"Fim", "50"},    {"Preco_Venda", "0"},
                   {"Desconto", "10"},  {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""}};
        // Blanks are dropped inside the number as well as round it, so " 1 234,5 " is sent as
        // 1234.5.
        QTest::newRow("spaces and comma in a price")
            << none << RowList{} << Edits{{"Preco_Venda", " 1 234,5 "}} << ""
            << Row{{"Tipo", "Q"},      {"Inicio", "1"},     {"Fim", "50"},    {"Preco_Venda", "1234.5"},
                   {"Desconto", "0"},  {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""}};
        QTest::newRow("empty price counts as 0") << none << RowList{} << Edits{{"Preco_Venda", ""}} << "" << qtyStart;
        QTest::newRow("sale without dates")
            << none << RowList{} << Edits{{"type", "S"}} << "Indique Data início e Data fim em AAAA-MM-DD." << Row{};
        // Only the dates are typed here. The n/a at both ends and the discount of 30 come from
        // applying the type, and they are sent although the locks table shows range and discount
        // of S differently: the range is locked, the discount is not.
        QTest::newRow("sale sends its locked values")
            << none << RowList{} << Edits{{"type", "S"}, {"Data_Inicio", "2024-02-29"}, {"Data_Fim", "2024-03-31"}} << ""
            << Row{{"Tipo", "S"},       {"Inicio", "n/a"},             {"Fim", "n/a"},              {"Preco_Venda", "0"},
                   {"Desconto", "30"},  {"Data_Inicio", "2024-02-29"}, {"Data_Fim", "2024-03-31"}, {"Dia", ""}};
        // The type is applied last. Had the start of 5 survived, the hour check would answer
        // first, as it does in the 24:00 case, so the date message shows that the range was reset.
        QTest::newRow("H resets what was typed, then wants dates")
            << none << RowList{} << Edits{{"Preco_Venda", "9"}, {"Inicio", "5"}, {"type", "H"}}
            << "Indique Data início e Data fim em AAAA-MM-DD." << Row{};
        // With valid hours and both dates in place the missing day is what remains, so the days
        // are asked for after the dates.
        QTest::newRow("H without days")
            << none << RowList{} << Edits{{"type", "H"}, {"Data_Inicio", "2024-01-01"}, {"Data_Fim", "2024-12-31"}}
            << "Indique pelo menos um dia da semana." << Row{};
        // Days are toggled as 5 and then 1 but sent as "1,5". The range was not typed: 16:00 to
        // 18:00 is what H opens with.
        QTest::newRow("H with days sorted and no discount")
            << none << RowList{}
            << Edits{{"type", "H"}, {"Data_Inicio", "2024-01-01"}, {"Data_Fim", "2024-12-31"}, {"day", "5"}, {"day", "1"},
                     {"Desconto", "15"}, {"Preco_Venda", "2"}}
            << ""
            << Row{{"Tipo", "H"},      {"Inicio", "16:00"},           {"Fim", "18:00"},            {"Preco_Venda", "2"},
                   {"Desconto", "0"},  {"Data_Inicio", "2024-01-01"}, {"Data_Fim", "2024-12-31"}, {"Dia", "1,5"}};
        // No dates are given either, yet the hours are what is reported, so for H they are checked
        // before the dates.
        QTest::newRow("hour 24:00") << none << RowList{} << Edits{{"type", "H"}, {"Inicio", "24:00"}}
                                    << "Indique horas válidas em HH:MM." << Row{};
        // An hour below ten needs its leading zero: 9:00 is refused, while the 16:00 and 18:00
        // that H opens with pass.
        QTest::newRow("hour 9:00") << none << RowList{} << Edits{{"type", "H"}, {"Fim", "9:00"}}
                                   << "Indique horas válidas em HH:MM." << Row{};
        // A start that is too long gets the same message as an empty one, though its 19 digits
        // would form a whole number.
        QTest::newRow("start of 19 characters") << none << RowList{} << Edits{{"Inicio", QString(19, u'1')}}
                                                << "Indique Início e Fim." << Row{};
        // A single blank counts as empty, so the end is reported as missing and not as a bad
        // quantity.
        QTest::newRow("empty end") << none << RowList{} << Edits{{"Fim", " "}} << "Indique Início e Fim." << Row{};
        QTest::newRow("quantity not whole") << none << RowList{} << Edits{{"Fim", "1,5"}}
                                            << "Início e Fim devem ser quantidades inteiras." << Row{};
        // Shared by the cases below, which step just outside the limits: -1 and 1000000 for the
        // price, 100,01 and -5 for the discount.
        const QString priceMessage = QStringLiteral("O preço de venda deve estar entre 0 e 999999,99.");
        const QString discountMessage = QStringLiteral("O desconto deve estar entre 0 e 100.");
        QTest::newRow("price -1") << none << RowList{} << Edits{{"Preco_Venda", "-1"}} << priceMessage << Row{};
        QTest::newRow("price 1000000") << none << RowList{} << Edits{{"Preco_Venda", "1000000"}} << priceMessage << Row{};
        // A point followed by a comma does not read as a number here, whereas the blank in "1
        // 234,5" above is accepted as a separator.
        QTest::newRow("price with a thousands point") << none << RowList{} << Edits{{"Preco_Venda", "1.234,50"}}
                                                      << priceMessage << Row{};
        QTest::newRow("discount 100,01") << none << RowList{} << Edits{{"Desconto", "100,01"}} << discountMessage << Row{};
        QTest::newRow("discount -5") << none << RowList{} << Edits{{"Desconto", "-5"}} << discountMessage << Row{};
        QTest::newRow("discount 1000") << none << RowList{} << Edits{{"Desconto", "1000"}} << discountMessage << Row{};
        // The date is checked against the calendar, not just its shape: 2023 has no 29 February,
        // while the sale above accepts 2024-02-29. The message is about the form of the dates and
        // not about missing ones, though the end is still empty.
        QTest::newRow("not a leap day") << none << RowList{}
                                        << Edits{{"type", "C"}, {"Data_Inicio", "2023-02-29"}}
                                        << "As datas devem estar em AAAA-MM-DD." << Row{};
        QTest::newRow("month 13") << none << RowList{} << Edits{{"type", "C"}, {"Data_Fim", "2024-13-01"}}
                                  << "As datas devem estar em AAAA-MM-DD." << Row{};
        // The start of 5 differs from the loaded 1, so the only thing left to refuse is type B
        // beside a loaded Q.
        QTest::newRow("mixing refused") << none << _qtyLines() << Edits{{"type", "B"}, {"Inicio", "5"}}
                                        << "Não é permitido misturar tipos de preço na mesma referência." << Row{};
        // Nothing is edited: the new line opens as Q from 1, which is the type and start of the
        // loaded line.
        QTest::newRow("existing start refused") << none << _qtyLines() << Edits{}
                                                << "Já existe um preço deste tipo com o mesmo início." << Row{};
        // The edited line is itself among the loaded ones, so the duplicate check would refuse any
        // change to it if it ran. The stamp S1 must come back under Data, and the price and
        // discount that the line lacked are filled in, the discount as 0.
        QTest::newRow("editing skips both and keeps the stamp")
            << std::optional<Row>(_qtyLines().first()) << _qtyLines() << Edits{{"Preco_Venda", "3"}} << ""
            << Row{{"Tipo", "Q"},      {"Inicio", "1"},     {"Fim", "50"},    {"Preco_Venda", "3"},
                   {"Desconto", "0"},  {"Data_Inicio", ""}, {"Data_Fim", ""}, {"Dia", ""},         {"Data", "S1"}};
    }
    void save()
    {
        QFETCH(std::optional<Row>, line);
        QFETCH(RowList, loaded);
        QFETCH(Edits, edits);
        QFETCH(QString, error);
        QFETCH(Row, result);
        PriceEditorState state(line, loaded);
        // Edits are replayed in list order, and that order matters: a type applied after a field
        // resets what was typed, one applied before leaves it.
        for (const auto &[field, text] : edits) {
            if (field == u"type")
                state.applyType(text);
            else if (field == u"day")
                state.toggleDay(text);
            else
                state.setField(field, text);
        }
        const std::optional<Row> saved = state.save();
        if (error.isEmpty()) {
            QVERIFY2(saved, qPrintable(state.error().value_or(QString())));
            // The loop below walks the expected fields only, so comparing the keys first is what
            // catches a field too many in the saved row.
            QCOMPARE(saved->keys(), result.keys());
            for (const auto &[key, value] : result)
                QCOMPARE(saved->value(key), value);
        } else {
            QVERIFY(!saved);
            QCOMPARE(state.error().value_or(QString()), error);
        }
    }

    void locks_data()
    {
        QTest::addColumn<QString>("type");
        // Five digits in the order range, price, discount, dates, days. For P, "10010" leaves the
        // range and the dates open and locks the price, the discount and the days.
        QTest::addColumn<QString>("locks"); // range, price, discount, dates, days: 1 editable
        QTest::newRow("C") << "C" << "01110";
        QTest::newRow("Q") << "Q" << "11100";
        QTest::newRow("B") << "B" << "11100";
        QTest::newRow("P") << "P" << "10010";
        QTest::newRow("H") << "H" << "11011";
        QTest::newRow("S") << "S" << "00110";
    }
    void locks()
    {
        QFETCH(QString, type);
        QFETCH(QString, locks);
        PriceEditorState state(std::nullopt, {});
        state.applyType(type);
        // A bool is promoted to int here, so each lock prints as 1 or 0 and the five join into the
        // string of the table.
        const QString shown = QString::number(state.rangeEditable()) + QString::number(state.priceEditable())
            + QString::number(state.discountEditable()) + QString::number(state.datesEditable())
            + QString::number(state.daysEditable());
        QCOMPARE(shown, locks);
    }

    // A new H line has an editable range, the leading 1 of "11011" in the locks table. Opening an
    // existing H line locks it, so the lock depends on the line as well as on the type.
    void editingKeepsTheRange()
    {
        PriceEditorState state(Row{{"Tipo", "H"}, {"Inicio", "16:00"}, {"Dia", "5; 1;9"}}, {});
        QVERIFY(!state.rangeEditable());
        // The stored days are split at the semicolon and trimmed, so " 1" counts as day 1. The 9
        // is not a day of the week and is dropped.
        QVERIFY(state.hasDay("1") && state.hasDay("5") && !state.hasDay("9"));
        state.applyType("H");
        QCOMPARE(state.field("Inicio"), "16:00");
    }

    void cells()
    {
        // Both semicolon and comma separate days: 1 and 5 become Segunda and Sexta, and 8 is left
        // out without an error.
        QCOMPARE(CatalogPrice::daysText(Row{{"Dia", "1;5, 8"}}), "Segunda, Sexta");
        // Type and start, each trimmed and joined by a bar, identify a price line.
        QCOMPARE(CatalogPrice::key(Row{{"Tipo", " Q "}, {"Inicio", "1 "}}), "Q|1");
        // Amounts compare as numbers, so a trailing zero or a comma for the point makes no
        // difference, but one hundredth does.
        QVERIFY(CatalogPrice::sameAmount("12.5", "12.50"));
        QVERIFY(CatalogPrice::sameAmount("12.5", "12,5"));
        QVERIFY(!CatalogPrice::sameAmount("12.5", "12.51"));
        // Text that is not a number is shown as it came.
        QCOMPARE(CatalogPrice::money("abc"), "abc");
    }
};

QTEST_GUILESS_MAIN(TestCatalogPriceRules)
#include "tst_catalog_price_rules.moc"
