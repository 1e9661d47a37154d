#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>

class QWidget;

// Sends a PDF the program holds to a printer. The real one asks for the
// printer with the system's print dialog and prints every page; tests put
// a recording one in its place and see the bytes and the name.
class PdfPrinter {
public:
    enum class Outcome { printed, cancelled, failed };

    virtual ~PdfPrinter();
    virtual QCoro::Task<Outcome> print(QWidget *parent, QByteArray pdf, QString name) = 0;

    static std::shared_ptr<PdfPrinter> instance();
    // Null restores the system's.
    static void setInstance(std::shared_ptr<PdfPrinter> printer);
};

// Through Qt PrintSupport: the print dialog, then each page drawn at
// 300 dpi, scaled to fit the printer's page.
class SystemPdfPrinter : public PdfPrinter {
public:
    QCoro::Task<Outcome> print(QWidget *parent, QByteArray pdf, QString name) override;
};

// Keeps what was sent, for tests, and answers with `outcome`.
class RecordingPdfPrinter : public PdfPrinter {
public:
    struct Job {
        QByteArray pdf;
        QString name;
    };
    QCoro::Task<Outcome> print(QWidget *parent, QByteArray pdf, QString name) override;

    QList<Job> jobs;
    Outcome outcome = Outcome::printed;
};
