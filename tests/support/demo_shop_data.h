#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

// A data file of the demo shop (tools/fake_backend/<name>).
inline QJsonObject demoShopDataFile(const QString &name)
{
    QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tools/fake_backend/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("demo data not found");
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The demo shop's data file, which `scripts/run.sh --demo` serves.
inline QJsonObject demoShopData()
{
    return demoShopDataFile(QStringLiteral("demo_data.json"));
}
