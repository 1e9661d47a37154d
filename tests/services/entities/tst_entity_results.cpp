// The entity list's filter chips and its natural, accent- and case-blind
// order.
#include "services/entities/entity_results.h"

#include <QTest>
#include <algorithm>
#include <numeric>
#include <random>

using EntityResultOrder::_fold;
using EntityResultOrder::_naturalCompare;
using EntityResultOrder::_naturalKey;

namespace {

// Gives each row its input position as text under "i", so that a test can state an order as
// positions even where names are equal, blank or differ only in case.
RowList _named(const QStringList &names)
{
    RowList rows;
    for (qsizetype i = 0; i < names.size(); ++i)
        rows.append(Row{{QStringLiteral("Nome"), names[i]}, {QStringLiteral("i"), QString::number(i)}});
    return rows;
}

// Reads the positions given by _named back in list order: "2,1,0" means the third input row now
// stands first.
QStringList _order(const RowList &rows)
{
    QStringList order;
    for (const Row &row : rows)
        order << row.value(u"i");
    return order;
}

// A string compare promises only the sign of its result, while the test tables hold exactly -1, 0
// or 1, so the result is reduced to these before the two are compared.
int _sign(int value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

const EntitySortKey _byName = [](const Row &row) { return row.value(u"Nome"); };

} // namespace

// Qt Test runs a slot once for each row that its _data partner adds. The first tests pin down
// folding, comparison and keys on single texts. The later ones use the comparison as the reference
// for sorting, and filtering with a fresh sort as the reference for the index, so a wrong
// comparison can also upset the later tests.
class TestEntityResults : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void folds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("trim and lower") << "  Álvaro "
                                        << "alvaro";
        QTest::newRow("every listed accent") << "ÁÀÂÃÄÅ éèêë íìîï óòôõö úùûü Çç Ññ"
                                             << "aaaaaa eeee iiii ooooo uuuu cc nn";
        // Here the accents are separate code points after their letter (e then U+0301, u then
        // U+0308), so folding must handle this form as well as the single accented letters of the
        // row above.
        QTest::newRow("combining marks") << QString::fromUtf8("Jose\u0301 Mu\u0308ller") << "jose muller";
        QTest::newRow("white space runs") << "Ana \t Maria\n\nSilva"
                                          << "ana maria silva";
        // Case folding still applies to these letters, but their shape stays. Ý keeps its accent
        // although Unicode can split it into Y and a mark, so folding is not a general removal of
        // accents.
        QTest::newRow("other letters stay") << "Straße Æsir Ørsted Ýr"
                                            << "straße æsir ørsted ýr";
    }
    void folds()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(_fold(text), folded);
    }

    void comparesNaturally_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("1 < 2") << "item 1"
                               << "item 2" << -1;
        QTest::newRow("2 < 10") << "item 2"
                                << "item 10" << -1;
        QTest::newRow("10 > 9") << "item 10"
                                << "item 9" << 1;
        // Two different texts may compare as 0. The sort tests lean on this: a7 and a007 are ties
        // there and must keep their input order.
        QTest::newRow("leading zeros equal") << "a007"
                                             << "a7" << 0;
        QTest::newRow("000 is 0") << "x000"
                                  << "x0" << 0;
        // The leading numbers 9 and 10 decide before the letter is looked at. A plain comparison
        // of characters would say the opposite, as '9' comes after '1'.
        QTest::newRow("9a < 10") << "9a"
                                 << "10" << -1;
        QTest::newRow("fewer runs first") << "abc"
                                          << "abc1" << -1;
        QTest::newRow("digit before letter") << "1abc"
                                             << "abc" << -1;
        QTest::newRow("prefix run first") << "ab"
                                          << "abc" << -1;
        // Thirty digits do not fit a 64-bit integer and the two differ only in the last one, so
        // the value has to be compared without converting the run to such a number.
        QTest::newRow("long numbers by value") << "n 123456789012345678901234567890"
                                               << "n 123456789012345678901234567891" << -1;
        // With no leading zeros, the run with more digits is the larger, although here it begins
        // with 1 and the other with 9.
        QTest::newRow("longer number is larger") << "n 99999999999999999999"
                                                 << "n 100000000000000000000" << -1;
        QTest::newRow("code units") << "b"
                                    << "a" << 1;
        QTest::newRow("equal") << "ana maria"
                               << "ana maria" << 0;
        QTest::newRow("empty before text") << ""
                                           << "a" << -1;
    }
    void comparesNaturally()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        QCOMPARE(_naturalCompare(a, b), order);
        // Swapping the sides must negate the result. A comparison without this symmetry would not
        // be a valid order for a sort.
        QCOMPARE(_naturalCompare(b, a), -order);
        // The encoded key has to agree with the direct comparison in both directions and on
        // equality: a007 and a7 must give equal keys, not merely neighbouring ones.
        QCOMPARE(_sign(_naturalKey(a).compare(_naturalKey(b))), order);
    }

    // Sorting compares encoded keys; they must order as the comparison does.
    void encodedKeysOrderAsTheComparison()
    {
        // Few characters make shared prefixes, leading zeros and equal texts frequent. The digits,
        // space, hyphen and ç also bring many changes between kinds of run.
        const QString alphabet = QStringLiteral("ab09 -z\u00e7");
        // The fixed seed gives the same pairs on every run, so a failing pair can be reproduced.
        std::mt19937 random(7);
        auto text = [&] {
            QString out;
            // Lengths run from 0 to 6, so empty texts are compared too.
            const int length = int(random() % 7);
            for (int i = 0; i < length; ++i)
                out += alphabet[int(random() % alphabet.size())];
            return out;
        };
        for (int i = 0; i < 20000; ++i) {
            const QString a = text();
            const QString b = text();
            // The texts go in unfolded, so leading spaces and runs of spaces also reach the
            // comparison and the keys.
            const int expected = _naturalCompare(a, b);
            if (_sign(_naturalKey(a).compare(_naturalKey(b))) != expected)
                QFAIL(qPrintable(QStringLiteral("'%1' vs '%2'").arg(a, b)));
        }
    }

    void sorts_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("ascending");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("natural, case-blind")
            << QStringList{"Item 10", "item 2", "Item 1"} << true << QStringList{"2", "1", "0"};
        QTest::newRow("descending") << QStringList{"Item 10", "item 2", "Item 1"} << false
                                    << QStringList{"0", "1", "2"};
        // Folded, the names begin alb, alv, bru and car, which gives 2, 1, 0, 3. By raw code units
        // Á (U+00C1) would come after every plain letter and Álvaro would be last.
        QTest::newRow("accents among their letter")
            << QStringList{"Bruno", "Álvaro", "Alberto", "Carla"} << true << QStringList{"2", "1", "0", "3"};
        QTest::newRow("ties keep input order") << QStringList{"a7", "B", "a007", "ana  maria", "Ana Maria"} << true
                                               << QStringList{"0", "2", "3", "4", "1"};
        // Descending reverses the groups but not the rows inside them: B, then 3 and 4, then 0 and
        // 2. Reversing the ascending result would wrongly give 1, 4, 3, 2, 0.
        QTest::newRow("ties keep input order descending") << QStringList{"a7", "B", "a007", "ana  maria", "Ana Maria"}
                                                          << false << QStringList{"1", "3", "4", "0", "2"};
        // Past the first sixteen letters, and letters beyond Latin-1.
        QTest::newRow("long keys differ late")
            << QStringList{"Restaurante Central Lisboa 10", "Restaurante Central Lisboa 9", "Restaurante Central"}
            << true << QStringList{"2", "1", "0"};
        // Plain zeta comes first, then the Greek letters by code unit after lowering: α, ζ, ω. The
        // lone ζ precedes ζeta because it is a prefix of it, hence 2, 3, 4, 0, 1.
        QTest::newRow("other scripts after Latin")
            << QStringList{"ζeta", "Ωmega", "zeta", "Αlfa", "ζ"} << true << QStringList{"2", "3", "4", "0", "1"};
        QTest::newRow("empty keys last") << QStringList{"", "b", "  ", "a"} << true << QStringList{"3", "1", "0", "2"};
        // Both "" and the two spaces fold to an empty key. They stay at the end, in input order,
        // when the direction turns, so empty keys cannot be handled by simply inverting the
        // comparison.
        QTest::newRow("empty keys last descending")
            << QStringList{"", "b", "  ", "a"} << false << QStringList{"1", "3", "0", "2"};
    }
    void sorts()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, ascending);
        QFETCH(QStringList, order);
        const RowList rows = _named(names);
        // Kept to show below that sorting returns a new order and leaves the caller's list as it
        // was.
        const RowList before = rows;
        QCOMPARE(_order(sortEntityResults(rows, ascending, _byName)), order);
        QCOMPARE(rows, before);
    }

    void filters_data()
    {
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("column");
        // The chip travels as an int, which needs no metatype declaration, and is cast back in the
        // test.
        QTest::newRow("open") << int(EntityResultFilter::open) << "Documento_Aberto";
        // The debt chip reads Documento_Fechado, while Documento_Divida belongs to the overdue
        // chip. The pairing cannot be guessed from the names, so it is fixed here.
        QTest::newRow("debt") << int(EntityResultFilter::debt) << "Documento_Fechado";
        QTest::newRow("overdue") << int(EntityResultFilter::overdue) << "Documento_Divida";
    }
    void filters()
    {
        QFETCH(int, filter);
        QFETCH(QString, column);
        // Only the text 1, once trimmed, counts as set. The rows with "true", "0", an empty value
        // or no such column are dropped, which leaves 0 and 4.
        const RowList rows{Row{{"i", "0"}, {column, " 1 "}}, Row{{"i", "1"}, {column, "true"}},
                           Row{{"i", "2"}, {column, "0"}},   Row{{"i", "3"}},
                           Row{{"i", "4"}, {column, "1"}},   Row{{"i", "5"}, {column, ""}}};
        QCOMPARE(_order(filterEntitySearchResults(rows, EntityResultFilter(filter))), (QStringList{"0", "4"}));
        QCOMPARE(EntityResultFilters::column(EntityResultFilter(filter)), column);
    }

    void allKeepsTheSameList()
    {
        const RowList rows = _named({"a", "b"});
        const RowList all = filterEntitySearchResults(rows, EntityResultFilter::all);
        // Equal data pointers show that the list is shared and its rows are not copied when there
        // is nothing to filter out.
        QCOMPARE(all.constData(), rows.constData());
        QCOMPARE(EntityResultFilters::values(),
                 (QList<EntityResultFilter>{EntityResultFilter::all, EntityResultFilter::open, EntityResultFilter::debt,
                                            EntityResultFilter::overdue}));
        QCOMPARE(EntityResultFilters::label(EntityResultFilter::debt), QStringLiteral("Dívida"));
    }
    // One set seen through several chips and columns: each view matches
    // filtering then sorting the rows afresh (ties by input order, empty
    // keys last, either way), and each column's keys are made once.
    void indexBuildsKeysOnceAndKeepsTheOrder()
    {
        const QStringList names{"a7", "B", "", "a007", "ana  maria", "Ana Maria", "b", "  "};
        RowList rows = _named(names);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            // Rows 0, 3 and 6 get "0", so the open chip keeps the five rows 1, 2, 4, 5 and 7. The
            // key counts at the end depend on this.
            rows[i].insert(QStringLiteral("Documento_Aberto"), i % 3 == 0 ? QStringLiteral("0") : QStringLiteral("1"));
            // The codes run 10, 9, 8, 7 and then repeat, so every code is shared by two rows and
            // 10 must sort after 9 by value.
            rows[i].insert(QStringLiteral("Codigo"), QString::number(10 - i % 4));
        }
        // Counts the calls of the key functions. It is captured by reference, so it must outlive
        // the functions that byColumn returns.
        int made = 0;
        const auto byColumn = [&made](const QString &column) {
            return EntitySortKey([&made, column](const Row &row) {
                ++made;
                return row.value(column == u"name" ? u"Nome" : u"Codigo");
            });
        };
        EntityResultIndex index(rows);
        // With no column there is nothing to order by, so an empty key function is enough and the
        // index hands out the original storage.
        QCOMPARE(index.display(EntityResultFilter::all, {}, true, {}).constData(), rows.constData());
        struct View {
            EntityResultFilter filter;
            QString column;
            bool ascending;
        };
        // Name and code are each seen first under the all chip, so all their keys are made at once
        // and the later views of that column can reuse them.
        const QList<View> views{{EntityResultFilter::all, "name", true},   {EntityResultFilter::open, "name", true},
                                {EntityResultFilter::open, "name", false}, {EntityResultFilter::all, "code", false},
                                {EntityResultFilter::open, "code", true},  {EntityResultFilter::open, {}, true},
                                {EntityResultFilter::all, "name", false}};
        const auto check = [&](EntityResultIndex &index, const QList<View> &views) {
            for (const View &view : views) {
                const RowList kept = filterEntitySearchResults(rows, view.filter);
                const int before = made;
                const QStringList expected = _order(
                    view.column.isEmpty() ? kept : sortEntityResults(kept, view.ascending, byColumn(view.column)));
                // The reference sort calls the same counting key functions. Its calls are taken
                // off again so that made tells only what the index did.
                made = before;
                const QStringList shown =
                    _order(index.display(view.filter, view.column, view.ascending, byColumn(view.column)));
                QVERIFY2(shown == expected,
                         qPrintable(view.column + QStringLiteral(": ") + shown.join(u',') + QStringLiteral(" != ")
                                    + expected.join(u',')));
            }
        };
        check(index, views);
        // Eight keys for name and eight for code make 16. The view without a column adds none.
        QCOMPARE(made, 2 * rows.size());
        // Ordered first under a chip: only the rows it keeps, until another
        // chip needs them all.
        EntityResultIndex underChip(rows);
        made = 0;
        // The first view makes five keys and its descending twin none. The all chip then needs
        // keys for all eight rows, and the last two views reuse those. No row has the debt column,
        // so the last view is empty.
        check(underChip, {{EntityResultFilter::open, "name", true},
                          {EntityResultFilter::open, "name", false},
                          {EntityResultFilter::all, "name", true},
                          {EntityResultFilter::open, "name", true},
                          {EntityResultFilter::debt, "name", false}});
        // The total is 5 + 8 = 13, not 8: the step from the chip to all rows makes every key again
        // instead of adding the three that were left out.
        QCOMPARE(made, 5 + rows.size());
    }

    // Sets large enough to be ordered byte by byte, with many shared
    // prefixes, equal keys and keys that differ only in length: the order
    // is the rows stably sorted by the comparison of their folded texts.
    void largeSetsOrderAsTheComparison()
    {
        // "ÿ" and "ā" sit either side of where a key's code unit stops
        // taking one byte.
        const QStringList pieces{"a", "A", "á", "b", "1", "01", "10", " ", "  ", "ab ", "ζ", "z", "", "ÿ", "ā"};
        std::mt19937 random(11);
        for (const int count : {600, 5000}) {
            QStringList names;
            for (int i = 0; i < count; ++i) {
                QString name;
                // A name has 0 to 5 pieces, and some pieces are blank or empty, so empty keys and
                // repeated names turn up often.
                for (int n = int(random() % 6); n > 0; --n)
                    name += pieces[int(random() % pieces.size())];
                names << name;
            }
            const RowList rows = _named(names);
            QStringList folded;
            for (const QString &name : std::as_const(names))
                folded << _fold(name);
            for (const bool ascending : {true, false}) {
                QList<int> expected(count);
                std::iota(expected.begin(), expected.end(), 0);
                std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
                    const QString &ka = folded[a];
                    const QString &kb = folded[b];
                    // Empty keys are settled before the direction is looked at, which puts them
                    // last both ways. Two empty keys give false and so remain a tie.
                    if (ka.isEmpty() || kb.isEmpty())
                        return !ka.isEmpty() && kb.isEmpty();
                    const int order = _naturalCompare(ka, kb);
                    // Descending asks for order > 0 instead of negating the ascending answer.
                    // Negation would make equal keys come before each other, which stable_sort
                    // does not allow.
                    return ascending ? order < 0 : order > 0;
                });
                QStringList order;
                for (const int i : expected)
                    order << QString::number(i);
                QCOMPARE(_order(sortEntityResults(rows, ascending, _byName)), order);
            }
        }
    }

    // Keys read by field over many rows of mixed shapes (names in other
    // places, absent, or blank so that a later name counts), in blocks
    // that a chip leaves part-filled: the same order as the text each row
    // gives, and the same rows kept. Rows read from a reply share their
    // names in runs, as the reply reader builds them.
    void fieldsOrderAsTheirText_data()
    {
        QTest::addColumn<bool>("shared");
        QTest::newRow("each row its own names") << false;
        QTest::newRow("runs of rows sharing their names") << true;
    }
    void fieldsOrderAsTheirText()
    {
        QFETCH(bool, shared);
        const EntitySortFields fields{{{QStringLiteral(", "), {{"Morada1", "Morada"}, {"Numero"}}},
                                       {QStringLiteral(" "), {{"Localidade"}}}}};
        const QStringList values{"", " ", "Rua 2", "rua 10", "Rua Á", " Porto ", "7", "Évora", "a  b"};
        std::mt19937 random(5);
        RowList rows;
        // Two random bits for each of the four names decide which a row has. It lives outside the
        // loop so that the nine rows of a shared run use the same choice.
        quint32 present = 0;
        int sharing = 0;
        for (int i = 0; i < 700; ++i) {
            // Shared: the same names for runs of nine rows.
            if (!shared || i % 9 == 0)
                present = quint32(random());
            Row row;
            int bit = 0;
            const auto put = [&](const char *name) {
                // A pair of zero bits leaves the name out, so about one in four is absent. With
                // the low bits 11 00 01 10, read from the right, Morada, Numero and Localidade are
                // put and Morada1 is not.
                if ((present >> (2 * bit++)) % 4 != 0)
                    row.insert(QString::fromLatin1(name), values[int(random() % values.size())]);
            };
            // An extra name in one of five rows changes the row's shape. When names are shared the
            // choice goes by run (i / 9), as a change inside a run would break the sharing.
            if ((shared ? i / 9 : i) % 5 == 0)
                row.insert(QStringLiteral("Outro"), QStringLiteral("x"));
            for (const char *name : {"Morada", "Numero", "Morada1", "Localidade"})
                put(name);
            row.insert(QStringLiteral("Documento_Aberto"), i % 7 == 0 ? QStringLiteral(" 1 ") : QString::number(i % 2));
            if (shared && !rows.isEmpty()) {
                // The builder starts from the previous row. A name that follows there in the same
                // place is appended without being named again, which lets the two rows share their
                // names; other names are given in full.
                RowBuilder built(rows.last());
                for (const auto &[name, value] : row) {
                    if (built.follows(name))
                        built.appendFollowing(value);
                    else
                        built.appendNamed(name, value);
                }
                row = built.take();
                sharing += row.sharesNamesWith(rows.last()) ? 1 : 0;
            }
            rows.append(row);
        }
        // 700 rows in runs of nine make 78 runs, so at least 622 rows follow one of their own run,
        // well over 500. Unshared rows are never counted. This makes sure the two data rows really
        // test different layouts.
        QCOMPARE(sharing > 500, shared);
        const EntitySortText byText = [&fields](const Row &row, QString &text) { fields.append(row, text); };
        for (const auto filter : {EntityResultFilter::all, EntityResultFilter::open}) {
            for (const bool ascending : {true, false}) {
                // Both indexes are new for each chip and direction, so each order is worked out
                // from the start and not taken from keys kept by an earlier view.
                EntityResultIndex byFields(rows);
                EntityResultIndex byTexts(rows);
                QCOMPARE(byFields.shown(filter, "address", ascending, fields).numbers(),
                         byTexts.shown(filter, "address", ascending, byText).numbers());
            }
        }
        QCOMPARE(EntityResultIndex(rows).shown(EntityResultFilter::open, {}, true, fields).size(),
                 filterEntitySearchResults(rows, EntityResultFilter::open).size());
        QString text;
        // Morada1 is blank, so Morada counts and is trimmed to "Rua B". The missing Numero leaves
        // no comma behind, and Localidade follows after a space.
        fields.append(Row{{"Morada1", " "}, {"Morada", " Rua B "}, {"Localidade", "Faro"}}, text);
        QCOMPARE(text, QStringLiteral("Rua B Faro"));
    }
};

QTEST_GUILESS_MAIN(TestEntityResults)
#include "tst_entity_results.moc"
