#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

// The demo shop's data file, which `scripts/run.sh --demo` serves.
inline QJsonObject demoShopData()
{
    QFile file(qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tools/fake_backend/demo_data.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("demo data not found");
    return QJsonDocument::fromJson(file.readAll()).object();
}
