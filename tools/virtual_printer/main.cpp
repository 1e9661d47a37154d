// A network receipt printer on loopback for tests and the demonstration:
// listens like a printer's raw port, reads each connection's ESC/POS
// stream and writes every ticket into a folder as text and as a PNG picture
// of the paper (images and QR codes included). With --render it turns a
// file of ESC/POS bytes into the same pictures instead.
//
//   virtual_printer --port 9100 --out DIR [--paper 80|58] [--address-file FILE]
//   virtual_printer --render FILE --out DIR [--paper 80|58]
#include "escpos_paper.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>

namespace {

// Writes tickets as ticket-0001.txt / .png, numbering on from what the
// folder holds.
class TicketFolder {
public:
    // Continues from the highest number found, so a restart does not overwrite earlier tickets and
    // gaps stay unfilled: 0001 and 0007 lead to 0008.
    TicketFolder(const QString &path, int paperDots) : _dir(path), _paperDots(paperDots)
    {
        _dir.mkpath(QStringLiteral("."));
        static const QRegularExpression name(QStringLiteral("^ticket-(\\d+)\\.txt$"));
        for (const QString &entry : _dir.entryList({QStringLiteral("ticket-*.txt")}, QDir::Files)) {
            const QRegularExpressionMatch match = name.match(entry);
            if (match.hasMatch())
                _last = std::max(_last, match.captured(1).toInt());
        }
    }

    // Each call parses from fresh printer state, so bold or alignment does not carry over from one
    // connection to the next.
    void write(const QByteArray &bytes)
    {
        for (const PaperTicket &ticket : EscPosPaper::read(bytes)) {
            // Four digits is a minimum: 7 becomes 0007, while 12345 stays whole and still matches
            // the pattern above.
            const QString base = _dir.filePath(QStringLiteral("ticket-%1").arg(++_last, 4, 10, QChar(u'0')));
            QFile text(base + QStringLiteral(".txt"));
            if (text.open(QIODevice::WriteOnly))
                text.write(ticket.toText(_paperDots).toUtf8());
            ticket.render(_paperDots).save(base + QStringLiteral(".png"));
            std::fprintf(stderr, "virtual_printer: %s.txt, .png%s\n", qPrintable(base), ticket.cut ? "" : " (not cut)");
        }
    }

private:
    QDir _dir;
    int _paperDots;
    int _last = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    // Must come before the application object, which loads the platform plugin as it is built.
    // Offscreen lets fonts and images work without a display, and a value already set is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free one)."),
                                  QStringLiteral("port"), QStringLiteral("9100"));
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("Folder for the printed tickets."),
                                 QStringLiteral("folder"), QStringLiteral("printed"));
    const QCommandLineOption paper(QStringLiteral("paper"), QStringLiteral("Paper width in mm: 80 or 58."),
                                   QStringLiteral("mm"), QStringLiteral("80"));
    const QCommandLineOption addressFile(
        QStringLiteral("address-file"), QStringLiteral("Write host:port here once listening."), QStringLiteral("file"));
    const QCommandLineOption render(QStringLiteral("render"),
                                    QStringLiteral("Render a file of ESC/POS bytes and exit."), QStringLiteral("file"));
    parser.addOptions({port, out, paper, addressFile, render});
    parser.process(app);

    // Any value other than 58 is treated as 80 mm paper, 576 dots wide.
    const int paperDots = parser.value(paper) == QLatin1String("58") ? 384 : 576;
    TicketFolder folder(parser.value(out), paperDots);

    if (parser.isSet(render)) {
        QFile file(parser.value(render));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "virtual_printer: cannot read %s\n", qPrintable(parser.value(render)));
            return 1;
        }
        folder.write(file.readAll());
        return 0;
    }

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "virtual_printer: cannot listen on 127.0.0.1:%s: %s\n", qPrintable(parser.value(port)),
                     qPrintable(server.errorString()));
        return 1;
    }
    // The server and folder are captured by reference, which holds because both live in main until
    // the event loop ends.
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &folder] {
        // One signal may stand for several waiting connections, so take them until none is left.
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            // Each connection has its own buffer, so jobs sent at the same time do not mix. The
            // disconnect handler frees it.
            auto *received = new QByteArray;
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [socket, received] { received->append(socket->readAll()); });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [socket, received, &folder] {
                // Collects bytes still in the socket before parsing. Tickets are written once the
                // sender closes the connection, not at each cut.
                received->append(socket->readAll());
                folder.write(*received);
                delete received;
                // Deletion is deferred because this runs inside one of the socket's own signals.
                socket->deleteLater();
            });
        }
    });
    // Asks the server for the port, since with 0 the system chooses it.
    const QString address = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    // Written after listening has begun, so a program waiting for the file can connect as soon as
    // it reads the address.
    if (parser.isSet(addressFile)) {
        QFile file(parser.value(addressFile));
        if (file.open(QIODevice::WriteOnly))
            file.write(address.toUtf8() + '\n');
    }
    std::printf("%s\n", qPrintable(address));
    // Output to a pipe is buffered and the event loop keeps running, so without this a parent
    // process could wait for the address indefinitely.
    std::fflush(stdout);
    return app.exec();
}
