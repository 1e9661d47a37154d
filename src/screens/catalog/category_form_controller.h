#pragma once

#include "services/catalog/category_service.h"
#include "services/values/lookup_values.h"
#include "models/row.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The data side of the category editor: the category's fields, its four
// option lists (loaded one after the other when it opens, and again on
// "Tentar novamente"), the checks and the save. It reaches the back end
// through its service; what follows a confirmed save (the list closing and
// reloading) is the workspace's, told through `saved`.
class CategoryFormController : public QObject {
    Q_OBJECT
public:
    struct Callbacks {
        // After a confirmed save, before the editor goes on.
        std::function<QCoro::Task<>()> saved;
        std::function<void()> back;
    };

    // Starts loading the option lists.
    CategoryFormController(Row record, bool isNew, CategoryService service, Callbacks callbacks,
                           QObject *parent = nullptr);

    // The option-list fields, in the order they load.
    static const QStringList &optionKeys();

    bool isNew() const { return _isNew; }
    // Categoria, Descricao, Observacoes, Pos.Descricao and Ordem.
    QString text(const QString &key) const { return _texts.value(key); }
    void setText(const QString &key, const QString &text);
    bool active() const { return _active; }
    void setActive(bool on);
    bool pos() const { return _pos; }
    void setPos(bool on);
    // The order list's number: Ordem read as a whole number (0 when it does
    // not read), held within 0 to 99.
    int orderChoice() const;
    void chooseOrder(int order);

    // What an option list offers after its "—": code and label, each code
    // once, never the category itself as its own related category.
    QList<LookupEntry> options(const QString &key) const;
    QString chosenCode(const QString &key) const { return _chosen.value(key); }
    void choose(const QString &key, const QString &code);
    // Whether the held code is among the options (an empty code always is).
    bool chosenOffered(const QString &key) const;

    bool loading() const { return _loading; }
    bool saving() const { return _saving; }
    // A user text, or none; while set, saving is barred.
    const std::optional<QString> &error() const { return _error; }
    bool canSave() const { return !_saving && !_loading && !_error; }
    // The message under a field after a refused save.
    std::optional<QString> fieldError(const QString &key) const;

    // The values as a save sends them, every field in order.
    Row values() const;
    // Loads the four option lists. Never throws.
    QCoro::Task<> load();
    // Checks and saves. Never throws: failures end in error(). A reply lost
    // after the request left reads the category again and says what it
    // found; found written, a new one is edited from then on.
    QCoro::Task<> save();
    void back();

Q_SIGNALS:
    void changed();

private:
    bool _check();

    CategoryService _service;
    Callbacks _callbacks;
    Row _record;
    bool _isNew;
    QHash<QString, QString> _texts;
    bool _active = true;
    bool _pos = false;
    QHash<QString, QList<LookupEntry>> _optionEntries;
    QHash<QString, QString> _chosen;
    bool _loading = true;
    bool _saving = false;
    std::optional<QString> _error;
    QHash<QString, QString> _fieldErrors;
};
