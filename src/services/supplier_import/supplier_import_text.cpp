/*
 * Turns a caught failure into the text shown to the user. The failure's raw message is matched
 * against a fixed list of templates, each compiled once into a pattern, and the first match
 * supplies the values that are put back into its template through FervText. When no template fits,
 * the exception's type decides: a format error gets the unreadable-file text, a BrevantException
 * goes to BrevantErrorText, and the rest get a general text.
 */
#include "services/supplier_import/supplier_import_text.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/format_exception.h"
#include "texts/ferv_text.h"

#include <QList>
#include <QRegularExpression>
#include <optional>

namespace {

// names[i] belongs to capture group i + 1 of pattern, so both must be built in the same pass over
// text.
struct Template {
    QString text;
    QRegularExpression pattern;
    QStringList names;
};

// {pN} stands for any text, line breaks included; the rest is literal.
Template _compile(const QString &text)
{
    static const QRegularExpression placeholder(QStringLiteral("\\{(p\\d+)\\}"));
    // Anchored at both ends, so a template has to cover the whole message and not just a sentence
    // inside a longer one.
    QString pattern = QStringLiteral("\\A");
    QStringList names;
    qsizetype at = 0;
    for (auto it = placeholder.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Escaping keeps the full stops and other special characters of the wording literal. "A
        // linha {p0} não tem valor em {p1}." read against "A linha 3 não tem valor em total."
        // gives p0 = "3" and p1 = "total".
        pattern += QRegularExpression::escape(text.mid(at, match.capturedStart() - at)) + QStringLiteral("(.*)");
        names << match.captured(1);
        at = match.capturedEnd();
    }
    // The text after the last placeholder; without placeholders, at is still 0 and this is the
    // whole template.
    pattern += QRegularExpression::escape(text.mid(at)) + QStringLiteral("\\z");
    return {text, QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption), names};
}

const QList<Template> &_compiled()
{
    // Built on the first call and kept for the life of the program, so the patterns are not
    // compiled again for each error.
    static const QList<Template> compiled = [] {
        QList<Template> list;
        for (const QString &text : SupplierImportText::templates())
            list << _compile(text);
        return list;
    }();
    return compiled;
}

QString _fromTemplates(const QString &message)
{
    // The first match wins, so of two templates that fit the same message the earlier one in
    // templates() is used.
    for (const Template &entry : _compiled()) {
        const QRegularExpressionMatch match = entry.pattern.match(message);
        if (!match.hasMatch())
            continue;
        TextValues values;
        // Capture 0 is the whole message, hence the + 1.
        for (qsizetype i = 0; i < entry.names.size(); ++i)
            values.append({entry.names.at(i), match.captured(int(i) + 1)});
        return FervText::formatNamed(entry.text, values);
    }
    return {};
}

// Both a template and the fallback for format errors. templates() copies it on its first call,
// which must therefore come after this file's static objects are initialised.
const QString _unrecognised = QStringLiteral("O ficheiro não tem número, data ou linhas reconhecíveis.");

} // namespace

namespace SupplierImportText {

const QStringList &templates()
{
    // The wording is also the matching key: a message that differs by one accent or capital no
    // longer fits and falls back to the choice by type. Placeholders must be written as {p and
    // digits.
    static const QStringList list{
        QStringLiteral("A importação de fornecedor não está disponível nesta instalação. Atualize o servidor."),
        QStringLiteral("Abra o documento criado antes de iniciar outra importação."),
        QStringLiteral("O conversor não devolveu dados."),
        _unrecognised,
        QStringLiteral("Não foi possível identificar o fornecedor."),
        QStringLiteral("A linha {p0} não tem referência externa."),
        QStringLiteral("O desconto geral indicado no ficheiro não é válido."),
        QStringLiteral("O valor calculado de {p0} não corresponde ao PDF/XML."),
        QStringLiteral("O artigo interno não existe no catálogo."),
        QStringLiteral("O documento já foi importado."),
        QStringLiteral("O documento foi criado. Abra-o para verificar as linhas; não repita a importação."),
        QStringLiteral("Indique fornecedor, tipo, série e armazém antes de importar."),
        QStringLiteral("Falta o artigo interno da linha {p0}."),
        QStringLiteral("Não existe IVA de {p0}% configurado para o fornecedor."),
        QStringLiteral("Já existe um documento fornecedor não anulado para esta entidade e referência externa."),
        QStringLiteral("O servidor não confirmou a criação do documento."),
        QStringLiteral("O servidor não confirmou o ficheiro anexado."),
        QStringLiteral("Não foi possível confirmar o documento importado."),
        QStringLiteral("Os dados do documento importado não foram confirmados. Abra-o para conferir."),
        QStringLiteral("Não foi possível obter o total calculado pelo servidor."),
        QStringLiteral("A base tributável calculada não corresponde ao PDF/XML."),
        QStringLiteral("O IVA calculado não corresponde ao PDF/XML."),
        QStringLiteral("O total calculado não corresponde ao PDF/XML."),
        // Beyond the converter's own: amounts that do not read or that a
        // written line lacks.
        QStringLiteral("A linha {p0} tem um número ilegível em {p1}."),
        QStringLiteral("A linha {p0} não tem valor em {p1}."),
        QStringLiteral("O cabeçalho tem um número ilegível em {p0}."),
        QStringLiteral("O documento foi criado parcialmente. Abra-o para conferir antes de continuar."),
        // A write of the import sent without a usable answer.
        QStringLiteral("O servidor não deu uma resposta clara ao gravar a correspondência da linha {p0}. Nenhum "
                       "documento foi criado: pode importar de novo."),
        QStringLiteral("O servidor não deu uma resposta clara: a linha {p0} pode ter sido criada no documento {p1}. "
                       "Abra-o e confira as linhas; não repita a importação."),
        QStringLiteral("O servidor não deu uma resposta clara: o ficheiro pode ter sido anexado ao documento {p0}. "
                       "Abra-o e veja os ficheiros antes de o anexar de novo."),
        QStringLiteral("O servidor não deu uma resposta clara: a análise pode ter sido guardada no documento {p0}. "
                       "Abra-o para conferir."),
        QStringLiteral("O servidor não deu uma resposta clara e os totais lidos de novo ainda diferem do PDF/XML: o "
                       "ajuste não foi feito. Pode ajustar de novo."),
        QStringLiteral("O servidor não deu uma resposta clara: o ajuste pode ter sido feito e não foi possível ler os "
                       "totais de novo. Abra o documento para conferir antes de ajustar de novo."),
    };
    return list;
}

QString forDisplay(std::exception_ptr error)
{
    // Rethrowing is how the type is recovered; error must not be null. Catching by reference keeps
    // the dynamic type that the other overload casts on.
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &failure) {
        return forDisplay(failure);
    } catch (...) {
    }
    // Reached when the thrown object does not derive from std::exception.
    return FervText::tr(QStringLiteral("A operação não foi confirmada pelo servidor."));
}

QString forDisplay(const std::exception &error)
{
    // Stays unset for other exception types; the empty text then used matches no template, as each
    // has literal words.
    std::optional<QString> message;
    const auto *brevant = dynamic_cast<const BrevantException *>(&error);
    // XML parser errors are format errors too.
    const auto *format = dynamic_cast<const FormatException *>(&error);
    if (brevant)
        message = brevant->rawMessage();
    else if (format)
        message = format->message();
    const QString shown = _fromTemplates(message.value_or(QString()));
    if (!shown.isEmpty())
        return shown;
    // Reached after the templates, so a format error with a known message keeps its own text,
    // while one such as "a number of the analysis cannot be carried exactly" is replaced here.
    if (format)
        return FervText::tr(_unrecognised);
    if (brevant)
        return BrevantErrorText::forDisplay(error);
    return FervText::tr(QStringLiteral("A operação não foi confirmada pelo servidor."));
}

} // namespace SupplierImportText
