// The editor of a component, compatible or industrialisation line without a
// window: its starting values, the number checks, the result in wire order,
// and the one flag reader and number comparison the lists share.
#include "services/catalog/catalog_line_editor.h"
#include "services/catalog/catalog_line_values.h"

#include <QTest>

// Drives the line editor as a dialog would: a state is built from a form and an optional stored
// line, an article is chosen, texts are set, and save returns either the row to send or nothing.
// After a refusal the state tells the reason and which fields are marked. The three forms differ
// in their fields, article key and number limits, so the tables name the form and each test builds
// its own state from it. Row is declared as a metatype so that a test table can carry whole lines.
Q_DECLARE_METATYPE(Row)

class TestCatalogLineEditor : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Case and surrounding blanks are ignored, and only 1, true, sim and yes count as set.
    // Anything else reads as off, even y or 2.
    void flags_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("set");
        for (const char *on : {"1", "true", " TRUE ", "Sim", "yes", "YES"})
            QTest::newRow(on) << QString::fromLatin1(on) << true;
        for (const char *off : {"", "0", "false", "não", "y", "2"})
            QTest::newRow(*off ? off : "missing") << QString::fromUtf8(off) << false;
    }
    void flags()
    {
        QFETCH(QString, text);
        QFETCH(bool, set);
        QCOMPARE(CatalogLineValue::flag(text), set);
    }

    void sameNumber_data()
    {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QString>("read");
        QTest::addColumn<bool>("same");
        // Zeros at either end and the kind of decimal mark do not make two numbers differ, so a
        // value read back in another layout still counts as the one sent.
        QTest::newRow("trailing zeros") << "2.5" << "2.50000" << true;
        QTest::newRow("comma read back") << "2.5" << "2,5" << true;
        QTest::newRow("leading zero") << "0.5" << "00.50" << true;
        QTest::newRow("whole number") << "3" << "3.000" << true;
        QTest::newRow("another value") << "2.5" << "2.51" << false;
        // Past a double's digits the decimals still differ.
        QTest::newRow("fifteen digits and four decimals") << "123456789012345.0001" << "123456789012345.0002" << false;
        // A missing value is not zero: if 0 was sent and nothing came back, the two differ.
        QTest::newRow("missing") << "0" << "" << false;
        // Texts that are not numbers are compared as text, without the blanks around them.
        QTest::newRow("same text") << "n/a" << " n/a " << true;
    }
    void sameNumber()
    {
        QFETCH(QString, sent);
        QFETCH(QString, read);
        QFETCH(bool, same);
        QCOMPARE(CatalogLineValue::sameNumber(sent, read), same);
    }

    // A new line starts ticked, and so does a stored line without the flag:
    // saved untouched, it goes out as shown.
    void startingValues()
    {
        // With no stored line the state is not editing, and the fields start from the form's
        // defaults.
        CatalogLineEditorState fresh(CatalogLineForm::component(), std::nullopt);
        QVERIFY(!fresh.editing());
        QCOMPARE(fresh.text("Quantidade"), "1");
        QCOMPARE(fresh.text("Factor"), "1");
        QCOMPARE(fresh.text("Resto"), "0");
        QVERIFY(fresh.flag("Apresenta") && fresh.flag("Fixo"));

        CatalogLineEditorState stored(CatalogLineForm::component(),
                                      Row{{"Referencia_Componente", "C1"}, {"Descricao", "Copo"}, {"Apresenta", "Sim"},
                                          {"Quantidade", "2,5"}});
        QCOMPARE(stored.target(), "C1");
        QCOMPARE(stored.description(), "Copo");
        // The stored text is shown as it came; the comma becomes a point only in the saved row.
        QCOMPARE(stored.text("Quantidade"), "2,5");
        // The stored line has no Factor, so the default of a new line fills the gap.
        QCOMPARE(stored.text("Factor"), "1");
        QVERIFY(stored.flag("Apresenta"));
        QVERIFY(stored.flag("Fixo"));

        CatalogLineEditorState industry(CatalogLineForm::industry(), Row{{"Referencia_Industria", "F1"}, {"Fixo", "true"}});
        QVERIFY(industry.flag("Fixo"));
        // The article comes from the stored line's Referencia_Industria, so save succeeds without
        // a call to choose.
        QCOMPARE(industry.save()->value(u"Fixo"), "true");
    }

    // The flag sent when a stored line is opened and saved untouched.
    void untouchedFlagSent_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<Row>("line");
        QTest::addColumn<QString>("sent");
        // A missing Fixo and an empty one are not the same: missing takes the ticked default and
        // sends true, while a field that is present but empty reads as off and sends false.
        QTest::newRow("component without Fixo") << "component" << Row{{"Referencia_Componente", "C1"}, {"Data", "D1"}}
                                                << "true";
        QTest::newRow("component with Fixo empty")
            << "component" << Row{{"Referencia_Componente", "C1"}, {"Fixo", ""}} << "false";
        QTest::newRow("component with Fixo 0") << "component" << Row{{"Referencia_Componente", "C1"}, {"Fixo", "0"}}
                                               << "false";
        QTest::newRow("industry without Fixo") << "industry" << Row{{"Referencia_Industria", "F1"}} << "true";
        // The flag goes out normalised, so the stored spelling is not sent back.
        QTest::newRow("industry with Fixo sim") << "industry" << Row{{"Referencia_Industria", "F1"}, {"Fixo", " Sim "}}
                                                << "true";
    }
    void untouchedFlagSent()
    {
        QFETCH(QString, form);
        QFETCH(Row, line);
        QFETCH(QString, sent);
        CatalogLineEditorState state(form == u"industry" ? CatalogLineForm::industry() : CatalogLineForm::component(),
                                     line);
        const std::optional<Row> result = state.save();
        // The result must be known to hold a row before the next line reads from it.
        QVERIFY(result);
        QCOMPARE(result->value(u"Fixo"), sent);
    }

    void numberChecks_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent"); // empty: refused
        // Blanks are trimmed and the comma is sent as a point. The limits on digits before and
        // after the mark depend on the field: Quantidade takes thirteen and five, while
        // Preco_Custo takes fifteen whole digits.
        QTest::newRow("comma becomes a point") << "component" << "Quantidade" << " 2,5 " << "2.5";
        QTest::newRow("five decimals") << "industry" << "Quantidade" << "1,12345" << "1.12345";
        QTest::newRow("six decimals") << "component" << "Quantidade" << "2,123456" << "";
        QTest::newRow("minus sign") << "component" << "Quantidade" << "-1" << "";
        QTest::newRow("emptied") << "component" << "Factor" << " " << "";
        QTest::newRow("bare point") << "industry" << "Quantidade" << "1." << "";
        // Grouping is refused rather than interpreted, so 1.000,5 is never sent as some other
        // amount.
        QTest::newRow("grouped") << "industry" << "Preco_Custo" << "1.000,5" << "";
        QTest::newRow("thirteen digits") << "industry" << "Quantidade" << "1234567890123" << "1234567890123";
        QTest::newRow("fourteen digits") << "industry" << "Quantidade" << "12345678901234" << "";
        QTest::newRow("factor of five digits") << "industry" << "Factor" << "12345" << "";
        QTest::newRow("cost of fifteen digits") << "industry" << "Preco_Custo" << "123456789012345.1234"
                                                << "123456789012345.1234";
        QTest::newRow("price of three decimals") << "component" << "Preco_Venda" << "1.125" << "";
    }
    void numberChecks()
    {
        QFETCH(QString, form);
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        CatalogLineEditorState state(form == u"industry" ? CatalogLineForm::industry() : CatalogLineForm::component(),
                                     std::nullopt);
        // An article has to be chosen first, since save would otherwise stop at noArticle and
        // never reach the number. Codigo is accepted here as the article's code; noArticle passes
        // it as Referencia.
        state.choose(Row{{"Codigo", "C1"}, {"Nome", "Copo"}});
        state.setText(key, text);
        const std::optional<Row> result = state.save();
        if (sent.isEmpty()) {
            QVERIFY(!result);
            QCOMPARE(state.check(), CatalogLineEditorState::Check::invalidNumber);
            // Only the field under test is marked, which also shows that the defaults of the
            // others pass their checks.
            QCOMPARE(state.invalid(), QSet<QString>{key});
            // Still wrong, the field keeps its mark; put right, it loses it
            // before any save.
            state.setText(key, text + QStringLiteral("x"));
            QCOMPARE(state.invalid(), QSet<QString>{key});
            // A marked field is checked again on each change, and 3 is within the limits of every
            // field in the table.
            state.setText(key, QStringLiteral("3"));
            QVERIFY(state.invalid().isEmpty());
        } else {
            QVERIFY(result);
            QCOMPARE(result->value(key), sent);
        }
    }

    // Without an article nothing else is checked.
    void noArticle()
    {
        CatalogLineEditorState state(CatalogLineForm::industry(), std::nullopt);
        // This quantity would be refused on its own, so the empty set of marks below proves that
        // the missing article ended the check first.
        state.setText("Quantidade", "-1");
        QVERIFY(!state.save());
        QCOMPARE(state.check(), CatalogLineEditorState::Check::noArticle);
        QVERIFY(state.invalid().isEmpty());
        // An article without a description is still an article.
        state.choose(Row{{"Referencia", "F9"}});
        // The bad quantity is still in the state and has to be put right before save can succeed.
        state.setText("Quantidade", "1");
        QVERIFY(state.description().isEmpty());
        QCOMPARE(state.save()->value(u"Referencia_Industria"), "F9");
    }

    void resultOrder_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("change");
        QTest::addColumn<QStringList>("keys");
        // A new line has no Data. A changed one carries it as its last key, even though the stored
        // line built below has none.
        QTest::newRow("new component") << "component" << false
                                       << QStringList{"Referencia_Componente", "Quantidade", "Factor", "Largura",
                                                      "Altura", "Resto", "Preco_Venda", "Apresenta", "Fixo"};
        QTest::newRow("new compatible") << "compatible" << false
                                        << QStringList{"Referencia_Compativeis", "Observacoes"};
        QTest::newRow("changed industrialisation")
            << "industry" << true
            << QStringList{"Referencia_Industria", "Quantidade", "Factor", "Largura", "Altura", "Preco_Custo", "Resto",
                           "Fixo", "Data"};
    }
    void resultOrder()
    {
        QFETCH(QString, form);
        QFETCH(bool, change);
        QFETCH(QStringList, keys);
        const CatalogLineForm &lineForm = form == u"component"    ? CatalogLineForm::component()
                                          : form == u"compatible" ? CatalogLineForm::compatible()
                                                                  : CatalogLineForm::industry();
        std::optional<Row> line;
        // The stored line is given under the form's own article key, which is what makes the state
        // an edit of an existing line.
        if (change)
            line = Row{{lineForm.targetKey, "X1"}, {"Descricao", "Artigo"}};
        CatalogLineEditorState state(lineForm, line);
        state.choose(Row{{"Referencia", "X1"}});
        // The remark is set for every form, but only the compatible one has such a field; the
        // comparison of keys shows that the others leave it out of the row.
        state.setText("Observacoes", QString(250, u'a'));
        const std::optional<Row> result = state.save();
        QVERIFY(result);
        // The keys are compared in sequence, so a field moved within a form fails here even if its
        // value is right.
        QCOMPARE(result->keys(), keys);
        // A remark that is too long is cut to the limit, unlike a number, which is refused: the
        // 250 letters do not stop the save.
        if (lineForm.remark)
            QCOMPARE(result->value(u"Observacoes").size(), CatalogLineEditorState::remarkLength);
    }
};

// This supplies the program's main function, which builds the test object and runs its private
// slots.
QTEST_MAIN(TestCatalogLineEditor)
#include "tst_catalog_line_editor.moc"
