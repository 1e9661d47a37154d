// The search-and-pick dialog: when it searches, what it shows, the local
// narrowing, selection with confirmation, and failures.
#include "services/client/brevant_exception.h"
#include "texts/pos_locale_controller.h"
#include "widgets/row_search_dialog.h"
#include "widgets/shipped_icon.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <stdexcept>

namespace {

// What the dialog's search function and a test share: texts logs each searched text in order, rows
// is the reply to give, and a non-null failure is thrown instead of it. It is held by shared_ptr,
// so a test can change rows or failure between two searches and the next one sees the change.
struct Searches {
    QStringList texts;
    RowList rows;
    std::exception_ptr failure;
};

// Both parameters are taken by value because a coroutine keeps its own copies in its frame, while
// a reference could outlive what it refers to.
QCoro::Task<RowList> _search(std::shared_ptr<Searches> searches, QString text)
{
    // Logged before the failure check, so a search that fails is counted too.
    searches->texts.append(text);
    if (searches->failure)
        std::rethrow_exception(searches->failure);
    // A copy: a returned member would be moved out.
    const RowList rows = searches->rows;
    co_return rows;
}

// Codes run from 1 to count, one ahead of the list position: _customers(5)[3] has code 4.
RowList _customers(int count)
{
    RowList rows;
    for (int i = 1; i <= count; ++i)
        rows.append(Row{{"Codigo", QString::number(i)}, {"Nome", QStringLiteral("Cliente %1").arg(i)}});
    return rows;
}

} // namespace

class TestRowSearchDialog : public QObject {
    Q_OBJECT

    std::shared_ptr<Searches> _searches;

    // The same two columns serve every test. A minimum of 0 lets the empty text be searched, a
    // minimum of 3 holds back "jo".
    RowPickRequest _request(int minimum, bool confirmation = false, QString query = {})
    {
        RowPickRequest request;
        request.title = "Escolher cliente com documentos abertos";
        request.hint = "Nome, código ou contribuinte";
        request.query = query;
        request.minimum = minimum;
        request.requiresConfirmation = confirmation;
        // Each column names alternative keys; a row with "Entidade" and no "Codigo" still has a
        // code.
        request.columns = {BvColumn{"Código", {"Codigo", "Entidade"}}, BvColumn{"Nome", {"Nome", "Descricao"}}};
        // A local copy, so that the lambda holds this test's Searches itself and not the test
        // object, whose member init() replaces.
        auto searches = _searches;
        request.search = [searches](QString text) { return _search(searches, std::move(text)); };
        return request;
    }

    // QLineEdit::setText emits textChanged but not textEdited, so this stands for typing only
    // where the dialog does not rely on textEdited.
    static void _type(RowSearchDialog &dialog, const QString &text) { dialog.searchBox()->setText(text); }

private Q_SLOTS:
    // The expected messages below are Portuguese, so the language must not depend on the machine
    // running the tests.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    // Runs before each test function and each data row, so no logged text, reply or failure
    // carries over.
    void init() { _searches = std::make_shared<Searches>(); }

    void emptySearchRunsAtOnceAndShowsFifty()
    {
        _searches->rows = _customers(80);
        RowSearchDialog dialog(_request(0));
        // The reply holds 80 rows and only 50 are shown. Polling runs the event loop until they
        // arrive.
        QTRY_COMPARE(dialog.shownRows().size(), 50);
        QCOMPARE(_searches->texts, QStringList{""});
        QCOMPARE(dialog.list()->count(), 50);
        QCOMPARE(dialog.list()->item(0)->text(), "1\nCliente 1");
        // The hint labels the box: a label above it, not only a placeholder.
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("row-search-label"));
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Nome, código ou contribuinte"));
        QCOMPARE(label->buddy(), dialog.searchBox());
        // The title heads the dialog itself, not only its window's bar.
        auto *title = dialog.findChild<QLabel *>(QStringLiteral("row-search-title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Escolher cliente com documentos abertos"));
    }

    void shortTextAndPercentNeverSearch()
    {
        RowSearchDialog dialog(_request(3, false, "jo"));
        // That nothing happens cannot be polled for, so a fixed wait gives a delayed search the
        // time to show up.
        QTest::qWait(400);
        QVERIFY(_searches->texts.isEmpty());
        QCOMPARE(dialog.emptyText(), "Digite pelo menos 3 caracteres.");
        RowSearchDialog any(_request(0));
        // The opening search must be over first: it sets the count to 1, which "%" then has to
        // leave unchanged, even when searchNow() asks for it outright.
        QTRY_COMPARE(_searches->texts.size(), 1);
        _type(any, "%");
        any.searchNow();
        QTest::qWait(400);
        QCOMPARE(_searches->texts.size(), 1);
        QVERIFY(any.shownRows().isEmpty());
    }

    void narrowsFoldedAndKeepsAllWhenNothingMatches()
    {
        _searches->rows = {Row{{"Codigo", "1"}, {"Nome", "JOÃO SILVA"}, {"Nota", "x"}},
                           Row{{"Codigo", "2"}, {"Nome", "Maria"}}};
        RowSearchDialog dialog(_request(3, false, "joao"));
        // The search replies with both rows whatever the text is, so the narrowing is the dialog's
        // own: "joao" matches "JOÃO SILVA" without regard to case or accents.
        QTRY_COMPARE(dialog.shownRows().size(), 1);
        _type(dialog, "joão");
        // Waits on the number of searches, because one row is already shown from the text before
        // and a wait on the rows would pass at once.
        QTRY_COMPARE(_searches->texts.size(), 2);
        QCOMPARE(dialog.shownRows().size(), 1);
        _type(dialog, "zzz");
        QTRY_COMPARE(_searches->texts.size(), 3);
        QCOMPARE(dialog.shownRows().size(), 2);
        // A tap returns the whole row, keys no column shows included.
        _type(dialog, "joao");
        QTRY_COMPARE(dialog.shownRows().size(), 1);
        // Without confirmation, choosing a row also accepts the dialog.
        dialog.choose(0);
        QCOMPARE(dialog.chosen().value_or(Row()).value(u"Nota"), "x");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void confirmationSelectsPreferredThenKeepsTheSelection()
    {
        _searches->rows = _customers(5);
        RowPickRequest request = _request(0, true);
        // The blanks around the code must not keep it from matching code 3.
        request.preferredCode = " 3 ";
        RowSearchDialog dialog(request);
        QTRY_VERIFY(dialog.selectedRow().has_value());
        QCOMPARE(RowSearchDialog::rowCode(*dialog.selectedRow()), "3");
        // The second line, code 2. With confirmation this only selects, so chosen() stays empty.
        dialog.choose(1);
        QCOMPARE(RowSearchDialog::rowCode(*dialog.selectedRow()), "2");
        QVERIFY(!dialog.chosen());
        // A new search that still holds code 2 keeps it selected.
        _searches->rows = {_customers(5)[3], _customers(5)[2], _customers(5)[1]};
        dialog.searchNow();
        QTRY_COMPARE(dialog.shownRows().size(), 3);
        QCOMPARE(RowSearchDialog::rowCode(*dialog.selectedRow()), "2");
        // The radio mark: the program's own, filled for the selected row.
        const auto mark = [&dialog](int row) { return dialog.list()->item(row)->icon().pixmap(16, 16).toImage(); };
        QCOMPARE(mark(2), ShippedIcon::icon(QStringLiteral("radio-on")).pixmap(16, 16).toImage());
        QCOMPARE(mark(0), ShippedIcon::icon(QStringLiteral("radio-off")).pixmap(16, 16).toImage());
        // Without this, two icons that both came out blank would pass the comparisons above.
        QVERIFY(mark(0) != mark(2));
    }

    void okWaitsForASelectionThatSurvivesAnEmptyList()
    {
        RowPickRequest request = _request(3, true);
        request.initialRows = {};
        RowSearchDialog dialog(request);
        QVERIFY(!dialog.okButton()->isEnabled());
        _searches->rows = _customers(2);
        _type(dialog, "cli");
        QTRY_COMPARE(dialog.shownRows().size(), 2);
        dialog.choose(1);
        QVERIFY(dialog.okButton()->isEnabled());
        // One character is below the minimum of 3, so the list empties at once, with no search to
        // wait for, while the selection stays.
        _type(dialog, "c");
        QVERIFY(dialog.shownRows().isEmpty());
        QVERIFY(dialog.okButton()->isEnabled());
        dialog.okButton()->click();
        QCOMPARE(RowSearchDialog::rowCode(dialog.chosen().value_or(Row())), "2");
    }

    void initialRowsShowBeforeAnySearch()
    {
        RowPickRequest request = _request(3, true);
        request.initialRows = {Row{{"Entidade", "C9"}, {"Nome", "Padaria"}}};
        request.preferredCode = "C9";
        RowSearchDialog dialog(request);
        // Checked without running the event loop: the rows and the selection are there as soon as
        // the constructor returns.
        QCOMPARE(dialog.shownRows().size(), 1);
        QCOMPARE(RowSearchDialog::rowCode(dialog.selectedRow().value_or(Row())), "C9");
        QVERIFY(_searches->texts.isEmpty());
    }

    void failuresShowInPlaceOfTheList_data()
    {
        QTest::addColumn<bool>("backOffice");
        QTest::addColumn<QString>("message");
        // A BrevantException shows its own text; any other exception, here "socket", gives way to
        // a general message.
        QTest::newRow("back-office error") << true << "Sem permissão";
        QTest::newRow("other failure") << false << "O serviço não respondeu ao pedido. Tente novamente.";
    }

    void failuresShowInPlaceOfTheList()
    {
        QFETCH(bool, backOffice);
        QFETCH(QString, message);
        _searches->rows = _customers(3);
        RowSearchDialog dialog(_request(0));
        // A good search comes first, so that there are rows for the failure to replace.
        QTRY_COMPARE(dialog.shownRows().size(), 3);
        _searches->failure = backOffice ? std::make_exception_ptr(BrevantException("Sem permissão"))
                                        : std::make_exception_ptr(std::runtime_error("socket"));
        dialog.searchNow();
        QTRY_VERIFY(dialog.message().has_value());
        QVERIFY(dialog.shownRows().isEmpty());
        QVERIFY(dialog.emptyText().contains(message));
        QVERIFY(!dialog.loading());
    }
};

QTEST_MAIN(TestRowSearchDialog)
#include "tst_row_search_dialog.moc"
