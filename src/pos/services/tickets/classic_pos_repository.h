#pragma once

#include "pos/models/global_data.h"
#include "models/row.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <optional>
#include <stdexcept>
#include <utility>

// One category button of the sales screen's layout.
struct ClassicCategory {
    QString code; // the family's Codigo, else its position in the layout ("0", "1", ...)
    QString description;

    bool operator==(const ClassicCategory &other) const = default;
};

// One article button, placed in a category.
struct ClassicArticle {
    QString code;
    QString description;
    QString categoryCode;
    std::optional<QUrl> image; // always https when present

    bool operator==(const ClassicArticle &other) const = default;
};

// A family of the layout reply as it stands: attribute values, untouched.
struct ClassicLayoutFamily {
    struct Product {
        QString code; // Codigo_Produto
        QString description; // Descricao_Produto
        QString image; // Imagem
    };
    std::optional<QString> code; // Codigo, none when the attribute is absent
    QString description; // Descricao
    QList<Product> products;
};

// What the catalogue's readers and write check raise: a text for the user.
class PosRequestError;

class ClassicPosException : public std::runtime_error {
public:
    explicit ClassicPosException(const QString &message) : std::runtime_error(message.toStdString()), _message(message)
    { }
    const QString &message() const { return _message; }

private:
    QString _message;
};

// The data side of the touch point of sale: the button layout (categories
// and the articles placed on them, with their image addresses) of one
// session, and the readers of the replies that the touch point of sale
// receives. Lists change only when a layout load succeeds; reading them never
// contacts the server.
class ClassicPosRepository : public QObject {
    Q_OBJECT
public:
    explicit ClassicPosRepository(GlobalData session, QObject *parent = nullptr);

    const GlobalData &session() const { return _session; }

    // Asks for the layout (POS.XML) and then the catalogue (POS.Catalog, for
    // images the layout lacks) and replaces both lists. Fails with a
    // ClassicPosException (no reply, a fault, no families), an
    // XmlParseException or PosSessionExpiredException, leaving the lists as
    // they were; a failed catalogue only leaves those images out. A
    // repository destroyed meanwhile is left alone.
    QCoro::Task<> loadLayout();
    // What loadLayout does once the replies are in: reads the layout reply
    // (throwing as loadLayout does) and the catalogue reply (none, or any
    // failure reading it, counts as an empty catalogue), then replaces both
    // lists.
    void applyLayout(const QString &layoutReply, const std::optional<QString> &catalogueReply);

    // The loaded categories, in layout order.
    const QList<ClassicCategory> &categories() const { return _categories; }
    // The loaded articles whose category code is exactly `categoryCode`, in
    // layout order.
    QList<ClassicArticle> articles(const QString &categoryCode) const { return _byCategory.value(categoryCode); }
    // Every loaded article, in layout order.
    const QList<ClassicArticle> &allArticles() const { return _articles; }

    // The address of an image path of the layout or the catalogue: an
    // http(s) address as written, without user information; a relative
    // path (backslashes read as "/") from the root of the session's image
    // server (Caminho, https unless it says http); none for anything else.
    // The image cache asks an http address over https.
    std::optional<QUrl> imageUri(const QString &path) const;

    // The families of a layout reply, found at any depth of embedding (up
    // to six levels of carried or escaped XML). Throws ClassicPosException
    // on a SOAP fault or when there are no families, XmlParseException on
    // text that is not XML.
    static QList<ClassicLayoutFamily> parseLayout(const QString &reply);
    // The data rows of a reply: each Table or Empresa element with at least
    // one leaf child gives one row of its children's trimmed texts, in
    // document order, XML carried inside the reply read where it stands (up
    // to six levels). Throws ClassicPosException on a SOAP fault,
    // XmlParseException on text that is not XML.
    static RowList rows(const QString &reply);
    // The newest open ticket of a table (Mesa "5" matches "05") and document
    // type among the rows, or none.
    static std::optional<Row> openTicket(const RowList &rows, const QString &table, const QString &documentType);
    // The open tickets of the other tables that may be joined into the
    // current one, by table number.
    static RowList joinTableCandidates(const RowList &rows, const QString &documentType, const QString &currentTicket);
    // Returns when the reply is a SOAP envelope that confirms a write (no
    // fault, no Status of ERROR, ERRO or FAIL); throws ClassicPosException
    // otherwise, also for a blank reply and for one that is not a readable
    // SOAP envelope (an HTML error page, a truncated body).
    static void requireNoFault(const std::optional<QString> &reply);
    // What the user reads when a write of the ticket was not confirmed, by
    // its outcome: not sent, why (no address, plain http, a refused
    // certificate); unknown, to read the ticket before repeating
    // (unconfirmedMessage, unreadableConfirmationMessage for a reply that
    // does not read); refused, writeFaultMessage or writeRefusedMessage.
    static QString writeFailureMessage(const PosRequestError &error);
    // What the user reads when a read failed: the reason when it is the
    // user's to know, as above, else `fallback`.
    static QString readFailureMessage(const PosRequestError &error, const QString &fallback);
    // A reply's amount or quantity, with a comma or a point as decimal mark
    // (with both, the last one is), blanks ignored; 0 when absent or not a
    // number.
    static double number(const std::optional<QString> &value);

    // The user texts raised above.
    static QString noReplyMessage();
    static QString layoutFaultMessage();
    static QString noFamiliesMessage();
    static QString rowsFaultMessage();
    static QString unconfirmedMessage();
    static QString unreadableConfirmationMessage();
    static QString writeFaultMessage();
    static QString writeRefusedMessage();

private:
    // The base of relative image paths, parsed once per layout.
    struct ImageBase {
        std::optional<QUrl> root; // https://host[:port]/, or http:// as Caminho says
    };
    ImageBase _imageBase() const;
    void _apply(const QList<ClassicLayoutFamily> &families, const std::optional<QString> &catalogueReply);
    static std::optional<QUrl> _imageUri(const QString &path, const ImageBase &base);
    static QCoro::Task<QString> _read(GlobalData session, QString action, QList<std::pair<QString, QString>> fields);

    GlobalData _session;
    QList<ClassicCategory> _categories;
    QList<ClassicArticle> _articles;
    QHash<QString, QList<ClassicArticle>> _byCategory;
};
