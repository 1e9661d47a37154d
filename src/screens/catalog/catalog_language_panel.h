#pragma once

#include "models/row.h"

#include <QCoroTask>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class BvValueList;
class CatalogLanguageController;
class CatalogLineList;
class QLabel;
class QLineEdit;

// The "Língua" tab: the article's translations in the shared list frame.
class CatalogLanguagePanel : public QWidget {
    Q_OBJECT
public:
    CatalogLanguagePanel(CatalogLanguageController *controller, std::function<QString()> reference,
                         QWidget *parent = nullptr);

    CatalogLanguageController *controller() const { return _controller; }
    CatalogLineList *list() const { return _list; }
    void follow();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _refresh();

    CatalogLanguageController *_controller;
    std::function<QString()> _reference;
    CatalogLineList *_list;
};

// "Nova língua": a language of the server's options and a description.
class LanguageEditor : public QDialog {
    Q_OBJECT
public:
    // `typed`: the values of an earlier "Gravar" to open with.
    explicit LanguageEditor(RowList options, std::optional<Row> typed = std::nullopt, QWidget *parent = nullptr);

    BvValueList *languageList() const { return _language; }
    QLineEdit *description() const { return _description; }
    QLabel *languageError() const { return _languageError; }
    QLabel *descriptionError() const { return _descriptionError; }
    // Codigo_Lingua_ and Descricao once "Gravar" passed both checks.
    const std::optional<Row> &result() const { return _result; }
    void chooseLanguage(const QString &code);
    void save();

private:
    QString _code;
    std::optional<Row> _result;
    BvValueList *_language = nullptr;
    QLineEdit *_description = nullptr;
    QLabel *_languageError = nullptr;
    QLabel *_descriptionError = nullptr;
};

QCoro::Task<std::optional<Row>> showLanguageEditor(QWidget *parent, RowList options, std::optional<Row> typed);
