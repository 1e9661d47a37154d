#pragma once

#include "screens/catalog/catalog_links_controller.h"
#include "services/catalog/catalog_line_editor.h"
#include "screens/catalog/catalog_article_picker.h"

#include <QCoroTask>
#include <QDialog>
#include <QHash>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The editor of one component, compatible or industrialisation line: the
// linked article chosen with the article picker (only for a new line), the
// line's numbers checked on "Gravar", its flags, or a compatible's remark.
class CatalogLineEditorDialog : public QDialog {
    Q_OBJECT
public:
    // `exclude`: the reference the picker must not offer; `typed`: the
    // values of an earlier "Gravar" to open with.
    CatalogLineEditorDialog(CatalogLinkKind kind, std::optional<Row> line, CatalogArticlePickerState::Search search,
                            std::optional<QString> exclude, std::optional<Row> typed = std::nullopt,
                            QWidget *parent = nullptr);

    CatalogLineEditorState &state() { return _state; }
    const std::optional<Row> &result() const { return _result; }
    QPushButton *articleButton() const { return _article; }
    QLineEdit *number(const QString &key) const { return _numbers.value(key); }
    QLabel *numberError(const QString &key) const { return _errors.value(key); }
    QCheckBox *flag(const QString &key) const { return _flags.value(key); }
    QPlainTextEdit *remark() const { return _remark; }

    // Takes a picked article as the picker would hand it.
    void choose(const Row &article);
    void save();

private:
    QCoro::Task<> _pickArticle();
    void _retranslate();

    CatalogLinkKind _kind;
    CatalogLineEditorState _state;
    CatalogArticlePickerState::Search _search;
    std::optional<QString> _exclude;
    std::optional<Row> _result;
    QPushButton *_article = nullptr;
    QHash<QString, QLabel *> _labels;
    QHash<QString, QLineEdit *> _numbers;
    QHash<QString, QLabel *> _errors;
    QHash<QString, QCheckBox *> _flags;
    QLabel *_remarkLabel = nullptr;
    QPlainTextEdit *_remark = nullptr;
    QPushButton *_cancel = nullptr;
    QPushButton *_save = nullptr;
};

// Opens the editor; completes with its result, or nothing when cancelled.
QCoro::Task<std::optional<Row>> showCatalogLineEditor(QWidget *parent, CatalogLinkKind kind, std::optional<Row> line,
                                                      CatalogArticlePickerState::Search search,
                                                      std::optional<QString> exclude, std::optional<Row> typed);
