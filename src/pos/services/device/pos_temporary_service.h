#pragma once

#include "pos/models/linha_pos.h"
#include "models/row.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class GlobalData;

// The accepted rows of a POS.Entry reply, one per Line, in reply order.
struct PosTemporaryResult {
    QString operation; // Read, Insert or Commit
    RowList rows; // element name -> trimmed text

    // Each row as a ticket line; a missing Quantidade, Valor or
    // Valor_Linha_Total reads "0", any other missing text is empty.
    QList<LinhaPos> lines() const;
};

// The temporary entry of a table on entry-only terminals: its lines are
// built on the server (Read, Insert) and moved into the ticket in one step
// (Commit). Each request is the compact Mob request, sent a second time,
// once, when the first attempt brings no reply; a reply counts only when it
// holds exactly one PosEntry that echoes the request.
class PosTemporaryService {
public:
    // Commands of insertTemporary: add the article, take it off, remove
    // every line (sent with quantity 0 and no reference).
    static QCoro::Task<PosTemporaryResult> readTemporary(GlobalData session, QString table, QString position);
    static QCoro::Task<PosTemporaryResult> insertTemporary(QString command, GlobalData session, QString table,
                                                           QString position, qint64 quantity, QString reference,
                                                           QString price = QStringLiteral("0"),
                                                           QString discount = QStringLiteral("0"));
    static QCoro::Task<PosTemporaryResult> commitTemporary(GlobalData session, QString table, QString position);

    // One to six ASCII digits once trimmed, written without leading zeros;
    // else FormatException "Mesa/comanda deve ter até 6 dígitos numéricos.".
    static QString normalizeTable(const QString &table);
    // The same rule without the error: none when the text is not a table.
    static std::optional<QString> canonicalTable(const QString &table);

    using Transport = std::function<QCoro::Task<std::optional<QString>>(QString request)>;
    // Sends the request; when no reply came, sends the same text once more
    // and takes what that brings. Errors of the transport pass through.
    static QCoro::Task<std::optional<QString>> postWithSingleRetry(QString request, Transport transport);
    // The Mob transport with the session's address and the 25-second limit.
    static Transport mobTransport(const GlobalData &session);
    // The envelope posted with postWithSingleRetry over mobTransport; an
    // empty text when no reply came. A null envelope (one the request
    // writer refused) is not sent: FormatException "INVALID_REQUEST".
    static QCoro::Task<QString> sendWithSingleRetry(GlobalData session, QString envelope);

    // Throws FormatException for the first rule the reply breaks, and
    // XmlParseException-like FormatException for text that is not XML.
    static PosTemporaryResult parseResponse(const QString &reply, const QString &comId, const QString &table,
                                            const QString &operation);

    // How a compact reply is searched for its one answering element: the
    // element's name and the messages of a fault and of too deep nesting.
    struct ReplyContract {
        QString element;
        QString faultMessage;
        QString tooDeepMessage;
    };
    // An answering element as read: each child's trimmed text, the first of
    // each name; and the Line children of its first Lines child, each one's
    // children's trimmed texts, the last of each name (none without Lines).
    struct Answer {
        Row fields;
        std::optional<RowList> lines;
    };
    // Every element named as the contract says, in the reply and in the XML
    // documents escaped inside it (up to six levels down).
    static QList<Answer> collect(const QString &reply, const ReplyContract &contract);
    // The trimmed text of the first child with this name; empty when there
    // is none.
    static QString childText(const Answer &answer, QStringView name);
};
