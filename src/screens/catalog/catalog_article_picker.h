#pragma once

#include "models/row.h"
#include "support/latest_request.h"
#include "support/pause.h"

#include <QCoroTask>
#include <QDialog>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;

// The search side of the article picker: a search of at least 3 characters
// starts after the text rested 300 ms, and only the newest search's reply,
// failure and end count.
class CatalogArticlePickerState : public QObject {
    Q_OBJECT
public:
    // A search text → the reply rows of Catalog.Query.
    using Search = std::function<QCoro::Task<RowList>(QString)>;
    static constexpr int pauseMs = 300;
    static constexpr int maxResults = 100;

    CatalogArticlePickerState(Search search, std::optional<QString> excludeReference, QObject *parent = nullptr);

    void search(const QString &text);
    // The pause before a search runs on this clock (tests).
    void setClock(ManualClock *clock) { _pause.setClock(clock); }
    // Cancels a pending search and silences those under way.
    void close();

    const RowList &results() const { return _results; }
    bool busy() const { return _busy; }
    // A Portuguese source, or empty.
    const QString &error() const { return _error; }

    // Referencia, else Codigo, else empty.
    static QString reference(const Row &article);
    // Descricao, else Nome, else empty.
    static QString description(const Row &article);
    bool offered(const Row &article) const;

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> _run(LatestRequest::Ticket ticket, QString text);

    Search _search;
    std::optional<QString> _exclude;
    Pause _pause{std::chrono::milliseconds(pauseMs)};
    QString _pending;
    LatestRequest::Ticket _pendingTicket = 0;
    LatestRequest _requests;
    RowList _results;
    bool _busy = false;
    QString _error;
};

// The dialog "Escolher artigo".
class CatalogArticlePicker : public QDialog {
    Q_OBJECT
public:
    CatalogArticlePicker(CatalogArticlePickerState::Search search, std::optional<QString> excludeReference,
                         QWidget *parent = nullptr);

    CatalogArticlePickerState *state() const { return _state; }
    const std::optional<Row> &chosen() const { return _chosen; }
    QLineEdit *searchField() const { return _field; }
    QListWidget *resultList() const { return _list; }
    QLabel *errorLabel() const { return _error; }

protected:
    void done(int result) override;

private:
    void _refresh();
    void _retranslate();

    CatalogArticlePickerState *_state;
    std::optional<Row> _chosen;
    QLineEdit *_field = nullptr;
    QLabel *_fieldLabel = nullptr;
    QLabel *_hint = nullptr;
    QProgressBar *_progress = nullptr;
    QLabel *_error = nullptr;
    QListWidget *_list = nullptr;
    class QPushButton *_close = nullptr;
};

// Opens the picker; completes with the row picked, whole, or nothing.
QCoro::Task<std::optional<Row>> showCatalogArticlePicker(QWidget *context, CatalogArticlePickerState::Search search,
                                                         std::optional<QString> excludeReference = std::nullopt);
