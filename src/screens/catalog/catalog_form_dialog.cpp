/*
 * Builds the article editor's window and keeps it in step with its CatalogFormController. A tab
 * row sits over a stack of pages, with the saved mark, the error line and the VOLTAR and SALVAR
 * buttons below. What the user types, ticks or picks goes straight to the controller under a field
 * key, and the controller's `changed` signal brings it back through _refresh, which writes the
 * whole state onto the widgets. The builder methods enter their widgets in maps by that same key,
 * so _build must have run before the first _refresh. Signals that also fire on changes made by
 * code are blocked or guarded by a comparison, so a refresh does not feed itself.
 */
#include "screens/catalog/catalog_form_dialog.h"

#include "screens/catalog/catalog_current_account_controller.h"
#include "screens/catalog/catalog_current_account_panel.h"
#include "screens/catalog/catalog_form_controller.h"
#include "screens/catalog/catalog_language_controller.h"
#include "screens/catalog/catalog_language_panel.h"
#include "screens/catalog/catalog_line_editor_dialog.h"
#include "screens/catalog/catalog_links_panel.h"
#include "screens/catalog/catalog_prices_controller.h"
#include "screens/catalog/catalog_prices_panel.h"
#include "screens/catalog/price_editor.h"
#include "services/catalog/catalog_validation.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/kanban_color_palette.h"
#include "widgets/scroll_to_top.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using Form = CatalogFormController;

// The dynamic property that holds a widget's untranslated Portuguese text. _retranslate looks it
// up to translate again from the source, not from text already translated; a widget without it is
// left alone there.
const char *const _sourceText = "sourceText";

QString _css(const QColor &colour)
{
    return BvLook::css(colour);
}

// Stacks the items top to bottom in a framed box, in list order. The layout makes them children of
// the panel, so they are deleted with it.
QWidget *_panel(const QList<QWidget *> &items)
{
    auto *panel = new QFrame;
    panel->setObjectName(QStringLiteral("catalog-panel"));
    panel->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(panel);
    for (QWidget *item : items)
        layout->addWidget(item);
    // The stretch takes the spare height, so a short panel keeps its items together at the top.
    layout->addStretch();
    return panel;
}

// A finished search with no results, for when the controller is already gone. It is a task and not
// a plain list because both branches of the conditional in _linksPage must have the same type.
QCoro::Task<RowList> _noRows()
{
    co_return RowList();
}

} // namespace

// Takes over the controller, which must therefore be on the heap and not be deleted by the caller.
// The order counts: _build reads the controller's texts and creates the widgets, and only then is
// `changed` connected, so no signal can reach _refresh while a widget it uses without a check,
// such as _order or _swatch, is still missing.
CatalogFormDialog::CatalogFormDialog(CatalogFormController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    _controller->setParent(this);
    setObjectName(QStringLiteral("catalog-form"));
    _build();
    connect(_controller, &CatalogFormController::changed, this, &CatalogFormDialog::_refresh);
    FervText::build(this, [this] { _retranslate(); });
    // The builders set the line edits and notes only; flags, list choices, the order, the colour
    // swatch, read-only states and tab visibility get their first values here.
    _refresh();
}

// Makes a caption that can change language later: the source text stays on the label as a
// property. Plain text format keeps a "<" in a text from being read as markup.
QLabel *CatalogFormDialog::_label(const QString &source)
{
    auto *label = new QLabel(FervText::tr(source));
    label->setProperty(_sourceText, source);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Makes one text field: caption, optional grey note beside it, line edit, and a hidden error label
// under it. The edit and the error label are entered under the same key, which is how _refresh
// finds the pair.
QWidget *CatalogFormDialog::_input(const QString &key, const QString &label, const QString &note)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *caption = new QHBoxLayout;
    QLabel *name = _label(label);
    name->setWordWrap(false);
    caption->addWidget(name);
    if (!note.isEmpty()) {
        QLabel *noteLabel = _label(note);
        noteLabel->setWordWrap(false);
        noteLabel->setStyleSheet(QStringLiteral("color: %1").arg(_css(BvLook::Colour::mutedText)));
        caption->addWidget(noteLabel);
    }
    caption->addStretch();
    layout->addLayout(caption);
    auto *edit = new QLineEdit(_controller->text(key));
    edit->setObjectName(QStringLiteral("field-") + key);
    if (key == u"Imagem")
        edit->setMaxLength(1000);
    // Asked once while building, as the answer depends on the key alone. Numeric fields align
    // right and have each edit checked before it reaches the controller.
    const bool numeric = Form::numericSpec(key).has_value();
    if (numeric) {
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        edit->setAlignment(Qt::AlignRight);
    }
    // textEdited fires for the user's changes but not for setText, so the texts that _refresh
    // writes do not come back here as edits.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, key, numeric](const QString &text) {
        // A refused edit leaves the text as it was.
        if (numeric && !Form::acceptsNumberEdit(key, text)) {
            // The controller still holds the last accepted text, since the refused one was never
            // passed on. The edit already shows the new text at this point, so it has to be put
            // back.
            edit->setText(_controller->text(key));
            return;
        }
        _controller->setText(key, text);
    });
    layout->addWidget(edit);
    auto *error = new QLabel;
    error->setObjectName(QStringLiteral("error-") + key);
    error->setTextFormat(Qt::PlainText);
    error->setStyleSheet(QStringLiteral("color: %1").arg(_css(BvLook::Colour::fieldError)));
    error->hide();
    layout->addWidget(error);
    _fields.insert(key, edit);
    _fieldErrors.insert(key, error);
    return box;
}

// Makes the multi-line field. It is kept in _notesEdit and not in _fields, which holds line edits,
// so _refresh treats it on its own.
QWidget *CatalogFormDialog::_notes(const QString &key, const QString &label)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label(label));
    _notesEdit = new QPlainTextEdit(_controller->text(key));
    _notesEdit->setObjectName(QStringLiteral("field-") + key);
    // Room for five lines plus 16 pixels for the edges: with a line spacing of 15 the height is 15
    // * 5 + 16 = 91.
    _notesEdit->setFixedHeight(_notesEdit->fontMetrics().lineSpacing() * 5 + 16);
    // Unlike textEdited, textChanged also fires when code sets the text. _refresh therefore
    // compares before it writes; without that, writing and notifying could go round in a loop.
    connect(_notesEdit, &QPlainTextEdit::textChanged, this,
            [this, key] { _controller->setText(key, _notesEdit->toPlainText()); });
    layout->addWidget(_notesEdit);
    return box;
}

// Makes an empty pick list with its error label. The entries and the choice arrive through
// _refresh, as the lookups may still be loading, and the change handler is attached in _build once
// the lists of both section pages exist.
QWidget *CatalogFormDialog::_lookup(const QString &key, const QString &label, bool searchable)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *list = new BvValueList(BvFieldDecoration{FervText::tr(label), {}, {}});
    list->setProperty(_sourceText, label);
    list->setObjectName(QStringLiteral("list-") + key);
    list->setSearchable(searchable);
    layout->addWidget(list);
    auto *error = new QLabel;
    error->setObjectName(QStringLiteral("list-error-") + key);
    error->setTextFormat(Qt::PlainText);
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1").arg(_css(BvLook::Colour::fieldError)));
    error->hide();
    layout->addWidget(error);
    _lists.insert(key, list);
    _listErrors.insert(key, error);
    return box;
}

QWidget *CatalogFormDialog::_check(const QString &key, const QString &label)
{
    auto *check = new QCheckBox(FervText::tr(label));
    check->setProperty(_sourceText, label);
    check->setObjectName(QStringLiteral("check-") + key);
    // toggled also fires when code sets the box, which is why _refresh blocks the signals while it
    // does so.
    connect(check, &QCheckBox::toggled, this, [this, key](bool on) { _controller->setFlag(key, on); });
    _checks.insert(key, check);
    return check;
}

// The list holds 0 to 99 in order, so an item's index is the order itself: item 7 stands for order
// 7. The handler below and _refresh both rely on this; another first item or a gap would shift the
// values.
QWidget *CatalogFormDialog::_orderField()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label(QStringLiteral("Ordem")));
    _order = new QComboBox;
    _order->setObjectName(QStringLiteral("order-choice"));
    for (int order = 0; order <= 99; ++order)
        _order->addItem(FervText::format(QStringLiteral("{p0}"), {QString::number(order)}), order);
    // activated fires for a choice by the user, not for setCurrentIndex, so a refresh does not
    // choose an order.
    connect(_order, &QComboBox::activated, this, [this](int index) { _controller->chooseOrder(index); });
    layout->addWidget(_order);
    return box;
}

// Made by hand because a swatch button shares the row with the edit. There is no error label for
// this key, so the lookup in _fieldErrors gives null and _refresh has to check for it.
QWidget *CatalogFormDialog::_colourField()
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_label(QStringLiteral("Cor")));
    auto *row = new QHBoxLayout;
    _swatch = new QToolButton;
    _swatch->setObjectName(QStringLiteral("colour-swatch"));
    _swatch->setFixedSize(36, 28);
    connect(_swatch, &QToolButton::clicked, this, &CatalogFormDialog::_pickColour);
    auto *edit = new QLineEdit(_controller->text(QStringLiteral("Cor")));
    edit->setObjectName(QStringLiteral("field-Cor"));
    connect(edit, &QLineEdit::textEdited, this,
            [this](const QString &text) { _controller->setText(QStringLiteral("Cor"), text); });
    _fields.insert(QStringLiteral("Cor"), edit);
    row->addWidget(_swatch);
    row->addWidget(edit, 1);
    layout->addLayout(row);
    return box;
}

// Opens the palette on the current colour and hands the choice to the controller, which notifies
// the form in turn. A text without three numbers starts the palette at white.
void CatalogFormDialog::_pickColour()
{
    const QColor current = Form::swatchColour(_controller->text(QStringLiteral("Cor")));
    // Each part is written in base 16, padded to two digits: rgb(255, 128, 0) gives "#FF8000".
    // Without the padding the 0 would take one digit and the text would be too short.
    const QString hex = QStringLiteral("#%1%2%3")
                            .arg(current.red(), 2, 16, QChar(u'0'))
                            .arg(current.green(), 2, 16, QChar(u'0'))
                            .arg(current.blue(), 2, 16, QChar(u'0'))
                            .toUpper();
    // The palette answers later, when the form and its controller may be gone; the guarded pointer
    // is then null and the choice is dropped. No choice leaves the colour as it was.
    QPointer<CatalogFormController> form = _controller;
    TaskStarter::start(this, showKanbanColorPalette(this, hex, FervText::tr(QStringLiteral("Paleta de cores"))),
                       [form](const std::optional<QString> &chosen) {
                           if (form && chosen)
                               form->chooseColour(*chosen);
                       });
}

// Makes a scrolling page from lists of widgets, one panel for each list. The panels are only
// collected with their grid here; _arrange puts them in place, because their columns depend on the
// window's width.
QWidget *CatalogFormDialog::_sectionPage(const QList<QList<QWidget *>> &panels)
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *inner = new QWidget;
    Panels set;
    set.grid = new QGridLayout(inner);
    for (const QList<QWidget *> &items : panels)
        set.panels << _panel(items);
    _sections << set;
    scroll->setWidget(inner);
    return scroll;
}

QWidget *CatalogFormDialog::_commissionsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    for (const auto &[key, label] : {std::pair{QStringLiteral("Comissao"), QStringLiteral("Comissão")},
                                     std::pair{QStringLiteral("Percentagem_Comissao"), QStringLiteral("% Comissão")}}) {
        QWidget *input = _input(key, label);
        // Sets the number keyboard hint for both fields, whatever numericSpec says of them. The
        // hint does not restrict typing; refusing an edit is still up to the handler in _input.
        _fields.value(key)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        layout->addWidget(input);
    }
    layout->addStretch();
    return page;
}

// The panel gets a function for the reference and not a fixed text, because a new article has no
// panel reference until it is saved. The guarded pointer gives an empty reference once the
// controller is gone.
QWidget *CatalogFormDialog::_pricesPage()
{
    const auto editor = [this](std::optional<Row> line, RowList rows, std::optional<Row> typed) {
        return showPriceEditor(this, std::move(line), std::move(rows), std::move(typed));
    };
    auto *controller = new CatalogPricesController(_controller->service(), editor);
    QPointer<CatalogFormController> form = _controller;
    _prices = new CatalogPricesPanel(controller, [form] { return form ? form->panelReference() : QString(); });
    return _prices;
}

// Works like the prices page: the controller opens its editor over this form, and the panel asks
// for the current reference when it needs it.
QWidget *CatalogFormDialog::_languagePage()
{
    auto *controller =
        new CatalogLanguageController(_controller->service(), [this](RowList options, std::optional<Row> typed) {
            return showLanguageEditor(this, std::move(options), std::move(typed));
        });
    QPointer<CatalogFormController> form = _controller;
    _languages = new CatalogLanguagePanel(controller, [form] { return form ? form->panelReference() : QString(); });
    return _languages;
}

// Makes a links panel, called once for the components tab and once for the industry tab. The
// components panel also serves the compatibles tab, where _refresh switches its kind.
CatalogLinksPanel *CatalogFormDialog::_linksPage(int tab)
{
    QPointer<CatalogFormController> form = _controller;
    // This is an ordinary function that returns a task, not a coroutine itself, so the running
    // search does not depend on the lambda's captures staying alive.
    const CatalogArticlePickerState::Search search = [form](QString text) -> QCoro::Task<RowList> {
        return form ? form->searchArticles(std::move(text)) : _noRows();
    };
    auto editor = [this, search](CatalogLinkKind kind, std::optional<Row> line, QString reference,
                                 std::optional<Row> typed) {
        // The link editor never offers the article itself; the industrialisation editor does.
        const std::optional<QString> exclude =
            kind == CatalogLinkKind::industry ? std::nullopt : std::optional<QString>(reference);
        return showCatalogLineEditor(this, kind, std::move(line), search, exclude, std::move(typed));
    };
    const CatalogLinkKind kind = tab == Form::industry ? CatalogLinkKind::industry : CatalogLinkKind::component;
    auto *controller = new CatalogLinksController(kind, _controller->service(), editor);
    return new CatalogLinksPanel(controller, [form] { return form ? form->panelReference() : QString(); });
}

// Creates the widgets once, in the order of the Tab values: a page's index in the stack must equal
// its tab number, since _refresh selects pages by that number. A new tab needs its page at the
// matching place.
void CatalogFormDialog::_build()
{
    auto *outer = new QVBoxLayout(this);
    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(4);
    for (int tab = 0; tab < Form::tabCount; ++tab) {
        auto *button = new QPushButton(FervText::tr(Form::tabName(tab)));
        button->setProperty(_sourceText, Form::tabName(tab));
        button->setObjectName(QStringLiteral("catalog-tab-%1").arg(tab));
        button->setCheckable(true);
        button->setFlat(true);
        // A checkable button changes its own mark on a click, even if the controller stays on the
        // old tab. The refresh sets the marks again from currentTab().
        connect(button, &QPushButton::clicked, this, [this, tab] {
            TaskStarter::start(this, _controller->selectTab(tab));
            _refresh();
        });
        tabs->addWidget(button);
        _tabButtons << button;
    }
    tabs->addStretch();
    outer->addLayout(tabs);

    _pages = new QStackedWidget;
    _pages->setObjectName(QStringLiteral("catalog-pages"));
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(_pages);
    outer->addWidget(frame, 1);

    // Page 0, the Ficha. Each inner list becomes one panel, and its order is the order on screen.
    _pages->addWidget(_sectionPage({
        {_input("Referencia", "Código"), _input("Descricao", "Descrição"), _lookup("Categoria", "Categoria"),
         _lookup("Unidade", "Unidade"), _input("EAN", "EAN"), _input("Preco_Venda", "Preço Venda"),
         _check("Servico", "Serviço?"), _check("Activo", "Activo?"), _check("Vendedor", "Vendedor?"),
         _input("Pontos", "Pontos"), _lookup("Grupo_Imposto", "Grupo Imposto"),
         _lookup("Informacao_Adicional", "Informação Adic.", false), _check("POS", "PDV?"), _orderField(),
         _input("PDV_Nome", "PDV nome")},
        {_lookup("Codigo_Iva_Empresa", "IVA (%)"), _input("Retencao_Fonte", "Retenção na Fonte (%)"),
         _check("Porte", "Porte?"), _input("Origem", "Origem"), _input("Codigo_NCM", "Código NMC/NS"),
         _lookup("Dado_Tributario_Entrada", "Dado Tributário Entrada"),
         _lookup("Dado_Tributario_Saida", "Dado Tributário Saída"), _input("EAN_Pack", "EAN Pack"),
         _input("Excepcao_IPI", "Exceção IPI"), _check("Iva_Incluido", "Imposto incluído?"),
         _check("Iva_Incluido_Fornecedor", "Fornecimento?")},
        {_lookup("Centro_Custo", "Centro de Custo", false), _input("Imagem", "Nome da imagem"),
         _lookup("Categoria_Financeira", "Categoria financeira", false)},
        {_notes("Observacoes", "Observações")},
    }));
    // Page 1, the Complemento. _refresh makes its text inputs read-only by asking
    // CatalogKeys::isExtended for the key, not by the page they stand on.
    _pages->addWidget(_sectionPage({
        {_input("Preco_Ultima_Compra", "Última Compra ($/€)"), _input("Margem", "Margem (%)"),
         _input("Desconto_Maximo", "Máximo Desconto (%)"), _check("Mono", "Mono?"), _check("Estoque", "Estoque?"),
         _input("Valor_Tara", "Valor Tara ($/€)"), _input("Preco_Minimo_Venda", "Mínimo Venda ($/€)"),
         _input("Preco_Maximo_Venda", "Máximo Venda ($/€)"), _input("Existencias", "Existências"),
         _input("Stock_Maximo", "Máximo Existências (un)"), _input("Ponto_Encomenda", "Ponto Encomenda (un)"),
         _input("Stock_Minimo", "Mínimo Existências (un)")},
        {_input("Factor_Saida", "Factor Saída", "(cada barra/garrafa têm)"),
         _input("Caixa_Saida", "Caixa Saída", "(cada caixa contém)"), _input("Factor_Entrada", "Factor Entrada"),
         _input("Caixa_Entrada", "Caixa Entrada"), _input("Tara", "Tara", "(em gramas)"),
         _input("Densidade", "Densidade", "(cada Kg contém)"), _colourField(),
         _lookup("Marca_Modelo", "Marca e Modelo")},
        {_input("Conteudo", "Conteúdo"), _lookup("Tipo_Produto", "Tipo Prod."), _input("Area", "Área"),
         _lookup("Area_Unidade", "Área Unidade"), _input("Altura", "Altura"), _input("Comprimento", "Comprimento"),
         _input("Largura", "Largura"), _input("Peso_Liquido", "Peso Líquido"), _input("Peso_Bruto", "Peso Bruto"),
         _lookup("Peso_Unidade", "Peso Unidade"), _input("Volume", "Volume"),
         _lookup("Volume_Unidade", "Volume Unidade")},
        {_lookup("Pais_Fabricacao", "País de Fabricação"), _input("Fabricante", "Fabricante"),
         _input("Distribuidor", "Distribuidor"), _input("Prateleira", "Prateleira"), _input("CEST", "CEST")},
    }));
    // Adds exactly one page for each tab from 2 to 8. The compatibles tab gets an empty page just
    // to hold its index; without it the pages after it would move down by one.
    for (int tab = Form::prices; tab < Form::tabCount; ++tab) {
        if (tab == Form::prices)
            _pages->addWidget(_pricesPage());
        else if (tab == Form::language)
            _pages->addWidget(_languagePage());
        else if (tab == Form::components)
            _pages->addWidget(_links = _linksPage(tab));
        else if (tab == Form::industry)
            _pages->addWidget(_industry = _linksPage(tab));
        else if (tab == Form::account)
            _pages->addWidget(_account = new CatalogCurrentAccountPanel(
                                  new CatalogCurrentAccountController(_controller->service(), QDate::currentDate()),
                                  [form = QPointer<CatalogFormController>(_controller)] {
                                      return form ? form->panelReference() : QString();
                                  }));
        else if (tab == Form::compatibles)
            _pages->addWidget(new QWidget); // the components' panel shows this tab
        else
            _pages->addWidget(_commissionsPage());
    }

    // Runs after the pages are built, so it reaches the lists of both sections; a list added to
    // the map later would have no handler. The key is copied because the iterator moves on. An
    // invalid value turns into an empty text.
    for (auto it = _lists.cbegin(); it != _lists.cend(); ++it) {
        const QString key = it.key();
        it.value()->setOnChanged([this, key](const QVariant &value) { _controller->setText(key, value.toString()); });
    }

    _saved = new QLabel;
    _saved->setObjectName(QStringLiteral("saved-section"));
    _saved->setStyleSheet(QStringLiteral("color: %1; font-weight: bold").arg(BvLook::css(BvLook::Colour::savedText)));
    _error = new QLabel;
    _error->setObjectName(QStringLiteral("form-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(_css(BvLook::Colour::fieldError)));
    outer->addWidget(_saved);
    outer->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    // The host may leave this callback unset, and calling an empty std::function throws, hence the
    // check.
    _back = bvButton(QStringLiteral("VOLTAR"), [this] {
        if (_controller->callbacks().back)
            _controller->callbacks().back();
    }, true);
    _back->setObjectName(QStringLiteral("catalog-back"));
    _save = bvButton(QStringLiteral("SALVAR"), [this] { TaskStarter::start(this, _controller->save()); });
    _save->setObjectName(QStringLiteral("catalog-save"));
    buttons->addStretch();
    buttons->addWidget(_back);
    buttons->addWidget(_save);
    outer->addLayout(buttons);
    // The section panels are in no grid until this call.
    _arrange();
}

// Width decides the number of columns, so each resize asks again; _arrange returns at once unless
// the number changes.
void CatalogFormDialog::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _arrange();
}

// Carries out a scroll that was put off until the form is on screen. The flag is cleared first, so
// showing the form again later does not scroll it.
void CatalogFormDialog::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_scrollWhenShown) {
        _scrollWhenShown = false;
        scrollToTop();
    }
}

// Works on the page on top. The Ficha and the Complemento are scroll areas; for a page that is not
// one, such as the commissions, the cast gives null. The leading "::" picks the free function, as
// the plain name would find this method again.
QPropertyAnimation *CatalogFormDialog::scrollToTop(bool animated)
{
    return ::scrollToTop(qobject_cast<QAbstractScrollArea *>(_pages->currentWidget()), animated);
}

// Two columns of panels from 980 wide, else one.
void CatalogFormDialog::_arrange()
{
    const int columns = width() >= 980 ? 2 : 1;
    // Resizing sends many events; the grids are rebuilt only when the width crosses the limit.
    if (columns == _columns)
        return;
    _columns = columns;
    for (const Panels &set : _sections) {
        for (qsizetype i = 0; i < set.panels.size(); ++i) {
            // Takes the panel out of the grid but does not delete it, and does nothing for a panel
            // not placed yet.
            set.grid->removeWidget(set.panels[i]);
            // Fills row by row: with two columns, panels 0 to 3 go to (0,0), (0,1), (1,0) and
            // (1,1); with one column, to rows 0 to 3.
            set.grid->addWidget(set.panels[i], int(i / columns), int(i % columns), Qt::AlignTop);
        }
    }
}

// Translates again every descendant that carries a source text, choosing the setter by widget
// type. Typed texts, list entries and messages carry none and are skipped.
void CatalogFormDialog::_retranslate()
{
    const auto update = [](QWidget *widget) {
        const QVariant source = widget->property(_sourceText);
        if (!source.isValid())
            return;
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(FervText::tr(source.toString()));
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            button->setText(FervText::tr(source.toString()));
        else if (auto *list = qobject_cast<BvValueList *>(widget))
            list->setDecoration(BvFieldDecoration{FervText::tr(source.toString()), {}, {}});
    };
    for (QWidget *widget : findChildren<QWidget *>())
        update(widget);
    // Field errors, the form's error and the saved mark are translated as they are shown, so a
    // refresh brings them into the new language.
    _refresh();
}

// Writes the controller's whole state onto the widgets, whatever changed. It runs on each
// `changed`, after a tab click and after a language change, so it must be repeatable and must not
// disturb a field the user is typing in.
void CatalogFormDialog::_refresh()
{
    const Form &form = *_controller;
    const bool saving = form.saving();
    const bool writable = form.extendedWritable();
    const int current = form.currentTab();
    for (int tab = 0; tab < _tabButtons.size(); ++tab) {
        QPushButton *button = _tabButtons[tab];
        button->setVisible(form.tabShown(tab));
        button->setChecked(tab == current);
        button->setStyleSheet(tab == current ? QStringLiteral("font-weight: bold; border-bottom: 2px solid %1")
                                                   .arg(_css(BvLook::Colour::seedDeep))
                                             : QString());
    }
    // Compatibles is tab 5 but shows page 3, the components' panel, which is then told which kind
    // of link to list.
    _pages->setCurrentIndex(current == Form::compatibles ? int(Form::components) : current);
    if (current == Form::components || current == Form::compatibles)
        _links->follow(current == Form::components ? CatalogLinkKind::component : CatalogLinkKind::compatible);
    // isVisible() holds only for a page on top in a window that is shown, so these checks must
    // come after setCurrentIndex. Panels behind the current page are not asked to follow.
    if (_industry && _industry->isVisible())
        _industry->follow();
    if (_account && _account->isVisible())
        _account->follow();
    if (_prices && _prices->isVisible())
        _prices->follow();
    if (_languages && _languages->isVisible())
        _languages->follow();

    for (auto it = _fields.cbegin(); it != _fields.cend(); ++it) {
        const QString &key = it.key();
        QLineEdit *edit = it.value();
        // Written only when different: setText moves the cursor to the end, which would throw the
        // user out of the middle of a word at each keystroke.
        if (edit->text() != form.text(key))
            edit->setText(form.text(key));
        const bool extended = CatalogKeys::isExtended(key);
        // These two are shown but not typed here. The reference can be typed only for a new
        // article, and Extended fields only while the controller says that section is writable.
        bool readOnly = key == u"Preco_Ultima_Compra" || key == u"Margem";
        readOnly = readOnly || (key == u"Referencia" && !form.isNew());
        // The colour's text still takes changes; the save then refuses them.
        readOnly = readOnly || (extended && !writable && key != u"Cor");
        edit->setReadOnly(readOnly);
        // Null for the colour field, which has no error label.
        if (QLabel *error = _fieldErrors.value(key)) {
            const auto message = form.fieldError(key);
            error->setText(message ? FervText::tr(*message) : QString());
            error->setVisible(message.has_value());
        }
    }
    // The comparison keeps the cursor in place and stops the loop through textChanged, which
    // setPlainText sets off.
    if (_notesEdit && _notesEdit->toPlainText() != form.text(QStringLiteral("Observacoes")))
        _notesEdit->setPlainText(form.text(QStringLiteral("Observacoes")));

    for (auto it = _lists.cbegin(); it != _lists.cend(); ++it) {
        const QString &key = it.key();
        BvValueList *list = it.value();
        QList<BvValueListEntry> entries;
        for (const LookupEntry &entry : form.lookupEntries(key))
            entries.append({entry.code, entry.description});
        list->setEntries(entries);
        // Spaces around a stored code are dropped, so " UN " selects "UN". A blank text becomes an
        // invalid QVariant, meaning no choice, and not a choice of an empty code.
        const QString code = form.text(key).trimmed();
        list->setInitialValue(code.isEmpty() ? QVariant() : QVariant(code));
        const auto failure = form.lookupError(key);
        // A list is open when no save is running, its entries did not fail to load, and its key is
        // either a Base one or an Extended one that may be written.
        list->setEnabled(!saving && !failure && (!CatalogKeys::isExtended(key) || writable));
        QLabel *error = _listErrors.value(key);
        error->setText(failure.value_or(QString()));
        error->setVisible(failure.has_value());
    }
    for (auto it = _checks.cbegin(); it != _checks.cend(); ++it) {
        // Without the block, setChecked would send the flag just read back to the controller as if
        // the user had ticked it, in the middle of this refresh.
        const QSignalBlocker block(it.value());
        it.value()->setChecked(form.flag(it.key()));
        it.value()->setEnabled(!saving);
    }
    // The order serves directly as the index, as orderChoice() stays within 0 to 99 and the items
    // start at 0.
    _order->setCurrentIndex(form.orderChoice());
    _order->setEnabled(!saving);
    const QColor swatch = Form::swatchColour(form.text(QStringLiteral("Cor")));
    _swatch->setStyleSheet(QStringLiteral("background: %1; border: 1px solid %2")
                               .arg(swatch.name(), _css(BvLook::Colour::cardBorder)));
    // The swatch is locked when the Extended section cannot be written, though the colour's text
    // beside it stays open.
    _swatch->setEnabled(!saving && writable);

    // "Extended" shows as "Complemento ✓" and any other section as "Ficha ✓", in the user's
    // language; with none saved the label is hidden.
    const auto saved = form.savedSection();
    _saved->setText(saved ? FervText::tr(*saved == u"Extended" ? QStringLiteral("Complemento") : QStringLiteral("Ficha"))
                                + QStringLiteral(" ✓")
                          : QString());
    _saved->setVisible(saved.has_value());
    // Already a user text when it came from a failure.
    _error->setText(form.error() ? FervText::tr(*form.error()) : QString());
    _error->setVisible(form.error().has_value());
    // Locked during a save, so the host is not asked to leave the form halfway through it.
    _back->setEnabled(!saving);
    // SALVAR appears on the three tabs made of the article's own fields. The other tabs show
    // panels that work through their own controllers.
    _save->setVisible(current == Form::ficha || current == Form::complemento || current == Form::commissions);
    _save->setEnabled(!saving);
}
