#include "widgets/row_search_dialog.h"

#include "services/brevant_error_text.h"
#include "services/brevant_exception.h"
#include "support/task_starter.h"
#include "support/text_folding.h"
#include "texts/ferv_text.h"
#include "widgets/dialogs.h"
#include "widgets/bv_look.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int _maximumRows = 50;
constexpr int _debounceMs = 300;

} // namespace

RowSearchDialog::RowSearchDialog(RowPickRequest request, QWidget *parent)
    : QDialog(parent), _request(std::move(request)), _box(new QLineEdit(this)), _table(new QTableWidget(this)),
      _error(new QLabel(this)), _timer(new QTimer(this))
{
    setWindowTitle(FervText::tr(_request.title));
    setMinimumSize(560, 420);
    auto *layout = new QVBoxLayout(this);

    _box->setObjectName(QStringLiteral("row-search-box"));
    _box->setPlaceholderText(FervText::tr(_request.hint));
    _box->setAccessibleName(_box->placeholderText());
    _box->setClearButtonEnabled(true);
    _box->setText(_request.query);
    layout->addWidget(_box);

    _error->setObjectName(QStringLiteral("row-search-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    _error->hide();
    layout->addWidget(_error);

    _table->setObjectName(QStringLiteral("row-search-rows"));
    _table->setColumnCount(int(_request.columns.size()));
    QStringList titles;
    for (const BvColumn &column : std::as_const(_request.columns))
        titles << FervText::tr(column.title);
    _table->setHorizontalHeaderLabels(titles);
    _table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _table->setSelectionBehavior(QAbstractItemView::SelectRows);
    _table->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(_table, 1);
    connect(_table, &QTableWidget::cellClicked, this, [this](int row, int) { choose(row); });
    connect(_table, &QTableWidget::cellActivated, this, [this](int row, int) { choose(row); });

    auto *buttons = new QDialogButtonBox(this);
    auto *close = buttons->addButton(FervText::tr(QStringLiteral("Fechar")), QDialogButtonBox::RejectRole);
    close->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    _timer->setSingleShot(true);
    _timer->setInterval(_debounceMs);
    connect(_timer, &QTimer::timeout, this, [this] { TaskStarter::start(this, _search(_box->text().trimmed())); });
    connect(_box, &QLineEdit::textEdited, this, &RowSearchDialog::_schedule);

    if (_request.query.trimmed().size() >= _request.minimum)
        TaskStarter::start(this, _search(_request.query.trimmed()));
}

RowSearchDialog::~RowSearchDialog() = default;

void RowSearchDialog::_schedule()
{
    _timer->stop();
    const QString text = _box->text().trimmed();
    if (text.size() >= _request.minimum && text != u"%")
        _timer->start();
}

QCoro::Task<> RowSearchDialog::_search(QString text)
{
    if (!_request.search)
        co_return;
    QPointer<RowSearchDialog> self = this;
    const LatestRequest::Ticket id = _searchId.next();
    const auto search = _request.search;
    std::optional<QString> failure;
    RowList rows;
    try {
        rows = co_await search(text);
    } catch (const BrevantException &error) {
        failure = BrevantErrorText::forDisplay(error);
    } catch (...) {
        failure = BrevantErrorText::localize(QStringLiteral("O serviço não respondeu ao pedido. Tente novamente."),
                                             BrevantException::connection);
    }
    if (!self || !_searchId.isCurrent(id))
        co_return;
    _error->setText(failure.value_or(QString()));
    _error->setVisible(failure.has_value());
    if (!failure)
        _show(matching(rows, text));
}

RowList RowSearchDialog::matching(const RowList &rows, const QString &text)
{
    const QString folded = foldAccents(text.trimmed());
    RowList kept;
    for (const Row &row : rows) {
        for (const auto &[name, value] : row) {
            if (foldAccents(value).contains(folded)) {
                kept.append(row);
                break;
            }
        }
    }
    return kept.isEmpty() ? rows : kept;
}

void RowSearchDialog::_show(const RowList &rows)
{
    _shown = rows.mid(0, _maximumRows);
    _table->setRowCount(int(_shown.size()));
    for (int r = 0; r < _shown.size(); ++r) {
        for (int c = 0; c < _request.columns.size(); ++c)
            _table->setItem(r, c, new QTableWidgetItem(_request.columns[c].value(_shown[r])));
    }
}

void RowSearchDialog::choose(int index)
{
    if (index < 0 || index >= _shown.size())
        return;
    _chosen = _shown[index];
    accept();
}

QCoro::Task<std::optional<Row>> RowSearchDialog::pick(QWidget *parent, RowPickRequest request)
{
    QPointer<RowSearchDialog> dialog = new RowSearchDialog(std::move(request), parent);
    co_await openDialog(dialog);
    std::optional<Row> chosen;
    if (dialog) {
        chosen = dialog->chosen();
        dialog->deleteLater();
    }
    co_return chosen;
}
