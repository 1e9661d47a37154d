// Files kept with an entity: the media type table, the size limit checked
// before the file is read, the upload fields and the links files open at.
#include "services/client/brevant_exception.h"
#include "services/entities/entity_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(Row)

namespace {

QString _file(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size))
        qFatal("cannot make the test file");
    return path;
}

QString _refusal(const QString &path)
{
    try {
        EntityFiles::read(path);
    } catch (const BrevantException &error) {
        return error.rawMessage() + u'/' + error.code().value_or(QString());
    }
    return {};
}

} // namespace

class TestEntityFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mediaTypes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::newRow("upper-case pdf") << "CONTRATO.PDF"
                                        << "application/pdf";
        QTest::newRow("txt") << "nota.txt"
                             << "text/plain";
        QTest::newRow("png") << "logo.png"
                             << "image/png";
        QTest::newRow("jpg") << "foto.Jpg"
                             << "image/jpeg";
        QTest::newRow("jpeg") << "foto.jpeg"
                              << "image/jpeg";
        QTest::newRow("csv") << "lista.csv"
                             << "text/csv";
        QTest::newRow("docx") << "carta.docx"
                              << "application/octet-stream";
        QTest::newRow("no extension") << "LEIAME"
                                      << "application/octet-stream";
        QTest::newRow("last extension counts") << "copia.pdf.zip"
                                               << "application/octet-stream";
    }
    void mediaTypes()
    {
        QFETCH(QString, name);
        QFETCH(QString, type);
        QCOMPARE(EntityFiles::mediaType(name), type);
    }

    void sizeLimit()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const auto exact = EntityFiles::read(_file(dir, "exato.pdf", EntityFiles::maximumSize));
        QCOMPARE(exact.size, 26214400);
        QCOMPARE(exact.contents.size(), 26214400);
        QCOMPARE(exact.name, QStringLiteral("exato.pdf"));

        const QString refused = QStringLiteral("Escolha um ficheiro não vazio até 25 MB./SERVICE_ERROR");
        QCOMPARE(_refusal(_file(dir, "grande.pdf", EntityFiles::maximumSize + 1)), refused);
        QCOMPARE(_refusal(_file(dir, "vazio.pdf", 0)), refused);
        // A sparse file far past anything that fits in memory: refused from
        // its size, so it is never read.
        QCOMPARE(_refusal(_file(dir, "enorme.iso", qint64(64) * 1024 * 1024 * 1024)), refused);
        QCOMPARE(_refusal(dir.filePath("nao-existe.pdf")),
                 QStringLiteral("Não foi possível ler o ficheiro./SERVICE_ERROR"));
    }

    void uploadFields()
    {
        const EntityFiles::ChosenFile file{QStringLiteral("Nota.PDF"), 3, QByteArray("abc")};
        const Row fields = EntityFiles::uploadFields(QStringLiteral("C1"), file, QStringLiteral(" Contrato "));
        QCOMPARE(
            fields.keys(),
            (QStringList{"Entidade", "Nome_Ficheiro", "Descricao", "Tipo_Ficheiro", "Tamanho_Ficheiro", "Conteudo"}));
        QCOMPARE(fields.value(u"Descricao"), QStringLiteral(" Contrato "));
        QCOMPARE(fields.value(u"Tipo_Ficheiro"), QStringLiteral("application/pdf"));
        QCOMPARE(fields.value(u"Tamanho_Ficheiro"), QStringLiteral("3"));
        QCOMPARE(fields.value(u"Conteudo"), QStringLiteral("YWJj"));
    }

    void links_data()
    {
        QTest::addColumn<QString>("hl");
        QTest::addColumn<QString>("url");
        QTest::newRow("https") << "https://files.example.com/a.pdf"
                               << "https://files.example.com/a.pdf";
        QTest::newRow("no scheme") << " files.example.com/docs/a.pdf "
                                   << "https://files.example.com/docs/a.pdf";
        QTest::newRow("plain http") << "http://files.example.com/a.pdf"
                                    << "";
        QTest::newRow("user information") << "https://ana:segredo@files.example.com/a.pdf"
                                          << "";
        QTest::newRow("user information without scheme") << "ana@files.example.com/a.pdf"
                                                         << "";
        QTest::newRow("other scheme") << "file:///etc/passwd"
                                      << "";
        QTest::newRow("no host") << "https:///a.pdf"
                                 << "";
        QTest::newRow("blank") << "   "
                               << "";
    }
    void links()
    {
        QFETCH(QString, hl);
        QFETCH(QString, url);
        const auto link = EntityFiles::link(Row{{QStringLiteral("HL"), hl}});
        QCOMPARE(link ? link->toString() : QString(), url);
        QVERIFY(!EntityFiles::link(Row{}));
    }
};

QTEST_GUILESS_MAIN(TestEntityFiles)
#include "tst_entity_files.moc"
