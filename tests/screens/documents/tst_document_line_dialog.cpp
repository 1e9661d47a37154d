// The line dialog shows its texts whole: a field's message under its field,
// wrapped to the field's width, in room kept for it before it shows, so
// nothing in the form moves as a message comes or goes; the VAT list's
// chosen entry.
#include "screens/documents/document_line_dialog.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_value_list.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

class TestDocumentLineDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }
    void cleanupTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(std::nullopt); }

    void messagesShowWholeAndMoveNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity not a number") << "Quantidade" << "abc" << "Número inválido (máx. 7,3 dígitos)";
        QTest::newRow("quantity zero") << "Quantidade" << "0" << "O valor deve ser diferente de zero";
        QTest::newRow("price not a number") << "Preco" << "1,2,3" << "Número inválido (máx. 11,10 dígitos)";
        QTest::newRow("discount over 100") << "Desconto" << "150" << "A percentagem deve estar entre 0 e 100";
        QTest::newRow("description blank") << "Descricao" << " " << "Obrigatório";
    }

    void messagesShowWholeAndMoveNothing()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QWidget window;
        window.resize(1400, 900);
        window.show();
        // Without a reference the dialog never closes: "Obrigatório" under
        // it keeps it open while the field's own message comes and goes.
        const Row line{{"Numero_Linha_Documento", "4"}, {"Linha", "1"},       {"Referencia", ""},
                       {"Descricao", "Pão"},           {"Quantidade", "2"}, {"Preco", "1,5"},
                       {"Desconto", "0"},              {"IVA", "N"},        {"Taxa_IVA", "23"}};
        DocumentLineDialog dialog(DocumentLineSetup{.line = line, .vatCodes = {{"N", "Normal 23%"}}}, &window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto place = [&dialog](QWidget *widget) {
            return QRect(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        };
        QList<QWidget *> watched{dialog.findChild<QPushButton *>("line-save"),
                                 dialog.findChild<QPlainTextEdit *>("line-notes")};
        for (const char *name : {"Linha", "Descricao", "Quantidade", "Preco", "Desconto", "Unidade"})
            watched.append(dialog.input(QString::fromLatin1(name)));
        QList<QRect> places;
        for (QWidget *widget : watched)
            places.append(place(widget));
        const QSize size = dialog.size();
        const auto still = [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            for (qsizetype i = 0; i < watched.size(); ++i) {
                if (place(watched.at(i)) != places.at(i))
                    return false;
            }
            return dialog.size() == size;
        };

        dialog.input(key)->setText(typed);
        dialog.save();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.fieldError(QStringLiteral("Referencia")).value_or(""), "Obrigatório");
        QCOMPARE(dialog.fieldError(key).value_or(""), message);
        auto *shown = dialog.findChild<ElidedLabel *>(QStringLiteral("line-message-") + key);
        QVERIFY(shown && shown->isVisible());
        // Every word on its lines, none cut, and every line inside the label.
        const QStringList lines = shown->shownLines();
        QVERIFY(!lines.isEmpty());
        QVERIFY2(!lines.last().endsWith(QChar(0x2026)), qPrintable(lines.join(u'|')));
        QCOMPARE(lines.join(u' ').remove(u' '), QString(message).remove(u' '));
        const QFontMetrics metrics(shown->font());
        QVERIFY(shown->height() >= metrics.height() + (lines.size() - 1) * metrics.lineSpacing());
        QVERIFY(still());

        // Corrected, the message goes and leaves its room behind.
        dialog.input(key)->setText(key == u"Descricao" ? QStringLiteral("Pão") : QStringLiteral("1"));
        dialog.save();
        QVERIFY(dialog.isVisible());
        QVERIFY(!dialog.fieldError(key));
        QVERIFY(still());
    }

    // The VAT list shows any of its entries whole, at the desktop's larger
    // type too, where 160 cut "Intermédia 13%" to "Intermédia…".
    void theVatListShowsItsEntriesWhole()
    {
        const QFont before = QApplication::font();
        QFont larger = before;
        larger.setPointSizeF(11);
        QApplication::setFont(larger);
        const auto restore = qScopeGuard([&before] { QApplication::setFont(before); });
        QWidget window;
        window.resize(1400, 900);
        const QList<LookupEntry> codes{{"N", "Normal 23%"}, {"I", "Intermédia 13%"}, {"R", "Reduzida 6%"}};
        for (const LookupEntry &code : codes) {
            const Row line{{"Linha", "1"}, {"Referencia", "PAO"}, {"Descricao", "Pão"}, {"IVA", code.code}};
            DocumentLineDialog dialog(DocumentLineSetup{.line = line, .vatCodes = codes}, &window);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            auto *vat = dialog.findChild<BvValueList *>("line-vat");
            QCOMPARE(vat->displayedText(), code.description);
            QCOMPARE(vat->findChild<ElidedLabel *>()->shownLines(), QStringList{code.description});
            QVERIFY(vat->width() >= 160);
        }
    }
};

QTEST_MAIN(TestDocumentLineDialog)
#include "tst_document_line_dialog.moc"
