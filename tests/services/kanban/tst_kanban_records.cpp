// The readers of board, card and field maps, and the display text of
// payload values.
#include "services/kanban/kanban_literal.h"
#include "services/kanban/kanban_records.h"

#include <QTest>

namespace {

// Checks the readers that sit on top of parsed payload maps: display text, cards, boards and
// fields. The maps are written as relaxed literals and go through KanbanLiteral::parse first, so a
// fault in the parser shows up here too. Readers take the map as it is and supply defaults,
// clamping and alternative key names when a property is asked for.
QVariantMap _map(const QString &literal)
{
    return KanbanLiteral::parse(literal).toMap();
}

} // namespace

class TestKanbanRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void displayText_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tags removed") << QVariant("<b>Urgente</b> <i>hoje</i>") << "Urgente hoje";
        QTest::newRow("no-break space") << QVariant("Loja&nbsp;Centro") << "Loja Centro";
        // Tags go before entities are decoded, or the final "<b>" would be stripped. Decoding is a
        // single pass: "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
        QTest::newRow("entities once each") << QVariant("A &amp;lt; B &lt;b&gt;") << "A &lt; B <b>";
        QTest::newRow("lone angle kept") << QVariant("3 < 4") << "3 < 4";
        // A payload null is a variant holding nullptr, which is not the same as the invalid
        // variant of an absent key below; both must read as empty text.
        QTest::newRow("null") << QVariant::fromValue(nullptr) << "";
        QTest::newRow("absent") << QVariant() << "";
        QTest::newRow("integer") << QVariant::fromValue(qint64(12)) << "12";
        QTest::newRow("trimmed") << QVariant("  x \n") << "x";
    }
    void displayText()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(kanbanText(value), text);
    }

    void cardProgress_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<double>("progress");
        QTest::newRow("text number") << "{progress: '42.5'}" << 42.5;
        QTest::newRow("integer") << "{progress: 80}" << 80.0;
        QTest::newRow("not a number") << "{progress: 'metade'}" << 0.0;
        // Progress is held between 0 and 100, so 130 reads as 100 and, in the next row, -5 as 0.
        QTest::newRow("above 100") << "{progress: 130}" << 100.0;
        QTest::newRow("below 0") << "{progress: -5}" << 0.0;
        QTest::newRow("absent") << "{}" << 0.0;
    }
    void cardProgress()
    {
        QFETCH(QString, card);
        QFETCH(double, progress);
        // The second member is the identifier of the board the card stands on; progress does not
        // need it.
        const KanbanCard read{_map(card), {}};
        QCOMPARE(read.progress(), progress);
    }

    void cardFlags()
    {
        const KanbanCard waiting{_map("{id: 9, title: '<b>Montra</b>', Wait: 'YES'}"), "1"};
        QCOMPARE(waiting.id(), QStringLiteral("9"));
        QCOMPARE(waiting.label(), QStringLiteral("Montra"));
        QVERIFY(waiting.locked());
        QVERIFY(!waiting.canceled());
        // Both names are given to show that label wins over title. A cancelled card is locked even
        // with no Wait entry.
        const KanbanCard cancelled{_map("{label: 'Caixa', title: 'x', Canceled: 'Yes'}"), "1"};
        QCOMPARE(cancelled.label(), QStringLiteral("Caixa"));
        QVERIFY(cancelled.canceled());
        QVERIFY(cancelled.locked());
    }

    void board()
    {
        // The 7 among the items is not a map and is skipped, leaving two cards, and each takes
        // over the board's identifier. No colour is given, so Navy is the default; numbers in
        // dragTo are read as text.
        const KanbanBoard board{_map("{id: 3, title: 'Em curso &amp; revisão', max: 10, "
                                     "item: [{id: 'a'}, 7, {id: 'b'}], dragTo: [4, '5']}")};
        QCOMPARE(board.id(), QStringLiteral("3"));
        QCOMPARE(board.title(), QStringLiteral("Em curso & revisão"));
        QCOMPARE(board.color(), QStringLiteral("Navy"));
        QCOMPARE(board.capacity(), QStringLiteral("10"));
        const QList<KanbanCard> cards = board.cards();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(1).id(), QStringLiteral("b"));
        QCOMPARE(cards.at(1).boardId, QStringLiteral("3"));
        QCOMPARE(board.destinations(), QStringList({"4", "5"}));
        // Values that are not lists give nothing rather than failing.
        const KanbanBoard odd{_map("{id: 1, item: 'x', dragTo: 2}")};
        QVERIFY(odd.cards().isEmpty());
        QVERIFY(odd.destinations().isEmpty());
    }

    void field()
    {
        const KanbanField plain{_map("{bind: 'obs', value: 12}"), {}};
        QCOMPARE(plain.type(), QStringLiteral("text"));
        QCOMPARE(plain.value(), QStringLiteral("12"));
        QVERIFY(plain.writable());
        const KanbanField list{_map("{bind: 'p', type: 'LOV', ReadOnly: 'True', readonly: 0, required: 'TRUE', "
                                    "options: [{value: 'H', Name: 'Alta'}, {value: 'L', label: 'Baixa'}, {value: 'M'}, 3]}"),
                               {}};
        QCOMPARE(list.type(), QStringLiteral("lov"));
        QVERIFY(list.readOnly());
        QVERIFY(list.required());
        QCOMPARE(list.options(), (QList<KanbanOption>{{"H", "Alta"}, {"L", "Baixa"}, {"M", "Sem descrição"}}));
        const KanbanField lower{_map("{readonly: '1', object: 'true'}"), {}};
        QVERIFY(lower.readOnly());
        QVERIFY(lower.object());
        QVERIFY(!lower.writable());
    }
};

QTEST_GUILESS_MAIN(TestKanbanRecords)
#include "tst_kanban_records.moc"
