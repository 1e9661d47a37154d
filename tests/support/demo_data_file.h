#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// A data file of the demo as installDemoShop takes it: a "companyData"
// entry that is a text names a file beside this one, which is read in its
// place. Empty, with `error` set, when a file does not read. Header-only,
// so that tests which only read the data need not link the demo.
inline QJsonObject readDemoDataFile(const QString &path, QString *error = nullptr)
{
    const auto read = [error](const QString &name) {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly)) {
            if (error)
                *error = QStringLiteral("cannot read %1").arg(name);
            return QJsonObject();
        }
        QJsonParseError parse;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
        if (!document.isObject() && error)
            *error = QStringLiteral("%1: %2").arg(name, parse.errorString());
        return document.object();
    };
    QJsonObject data = read(path);
    QJsonObject companies = data.value(QStringLiteral("companyData")).toObject();
    for (auto it = companies.begin(); it != companies.end(); ++it) {
        if (it.value().isString())
            it.value() = read(QFileInfo(path).dir().filePath(it.value().toString()));
    }
    if (!companies.isEmpty())
        data.insert(QStringLiteral("companyData"), companies);
    return data;
}
