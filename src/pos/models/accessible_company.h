#pragma once

#include <QString>
#include <utility>

// A company that a point-of-sale session may switch to. Never changes once
// made.
class AccessibleCompany {
public:
    AccessibleCompany(QString empresa, QString descricao, QString cabecalho)
        : _empresa(std::move(empresa)), _descricao(std::move(descricao)), _cabecalho(std::move(cabecalho))
    { }

    const QString &empresa() const { return _empresa; } // company code
    const QString &descricao() const { return _descricao; } // company name
    const QString &cabecalho() const { return _cabecalho; } // header printed on documents

    bool operator==(const AccessibleCompany &other) const = default;

private:
    QString _empresa;
    QString _descricao;
    QString _cabecalho;
};
