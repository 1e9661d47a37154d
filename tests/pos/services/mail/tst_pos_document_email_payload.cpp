// Reading the back end's mail settings for one document e-mail, and the
// subject and XML file name made from them.
#include "task_runner.h"

#include "pos/services/mail/pos_document_email_payload.h"
#include "services/client/brevant_exception.h"
#include "support/format_exception.h"

#include <QTest>

namespace {

// The body goes in as it is, so a caller who wants it as text has to escape it first. A raw row
// inherits the default namespace of the response, while an escaped one, parsed on its own, has
// none. Both kinds must be readable.
QString envelope(const QString &body)
{
    return QStringLiteral("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                          "<MobResponse xmlns=\"http://brevant.example/\"><MobResult>%1</MobResult></MobResponse>"
                          "</soap:Body></soap:Envelope>")
        .arg(body);
}

// The ampersand has to be replaced first. Done last, it would also change the "&" of a fresh
// "&lt;" and escape the text twice. Each call adds one level, so nested calls build replies that
// are wrapped several times.
QString escaped(QString xml)
{
    return xml.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

// Holds every required field, so a test can spoil one and know the cause of the failure. The host
// has blanks around it to test trimming, and the document is escaped so that it is read as text
// and not as child elements. Other tests replace exact pieces of this string, so a change here can
// make those replacements miss.
const QString completeRow = QStringLiteral("<Table><SmtpHost> smtp.loja.pt </SmtpHost><SmtpPort>465</SmtpPort>"
                                           "<SmtpUser>loja</SmtpUser><SmtpPassword>pw</SmtpPassword>"
                                           "<FromEmail>loja@loja.pt</FromEmail><SmtpSecure>Sim</SmtpSecure>"
                                           "<SmtpSecurity>ssl</SmtpSecurity><DocumentXml>&lt;Doc/&gt;</DocumentXml>"
                                           "<DocumentType>FS</DocumentType><DocumentSeries>A</DocumentSeries>"
                                           "<DocumentNumber>15</DocumentNumber><DocumentLabel>FS A/15</DocumentLabel>"
                                           "<CompanyName>Loja Um</CompanyName></Table>");

// Turns the outcome into one text that a data row can hold: empty when the reply is accepted, the
// message of a `BrevantException`, or the fixed word "FormatException" for XML that cannot be
// parsed.
QString failureText(const QString &reply)
{
    try {
        PosDocumentEmailPayload::fromSoapResponse(reply);
    } catch (const BrevantException &error) {
        return error.rawMessage();
    } catch (const FormatException &) {
        return QStringLiteral("FormatException");
    }
    return QString();
}

} // namespace

// The tests feed whole SOAP replies to `fromSoapResponse`, apart from the last one, which fills a
// payload by hand to check the two derived names.
class TestPosDocumentEmailPayload : public QObject {
    Q_OBJECT

private slots:
    void readsEveryField()
    {
        const auto payload = PosDocumentEmailPayload::fromSoapResponse(envelope(completeRow));
        // The blanks that the reply has around the host are gone.
        QCOMPARE(payload.smtpHost, QStringLiteral("smtp.loja.pt"));
        QCOMPARE(payload.smtpPort, 465);
        QCOMPARE(payload.smtpUser, QStringLiteral("loja"));
        QCOMPARE(payload.smtpPassword, QStringLiteral("pw"));
        QCOMPARE(payload.fromEmail, QStringLiteral("loja@loja.pt"));
        QVERIFY(payload.smtpSecure);
        QCOMPARE(payload.smtpSecurity, QStringLiteral("ssl"));
        // One level of escaping is removed, which leaves the document as XML text.
        QCOMPARE(payload.documentXml, QStringLiteral("<Doc/>"));
        QCOMPARE(payload.subject(), QStringLiteral("FS A/15 - Loja Um"));
        QCOMPARE(payload.xmlFileName(), QStringLiteral("FS_A_15.xml"));
    }

    void rowShapes_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("host");

        // The row has both an old and a new name for the host, and the one that comes first in the
        // row wins. The row element is also not called "Table", and no port is given, yet the row
        // is accepted.
        QTest::newRow("legacy names, in the row's order")
            << envelope("<Empresa><Host>legacy.pt</Host><SmtpHost>smtp.pt</SmtpHost><User>u</User>"
                        "<Password>p</Password><E_Mail>a@b.pt</E_Mail><SAF>x</SAF></Empresa>")
            << "legacy.pt";
        // The data set arrives as text inside the result, so it has to be parsed a second time.
        QTest::newRow("escaped data set")
            << envelope(escaped("<NewDataSet>" + completeRow + "</NewDataSet>")) << "smtp.loja.pt";
        // The inner data set is escaped twice, once by itself and once with its wrapper, and is
        // still found. This is the deepest level accepted: the test of failures refuses a third.
        QTest::newRow("escaped, two levels down") << envelope(escaped(
            "<NewDataSet><Wrap>" + escaped("<NewDataSet>" + completeRow + "</NewDataSet>") + "</Wrap></NewDataSet>"))
                                                  << "smtp.loja.pt";
    }

    void rowShapes()
    {
        QFETCH(QString, reply);
        QTEST(PosDocumentEmailPayload::fromSoapResponse(reply).smtpHost, "host");
    }

    void failures_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("message");

        const QString row = completeRow;
        // The error is looked at before the row, so complete settings do not hide it. Its text is
        // trimmed.
        QTest::newRow("error wins over a complete row")
            << envelope("<Erro> Documento inexistente </Erro>" + completeRow) << "Documento inexistente";
        // An empty expected message means that the reply is accepted.
        QTest::newRow("blank error does not count") << envelope("<Error> </Error>" + completeRow) << QString();
        // The texts of child elements count too: "7" and " Sem acesso " join into "7 Sem acesso"
        // once the ends are trimmed.
        QTest::newRow("an error's whole text")
            << envelope("<Error><Codigo>7</Codigo> Sem acesso </Error>" + completeRow) << "7 Sem acesso";
        // Only an error in the outer reply counts. One found after unwrapping the text is passed
        // over and the row is used.
        QTest::newRow("an error inside the escaped data set is not the reply's")
            << envelope(escaped("<NewDataSet><Erro>x</Erro>" + completeRow + "</NewDataSet>")) << QString();
        // A host and a user under their old names do not identify a row, so the message says that
        // no data came back and not that a field is missing.
        QTest::newRow("only a Host element is no row")
            << envelope("<Table><Host>h</Host><User>u</User></Table>") << "O servidor não devolveu os dados de envio.";
        QTest::newRow("escaped, three levels down") << envelope(escaped(
            "<NewDataSet><A>"
            + escaped("<NewDataSet><B>" + escaped("<NewDataSet>" + completeRow + "</NewDataSet>") + "</B></NewDataSet>")
            + "</A></NewDataSet>")) << "O servidor não devolveu os dados de envio.";
        // `replace` changes the string it is called on, so each row of data works on its own copy.
        // A host of one blank is trimmed and counts as missing.
        QTest::newRow("no host") << envelope(QString(row).replace("smtp.loja.pt", " ")) << "Falta o servidor SMTP.";
        // The angle brackets limit the match to the user element. The bare word also occurs in the
        // host and in the sender's address, and removing it there would spoil those fields as
        // well.
        QTest::newRow("no user") << envelope(QString(row).replace(">loja<", "><")) << "Falta o utilizador SMTP.";
        QTest::newRow("no password") << envelope(QString(row).replace(">pw<", "><")) << "Falta a senha SMTP.";
        QTest::newRow("no sender") << envelope(QString(row).replace("loja@loja.pt", ""))
                                   << "Falta o email do remetente.";
        QTest::newRow("no document") << envelope(QString(row).replace("&lt;Doc/&gt;", ""))
                                     << "Falta o XML do documento.";
        // The closing tags are crossed, so the parser itself fails and the other exception type is
        // expected.
        QTest::newRow("malformed") << "<a><b></a>"
                                   << "FormatException";
    }

    void failures()
    {
        QFETCH(QString, reply);
        // The helper turns exceptions into text, so accepted and refused replies share this one
        // comparison.
        QTEST(failureText(reply), "message");
    }

    // The port falls back to 587 when it is empty or not a number. The secure flag is true for
    // "Sim", "1" and "true", trimmed and in any case, and false for the other values tried here.
    void portAndSecurity_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("secure");
        QTest::addColumn<QString>("security");
        QTest::addColumn<int>("readPort");
        QTest::addColumn<bool>("readSecure");

        QTest::newRow("465, Sim") << " 465 "
                                  << "Sim"
                                  << "ssl" << 465 << true;
        QTest::newRow("empty, 1") << ""
                                  << "1"
                                  << "TLS" << 587 << true;
        // The security name is "SSL" while the flag is "0", and the result stays false: the name
        // does not switch the flag on.
        QTest::newRow("text, 0") << "abc"
                                 << "0"
                                 << "SSL" << 587 << false;
        QTest::newRow("true") << "25"
                              << " TRUE "
                              << "" << 25 << true;
        QTest::newRow("yes is no") << "25"
                                   << "yes"
                                   << "" << 25 << false;
    }

    void portAndSecurity()
    {
        QFETCH(QString, port);
        QFETCH(QString, secure);
        QFETCH(QString, security);
        QString row = completeRow;
        // Whole elements are replaced, so the new value cannot land in another field. The searched
        // text has to match `completeRow` exactly, or the row would keep its old value.
        row.replace("<SmtpPort>465</SmtpPort>", "<SmtpPort>" + port + "</SmtpPort>");
        row.replace("<SmtpSecure>Sim</SmtpSecure>", "<SmtpSecure>" + secure + "</SmtpSecure>");
        row.replace("<SmtpSecurity>ssl</SmtpSecurity>", "<SmtpSecurity>" + security + "</SmtpSecurity>");
        const auto payload = PosDocumentEmailPayload::fromSoapResponse(envelope(row));
        QTEST(payload.smtpPort, "readPort");
        QTEST(payload.smtpSecure, "readSecure");
    }

    void subjectAndFileName_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("fileName");

        // With a label, the subject joins label and company, but the file name is made from the
        // label alone. The blank and the slash both become underscores.
        QTest::newRow("label and company") << "FS A/15"
                                           << "FS"
                                           << "A"
                                           << "15"
                                           << "Loja Um"
                                           << "FS A/15 - Loja Um"
                                           << "FS_A_15.xml";
        // Type, series and number stand in for a missing label, and the empty series leaves no
        // double blank. The file name is then made from the whole subject, company included, and
        // the hyphen is kept.
        QTest::newRow("parts without label") << ""
                                             << "FS"
                                             << ""
                                             << "15"
                                             << "Loja Um"
                                             << "FS 15 - Loja Um"
                                             << "FS_15_-_Loja_Um.xml";
        QTest::newRow("label alone") << "FR 2024/7"
                                     << ""
                                     << ""
                                     << ""
                                     << ""
                                     << "FR 2024/7"
                                     << "FR_2024_7.xml";
        QTest::newRow("company alone") << ""
                                       << ""
                                       << ""
                                       << ""
                                       << "Loja Um"
                                       << "Loja Um"
                                       << "Loja_Um.xml";
        // The subject may be empty, but a file needs a name, so a fixed one is used.
        QTest::newRow("nothing") << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << ""
                                 << "documento.xml";
        // The subject keeps the label untouched. In the file name, "º" and the blank after it
        // become one underscore, and the underscores at both ends are dropped.
        QTest::newRow("symbols and accents") << "__Fatura nº 1__"
                                             << ""
                                             << ""
                                             << ""
                                             << ""
                                             << "__Fatura nº 1__"
                                             << "Fatura_n_1.xml";
    }

    void subjectAndFileName()
    {
        // Only the five fields that both names are made from are set. No reply is parsed, so the
        // checks for missing mail settings play no part.
        PosDocumentEmailPayload payload;
        QFETCH(QString, label);
        QFETCH(QString, type);
        QFETCH(QString, series);
        QFETCH(QString, number);
        QFETCH(QString, company);
        payload.documentLabel = label;
        payload.documentType = type;
        payload.documentSeries = series;
        payload.documentNumber = number;
        payload.companyName = company;
        QTEST(payload.subject(), "subject");
        QTEST(payload.xmlFileName(), "fileName");
    }
};

QTEST_GUILESS_MAIN(TestPosDocumentEmailPayload)
#include "tst_pos_document_email_payload.moc"
