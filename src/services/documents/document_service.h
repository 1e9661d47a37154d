#pragma once

#include "services/client/session_client.h"
#include "models/row.h"
#include "services/client/write_outcome.h"
#include "services/print/document_print.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

class BrevantService;

// The lists a saved document shows on its complementary panels, each read
// on its own with the document's number.
enum class DocumentSection { duplicates, files, seals, payments, taxes, imports };

// What the editor does to a whole saved document: finalise, cancel, record a
// payment, and the commands of the commands panel.
enum class DocumentAction { finalise, cancel, payment, copyLines, discount, deleteLines, move, copy, duplicate };

// A save that went through: the number of the document saved (the reply's,
// else the one sent; "" when neither) and the header to show for it.
struct DocumentSaved {
    QString number;
    // With a number: the body sent, under that number. Without: the first
    // reply row, else the body.
    Row header;
};

// A write as it goes out: its request fields and, built from the same
// values, what the data read again must hold of it (the builders are in
// DocumentWrites).
struct DocumentWrite {
    Row fields;
    WriteOutcomes::Sent sent;
};

// What the article of a line says about that line.
struct DocumentArticle {
    // The first Servico among the article's rows; "" when none has one.
    QString service;
    // Some row keeps stock.
    bool stock = false;
};

// A file attached to a document.
struct DocumentAttachment {
    QString name;
    QString type;
    QString description;
    QByteArray contents;
};

// The documents area's one road to the back end for a document and what
// hangs on it: its reads, its save, its actions, its lines and its
// complementary sections, each with its request fields and the
// confirmation its reply must hold. A value: copies share the client, whose
// supplier copy puts "Supplier." before the document actions.
class DocumentService {
public:
    DocumentService() = default;
    DocumentService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _requests.session(); }
    const std::shared_ptr<BrevantService> &client() const { return _requests.client(); }
    bool isValid() const { return _requests.isValid(); }

    // The stored header ("Document.Read"); none when the reply has no row.
    QCoro::Task<std::optional<Row>> header(QString number) const;
    // The stored lines ("Document.Line.Query"), as the server gives them.
    QCoro::Task<RowList> lines(QString number) const;
    // A complementary section's rows.
    QCoro::Task<RowList> section(DocumentSection section, QString number) const;
    // The sections read when a saved document opens, in that order.
    static const QList<DocumentSection> &sections();
    // The name of a section's read, as the line that says it failed names it.
    static QString sectionRead(DocumentSection section);
    // The customer's documents of a type, asked as the documents module asks
    // for its list; none when the reply holds only a page of them.
    QCoro::Task<std::optional<RowList>> customerDocuments(QString entity, QString type) const;

    // "Document.Create" of a new document (blank fields left out) or
    // "Document.Update" (every field, blanks too, so the server clears
    // them): the header record and its lines numbered from 1, under the
    // record's number (DocumentWrites::save).
    QCoro::Task<DocumentSaved> save(Row record, RowList lines, bool isNew) const;
    QCoro::Task<DocumentSaved> save(DocumentWrite write, bool isNew) const;
    // A listed document read whole, as a save sends it: its header, its
    // lines' count as "Total_Linhas" and each line's fields, under the
    // names the line query gives them, numbered from 1 ("Referencia_1");
    // none when the header is not found.
    QCoro::Task<std::optional<Row>> documentRecord(Row listed) const;

    // An action on the document `number` with the record's values; a
    // cancellation carries its reason. Throws BrevantException (unconfirmed)
    // when a close's reply has no row with Fechado "1" or "true", or a
    // payment's no row with Gravado "1" and this Documento.
    QCoro::Task<> run(DocumentAction action, QString number, Row record, std::optional<QString> reason = {}) const;
    // The same with its body built (DocumentWrites::action).
    QCoro::Task<> run(DocumentAction action, QString number, DocumentWrite write) const;
    static bool isCommand(DocumentAction action);

    // Line writes (DocumentWrites::line). A creation counts only when a
    // reply row gives the new line's Numero_Linha_Documento (above 0); else
    // BrevantException (unconfirmed).
    QCoro::Task<> createLine(QString number, DocumentWrite write) const;
    QCoro::Task<> updateLine(QString number, DocumentWrite write) const;
    QCoro::Task<> deleteLine(QString number, Row line) const;
    // The article of a line's reference; BrevantException when the server
    // gives no row.
    QCoro::Task<DocumentArticle> article(QString reference) const;
    // Articles for a line, by reference or description, as the server gives them.
    QCoro::Task<RowList> searchArticles(QString text) const;

    // Section writes. A file and the bills count only when the reply says
    // so (a Ficheiro; this Documento with Quantidade_Criada = `quantity`);
    // else BrevantException (unconfirmed).
    // Each from its DocumentWrites builder.
    QCoro::Task<> saveSeal(QString number, DocumentWrite write) const;
    QCoro::Task<> saveFile(QString number, DocumentWrite write) const;
    QCoro::Task<> createDuplicates(QString number, DocumentWrite write, int quantity) const;

    // Deletes a listed document (see document_delete.h) and, when that
    // outcome is unknown, reads it again.
    QCoro::Task<> remove(Row row) const;
    QCoro::Task<WriteOutcomes::Reread> rereadRemoved(Row row) const;

    // The A4 print row of a document; BrevantException when there is none.
    QCoro::Task<Row> printRow(QString number) const;
    // The read a print preview looks up e-mail recipients through.
    PrintQuery printQuery() const;

private:
    QCoro::Task<RowList> _query(QString action, QString key) const;
    QCoro::Task<RowList> _execute(QString action, QString key, Row fields, bool includeEmptyFields = false) const;
    // An action that changes nothing (SessionClient::read).
    QCoro::Task<RowList> _read(QString action, QString key, Row fields) const;

    SessionClient _requests;
};
