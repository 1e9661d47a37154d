#pragma once

#include "demo_data_file.h"

#include <QJsonObject>
#include <QtGlobal>

// A data file of the demo shop (tools/fake_backend/<name>), with the files
// it names for its companies read in.
inline QJsonObject demoShopDataFile(const QString &name)
{
    QString error;
    const QJsonObject data = readDemoDataFile(
        qEnvironmentVariable("BREVANT_SOURCE_DIR") + QStringLiteral("/tools/fake_backend/") + name, &error);
    if (!error.isEmpty())
        qFatal("demo data not found: %s", qPrintable(error));
    return data;
}

// The demo shop's data file, which `scripts/run.sh --demo` serves.
inline QJsonObject demoShopData()
{
    return demoShopDataFile(QStringLiteral("demo_data.json"));
}
