/*
 * Lets the user search rows through a function the caller supplies and pick one of them. Typing
 * restarts a timer, while Enter and the button skip it; each path ends in searchNow, which starts
 * the _search coroutine. What is on screen is rebuilt by _refresh from _shown, _selected, _message
 * and _loading, so code that changes one of these calls _refresh afterwards. A pick is stored in
 * _chosen before accept() closes the dialog, and pick() reads it from there once the dialog has
 * closed.
 */
#include "widgets/row_search_dialog.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/task_starter.h"
#include "support/text_folding.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/shipped_icon.h"
#include "widgets/two_line_tile.h"
#include "widgets/dialogs.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Counted from the last change, since each change restarts the timer.
constexpr int _debounceMs = 300;

} // namespace

// The order matters: the query goes into the box before textChanged is connected, so filling it
// schedules nothing, and the rows and selection are set before the retranslate callback, which
// ends in _refresh, is registered.
RowSearchDialog::RowSearchDialog(RowPickRequest request, QWidget *parent)
    : QDialog(parent), _request(std::move(request)), _label(new QLabel(this)), _box(new QLineEdit(this)), _searchButton(new QPushButton(this)),
      _progress(new QProgressBar(this)), _list(new QListWidget(this)), _empty(new QLabel(this)),
      _timer(new QTimer(this))
{
    // A white dialog with rounded corners.
    setObjectName(QStringLiteral("rowSearchDialog"));
    drawDialogAsCard(this);
    auto *layout = new QVBoxLayout(this);
    // 820 inside its margins.
    const QMargins margins = layout->contentsMargins();
    // With margins of 11 on each side, for example, the minimum becomes 842.
    setMinimumWidth(820 + margins.left() + margins.right());

    // The title heads the dialog as well as its window.
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("row-search-title"));
    // The title comes from the caller, so plain text keeps markup characters in it literal.
    _title->setTextFormat(Qt::PlainText);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(_title);

    // The box under its label, the hint; "Pesquisar" 12 to its right.
    auto *searchRow = new QHBoxLayout;
    searchRow->setSpacing(12);
    auto *field = new QVBoxLayout;
    field->setSpacing(2);
    _label->setObjectName(QStringLiteral("row-search-label"));
    _label->setTextFormat(Qt::PlainText);
    QPalette caption = _label->palette();
    caption.setColor(QPalette::WindowText, BvLook::Colour::captionText);
    _label->setPalette(caption);
    _label->setBuddy(_box);
    field->addWidget(_label);
    _box->setObjectName(QStringLiteral("row-search-box"));
    _box->setClearButtonEnabled(true);
    _box->setText(_request.query);
    field->addWidget(_box);
    searchRow->addLayout(field, 1);
    _searchButton->setObjectName(QStringLiteral("row-search-button"));
    _searchButton->setStyleSheet(BvLook::buttonSheet());
    // Enter in the box already searches through returnPressed; as the dialog's default button this
    // one would be pressed by the same key and search twice.
    _searchButton->setAutoDefault(false);
    searchRow->addWidget(_searchButton, 0, Qt::AlignBottom);
    layout->addLayout(searchRow);

    // An empty range makes Qt show a busy bar, as the search reports no progress.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    // Its line is kept while nothing loads: what is under it stays put.
    QSizePolicy kept = _progress->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    _progress->setSizePolicy(kept);
    layout->addWidget(_progress);

    _list->setObjectName(QStringLiteral("row-search-rows"));
    _list->setMaximumHeight(320);
    _list->setMinimumHeight(200);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not own its delegate; the list as parent deletes it.
    _list->setItemDelegate(new TwoLineTile(4, _list));
    layout->addWidget(_list, 1);
    connect(_list, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(_list->row(item)); });
    connect(_list, &QListWidget::itemActivated, this, [this](QListWidgetItem *item) { choose(_list->row(item)); });

    _empty->setObjectName(QStringLiteral("row-search-message"));
    _empty->setTextFormat(Qt::PlainText);
    _empty->setWordWrap(true);
    _empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(_empty, 1);

    auto *buttons = new QDialogButtonBox(this);
    _back = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    _back->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Without confirmation _ok stays null, so its other uses test it first.
    if (_request.requiresConfirmation) {
        _ok = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
        _ok->setObjectName(QStringLiteral("row-search-ok"));
        _ok->setStyleSheet(BvLook::buttonSheet());
        _ok->setAutoDefault(false);
        connect(_ok, &QPushButton::clicked, this, &RowSearchDialog::_accept);
    }
    layout->addWidget(buttons);

    _timer->setSingleShot(true);
    _timer->setInterval(_debounceMs);
    connect(_timer, &QTimer::timeout, this, &RowSearchDialog::searchNow);
    connect(_box, &QLineEdit::textChanged, this, &RowSearchDialog::_schedule);
    connect(_box, &QLineEdit::returnPressed, this, &RowSearchDialog::searchNow);
    connect(_searchButton, &QPushButton::clicked, this, &RowSearchDialog::searchNow);

    // Initial rows are cut to the maximum but not filtered by the query.
    _shown = _request.initialRows.mid(0, maximumRows);
    if (_request.requiresConfirmation)
        _selected = preferredRow(_shown, std::nullopt, _request.preferredCode);
    FervText::build(this, [this] { _retranslate(); });
    // A query that is long enough searches at once, without waiting for the timer.
    if (_request.query.trimmed().size() >= _request.minimum)
        searchNow();
}

// Sets every text the dialog words itself, then calls _refresh because the empty text and the
// column values may depend on the language too.
void RowSearchDialog::_retranslate()
{
    setWindowTitle(FervText::tr(_request.title));
    _title->setText(windowTitle());
    _label->setText(FervText::tr(_request.hint));
    _box->setAccessibleName(_label->text());
    _searchButton->setText(FervText::tr(QStringLiteral("Pesquisar")));
    _back->setText(FervText::tr(QStringLiteral("VOLTAR")));
    if (_ok)
        _ok->setText(FervText::tr(QStringLiteral("OK")));
    _refresh();
}

RowSearchDialog::~RowSearchDialog() = default;

void RowSearchDialog::_schedule()
{
    // Stopped first, so that deleting back to a short text also cancels the search still pending
    // for the longer one.
    _timer->stop();
    const QString text = _box->text().trimmed();
    if (text.size() >= _request.minimum && text != u"%") {
        _timer->start();
        return;
    }
    // The text cannot be searched: old rows and any error go, and the message asks for more
    // characters. With a minimum of 3, going from "abc" to "ab" ends here.
    _shown.clear();
    _message.reset();
    _refresh();
}

void RowSearchDialog::searchNow()
{
    // Enter just after typing would otherwise be followed by the timer's search for the same text.
    _timer->stop();
    TaskStarter::start(this, _search());
}

// Searches for the text as it stands at the start, then applies the reply only if the box still
// holds that text. Members are read before the wait or after the check that the dialog still
// exists, not in between.
QCoro::Task<> RowSearchDialog::_search()
{
    const QString text = _box->text().trimmed();
    // Checked here as well as in _schedule, because Enter and the button come straight to
    // searchNow. A minimum of 0 lets an empty text through.
    if (!_request.search || text.size() < _request.minimum || text == u"%")
        co_return;
    // The dialog may be deleted while the search is awaited; this pointer then turns null.
    QPointer<RowSearchDialog> self = this;
    _loading = true;
    _message.reset();
    _refresh();
    // A copy in the coroutine's own frame keeps the function and what it captured alive even if
    // the dialog, and _request with it, goes during the wait.
    const auto search = _request.search;
    std::optional<QString> failure;
    RowList rows;
    try {
        rows = co_await search(text);
    } catch (const BrevantException &error) {
        // The error is only kept here; members are written after the check below.
        failure = BrevantErrorText::localize(error.rawMessage(), error.code(), error.fromServer());
    } catch (...) {
        failure = BrevantErrorText::localize(QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                                             BrevantException::connection);
    }
    if (!self)
        co_return;
    _loading = false;
    if (failure) {
        // Shown even when the text changed meanwhile.
        _shown.clear();
        _message = failure;
    } else if (_box->text().trimmed() == text) {
        // Filtered before the cut, so a match at place 120 of 200 can still be shown. A reply for
        // a text since changed skips this and leaves the rows alone.
        _shown = matching(rows, text).mid(0, maximumRows);
        if (_request.requiresConfirmation)
            _selected = preferredRow(_shown, _selected, _request.preferredCode);
    }
    _refresh();
}

// Folding both sides lets "joao" find "João Silva". A blank text filters nothing.
RowList RowSearchDialog::matching(const RowList &rows, const QString &text)
{
    const QString folded = foldAccents(text.trimmed());
    if (folded.isEmpty())
        return rows;
    RowList kept;
    for (const Row &row : rows) {
        for (const auto &[name, value] : row) {
            if (foldAccents(value).contains(folded)) {
                kept.append(row);
                // One matching value is enough; going on would add the row again for each further
                // match.
                break;
            }
        }
    }
    return kept.isEmpty() ? rows : kept;
}

// A row with a blank Codigo and Entidade "12" has the code "12"; with all three blank the code is
// empty.
QString RowSearchDialog::rowCode(const Row &row)
{
    return row.firstNonBlank({u"Codigo", u"Entidade", u"Referencia"});
}

// Tries the selected code against every row before the preferred one. With selected code "7",
// preferred "3" and rows coded 1, 3 and 5, row 3 is returned. No rows give none.
std::optional<Row> RowSearchDialog::preferredRow(const RowList &rows, const std::optional<Row> &selected,
                                                 const QString &preferredCode)
{
    if (rows.isEmpty())
        return std::nullopt;
    QStringList candidates;
    if (selected)
        candidates << rowCode(*selected);
    candidates << preferredCode.trimmed();
    for (const QString &code : std::as_const(candidates)) {
        // An empty code would match the first row that has no code.
        if (code.isEmpty())
            continue;
        for (const Row &row : rows) {
            if (rowCode(row) == code)
                return row;
        }
    }
    return rows.first();
}

// An error comes first, then the request for more characters, then the plain no-results text. With
// a minimum of 3, " ab " counts as 2 after trimming and asks for 3.
QString RowSearchDialog::emptyText() const
{
    if (_message)
        return *_message;
    if (_box->text().trimmed().size() < _request.minimum)
        return FervText::format(QStringLiteral("Digite pelo menos {p0} caracteres."),
                                {QString::number(_request.minimum)});
    return FervText::tr(QStringLiteral("Sem resultados."));
}

void RowSearchDialog::_refresh()
{
    _searchButton->setEnabled(!_loading);
    _progress->setVisible(_loading);
    // The list stays up during a load even with no rows, so that "Sem resultados." is not shown
    // before the reply arrives.
    const bool listed = !_shown.isEmpty() || _loading;
    _list->setVisible(listed);
    _empty->setVisible(!listed);
    _empty->setText(emptyText());
    _empty->setStyleSheet(_message ? QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError))
                                   : QString());
    // Items are rebuilt in the order of _shown, one per row; choose relies on a list row being an
    // index into _shown.
    _list->clear();
    for (const Row &row : std::as_const(_shown)) {
        QString title;
        QStringList others;
        // The first column is the title and the other non-empty values share the second line:
        // "Ana", "", "12", "Porto" gives "Ana" above "12 · Porto".
        for (qsizetype c = 0; c < _request.columns.size(); ++c) {
            const QString value = _request.columns[c].value(row);
            if (c == 0)
                title = value;
            else if (!value.isEmpty())
                others << value;
        }
        QString text = title;
        if (!others.isEmpty())
            text += u'\n' + others.join(QStringLiteral(" · "));
        // Whole rows are compared, not codes, so identical rows are all marked.
        const bool selected = _request.requiresConfirmation && _selected && *_selected == row;
        auto *item = new QListWidgetItem(text, _list);
        // With confirmation, a radio mark: filled for the selected row.
        if (_request.requiresConfirmation)
            item->setIcon(ShippedIcon::icon(selected ? QStringLiteral("radio-on") : QStringLiteral("radio-off")));
        item->setSelected(selected);
    }
    if (_ok)
        _ok->setEnabled(_selected.has_value());
}

void RowSearchDialog::choose(int index)
{
    // Also catches the -1 that the list gives for an item it does not hold.
    if (index < 0 || index >= _shown.size())
        return;
    if (_request.requiresConfirmation) {
        // The row is copied from _shown before _refresh rebuilds the list to move the radio mark.
        _selected = _shown[index];
        _refresh();
        return;
    }
    _chosen = _shown[index];
    accept();
}

void RowSearchDialog::_accept()
{
    if (!_selected)
        return;
    // Set before accept(), so the result is in place when the dialog finishes.
    _chosen = _selected;
    accept();
}

// The request is taken by value and moved into the dialog, so the caller's need not outlive the
// wait.
QCoro::Task<std::optional<Row>> RowSearchDialog::pick(QWidget *parent, RowPickRequest request)
{
    QPointer<RowSearchDialog> dialog = new RowSearchDialog(std::move(request), parent);
    co_await openDialog(dialog);
    std::optional<Row> chosen;
    // The dialog may have been deleted while open, for example with its parent; the result is then
    // none.
    if (dialog) {
        chosen = dialog->chosen();
        // Deleted from the event loop rather than here, as its own signal handling may still be on
        // the stack.
        dialog->deleteLater();
    }
    co_return chosen;
}
