#pragma once

#include "screens/catalog/catalog_line_controller.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The translations of one article and the languages the server offers. A
// translation is added or deleted, never changed; each write counts only
// when the list read again bears it out: a new translation in the language
// holding the text sent, or the one deleted gone.
class CatalogLanguageController : public CatalogLineController {
    Q_OBJECT
public:
    // (the language options, what was typed before) → Codigo_Lingua_ and
    // Descricao, or none.
    using Editor = std::function<QCoro::Task<std::optional<Row>>(RowList, std::optional<Row>)>;

    CatalogLanguageController(CatalogService service, Editor editor, QObject *parent = nullptr);

    const RowList &options() const { return _options; }

    static const QStringList &columns();
    QStringList cells(const Row &translation) const;
    // The option's name for the translation's code, else "Língua indisponível".
    QString language(const Row &translation) const;

    QCoro::Task<bool> load(bool withOptions = true);
    QCoro::Task<> create();
    QCoro::Task<> remove(Row translation);

protected:
    bool _passes(const Row &translation, const QString &search) const override;
    // After a write the options already held stay.
    QCoro::Task<bool> _reread() override { return load(false); }
    QCoro::Task<bool> _readNew() override { return load(true); }

private:
    Editor _editor;
    RowList _options;
};
