#pragma once

#include <QUrl>
#include <QWidget>

class QPushButton;

// The white band at the bottom of the workspace: the privacy page and the
// operator's contact address.
class BrevantPrivacyFooter : public QWidget {
    Q_OBJECT
public:
    explicit BrevantPrivacyFooter(QString languageCode, QWidget *parent = nullptr);

    // The privacy page of a language code (a session's or a catalogue code).
    static QUrl uri(const QString &languageCode);

private:
    QString _language() const;
    void _retranslate();

    QString _languageCode;
    QPushButton *_privacy;
    QPushButton *_contact;
};
