#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// Stands in for a module this version does not offer yet.
class UnavailablePage : public QWidget {
    Q_OBJECT
public:
    // The module's title in Portuguese; shown translated.
    explicit UnavailablePage(QString moduleTitle, QWidget *parent = nullptr);

Q_SIGNALS:
    void back();

private:
    void _retranslate();

    QString _moduleTitle;
    QLabel *_title;
    QLabel *_text;
};
