// Which numeric identifier names a document, and the type a table view is
// issued as.
#include "pos/models/pos_document_reference.h"
#include "support/format_exception.h"

#include <QTest>

// The id columns hold optionals so that an absent id and a blank one are separate inputs. The type
// has to be known to the meta-type system before a column can carry it.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestPosDocumentReference : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A valid id is made of the digits 0 to 9 and is above zero; it comes back without blanks or
    // leading zeros. Anything else gives an empty optional, not an error.
    void normalizesInternalIds_data()
    {
        QTest::addColumn<std::optional<QString>>("id");
        QTest::addColumn<std::optional<QString>>("normalized");
        const std::optional<QString> none;
        QTest::newRow("leading zeros") << std::optional<QString>(" 000123 ") << std::optional<QString>("123");
        // This number is larger than an unsigned 64-bit integer can hold, so the id has to be
        // normalized as text; parsing it would lose it.
        QTest::newRow("twenty digits") << std::optional<QString>("98765432109876543210")
                                       << std::optional<QString>("98765432109876543210");
        // Stripping the zeros leaves no digits, and that counts as no id.
        QTest::newRow("zero") << std::optional<QString>("000") << none;
        QTest::newRow("negative") << std::optional<QString>("-5") << none;
        QTest::newRow("letter") << std::optional<QString>("12a") << none;
        QTest::newRow("blank") << std::optional<QString>("  ") << none;
        QTest::newRow("absent") << none << none;
        QTest::newRow("arabic digits") << std::optional<QString>(QString::fromUtf8("\u0661\u0662")) << none;
    }
    void normalizesInternalIds()
    {
        QFETCH(std::optional<QString>, id);
        QFETCH(std::optional<QString>, normalized);
        QCOMPARE(PosDocumentReference::normalizeInternalId(id), normalized);
    }

    void prefersTheCallersValidId()
    {
        using Id = std::optional<QString>;
        // The first argument is the fallback and the second the caller's id: "0042" wins over "77"
        // and is normalized to "42".
        QCOMPARE(PosDocumentReference::resolveInternalId(Id("77"), Id("0042")), Id("42"));
        // An unreadable caller's id gives way to the fallback, which is normalized too: "077"
        // becomes "77".
        QCOMPARE(PosDocumentReference::resolveInternalId(Id("077"), Id("x")), Id("77"));
        // A zero fallback is no id either, so nothing is left to return.
        QCOMPARE(PosDocumentReference::resolveInternalId(Id("0"), std::nullopt), Id());
    }

    void tellsTableViewSourceTypes()
    {
        // Blanks and case are ignored on input, but the result has a fixed spelling: "cfe" becomes
        // "CFe", so upper-casing the input is not enough.
        QCOMPARE(PosTablePreviewContract::sourceDocumentType(" vb "), QStringLiteral("VB"));
        QCOMPARE(PosTablePreviewContract::sourceDocumentType("cf"), QStringLiteral("CF"));
        QCOMPARE(PosTablePreviewContract::sourceDocumentType("cfe"), QStringLiteral("CFe"));
        try {
            // An unsupported type is reported by an exception. The message quotes the type trimmed
            // and in capitals: " ft" appears as FT.
            PosTablePreviewContract::sourceDocumentType(" ft");
            QFAIL("FT is not a table view type");
        } catch (const FormatException &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("Visualização de mesa não suportada para o tipo de documento FT."));
        }
    }
};

QTEST_GUILESS_MAIN(TestPosDocumentReference)
#include "tst_pos_document_reference.moc"
