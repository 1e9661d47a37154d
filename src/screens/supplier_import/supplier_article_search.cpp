/*
 * Lets the user find an article or create one, and yields its reference. `present` opens the
 * dialog and waits for it to close; meanwhile the search and the editor for a new article run as
 * coroutines through the two functions handed in. A clicked result and a newly created article end
 * the same way: the reference is stored in _chosen, then the dialog is accepted. Since the dialog
 * can be destroyed during a wait, the coroutines check for that before touching it again.
 */
#include "screens/supplier_import/supplier_article_search.h"

#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_text.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/shipped_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

SupplierArticleSearch::SupplierArticleSearch(Search searchAction, NewArticle newArticleAction, QWidget *parent)
    : QDialog(parent), _search(std::move(searchAction)), _newArticle(std::move(newArticleAction)),
      _field(new QLineEdit), _searchButton(new QToolButton), _progress(new QProgressBar), _error(new QLabel),
      _list(new QListWidget)
{
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel;
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(title);
    auto *fieldLabel = new QLabel;
    fieldLabel->setObjectName(QStringLiteral("article-search-label"));
    fieldLabel->setBuddy(_field);
    layout->addWidget(fieldLabel);
    auto *row = new QHBoxLayout;
    _field->setObjectName(QStringLiteral("article-search-field"));
    row->addWidget(_field, 1);
    _searchButton->setObjectName(QStringLiteral("article-search"));
    _searchButton->setIcon(ShippedIcon::icon(QStringLiteral("search")));
    row->addWidget(_searchButton);
    layout->addLayout(row);
    // An equal minimum and maximum of 0 make the bar show activity without a percentage.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    _progress->hide();
    layout->addWidget(_progress);
    _error->setObjectName(QStringLiteral("article-search-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    _error->hide();
    layout->addWidget(_error);
    _list->setObjectName(QStringLiteral("article-search-results"));
    _list->setMinimumSize(420, 280);
    layout->addWidget(_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QPushButton *cancel = bvButton(
        QStringLiteral("Cancelar"), [this] { reject(); }, true);
    QPushButton *create = bvButton(QStringLiteral("Novo artigo"), [this] { TaskStarter::start(this, newArticle()); });
    create->setObjectName(QStringLiteral("article-new"));
    // Enter in the search field searches: no button takes it, or the first
    // one would cancel the dialog along with the search.
    cancel->setAutoDefault(false);
    create->setAutoDefault(false);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    layout->addLayout(buttons);

    connect(_searchButton, &QToolButton::clicked, this, [this] { TaskStarter::start(this, search()); });
    connect(_field, &QLineEdit::returnPressed, this, [this] { TaskStarter::start(this, search()); });
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(_list->row(item)); });
    FervText::build(this, [this, title, fieldLabel] {
        setWindowTitle(FervText::tr(QStringLiteral("Artigo interno")));
        title->setText(windowTitle());
        fieldLabel->setText(FervText::tr(QStringLiteral("Pesquisar artigo")));
        _field->setAccessibleName(fieldLabel->text());
        _searchButton->setToolTip(FervText::tr(QStringLiteral("Pesquisar")));
    });
}

// Only one search runs at a time: the flag also stops Enter in the field, which disabling the
// button does not.
QCoro::Task<> SupplierArticleSearch::search()
{
    if (_searching)
        co_return;
    QPointer<SupplierArticleSearch> self = this;
    _searching = true;
    _searchButton->setEnabled(false);
    _progress->show();
    _error->hide();
    std::optional<QString> failure;
    RowList rows;
    try {
        rows = co_await _search(_field->text());
    } catch (...) {
        // The failure is only noted here and shown after the check below, because the label may be
        // gone with the dialog.
        failure = SupplierImportText::forDisplay(std::current_exception());
    }
    if (!self)
        co_return;
    // Reset for success and failure alike, or no further search could start.
    _searching = false;
    _searchButton->setEnabled(true);
    _progress->hide();
    // After a failure the earlier results stay listed and can still be chosen, since _rows and the
    // list are both left untouched.
    if (failure) {
        _error->setText(*failure);
        _error->show();
        co_return;
    }
    // _rows and the list are replaced together and in the same order, because `choose` takes the
    // list's row number as an index into _rows.
    _rows = rows;
    _list->clear();
    for (const Row &row : std::as_const(_rows)) {
        const QString description = SupplierImport::text(row, {QStringLiteral("Descricao"), QStringLiteral("Nome")});
        _list->addItem(description + u'\n' + SupplierImport::text(row, {QStringLiteral("Referencia")}));
    }
}

QCoro::Task<> SupplierArticleSearch::newArticle()
{
    // The dialog may have been closed while the editor was open; a hidden dialog must not be
    // accepted afterwards.
    const std::optional<QString> reference = co_await whileAlive(this, _newArticle());
    // An editor closed without saving leaves the search open.
    if (!reference || !isVisible())
        co_return;
    _chosen = reference;
    accept();
}

// A row outside the results, such as the -1 that QListWidget gives for an unknown item, is ignored
// and the dialog stays open.
void SupplierArticleSearch::choose(int row)
{
    if (row < 0 || row >= _rows.size())
        return;
    _chosen = SupplierImport::text(_rows.at(row), {QStringLiteral("Referencia")});
    accept();
}

// The result is empty when the dialog was cancelled or was destroyed along with its parent during
// the wait; the QPointer tells the latter. Otherwise the choice is copied out before the dialog is
// handed to deleteLater.
QCoro::Task<std::optional<QString>> SupplierArticleSearch::present(QWidget *parent, Search search,
                                                                   NewArticle newArticle)
{
    QPointer<SupplierArticleSearch> dialog = new SupplierArticleSearch(std::move(search), std::move(newArticle),
                                                                       parent);
    co_await openDialog(dialog);
    std::optional<QString> chosen;
    if (dialog) {
        chosen = dialog->chosen();
        dialog->deleteLater();
    }
    co_return chosen;
}
