#pragma once

#include "pos/models/global_data.h"
#include "pos/models/produto_pos.h"
#include "support/latest_request.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// The article search of the classic point of sale, without a window: the
// query sent as POS.ReadProduct, the numbered searches (only the newest one
// changes anything), the busy flag, the line of message and up to 100
// articles found. The dialog lays it out and forwards taps: an article is
// chosen only by a tap on its row, whatever the search found.
class ClassicArticleSearchController : public QObject {
    Q_OBJECT
public:
    static constexpr int maxResults = 100;

    ClassicArticleSearchController(GlobalData session, QString entityCode, QObject *parent = nullptr);
    ~ClassicArticleSearchController() override;

    const GlobalData &session() const { return _session; }
    const QString &entityCode() const { return _entityCode; }

    const QList<ProdutoPos> &results() const { return _results; }
    bool busy() const { return _busy; }
    // The line above the results, in the interface language; none when
    // there is nothing to say.
    const std::optional<QString> &message() const { return _message; }
    // Searches started; a search's outcome applies only while it is the
    // newest.
    int requestNumber() const { return int(_searches.latest()); }

    // Searches the trimmed query. A blank one sends nothing and asks for a
    // code (dropping a search still running). Completes when the search has
    // ended; never throws.
    QCoro::Task<> runSearch(QString query);
    // A result row tapped: emits chosen() with its article.
    void choose(int row);

    // The texts of the row: the description and price as shown ("_" read
    // as a blank, a decimal comma).
    static QString titleText(const ProdutoPos &product);
    static QString priceText(const ProdutoPos &product);

Q_SIGNALS:
    void changed();
    void chosen(const ProdutoPos &product);

private:
    void _fail(const QString &failureText);

    GlobalData _session;
    QString _entityCode;
    QList<ProdutoPos> _results;
    bool _busy = false;
    std::optional<QString> _message;
    LatestRequest _searches;
};
