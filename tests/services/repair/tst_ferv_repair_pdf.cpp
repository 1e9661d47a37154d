// The repair receipt PDF: the header text rule, the values as stored, the
// items in order, the 80 mm page, the fonts and the second page of a long
// receipt, read back with poppler's tools.
#include "services/repair/ferv_repair_pdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// Lets a whole row be a column of a QTest table, which stores its values in QVariants.
Q_DECLARE_METATYPE(Row)

namespace {

// Waits up to 30 seconds and returns only the standard output. The exit code is not looked at: a
// tool that is not installed gives an empty text, and the test fails on its content checks. The
// poppler programs must therefore be on the search path.
QString _tool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A receipt with every field filled. The header holds a break tag, so it must come out as two
// lines.
Row _row()
{
    return Row{{"Empresa", "Ombrel Lisboa"},
               {"Cabecalho", "Assistência<br/>Rua Augusta 200"},
               {"Contribuinte_Empresa", "509000118"},
               {"Reparacao", "1001"},
               {"Data_Inicio", "15/12/2026"},
               {"Nome", "Maria Fernandes"},
               {"Morada", "Rua da Sofia 12"},
               {"Contribuinte", "234567899"},
               {"Atendente", "Ana Sousa"},
               {"Descricao_Reparacao", "Ecrã partido"},
               {"Data_Fim", "16/12/2026"},
               {"Marca", "Samsung"},
               {"Modelo", "Galaxy A54"},
               {"Serie", "350001"},
               {"Condicao_Equipamento", "Danificado"},
               {"Deixou", "Capa"},
               {"Observacoes", "Urgente"}};
}

} // namespace

// The tests render real PDFs into one temporary folder and read them back with outside tools. The
// folder is shared by all tests and removed with the object, so files kept at the same time need
// different names.
class TestFervRepairPdf : public QObject {
    Q_OBJECT

    QTemporaryDir _folder;

    // Returns the path, or an empty string when the file cannot be opened or is written short. The
    // file object is closed on return, which flushes the data before a tool opens the path.
    QString _write(const QByteArray &pdf, const QString &name)
    {
        const QString path = _folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
            return {};
        return path;
    }

    // The receipt's text lines, in reading order, blank lines dropped.
    QStringList _lines(const Row &row)
    {
        const QString path = _write(fervRepairReceiptPdf(row), QStringLiteral("lines.pdf"));
        // The raw mode keeps the order in which the text was drawn, instead of rebuilding a layout
        // from positions.
        QStringList lines = _tool("pdftotext", {"-raw", "-enc", "UTF-8", path, "-"}).split(u'\n');
        lines.removeAll(QString());
        // pdftotext ends each page with a form feed, which sticks to a neighbouring line. A line
        // that held nothing else becomes empty only now, so empty lines are removed a second time
        // below.
        for (QString &line : lines)
            line.remove(u'\f');
        lines.removeAll(QString());
        return lines;
    }

private Q_SLOTS:
    void headerText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("text");
        QTest::newRow("nbsp, closing slash, amp") << "Loja&nbsp;Centro<br />Rua &amp; Filhos"
                                                  << "Loja Centro\nRua & Filhos";
        // Upper case and blanks inside the brackets still make a line break; treated as ordinary
        // tags they would vanish and join the words.
        QTest::newRow("breaks in any case and spacing") << "a<BR>b< br >c<Br/>d" << "a\nb\nc\nd";
        // A tag goes together with its attributes, while the text and the blank between tags stay.
        QTest::newRow("other tags removed") << "<p><b>Ombrel</b> <span style=\"x\">Lda</span></p>" << "Ombrel Lda";
        // "&amp;nbsp;" must end as the text "&nbsp;", so the result of decoding an ampersand is
        // not decoded again. Unknown entities are left as typed.
        QTest::newRow("other entities stay") << "A&middot;B &amp;nbsp;" << "A&middot;B &nbsp;";
    }
    void headerText()
    {
        QFETCH(QString, html);
        QFETCH(QString, text);
        QCOMPARE(FervRepairPdf::headerText(html), text);
    }

    void fieldsAsStored_data()
    {
        QTest::addColumn<Row>("row");
        QTest::addColumn<QString>("fault");
        QTest::newRow("own fault") << Row{{"Descricao_Reparacao", "Ecrã"}, {"Descricao", "Outro"}} << "Ecrã";
        // A value of blanks counts as empty when the key is chosen, so the next key is tried.
        QTest::newRow("blank fault falls back") << Row{{"Descricao_Reparacao", "  "}, {"Descricao", "Não liga"}}
                                                << "Não liga";
        // The blank test does not alter the value: once a key is chosen, its text is returned
        // untrimmed. leadingBlanksShiftTheValue checks the same rule on the page.
        QTest::newRow("leading blanks kept") << Row{{"Descricao_Reparacao", "  Não liga"}} << "  Não liga";
        // With none of the keys present the result is an empty text, not an error.
        QTest::newRow("none") << Row{} << "";
    }
    void fieldsAsStored()
    {
        QFETCH(Row, row);
        QFETCH(QString, fault);
        QCOMPARE(FervRepairPdf::field(row, {u"Descricao_Reparacao", u"Descricao"}), fault);
    }

    void itemsInOrderOnOneNarrowPage()
    {
        const QByteArray pdf = fervRepairReceiptPdf(_row());
        QVERIFY(pdf.startsWith("%PDF"));
        const QString path = _write(pdf, QStringLiteral("receipt.pdf"));
        const QString info = _tool("pdfinfo", {path});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        // 80 x 297 mm.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+22[67](\\.\\d+)? x 84[12](\\.\\d+)? pts")),
                 qPrintable(info));
        const QString fonts = _tool("pdffonts", {path});
        // The blank after the second name is needed: without it the bold font's name would satisfy
        // both checks.
        QVERIFY2(fonts.contains("LiberationSans-Bold") && fonts.contains("LiberationSans "), qPrintable(fonts));

        // The whole list is compared, so an extra, missing or moved line fails. The customer's
        // name and address have no label of their own, and the 24 underscores are the signature
        // line.
        const QStringList expected{"Ombrel Lisboa", "Assistência", "Rua Augusta 200", "NIF", "509000118",
                                   "Talão de Reparação", "1001", "Data Início", "15/12/2026", "Maria Fernandes",
                                   "Rua da Sofia 12", "Contribuinte", "234567899", "*** Ana Sousa ***",
                                   "Descrição da Avaria", "Ecrã partido", "Data Prevista a Entregar", "16/12/2026",
                                   "Marca", "Samsung", "Modelo", "Galaxy A54", "Nº Série", "350001",
                                   "Condição do Equipamento", "Danificado", "Observações do equipamento", "Capa",
                                   "Observações", "Urgente", "Rúbrica do Funcionário", QString(24, u'_')};
        QCOMPARE(_lines(_row()), expected);
    }

    void emptyValuesStillPrinted()
    {
        // Without an attendant the stars stay, two blanks apart; every label
        // is there with nothing under it.
        const QStringList lines = _lines(Row{});
        // The tool may fold two blanks into one, so both readings pass here. The real gap is
        // measured from word positions further down.
        QVERIFY2(lines.contains("*** ***") || lines.contains("***  ***"), qPrintable(lines.join('|')));
        for (const char *label : {"NIF", "Talão de Reparação", "Marca", "Observações", "Rúbrica do Funcionário"})
            QVERIFY2(lines.contains(QString::fromUtf8(label)), label);
        const QString path = _write(fervRepairReceiptPdf(Row{}), QStringLiteral("empty.pdf"));
        // This mode lists each word with its coordinates in points, which shows a distance that
        // the plain text cannot.
        const QString bbox = _tool("pdftotext", {"-bbox", path, "-"});
        // The two star groups stand apart by more than one blank's width.
        const QRegularExpression word("<word xMin=\"([0-9.]+)\"[^>]*xMax=\"([0-9.]+)\"[^>]*>\\*\\*\\*</word>");
        auto it = word.globalMatch(bbox);
        QVERIFY(it.hasNext());
        // The gap runs from the right edge of the first star group to the left edge of the second,
        // so the two captures differ. Each is taken only after hasNext, since reading past the
        // last match is not allowed.
        const double firstEnd = it.next().captured(2).toDouble();
        QVERIFY(it.hasNext());
        const double secondStart = it.next().captured(1).toDouble();
        QVERIFY2(secondStart - firstEnd > 4, qPrintable(QString::number(secondStart - firstEnd)));
    }

    void leadingBlanksShiftTheValue()
    {
        Row plain = _row(), indented = _row();
        indented.insert(QStringLiteral("Morada"), QStringLiteral("    Rua da Sofia 12"));
        // Measures the left edge of "Sofia", a word that occurs only in the address. With no match
        // the captured text is empty and the result is 0.
        const auto left = [this](const Row &row, const QString &name) {
            const QString bbox = _tool("pdftotext", {"-bbox", _write(fervRepairReceiptPdf(row), name), "-"});
            const QRegularExpression word("<word xMin=\"([0-9.]+)\"[^>]*>Sofia</word>");
            return word.match(bbox).captured(1).toDouble();
        };
        const double plainLeft = left(plain, QStringLiteral("plain.pdf"));
        // Rules out a missing word: a left edge of 0 would let the comparison below pass for the
        // wrong reason.
        QVERIFY(plainLeft > 0);
        QVERIFY(left(indented, QStringLiteral("indented.pdf")) > plainLeft + 5);
    }

    void longReceiptContinuesOnASecondPage()
    {
        Row row = _row();
        QStringList notes;
        // Sixty separate lines in place of the single note are enough to overflow one page, yet
        // must still fit on two.
        for (int i = 1; i <= 60; ++i)
            notes.append(QStringLiteral("Nota %1: risco no canto").arg(i));
        row.insert(QStringLiteral("Observacoes"), notes.join(u'\n'));
        const QString path = _write(fervRepairReceiptPdf(row), QStringLiteral("long.pdf"));
        const QString info = _tool("pdfinfo", {path});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+2\\n")), qPrintable(info));
        // Every page has the same narrow size; the signature ends the last.
        const QString sizes = _tool("pdfinfo", {"-f", "1", "-l", "2", path});
        QCOMPARE(sizes.count(QRegularExpression("Page\\s+\\d+ size:\\s+22[67](\\.\\d+)? x 84[12]")), 2);
        const QString last = _tool("pdftotext", {"-f", "2", "-l", "2", "-enc", "UTF-8", path, "-"});
        // The last note and the signature must both be on page two, so nothing was cut off at the
        // page break.
        QVERIFY(last.contains("Nota 60") && last.contains(QString(24, u'_')));
    }
};

QTEST_MAIN(TestFervRepairPdf)
#include "tst_ferv_repair_pdf.moc"
