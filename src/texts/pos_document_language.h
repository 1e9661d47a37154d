#pragma once

#include "texts/pos_locale_catalog.h"

#include <QList>
#include <QString>
#include <optional>

// The second language a receipt or document may carry beside Portuguese,
// which is also the language of the e-mail that carries it.
class PosDocumentLanguage {
public:
    enum Value {
        none,
        ptPt,
        ptBr,
        esEs,
        glEs,
        caEs,
        euEs,
        frFr,
        itIt,
        deDe,
        enGb,
        enUs,
        itCh,
        deCh,
        frCh,
        nlNl,
        frBe,
        nlBe,
        gaIe,
        deAt
    };

    PosDocumentLanguage(Value value = none) : _value(value) { }
    Value value() const { return _value; }
    bool operator==(const PosDocumentLanguage &other) const = default;

    // Every value, in the order the selector lists them.
    static QList<PosDocumentLanguage> values();

    QString label() const; // Portuguese: "Inglês (Reino Unido)"
    std::optional<PosLocale> locale() const; // none for `none`
    std::optional<QString> code() const; // "PT", "GB", ...
    std::optional<QString> localeKey() const;
    std::optional<QString> emailLanguageCode() const;
    QString resolveEmailLanguageCode(const QString &fallback) const;

private:
    Value _value;
};
