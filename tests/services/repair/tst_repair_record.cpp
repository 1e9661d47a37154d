// The repair record's reading rules (aliases, defaults of a new repair, the
// date cut), the conversions its writes make, and pick-list options.
#include "services/repair/repair_record.h"

#include <QTest>


// Checks how a repair record is read and written, using only rows held in memory.
// RepairRecord::read turns a stored row into a hash of form values, a test edits those values, and
// writeFields turns them into the row that a save or a create sends. For the read-back, _created()
// builds one such create, and RepairRecord::sent compares it with several versions of the stored
// record. The remaining tests take the small conversions, labels and pick lists one call at a
// time. Row is declared as a meta type here because a test data column has that type.
Q_DECLARE_METATYPE(Row)

namespace {

// The fields of a new repair's create, as the editor sends them.
Row _created()
{
    // A new repair read from an empty row holds just the defaults. The day is passed in rather
    // than taken from the clock, so the dates are the same whenever the tests run.
    QHash<QString, QString> values = RepairRecord::read(Row{}, true, QDate(2025, 3, 12));
    values["Entidade"] = "C1";
    values["Forma_Contacto"] = "ana@loja.pt";
    values["Condicao"] = "RISC";
    values["Descricao"] = "Não liga";
    values["Deixou"] = "carregador";
    // Typed with a comma, this amount leaves writeFields as "12.50". The read-back test relies on
    // that when it matches it with a record holding "12.5".
    values["Orcamentado"] = "12,50";
    return RepairRecord::writeFields(values, true);
}

} // namespace

class TestRepairRecord : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void truthValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("truth");
        // These five spellings count as true. The match is by exact spelling, not by ignoring
        // case: "True" and "Sim" pass while "TRUE" and "SIM" below do not.
        for (const char *yes : {"1", "true", "True", "sim", "Sim"})
            QTest::newRow(yes) << yes << true;
        // " 1" shows that the text is not trimmed first. The empty text needs a row name of its
        // own, as its tag would otherwise be blank.
        for (const char *no : {"", "0", "TRUE", "SIM", " 1", "yes", "false"})
            QTest::newRow(*no ? no : "empty") << no << false;
    }
    void truthValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, truth);
        QCOMPARE(RepairRecord::isTrue(text), truth);
    }

    void readsAliasesDefaultsAndDates()
    {
        // Eight entries that cover six fields: contact and condition each come under two names,
        // the first of them blank. This is how the test sees which alias wins.
        const Row row{{"Reparacao", " 41 "},
                      {"Email", " "},
                      {"Forma_Contacto", "ana@exemplo.pt"},
                      {"Condicao_Equipamento", ""},
                      {"Condicao.Equipamento", "RISC"},
                      {"Data_Inicio", "2024-05-02T10:00:00"},
                      {"Data_Fim", "02/05/2024"},
                      {"Garantia.Data", "2023-12-01 00:00:00"}};
        const QDate today(2025, 3, 12);
        auto stored = RepairRecord::read(row, false, today);
        // The result has the full set of 29 fields even though the row fills only six, so callers
        // can look up a field without checking that it was stored.
        QCOMPARE(stored.size(), 29);
        QCOMPARE(stored.value("Reparacao"), "41");
        QCOMPARE(stored.value("Forma_Contacto"), "ana@exemplo.pt"); // a blank alias gives way
        QCOMPARE(stored.value("Condicao"), "RISC");
        // A year-first date loses its time, whether a T or a blank separates them. The day-first
        // date on the next line comes back as it was and is not reordered.
        QCOMPARE(stored.value("Data_Inicio"), "2024-05-02");
        QCOMPARE(stored.value("Data_Fim"), "02/05/2024");
        QCOMPARE(stored.value("GarantiaData"), "2023-12-01");
        // An existing repair keeps its empty fields empty.
        QCOMPARE(stored.value("Activo"), "");
        QCOMPARE(stored.value("Orcamentado"), "");

        // The same call for a new repair fills in the active flag, both dates and the three
        // amounts. Estado gets no default and stays empty.
        auto fresh = RepairRecord::read(Row{}, true, today);
        QCOMPARE(fresh.value("Activo"), "1");
        QCOMPARE(fresh.value("Data_Inicio"), "2025-03-12");
        QCOMPARE(fresh.value("Data_Fim"), "2025-03-12");
        QCOMPARE(fresh.value("Orcamentado"), "0");
        QCOMPARE(fresh.value("Caucao"), "0");
        QCOMPARE(fresh.value("Actual"), "0");
        QCOMPARE(fresh.value("Estado"), "");
    }

    void writeFieldsForSaveAndCreate()
    {
        QHash<QString, QString> values = RepairRecord::read(Row{}, true, QDate(2025, 3, 12));
        // The number is set so that the save below can show it being left out of the written
        // fields.
        values["Reparacao"] = "9";
        values["Orcamentado"] = "1234,50";
        values["Garantia"] = "Sim";
        values["Anonimo"] = "0";
        // "TRUE" is chosen because isTrue does not accept it: the create further down must send
        // this flag as "false".
        values["GarantiaProva"] = "TRUE";
        const Row save = RepairRecord::writeFields(values, false);
        // 28 is the 29 fields read less Reparacao, which is not among the fields written.
        QCOMPARE(save.size(), 28);
        QVERIFY(!save.contains(u"Reparacao"));
        // A row keeps its fields in order, so the first and last keys pin both ends of the order
        // in which a save sends them.
        QCOMPARE(save.keys().first(), "Activo");
        QCOMPARE(save.keys().last(), "Data");
        QCOMPARE(save.value(u"Orcamentado"), "1234.50");
        // A grouped amount would go out as "1.234.50": it reads as no number,
        // and the editor refuses it before writing.
        QCOMPARE(RepairRecord::decimalPoint("1.234,50"), std::nullopt);
        // A blank amount passes through unchanged. It is not the same answer as nullopt, which
        // means that the text is no number.
        QCOMPARE(RepairRecord::decimalPoint(" "), std::optional<QString>(" "));
        QCOMPARE(save.value(u"Garantia"), "Sim"); // as held
        QCOMPARE(save.value(u"Activo"), "1");

        // A create spells its flags "true" and "false" where a save sends them as held: "Sim"
        // becomes "true" here but stayed "Sim" above. Caucao is an amount, not a flag, so its "0"
        // stays "0".
        const Row create = RepairRecord::writeFields(values, true);
        QCOMPARE(create.value(u"Activo"), "true");
        QCOMPARE(create.value(u"Garantia"), "true");
        QCOMPARE(create.value(u"Anonimo"), "false");
        QCOMPARE(create.value(u"GarantiaProva"), "false");
        QCOMPARE(create.value(u"Caucao"), "0");
    }

    // A create read back in its record: every field the request carried is
    // compared, under the record's own names and forms (a truth as "1", a
    // day with its time); one value changed, or a field the record lacks,
    // does not pass for it. A create's empty record date is the server's.
    void sentIsReadBackFieldByField_data()
    {
        QTest::addColumn<Row>("record");
        QTest::addColumn<int>("match");
        using Match = WriteOutcomes::Sent::Match;
        // Each case starts from the create's own fields as if the server had stored them
        // untouched, then changes just what its name says.
        Row record = _created();
        record.insert("Data", "2025-03-12 09:41:00"); // stamped by the server
        QTest::newRow("as sent") << record << int(Match::all);
        Row ownForms = record;
        // The contact and the condition move to their alias names with the same values, so the
        // match has to find a field under either name.
        ownForms.remove(u"Forma_Contacto");
        ownForms.insert("Email", "ana@loja.pt");
        ownForms.remove(u"Condicao");
        ownForms.insert("Condicao_Equipamento", "RISC");
        // From here on the values mean the same but are written differently: "1" for "true", "0"
        // for "false", a day with its time, and "12.5" for the "12.50" that was sent.
        ownForms.insert("Activo", "1");
        ownForms.insert("Anonimo", "0");
        ownForms.insert("Data_Inicio", "2025-03-12T16:30:00");
        ownForms.insert("Orcamentado", "12.5");
        QTest::newRow("in the record's own names and forms") << ownForms << int(Match::all);
        // One field at a time becomes "1", a value other than the one sent: Data_Fim went out as a
        // day and Orcamentado as "12.50". Anonimo went out false, so "1" reads as the opposite
        // truth.
        for (const char *field : {"Deixou", "Desbloqueio", "Comentarios", "Data_Fim", "Anonimo", "Orcamentado"}) {
            Row other = record;
            other.insert(field, QStringLiteral("1"));
            QTest::addRow("another %s", field) << other << int(Match::differs);
        }
        Row lacking = record;
        // A field that is absent gives its own answer, apart from one that is present with another
        // value.
        lacking.remove(u"Deixou");
        QTest::newRow("without a field sent") << lacking << int(Match::missing);
    }
    void sentIsReadBackFieldByField()
    {
        QFETCH(Row, record);
        QFETCH(int, match);
        const Row create = _created();
        const WriteOutcomes::Sent sent = RepairRecord::sent(create, true);
        QCOMPARE(sent.values().size(), create.size() - 1); // all but the empty record date
        QCOMPARE(int(sent.match(record)), match);
        // A save sends the record's date as it read it: compared too.
        QCOMPARE(RepairRecord::sent(create, false).match(record), WriteOutcomes::Sent::Match::differs);
    }

    void conversions()
    {
        // The T becomes a blank and the fraction of a second is dropped; text already in that form
        // passes unchanged.
        QCOMPARE(RepairRecord::variableDate("2024-05-02T10:20:30.123"), "2024-05-02 10:20:30");
        QCOMPARE(RepairRecord::variableDate("2024-05-02 10:20:30"), "2024-05-02 10:20:30");
        QCOMPARE(RepairRecord::decimalPoint("1,5"), "1.5");
        // The type follows the last extension in any letter case. "arquivo.pdf.zip" therefore
        // counts as a zip, which gets the general type, as does a name without an extension.
        QCOMPARE(RepairRecord::mediaType("Fatura.PDF"), "application/pdf");
        QCOMPARE(RepairRecord::mediaType("foto.JPEG"), "image/jpeg");
        QCOMPARE(RepairRecord::mediaType("ecra.png"), "image/png");
        QCOMPARE(RepairRecord::mediaType("notas"), "application/octet-stream");
        QCOMPARE(RepairRecord::mediaType("arquivo.pdf.zip"), "application/octet-stream");
    }

    void displayLabels()
    {
        // A blank Nome gives way to Nome_Entidade, in the same way as the blank aliases of a read.
        QCOMPARE(RepairRecord::displayLabel(Row{{"Nome", " "}, {"Nome_Entidade", "Ana"}}, u"Entidade"), "Ana");
        // The " : " between brand and model appears only when both are there; a model alone stands
        // by itself.
        QCOMPARE(RepairRecord::displayLabel(Row{{"Modelo", "A54"}}, u"Codigo_MM"), "A54");
        QCOMPARE(RepairRecord::displayLabel(Row{{"Marca", "Samsung"}, {"Modelo", "A54"}}, u"Codigo_MM"),
                 "Samsung : A54");
        QCOMPARE(RepairRecord::displayLabel(Row{}, u"Codigo_MM"), ""); // a label, empty
        // No label at all is a different answer from an empty one. Codigo_MM gives an empty text
        // for an empty row, while Estado gives none.
        QVERIFY(!RepairRecord::displayLabel(Row{}, u"Estado"));
        QVERIFY(!RepairRecord::displayLabel(Row{{"Descricao_Estado", "x"}}, u"Telefone"));
        // A blank repair company is passed over for Empresa, and the caller's own company is used
        // when the row names neither.
        QCOMPARE(RepairRecord::company(Row{{"Empresa_Reparacao", " "}, {"Empresa", "2"}}, "1"), "2");
        QCOMPARE(RepairRecord::company(Row{}, "1"), "1");
    }

    void options()
    {
        // The second row has a blank code and yields no option, the third uses the alias names for
        // code and label, and the fourth repeats code A with another label.
        const RowList rows{Row{{"Codigo", "A"}, {"Descricao", "Aberta"}},
                           Row{{"Codigo", " "}, {"Descricao", "Sem código"}},
                           Row{{"Tipo_Documento", "FT"}, {"Nome", "Fatura"}},
                           Row{{"Codigo", "A"}, {"Descricao", " Aberta de novo "}}};
        auto options = RepairRecord::options("Estado", rows, "A", std::nullopt);
        // The list opens with an empty choice. The repeated A keeps its first place but takes the
        // later label, trimmed, so four rows give two coded options.
        QCOMPARE(options, (QList<RepairOption>{{"", ""}, {"A", "Aberta de novo"}, {"FT", "Fatura"}}));

        // A code the list lacks is kept, labelled by the record or by itself.
        options = RepairRecord::options("Estado", rows, "X", QString("Perdida"));
        QCOMPARE(options.last(), (RepairOption{"X", "Perdida"}));
        options = RepairRecord::options("Estado", rows, "X", std::nullopt);
        QCOMPARE(options.last(), (RepairOption{"X", "X"}));
        // An empty label that was given is kept as it is; only nullopt makes the code stand in for
        // its label, as with X above.
        options = RepairRecord::options("Codigo_MM", {}, "77", QString());
        QCOMPARE(options, (QList<RepairOption>{{"", ""}, {"77", ""}}));

        QCOMPARE(RepairRecord::orderOptions().size(), 26);
        QCOMPARE(RepairRecord::orderOptions().first(), (RepairOption{"0", "0"}));
        // The order list has no empty choice at its head, so an empty list with current value "3"
        // gives that single option.
        QCOMPARE(RepairRecord::options("Ordem", {}, "3", std::nullopt), (QList<RepairOption>{{"3", "3"}}));
    }
};

QTEST_GUILESS_MAIN(TestRepairRecord)
#include "tst_repair_record.moc"
