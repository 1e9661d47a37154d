#pragma once

#include "services/documents/document_service.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class DocumentEditorController;
class QWidget;

// What the document editor's complementary panels do beyond editing header
// values: loading and delivery "now", the seal and file requests, the
// installment bills, and the commands with their confirmation. It works
// through the editor's controller (its busy flag, error line, section reads
// and documents service) and lives as long as it.
class DocumentComplement : public QObject {
    Q_OBJECT
public:
    explicit DocumentComplement(DocumentEditorController *editor);

    DocumentEditorController *editor() const { return _editor; }

    // "AGORA": loading and delivery dates and times of one moment, five
    // minutes ahead.
    void setDeliveryNow(const QDateTime &now = QDateTime::currentDateTime());

    // "CRIAR": saves the typed seal, then reads the seals again.
    QCoro::Task<> saveSeal();

    // "ESCOLHER": asks the platform's chooser for a file and holds its
    // content; a file over the entity files' limit is refused before it is
    // read.
    QCoro::Task<> chooseFile();
    bool hasChosenFile() const { return _chosenFile.has_value(); }
    // "ADICIONAR": attaches the chosen file; it stays chosen after a failure.
    QCoro::Task<> saveFile();

    // "GERAR": checks the installment inputs, asks for the bills, reads them
    // again and confirms the quantity made.
    QCoro::Task<> createDuplicates();

    // A document command: a move or copy needs a destination; all but the
    // line copy ask first, with `title`.
    QCoro::Task<> confirmCommand(DocumentAction command, QString title, QPointer<QWidget> parent);

    // Whether the Spanish rectification reason is offered.
    bool showsAeat() const;

private:
    // A section's rows as a write of it goes out, which its re-read after a
    // lost reply is told against; none when they cannot be read.
    QCoro::Task<std::optional<RowList>> _sectionBefore(DocumentSection section);

    DocumentEditorController *_editor;
    std::optional<QByteArray> _chosenFile;
};
