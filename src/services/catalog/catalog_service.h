#pragma once

#include "models/row.h"
#include "services/client/session_client.h"
#include "services/catalog/catalog_line_editor.h"
#include "services/client/write_outcome.h"
#include "services/values/lookup_values.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class BrevantService;

// One write of an article's detail panel (a price, translation, component,
// compatible or industrialisation line): its action and fields, and how the
// list read again shows it, built together from the same values so that
// what is judged is what was sent.
class CatalogLineWrite {
public:
    // Adds or changes a price line: the editor's values under the reference.
    static CatalogLineWrite price(QString reference, Row price, bool change);
    // Deletes the line by its type, start and stamp.
    static CatalogLineWrite priceRemoval(QString reference, Row line);
    static CatalogLineWrite translation(QString reference, QString language, QString description);
    // Deletes the translation by its language, entity and stamp.
    static CatalogLineWrite translationRemoval(QString reference, Row translation);
    // Adds or changes a line: the editor's values under the reference.
    static CatalogLineWrite link(CatalogLinkKind kind, QString reference, Row line, bool change);
    // Deletes the line by its linked article and stamp.
    static CatalogLineWrite linkRemoval(CatalogLinkKind kind, QString reference, Row line);

    // A line's key in its list, for each kind of line.
    static QString priceKey(const Row &line);
    static QString translationKey(const Row &translation);
    static QString linkKey(CatalogLinkKind kind, const Row &line);

    const QString &action() const { return _action; }
    const Row &fields() const { return _fields; }
    // A new line is told from those already there: the list is read as the
    // write starts, and judged against that.
    bool readsListFirst() const { return _readsListFirst; }
    // How the list read again shows the write.
    const WriteOutcomes::Expected &expected() const { return _expected; }

private:
    CatalogLineWrite(QString action, QString reference, Row fields, bool emptyFields, bool readsListFirst,
                     WriteOutcomes::Expected expected);

    friend class CatalogService;
    QString _action;
    QString _reference;
    Row _fields;
    bool _emptyFields = false;
    bool _readsListFirst = false;
    WriteOutcomes::Expected _expected;
};

// The article editor's one road to the back end: the article and its two
// sections, the pick lists of its fields, the article search, and the lists
// its detail panels show and write (prices, translations, components,
// compatibles, industrialisation, stock movements). Lists come back as the
// server's rows, which the panels show as they come; a write gives nothing
// back, the panel reads its list again to see it. Failures are the client's
// BrevantException. A value: copies share the client.
class CatalogService {
public:
    CatalogService() = default;
    CatalogService(std::shared_ptr<BrevantService> client, BrevantSession session);

    const BrevantSession &session() const { return _requests.session(); }
    bool isValid() const { return _requests.isValid(); }

    // The article read by its reference: the first row whose Referencia is
    // `reference`, or none.
    QCoro::Task<std::optional<Row>> readArticle(QString reference) const;
    // Saves one section (the editor's values with their control keys, see
    // catalogSaveRequest) with every field, empty ones too, and gives the
    // confirming row.
    QCoro::Task<Row> saveSection(Row values) const;
    // A section save whose reply was lost, judged by the article read again:
    // a create (`created`: the article's rows read as it started, none when
    // it was not there), a new article with a stamp holding every value
    // sent; an update, the stamp sent back still there says no save landed,
    // a new one counts only with the changes sent held. The row read goes to
    // `read` when it has its stamp.
    QCoro::Task<WriteOutcomes::Reread> rereadSection(QString reference, QString section, QString stampSent,
                                                     std::optional<RowList> created, Row changes,
                                                     std::shared_ptr<Row> read) const;
    // The articles a text finds (reference or description), as the server
    // lists them.
    QCoro::Task<RowList> searchArticles(QString text) const;

    // The fields with a pick list, in the order they load.
    static const QStringList &lookupFields();
    // A field's pick list: code and description per row that has a code.
    QCoro::Task<QList<LookupEntry>> lookup(QString field) const;
    // The signed-in company's country from its header (Pais, else
    // Pais_Empresa); none when the header has no row.
    QCoro::Task<std::optional<QString>> companyCountry() const;

    // The article's price lines.
    QCoro::Task<RowList> prices(QString reference) const;
    // The article's translations, and the languages the server offers.
    QCoro::Task<RowList> translations(QString reference) const;
    QCoro::Task<RowList> languageOptions() const;
    // The article's lines of one kind.
    QCoro::Task<RowList> links(CatalogLinkKind kind, QString reference) const;
    // Sends one write of a detail panel; its reply's rows are not read.
    QCoro::Task<> write(CatalogLineWrite write) const;

    // The article's stock movements from `start` to `end` (yyyy-MM-dd) in
    // one view ("conta", "todos", ...).
    QCoro::Task<RowList> stockMovements(QString reference, QString view, QString start, QString end) const;

private:
    // An action that changes nothing (SessionClient::read).
    QCoro::Task<RowList> _read(QString action, QString query, Row fields) const;
    QCoro::Task<RowList> _query(QString action, QString search) const;
    // A panel's list, read by the article's reference.
    QCoro::Task<RowList> _list(QString action, QString reference) const;
    SessionClient _requests;
};
