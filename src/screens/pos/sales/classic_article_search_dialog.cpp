/*
 * Shows the article search as a dialog and leaves the search itself to the controller. Enter, the
 * search button and a scanned code all end in runSearch, and each changed signal brings the
 * widgets up to date through _refresh. A tapped row goes to the controller by its index and comes
 * back as chosen, which _pick stores before it accepts the dialog. The static choose wraps the
 * whole life of the dialog and hands the stored article to the caller.
 */
#include "screens/pos/sales/classic_article_search_dialog.h"

#include "screens/pos/sales/classic_article_search_controller.h"
#include "screens/pos/sales/pos_barcode_input_dialog.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/shipped_icon.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString _ui(const char *key)
{
    return PosText::of().ui(QString::fromLatin1(key));
}

// Plain text format shows characters such as "<" in an article's description as they are, instead
// of reading them as markup.
QLabel *_plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// One dense row: the description over the reference, the price at the end.
QWidget *_resultRow(const ProdutoPos &product)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(8, 3, 8, 3);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    QLabel *title = _plainLabel(ClassicArticleSearchController::titleText(product), row);
    // A long description wraps; the price keeps its place at the end.
    title->setWordWrap(true);
    // With an ignored width the description cannot force the row wider than the list. It takes the
    // room left beside the price and wraps there.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QLabel *reference = _plainLabel(product.Referencia, row);
    reference->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
    texts->addWidget(title);
    texts->addWidget(reference);
    layout->addLayout(texts, 1);
    QLabel *price = _plainLabel(ClassicArticleSearchController::priceText(product), row);
    price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(price);
    return row;
}

// The button shows only an icon, so the tip also serves as the name a screen reader speaks.
QToolButton *_iconButton(const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(ShippedIcon::icon(icon));
    button->setIconSize(QSize(22, 22));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The controller is a child of the dialog and takes over the session and entity code, so a search
// still running when the dialog goes finds its controller gone.
ClassicArticleSearchDialog::ClassicArticleSearchDialog(GlobalData session, QString entityCode, QWidget *parent)
    : PosScanFieldDialog(parent),
      _controller(new ClassicArticleSearchController(std::move(session), std::move(entityCode), this))
{
    setWindowTitle(_ui("searchProduct"));
    auto *layout = new QVBoxLayout(this);

    QLabel *title = _plainLabel(_ui("searchProduct"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    title->setFont(titleFont);
    layout->addWidget(title);

    auto *content = new QWidget(this);
    // The fixed size keeps the dialog still while the progress bar and the message appear and
    // disappear; the list takes up the difference.
    content->setFixedSize(620, 430);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The field's label over it, as every labelled field of the dialogs.
    QLabel *fieldLabel = _plainLabel(_ui("productSearchHint"), content);
    fieldLabel->setObjectName(QStringLiteral("article-search-label"));
    column->addWidget(fieldLabel);
    auto *searchRow = new QHBoxLayout;
    _field = new QLineEdit(content);
    fieldLabel->setBuddy(_field);
    _field->setAccessibleName(_ui("productSearchHint"));
    _field->setClearButtonEnabled(true);
    searchRow->addWidget(_field, 1);
    _scan = _iconButton(QStringLiteral("barcode"), _ui("scanBarcode"), content);
    _search = _iconButton(QStringLiteral("search"), _ui("search"), content);
    // These buttons must not take the keyboard from the field, or the next code from a barcode
    // reader would be typed into nothing.
    for (QToolButton *button : {_scan, _search}) {
        keepOffKeyboard(button);
        searchRow->addWidget(button);
    }
    column->addLayout(searchRow);
    column->addSpacing(12);

    _progress = new QProgressBar(content);
    // A range of 0 to 0 makes Qt show a moving bar without a percentage, since the length of a
    // search is not known.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setMaximumHeight(4);
    column->addWidget(_progress);

    _message = _plainLabel(QString(), content);
    _message->setWordWrap(true);
    _message->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _message->setContentsMargins(0, 10, 0, 0);
    column->addWidget(_message);
    column->addSpacing(8);

    _list = new QListWidget(content);
    _list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid %1; }")
                             .arg(BvLook::css(BvLook::Colour::lineRule)));
    // Without focus of its own, the list can be tapped while the field keeps the keyboard.
    _list->setFocusPolicy(Qt::NoFocus);
    column->addWidget(_list, 1);
    layout->addWidget(content, 1);

    auto *buttons = new QDialogButtonBox(this);
    _cancel = buttons->addButton(_ui("cancel"), QDialogButtonBox::RejectRole);
    BvLook::setButtonKind(_cancel, BvLook::ButtonKind::text);
    keepOffKeyboard(_cancel);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    setScanField(_field);

    connect(_field, &QLineEdit::returnPressed, this, &ClassicArticleSearchDialog::_submit);
    connect(_search, &QToolButton::clicked, this,
            [this] { TaskStarter::start(this, _controller->runSearch(_field->text())); });
    connect(_scan, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _runScan()); });
    // The row number can serve as an index into the controller's results because _refresh adds the
    // rows in the order of that list.
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { _controller->choose(_list->row(item)); });
    connect(_controller, &ClassicArticleSearchController::changed, this, &ClassicArticleSearchDialog::_refresh);
    connect(_controller, &ClassicArticleSearchController::chosen, this, &ClassicArticleSearchDialog::_pick);
    // No signal has come yet, so this first call hides the progress bar and the empty message.
    _refresh();
}

ClassicArticleSearchDialog::~ClassicArticleSearchDialog() = default;

// Selecting the text does not change it, so the search still gets the whole code while the next
// typed character replaces it.
void ClassicArticleSearchDialog::_submit()
{
    // The next code read replaces this one rather than joining it.
    _field->selectAll();
    TaskStarter::start(this, _controller->runSearch(_field->text()));
}

// Opens the scan dialog, puts the code into the field and searches for it. whileAlive guards the
// wait, so the lines after it do not run on a dialog that has gone.
QCoro::Task<> ClassicArticleSearchDialog::_runScan()
{
    const std::optional<QString> code = co_await whileAlive(this, PosBarcodeInputDialog::scan(this));
    // A cancelled scan or a blank code leaves the field and the results as they were.
    if (!code || code->trimmed().isEmpty())
        co_return;
    _field->setText(code->trimmed());
    _field->setFocus();
    _field->selectAll();
    // Setting the field's text does not press Enter, so the search has to be started here.
    co_await _controller->runSearch(_field->text());
}

// The first article picked counts. A second tap arriving before the dialog has closed changes
// nothing and does not accept it twice.
void ClassicArticleSearchDialog::_pick(const ProdutoPos &product)
{
    if (_picked)
        return;
    _picked = product;
    accept();
}

// Copies the controller's state into the widgets. Both buttons are disabled during a search, but
// the field stays open, so Enter can start a newer search that outdates the running one.
void ClassicArticleSearchDialog::_refresh()
{
    const bool busy = _controller->busy();
    _scan->setEnabled(!busy);
    _search->setEnabled(!busy);
    _progress->setVisible(busy);
    const std::optional<QString> &message = _controller->message();
    _message->setText(message ? FervText::tr(*message) : QString());
    _message->setVisible(message.has_value());

    // The changed signal also comes when a search starts, with the results still the same. Leaving
    // the rows alone then spares a rebuild and keeps the scroll position.
    if (_shown == _controller->results())
        return;
    _shown = _controller->results();
    _list->clear();
    for (const ProdutoPos &product : _shown) {
        auto *item = new QListWidgetItem(_list);
        QWidget *row = _resultRow(product);
        const int width = _list->viewport()->width();
        // A wrapped description needs more height the narrower the list is, so the height is asked
        // for the viewport's width. The plain size hint is used when the row has no such height.
        const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : -1;
        item->setSizeHint(QSize(0, height > 0 ? height : row->sizeHint().height()));
        // The list takes ownership of the row widget, and the next clear() removes it together
        // with its item.
        _list->setItemWidget(item, row);
    }
}

// Completes with the picked article, or with none for any ending other than acceptance.
QCoro::Task<std::optional<ProdutoPos>> ClassicArticleSearchDialog::choose(QWidget *parent, GlobalData session,
                                                                          QString entityCode)
{
    // The dialog can be destroyed with its parent during the wait. The guarded pointer is then
    // null and the outcome is none.
    QPointer<ClassicArticleSearchDialog> dialog = new ClassicArticleSearchDialog(std::move(session),
                                                                                 std::move(entityCode), parent);
    const int result = co_await openDialog(dialog);
    std::optional<ProdutoPos> picked;
    if (dialog && result == QDialog::Accepted)
        picked = dialog->picked();
    // The article has been copied out by now, so the dialog can go. If it has already gone,
    // deleting a null pointer does nothing.
    delete dialog.data();
    co_return picked;
}
