#pragma once

#include <QString>
#include <QStringList>

// What one document e-mail needs from the back end: the company's SMTP
// server and sender, and the document's official XML. Read from the reply
// of ReadDocumentEmailPayload for each sending; nothing of it is stored.
// Every text is trimmed when read.
struct PosDocumentEmailPayload {
    QString smtpHost;
    int smtpPort = 587;
    QString smtpUser;
    // Supplied by the server for this sending only: held in memory, handed
    // to the mail client, never stored, logged or shown.
    QString smtpPassword;
    QString fromEmail;
    bool smtpSecure = false;
    QString smtpSecurity; // the kind of security, such as SSL
    QString documentXml;
    QString documentType;
    QString documentSeries;
    QString documentNumber;
    QString documentLabel;
    QString companyName; // the sender's display name

    // Reads the reply and checks it. Throws BrevantException with the
    // server's error text or the first missing setting, and
    // FormatException with the XML reader's message for a malformed reply.
    static PosDocumentEmailPayload fromSoapResponse(const QString &reply);

    // The document's name: its label, else its type, series and number.
    QString label() const;
    // "<label> - <company>", either alone when the other is empty.
    QString subject() const;
    // The label (else the subject) as a file name, with ".xml".
    QString xmlFileName() const;

    // Throws BrevantException naming the first missing setting.
    void _validate() const;
    // Each run of characters other than ASCII letters, digits, "_" and "-"
    // becomes one "_"; one "_" at each end goes. "FS A/15" gives "FS_A_15".
    static QString _safeName(const QString &text);
};
