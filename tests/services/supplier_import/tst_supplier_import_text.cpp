// The import's failures as user texts: every template matched whatever its
// placeholders hold, translated with them; anything else by its kind.
#include "task_runner.h"

#include "services/client/brevant_exception.h"
#include "services/supplier_import/supplier_import_text.h"
#include "support/format_exception.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_translation_assets.h"

#include <QRegularExpression>
#include <QTest>
#include <stdexcept>

// Hands failures to SupplierImportText::forDisplay and compares the text a user would read. The
// translation table and the interface language are shared by the whole process, so they are set
// once before the tests and put back after them. One test walks the template list and switches to
// English for a single comparison per template. The other is driven by a data table and reads its
// results in the Portuguese set at the start.
class TestSupplierImportText : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        PosTranslationAssets::clear();
        // The expected texts are Portuguese, so the device language is pinned and the result does
        // not depend on the machine's own locale.
        PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT"));
        // A failure in initTestCase makes Qt Test skip the remaining tests, so none of them runs
        // without its translations.
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
    }
    void cleanupTestCase()
    {
        PosLocaleController::followDevice();
        PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt);
        BvTranslations::clear();
    }

    // Each template, its placeholders filled with text that holds line
    // breaks and braces, comes back whole in Portuguese and translated in
    // English with the same values.
    void everyTemplate()
    {
        const QStringList &templates = SupplierImportText::templates();
        // Fixes the count, so an empty list cannot pass by never entering the loop; adding or
        // removing a template means changing this number.
        QCOMPARE(templates.size(), 33);
        static const QRegularExpression placeholder(QStringLiteral("\\{(p\\d)\\}"));
        for (const QString &text : templates) {
            QString message = text;
            QString english = BvTranslations::translate(text, QStringLiteral("en"));
            // A template that comes back unchanged has no English entry. One that begins with a
            // brace is let through, because it may read the same in both languages.
            QVERIFY2(english != text || text.startsWith(u'{'), qPrintable(text));
            // The names are taken from the untouched template, so the braces inside the filled
            // values are never matched. For p1 the value is "7", a line feed and "{p1}", put under
            // the same name in both texts, whatever their word order.
            for (auto it = placeholder.globalMatch(text); it.hasNext();) {
                const QString name = it.next().captured(1);
                const QString value = QStringLiteral("7\n{%1}").arg(name);
                message.replace(u'{' + name + u'}', value);
                english.replace(u'{' + name + u'}', value);
            }
            const BrevantException error(message, BrevantException::serviceError);
            QCOMPARE(SupplierImportText::forDisplay(error), message);
            PosLocaleController::useConfiguredCode(QStringLiteral("en-GB"));
            QCOMPARE(SupplierImportText::forDisplay(error), english);
            // Back to the pinned pt-PT, which the next template's first comparison needs.
            PosLocaleController::followDevice();
        }
    }

    void otherFailures_data()
    {
        // Kind picks the exception raised below: 0 is a BrevantException, 1 a FormatException, 2 a
        // plain runtime_error.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("template raised as a format error") << 1 << "A linha 3 não tem referência externa."
                                                           << "A linha 3 não tem referência externa.";
        // A format error whose text is no template gets one general sentence about the file, so
        // the parser's English wording is not shown.
        QTest::newRow("malformed JSON") << 1 << "unterminated object"
                                        << "O ficheiro não tem número, data ou linhas reconhecíveis.";
        QTest::newRow("back-office error as everywhere") << 0 << "Escolha um ficheiro não vazio até 25 MB."
                                                         << "Escolha um ficheiro não vazio até 25 MB.";
        QTest::newRow("prefix is not a match") << 0 << "Erro: O documento já foi importado."
                                               << "Erro: O documento já foi importado.";
        // The message is itself a template, yet the general sentence is expected: for this kind
        // the text is not looked at.
        QTest::newRow("any other failure") << 2 << "O documento já foi importado."
                                           << "A operação não foi confirmada pelo servidor.";
    }
    void otherFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        // An exception_ptr hides the static type, so forDisplay has to find out the kind by
        // itself.
        std::exception_ptr error;
        if (kind == 0)
            error = std::make_exception_ptr(BrevantException(message, BrevantException::serviceError, true));
        else if (kind == 1)
            error = std::make_exception_ptr(FormatException(message));
        else
            error = std::make_exception_ptr(std::runtime_error(message.toStdString()));
        QCOMPARE(SupplierImportText::forDisplay(error), shown);
    }
};

QTEST_GUILESS_MAIN(TestSupplierImportText)
#include "tst_supplier_import_text.moc"
