#include "models/brevant_config.h"
#include "services/brevant_service.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Brevant"));
    QApplication::setOrganizationName(QStringLiteral("Brevant"));
    QApplication::setApplicationVersion(BrevantConfig::version());

    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption server(QStringLiteral("server"),
                                    QStringLiteral("Address of the back-office service."), QStringLiteral("url"));
    parser.addOption(server);
    parser.process(app);

    auto service = BrevantService::create({.api = parser.value(server)});

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Brevant"));
    window.resize(1280, 800);
    window.show();

    const int result = app.exec();
    service->close();
    return result;
}
