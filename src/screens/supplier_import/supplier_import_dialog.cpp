/*
 * Shows the supplier import as a dialog whose body is rebuilt from the model whenever the
 * controller emits changed(). The title bar, progress bar and scroll area last as long as the
 * dialog; _refresh() makes a new body with the message, the file button and, once there is an
 * analysis, the review with its lists and line cards. The controls start controller steps through
 * TaskStarter, and the steps' changed() signals lead back to _refresh(), so widgets hold no state
 * of their own that must survive. Closing goes through finish(), which takes the result from the
 * controller before ending the dialog.
 */
#include "screens/supplier_import/supplier_import_dialog.h"

#include "screens/supplier_import/supplier_article_search.h"
#include "services/supplier_import/supplier_import.h"
#include "services/supplier_import/supplier_import_values.h"
#include "support/guarded_operation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes a label without a parent; the layout it is added to gives it one. The optional object name
// lets a label be found again, as _refresh() does with findChild().
QLabel *_text(const QString &text, const QString &name = {})
{
    auto *label = new QLabel(text);
    label->setObjectName(name);
    // Texts of the file and the server are never read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Gives "no article" as a finished task, so that _reference() can return the same task type
// whether or not a callback for new articles was set.
QCoro::Task<std::optional<QString>> _noArticle()
{
    co_return std::nullopt;
}

QString _member(const QJsonObject &object, const QString &name)
{
    return SupplierImport::text(object, {name});
}

} // namespace

SupplierImportDialog::SupplierImportDialog(std::shared_ptr<BrevantService> service, BrevantSession session,
                                           NewArticle onNewArticle, QWidget *parent)
    : QDialog(parent), _controller(new SupplierImportController(std::move(service), std::move(session), this)),
      _onNewArticle(std::move(onNewArticle)), _title(new QLabel), _close(new QToolButton), _progress(new QProgressBar),
      _scroll(new QScrollArea)
{
    setObjectName(QStringLiteral("supplier-import"));
    // The dialog opens as large as the window it belongs to, not just as the parent widget, which
    // may be a small part of it.
    if (parent)
        resize(parent->window()->size());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(12, 8, 12, 8);
    _close->setObjectName(QStringLiteral("supplier-import-close"));
    _close->setIcon(ShippedIcon::icon(QStringLiteral("close")));
    connect(_close, &QToolButton::clicked, this, &SupplierImportDialog::reject);
    bar->addWidget(_close);
    _title->setFont(BvLook::scaled(_title->font(), BvLook::FontSize::dialogTitle, true));
    bar->addWidget(_title, 1);
    layout->addLayout(bar);
    // A range from 0 to 0 turns the bar into a moving busy mark without a percentage; _refresh()
    // shows it while a step runs.
    _progress->setRange(0, 0);
    _progress->setMaximumHeight(4);
    _progress->setTextVisible(false);
    layout->addWidget(_progress);
    _scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the width of the scroll area, which lets the wrapped labels and the flowing
    // lists break their rows to fit.
    _scroll->setWidgetResizable(true);
    layout->addWidget(_scroll, 1);

    connect(_controller, &SupplierImportController::changed, this, &SupplierImportDialog::_refresh);
    // The texts of the fixed parts are set in this closure, and it ends with _refresh() because
    // the body's labels are translated while being built and cannot be updated in place.
    FervText::build(this, [this] {
        setWindowTitle(FervText::tr(QStringLiteral("Importar documento de fornecedor")));
        _title->setText(windowTitle());
        _close->setToolTip(FervText::tr(QStringLiteral("Fechar")));
        _refresh();
    });
}

QCoro::Task<std::optional<Row>> SupplierImportDialog::present(QWidget *parent, std::shared_ptr<BrevantService> service,
                                                              BrevantSession session, NewArticle onNewArticle)
{
    // The dialog can be destroyed together with its parent while it is awaited. The QPointer is
    // then null and the caller gets no result instead of a read from a deleted object.
    QPointer<SupplierImportDialog> dialog = new SupplierImportDialog(std::move(service), std::move(session),
                                                                     std::move(onNewArticle), parent);
    co_await openDialog(dialog);
    std::optional<Row> result;
    if (dialog) {
        result = dialog->result();
        dialog->deleteLater();
    }
    co_return result;
}

// Escape, the window's own close control and the close button all arrive here. While a step runs
// the request is ignored, so the dialog cannot close in the middle of a creation.
void SupplierImportDialog::reject()
{
    if (!_controller->busy())
        finish();
}

void SupplierImportDialog::finish()
{
    // The result is stored before done(), since done() ends the wait in present(), which then
    // reads it. A created document gives Accepted even when the user leaves by the close button;
    // an unconfirmed creation has no number and gives Rejected.
    _result = _controller->result();
    done(_result ? QDialog::Accepted : QDialog::Rejected);
}

// Builds the new body completely, then swaps it in and settles the scroll position. The order
// matters: the position is read before the old body is taken out, and set again once the new one
// is in.
void SupplierImportDialog::_refresh()
{
    const SupplierImport &model = _controller->model();
    const bool busy = _controller->busy();
    _close->setEnabled(!busy);
    _progress->setVisible(busy);

    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 16);
    column->setSpacing(10);
    if (const auto &error = _controller->error()) {
        QLabel *label = _text(*error, QStringLiteral("supplier-import-error"));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
        column->addWidget(label);
    }
    if (_controller->creationUnconfirmed())
        column->addWidget(_text(
            FervText::tr(QStringLiteral("Não foi possível confirmar a operação. Atualize a lista antes de repetir.")),
            QStringLiteral("supplier-import-unconfirmed")));
    QPushButton *choose = bvButton(QStringLiteral("Escolher PDF/XML"),
                                   [this] { TaskStarter::start(this, _controller->pick()); });
    choose->setObjectName(QStringLiteral("supplier-import-pick"));
    choose->setIcon(ShippedIcon::icon(QStringLiteral("upload-white")));
    // Once a creation was tried, no other file can be picked in this dialog, because editable()
    // stays false from then on while the model keeps that state.
    choose->setEnabled(_controller->editable());
    column->addWidget(choose, 0, Qt::AlignLeft);
    if (!model.analysis.isEmpty())
        column->addWidget(_review());
    column->addStretch();
    // The old body goes later: the control whose signal led here may still
    // be running. The scroll position is kept.
    const int position = _scroll->verticalScrollBar()->value();
    // takeWidget() hands the old body over to this code, so it must be deleted here; setWidget()
    // below gives the new one to the scroll area.
    if (QWidget *old = _scroll->takeWidget()) {
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(body);
    // A step refused ("Importar" at the foot of a long review) says why at
    // the top of the body: a new message is brought into view, else the
    // button would seem to do nothing.
    const std::optional<QString> &error = _controller->error();
    // The same text can count as new twice. A retry first clears the error and refreshes, which
    // empties _shownError, so when the step fails again with that text the view goes to the top
    // once more. A refresh with the message unchanged, such as ticking the attach box, keeps the
    // position.
    const bool newError = error && error != _shownError;
    _shownError = error;
    _scroll->verticalScrollBar()->setValue(newError ? 0 : position);
    // A document made ("Importar" at the foot of the review) brings what
    // comes next into view: its check and "Abrir documento", which the
    // body, grown under the old position, would otherwise leave below.
    const bool made = !model.documentNumber.isEmpty() && !busy;
    // A number counts as new only when no step runs, so refreshes during the commit do not scroll.
    // It is remembered even if a new message wins the view, and later refreshes then do not jump
    // to the document.
    const bool newDocument = made && model.documentNumber != _shownDocument;
    if (made)
        _shownDocument = model.documentNumber;
    if (newDocument && !newError) {
        // Queued, so that the new body can be laid out before positions inside it are used. With
        // this as context object, the call is dropped if the dialog is destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, body = QPointer<QWidget>(body)] {
                // Another refresh may have come in between. A replaced body can still exist until
                // its deferred deletion runs, so a null check alone would not notice it; the
                // comparison with the current widget does.
                if (!body || _scroll->widget() != body)
                    return;
                // The order decides what wins in a low window: the last widget found,
                // "supplier-import-open", is surely scrolled to. The validation label is missing
                // when there is no validation and is then skipped.
                for (const char *name : {"supplier-import-json", "supplier-import-validated", "supplier-import-open"}) {
                    if (auto *shown = body->findChild<QWidget *>(QString::fromLatin1(name)))
                        _scroll->ensureWidgetVisible(shown);
                }
            },
            Qt::QueuedConnection);
    }
}

// Builds the review from top to bottom and returns early while no document exists. What follows
// that return may therefore rely on a document number.
QWidget *SupplierImportDialog::_review()
{
    SupplierImport &model = _controller->model();
    const QJsonObject header = model.header();
    const bool editable = _controller->editable();
    const bool busy = _controller->busy();
    auto *review = new QWidget;
    auto *column = new QVBoxLayout(review);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(_text(model.fileName, QStringLiteral("supplier-import-file")));
    column->addWidget(_text(FervText::format(QStringLiteral("{p0} · {p1}"),
                                             {_member(header, "numero_externo"), _member(header, "data_documento")}),
                            QStringLiteral("supplier-import-number")));
    auto *totals = new QHBoxLayout;
    totals->addWidget(_text(FervText::tr(QStringLiteral("BASE")) + QStringLiteral(": ") + _member(header, "base")));
    totals->addWidget(_text(FervText::tr(QStringLiteral("IVA")) + QStringLiteral(": ") + _member(header, "iva")));
    totals->addWidget(_text(FervText::tr(QStringLiteral("Total")) + QStringLiteral(": ") + _member(header, "total")
                                + u' ' + model.currency,
                            QStringLiteral("supplier-import-total")));
    column->addLayout(totals);

    auto *lists = new QWidget;
    auto *flow = new FlowLayout(lists, 12, 12);
    // The two key lists name the row fields that may hold the code and the description. Choosing a
    // supplier or a document type starts a step that also calls on the model for more work;
    // series, currency and warehouse just store the code.
    flow->addWidget(_list(QStringLiteral("Fornecedor"), model.supplierCode, model.supplierRows,
                          {QStringLiteral("Entidade"), QStringLiteral("Codigo")},
                          {QStringLiteral("Nome"), QStringLiteral("Fornecedor"), QStringLiteral("Descricao")},
                          [this](QString code) { TaskStarter::start(this, _controller->chooseSupplier(code)); }));
    flow->addWidget(_list(QStringLiteral("Tipo de documento"), model.documentType, model.documentTypeRows,
                          {QStringLiteral("Tipo_Documento"), QStringLiteral("Tipo"), QStringLiteral("Codigo")},
                          {QStringLiteral("Descricao"), QStringLiteral("Descricao_Tipo_Documento")},
                          [this](QString code) { TaskStarter::start(this, _controller->chooseDocumentType(code)); }));
    flow->addWidget(_list(QStringLiteral("Série"), model.seriesCode, model.seriesRows,
                          {QStringLiteral("Serie"), QStringLiteral("Codigo")},
                          {QStringLiteral("Descricao"), QStringLiteral("Nome")},
                          [this](QString code) { TaskStarter::start(this, _controller->chooseSeries(code)); }));
    flow->addWidget(_list(QStringLiteral("Moeda"), model.currency, model.currencyRows,
                          {QStringLiteral("Moeda"), QStringLiteral("Codigo")},
                          {QStringLiteral("Descricao"), QStringLiteral("Nome")},
                          [this](QString code) { TaskStarter::start(this, _controller->chooseCurrency(code)); }));
    // These rows come from the controller's lookups, loaded after the analysis, while the lists
    // above take theirs from the model. Until they have arrived the list is empty.
    flow->addWidget(_list(
        QStringLiteral("Armazém de entrada"), model.entryWarehouse, _controller->lookup(QStringLiteral("Warehouse")),
        {QStringLiteral("Armazem"), QStringLiteral("Codigo")}, {QStringLiteral("Descricao"), QStringLiteral("Nome")},
        [this](QString code) { TaskStarter::start(this, _controller->chooseWarehouse(code)); }));
    column->addWidget(lists);
    for (int line = 0; line < model.lines.size(); ++line)
        column->addWidget(_lineCard(line));

    auto *attach = new QCheckBox(FervText::tr(QStringLiteral("Guardar PDF/XML no documento")));
    attach->setObjectName(QStringLiteral("supplier-import-attach"));
    attach->setChecked(model.attachFile);
    attach->setEnabled(editable);
    // Connected after setChecked(), so that showing the model's value does not come back as a
    // user's tick, which would emit changed() and start a refresh inside this one.
    connect(attach, &QCheckBox::toggled, this, [this](bool checked) { _controller->setAttachFile(checked); });
    column->addWidget(attach);

    // "Ver JSON e validação" first, then what the model's state offers: the
    // import, or the created document's check and its buttons.
    auto *actions = new QHBoxLayout;
    QPushButton *json = bvButton(
        QStringLiteral("Ver JSON e validação"), [this] { _showJson(); }, true);
    json->setObjectName(QStringLiteral("supplier-import-json"));
    actions->addWidget(json);
    // Made, its update not borne out: "Importar" sends the update again.
    if (model.documentNumber.isEmpty() || model.updatePending) {
        // Four cases follow from the model. Nothing tried yet: shown and enabled. Tried, without a
        // number or pending update: shown but disabled, so that no second document is sent. Number
        // known and update pending: enabled again. Number known and nothing pending: not shown. A
        // running step disables it in the cases where it is shown.
        QPushButton *import = bvButton(QStringLiteral("Importar"),
                                       [this] { TaskStarter::start(this, _controller->commit()); });
        import->setObjectName(QStringLiteral("supplier-import-commit"));
        import->setEnabled(!busy && (!model.createAttempted || model.updatePending));
        actions->addWidget(import);
    }
    actions->addStretch();
    column->addLayout(actions);
    if (model.documentNumber.isEmpty())
        return review;

    if (!model.confirmed)
        column->addWidget(_text(FervText::tr(QStringLiteral(
                                    "O documento foi criado parcialmente. Abra-o para conferir antes de continuar.")),
                                QStringLiteral("supplier-import-partial")));
    // Absent until the model holds a validation. The answer is translated on its own and then
    // placed in the translated sentence, so "{p0}" becomes the word for yes or no.
    if (model.validation) {
        const QString answer = FervText::tr(model.validation->resultado ? QStringLiteral("SIM")
                                                                        : QStringLiteral("NÃO"));
        column->addWidget(_text(FervText::format(QStringLiteral("Importação validada: {p0}"), {answer}),
                                QStringLiteral("supplier-import-validated")));
    }
    auto *document = new QHBoxLayout;
    if (model.canAdjust()) {
        QPushButton *adjust = bvButton(
            QStringLiteral("Ajustar aos valores PDF/XML"), [this] { TaskStarter::start(this, _controller->adjust()); },
            true);
        adjust->setObjectName(QStringLiteral("supplier-import-adjust"));
        adjust->setEnabled(!busy);
        document->addWidget(adjust);
    }
    // Opens nothing by itself: finish() closes the dialog with the document's row, and the code
    // that awaited present() receives it.
    QPushButton *open = bvButton(QStringLiteral("Abrir documento"), [this] { finish(); });
    open->setObjectName(QStringLiteral("supplier-import-open"));
    open->setEnabled(!busy);
    document->addWidget(open);
    document->addStretch();
    column->addLayout(document);
    return review;
}

QWidget *SupplierImportDialog::_list(const QString &label, const QString &current, const RowList &rows,
                                     const QStringList &codeKeys, const QStringList &descriptionKeys,
                                     std::function<void(QString)> onChange)
{
    auto *list = new BvValueList(BvFieldDecoration{FervText::tr(label)});
    // The untranslated label serves as object name, so the name does not change with the language.
    // Line cards reuse the same three names, which makes them unique within a card but not within
    // the dialog.
    list->setObjectName(label);
    list->setSearchable(false);
    list->setFixedWidth(260);
    QList<BvValueListEntry> entries;
    bool known = false;
    // Goes through entries() so that a code is offered once. known records whether the model's
    // current code is among those offered.
    for (const auto &[code, description] : SupplierImportController::entries(rows, codeKeys, descriptionKeys)) {
        entries.append({code, description.isEmpty() ? FervText::tr(QStringLiteral("Sem descrição")) : description});
        known = known || code == current;
    }
    list->setEntries(entries);
    // A code the list does not offer stays the model's value, shown as none.
    list->setInitialValue(known ? QVariant(current) : QVariant());
    // Set after the initial value, so that showing the current code is not reported as a choice. A
    // cleared list has an invalid value, which toString() turns into an empty code for onChange.
    list->setOnChanged([onChange](const QVariant &value) { onChange(value.toString()); });
    list->setEnabled(_controller->editable());
    return list;
}

// Builds the card of one line. The index counts from 0 in the model and in the callbacks, and from
// 1 in the object name and the title: index 0 is "supplier-import-line-1" and is shown as "1.".
QWidget *SupplierImportDialog::_lineCard(int line)
{
    SupplierImport &model = _controller->model();
    const QJsonObject values = model.lines.at(line);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("supplier-import-line-%1").arg(line + 1));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel *title = _text(
        FervText::format(QStringLiteral("{p0}. {p1}"), {QString::number(line + 1), _member(values, "descricao")}));
    title->setFont(BvLook::scaled(title->font(), 1.0, true));
    column->addWidget(title);
    column->addWidget(_text(FervText::format(QStringLiteral("{p0} · {p1} {p2} · {p3} · IVA {p4}%"),
                                             {_member(values, "referencia_externa"), _member(values, "quantidade"),
                                              _member(values, "unidade_externa"), _member(values, "preco"),
                                              _member(values, "iva_percentagem")})));
    // A line without a reference yields an empty string here, which selects the "Escolher artigo
    // interno" wording. A reference such as "A&B" is set below as "A&&B", which the button
    // displays as "A&B".
    const QString reference = model.internalReferences.value(line);
    QPushButton *article = bvButton(
        reference.isEmpty() ? QStringLiteral("Escolher artigo interno") : QString(),
        [this, line] { TaskStarter::start(this, _reference(line)); }, true);
    // The reference as written: a "&" is not a shortcut mark.
    if (!reference.isEmpty())
        article->setText(QString(reference).replace(u'&', QStringLiteral("&&")));
    article->setObjectName(QStringLiteral("supplier-import-article"));
    article->setIcon(ShippedIcon::icon(QStringLiteral("search")));
    article->setEnabled(_controller->editable());
    column->addWidget(article, 0, Qt::AlignLeft);
    auto *lists = new QWidget;
    auto *flow = new FlowLayout(lists, 12, 12);
    // One row ties together four names: the label shown, the lookup the entries come from, the row
    // field with the code, and the member written into the line. For "Chave" the rows of "Key" are
    // read by their "Chave" field and the choice is stored as "chave".
    const struct {
        const char16_t *label;
        const char16_t *lookup;
        const char16_t *codeKey;
        const char16_t *member;
    } classifications[] = {
        {u"Categoria financeira", u"FinancialCategory", u"Categoria", u"categoria_financeira"},
        {u"Centro de custo", u"CostCenter", u"Centro_Custo", u"centro_custo"},
        {u"Chave", u"Key", u"Chave", u"chave"},
    };
    for (const auto &entry : classifications) {
        const QString member = QString::fromUtf16(entry.member);
        flow->addWidget(_list(QString::fromUtf16(entry.label), _member(values, member),
                              _controller->lookup(QString::fromUtf16(entry.lookup)),
                              {QString::fromUtf16(entry.codeKey), QStringLiteral("Codigo")},
                              {QStringLiteral("Descricao"), QStringLiteral("Nome")},
                              [this, line, member](QString code) {
                                  TaskStarter::start(this, _controller->chooseLineMember(line, member, code));
                              }));
    }
    column->addWidget(lists);
    return bvPaper(content);
}

// The search dialog runs outside the controller's steps, so the import does not count as busy
// while the user looks for an article. Just the final choice is a step, with the usual message if
// it fails.
QCoro::Task<> SupplierImportDialog::_reference(int line)
{
    QPointer<SupplierImportController> controller = _controller;
    // The line's values are copied when the search opens and passed to the new-article callback,
    // so it does not depend on the card, which a refresh may replace. An index out of range gives
    // an empty object.
    const QJsonObject values = _controller->model().lines.value(line);
    NewArticle onNewArticle = _onNewArticle;
    SupplierArticleSearch::Search search = [controller](QString text) { return controller->searchArticles(text); };
    SupplierArticleSearch::NewArticle create = [onNewArticle, values] {
        return onNewArticle ? onNewArticle(values) : _noArticle();
    };
    // If the import dialog goes away while the search is open, whileAlive() ends the coroutine
    // here, and the use of _controller below is not reached.
    const std::optional<QString> reference =
        co_await whileAlive(this, SupplierArticleSearch::present(this, std::move(search), std::move(create)));
    // Closing the search without a choice leaves the line's earlier reference as it was.
    if (!reference)
        co_return;
    co_await _controller->chooseReference(line, *reference);
}

void SupplierImportDialog::_showJson()
{
    const SupplierImport &model = _controller->model();
    const QByteArray analysis = model.analysisJson();
    // With a validation, its own JSON is built around or from the analysis text passed to it;
    // without one, the analysis is shown alone. The button is therefore of use before an import as
    // well.
    const QByteArray compact = model.validation ? model.validation->toJson(analysis) : analysis;
    auto *dialog = new QDialog(this);
    // Nothing awaits this dialog or keeps a pointer to it, so it has to delete itself on closing;
    // otherwise one would stay behind under the import dialog for each viewing.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("supplier-import-json-view"));
    dialog->setWindowTitle(FervText::tr(QStringLiteral("Validação da importação")));
    auto *layout = new QVBoxLayout(dialog);
    auto *title = _text(dialog->windowTitle());
    title->setFont(BvLook::scaled(title->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(title);
    auto *text = new QPlainTextEdit(QString::fromUtf8(SupplierImportValues::writeJson(compact, true)));
    text->setReadOnly(true);
    text->setMinimumSize(560, 420);
    layout->addWidget(text, 1);
    auto *buttons = new QDialogButtonBox;
    QPushButton *close = buttons->addButton(FervText::tr(QStringLiteral("Fechar")), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("close"));
    // The button has the reject role, so a click makes the button box emit rejected(), which is
    // what closes the dialog.
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // open() returns at once and makes the view modal to its parent window, so this method does
    // not block the event loop that running tasks need.
    dialog->open();
}
