// The copy-document form's checks: which fields are refused, with which
// message, and the request a valid form gives.
#include "pos/services/tickets/copy_document_types.h"

#include <QTest>

// Optional columns let a case tell "nothing chosen" or "no request" apart from an empty value.
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<CopyDocumentRequest>)

namespace {

// The only types on offer in these cases; any other code, such as NC, must be refused.
const CopyDocumentTypes _types{{"FT", "Fatura"}, {"FR", "Fatura-recibo"}};

} // namespace

// One table of cases drives both the field checks and the building of the request, so the two
// cannot drift apart unnoticed.
class TestCopyDocumentTypes : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data()
    {
        QTest::addColumn<std::optional<QString>>("type");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("refused"); // the PosText keys, in field order
        QTest::addColumn<std::optional<CopyDocumentRequest>>("request");
        const std::optional<QString> ft = QStringLiteral("FT");
        // A typed empty optional, because the value streamed into a data row must match its
        // column's type.
        const std::optional<CopyDocumentRequest> none;
        const QStringList number{"enterNumber"};
        // The number stays text: " 007 " loses its blanks but not its zeros, and reaches the
        // request as "007".
        QTest::newRow("valid, trimmed, leading zeros kept")
            << ft << " A "
            << " 007 " << QStringList{} << std::optional<CopyDocumentRequest>({"FT", "A", "007"});
        // The limit is the largest signed 32-bit value and is itself accepted; the case with
        // 2147483648 is one above it and refused.
        QTest::newRow("largest number") << ft << "A"
                                        << "2147483647" << QStringList{}
                                        << std::optional<CopyDocumentRequest>({"FT", "A", "2147483647"});
        QTest::newRow("number 0") << ft << "A"
                                  << "0" << number << none;
        QTest::newRow("negative number") << ft << "A"
                                         << "-5" << number << none;
        QTest::newRow("letters in the number") << ft << "A"
                                               << "12a" << number << none;
        QTest::newRow("number past the limit") << ft << "A"
                                               << "2147483648" << number << none;
        // Twenty-three digits do not fit in 64 bits either, so this must be refused and not
        // wrapped into range.
        QTest::newRow("far past the limit") << ft << "A"
                                            << "99999999999999999999999" << number << none;
        // These are digits in Unicode, but only 0 to 9 are accepted.
        QTest::newRow("non-ASCII digits") << ft << "A"
                                          << "١٢" << number << none;
        // Three blanks trim to nothing, so the series counts as missing.
        QTest::newRow("blank series") << ft << "   "
                                      << "5" << QStringList{"enterSeries"} << none;
        QTest::newRow("a type that is not offered") << std::optional<QString>("NC") << "A"
                                                    << "5" << QStringList{"selectDocumentType"} << none;
        // All three fields are reported at once; the check does not stop at the first refusal.
        QTest::newRow("nothing chosen, nothing typed")
            << std::optional<QString>() << ""
            << "" << QStringList{"selectDocumentType", "enterSeries", "enterNumber"} << none;
    }

    void check()
    {
        QFETCH(std::optional<QString>, type);
        QFETCH(QString, series);
        QFETCH(QString, number);
        QFETCH(QStringList, refused);
        QFETCH(std::optional<CopyDocumentRequest>, request);
        const CopyDocumentForm form{type, series, number};
        const CopyDocumentErrors errors = checkCopyDocument(_types, form);
        QStringList keys;
        // Collected in the order type, series, number, which the expected key lists must follow.
        for (const std::optional<QString> &key : {errors.documentType, errors.series, errors.number}) {
            if (key)
                keys.append(*key);
        }
        QCOMPARE(keys, refused);
        QCOMPARE(errors.any(), !refused.isEmpty());
        // A request comes back only when no field is refused; otherwise the result is an empty
        // optional.
        QCOMPARE(copyDocumentRequest(_types, form), request);
    }
};

QTEST_GUILESS_MAIN(TestCopyDocumentTypes)
#include "tst_copy_document_types.moc"
