/*
 * Builds the tab bar, the stacked panels and the loading and delivery block of the editor's
 * complementary area, and keeps them in step with the editor's controller. A tab click only
 * announces a section number; showSection then builds that panel on first use, opens it and ends
 * in _refresh. The panel builders register buttons, tables and notes by name, and _refresh looks
 * them up by those names, so a panel not yet built is simply passed over. Inputs come from the
 * maker functions handed to the constructor, while button clicks start coroutines of the
 * complement or the controller. A language change sets the texts again from their kept source and
 * then runs _refresh too.
 */
#include "screens/documents/document_complement_view.h"

#include "screens/documents/document_complement.h"
#include "services/documents/document_complement_rules.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/entity_google_map.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using List = DocumentEditorController::List;

// Name of the dynamic property that holds a widget's untranslated text. _retranslate reads it
// back, so a text set without it keeps the language it was built in.
const char *_source = "sourceLabel";

// The source text is stored next to the translated one, because a translation cannot serve as the
// key for the next language.
QLabel *_heading(const QString &text)
{
    auto *label = new QLabel(FervText::tr(text));
    label->setProperty(_source, text);
    label->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(BvLook::css(BvLook::Colour::title)));
    return label;
}

QFrame *_rule()
{
    auto *rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    return rule;
}

// A flowing row of widgets.
QWidget *_flow(const QList<QWidget *> &widgets)
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 12, 8);
    for (QWidget *widget : widgets)
        flow->addWidget(widget);
    return row;
}

// Turns rows into lines of text in the order of `fields`, which has to be the column order of the
// table they go to. A missing field becomes an empty cell rather than being skipped, so later
// cells keep their column: a row with just DI_Data, read for DI and DI_Data, gives an empty cell
// and then the date.
QList<QStringList> _cells(const RowList &rows, const QStringList &fields)
{
    QList<QStringList> cells;
    for (const Row &row : rows) {
        QStringList line;
        for (const QString &field : fields)
            line << row.value(field, "");
        cells << line;
    }
    return cells;
}

// Wraps a panel so that spare height goes to the stretch below it and the panel stays at the top
// of its page.
QWidget *_page(QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content);
    layout->addStretch();
    return page;
}

} // namespace

// The section numbers in tab order. The constructor pairs them with its labels by position, and
// _panel switches on the same numbers, so a new section needs an entry in all three. The numbers
// have gaps: position 3 is section 7, labelled IMPOSTOS.
const QList<int> &DocumentComplementView::sections()
{
    static const QList<int> numbers{2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 15};
    return numbers;
}

// Builds the tabs and the block under the panels but opens no section, so the stack stays empty
// until showSection is called. The complement is given the editor, not this view, because its life
// follows the editor's.
DocumentComplementView::DocumentComplementView(DocumentEditorController *editor, const DocumentComplementInputs &inputs,
                                               QWidget *parent)
    : QWidget(parent), _editor(editor), _complement(new DocumentComplement(editor)), _inputs(inputs)
{
    setObjectName(QStringLiteral("document-complement"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = new QWidget;
    auto *tabRow = new FlowLayout(tabs, 6, 6);
    // One label for each entry of sections(), in the same order. The loop below runs over
    // sections() and indexes this list, so a shorter list would be read past its end.
    static const QStringList labels{"DADOS",    "TRANSPORTE", "VOLUMES",   "IMPOSTOS",   "DUPLICATA", "IMP/EXP",
                                    "MAPA",     "COMANDOS",   "FICHEIROS", "PAGAMENTOS", "LACRES"};
    for (int i = 0; i < sections().size(); ++i) {
        const int number = sections()[i];
        // Shown as written, in every language.
        auto *tab = new QPushButton(labels[i]);
        tab->setObjectName(QStringLiteral("document-complement-tab-%1").arg(number));
        tab->setCheckable(true);
        tab->setStyleSheet(BvLook::buttonSheet(true)
                           + QStringLiteral("QPushButton:checked { background: %1; color: %2; }")
                                 .arg(BvLook::css(BvLook::seed), BvLook::css(BvLook::Colour::onDark)));
        tab->setMinimumHeight(32);
        // The view does not switch by itself: whoever listens decides and calls showSection. The
        // number is captured by value because the loop variable is gone by the time of a click.
        connect(tab, &QPushButton::clicked, this, [this, number] { Q_EMIT sectionChosen(number); });
        tabRow->addWidget(tab);
        // Kept by section number, not by position, so that showSection can compare the key with
        // the section it opens.
        _tabs.insert(number, tab);
    }
    layout->addWidget(tabs);
    layout->addWidget(_rule());

    // Each panel is built when first shown.
    _pages = new QStackedWidget;
    layout->addWidget(_pages);
    // Right under every panel, side by side: loading and delivery, and the
    // totals.
    auto *bottom = new QWidget;
    auto *bottomRow = new FlowLayout(bottom, 12, 12);
    // Built here and not through _panel, so it stays in view whichever section is open. Its button
    // is registered before the first _refresh can run.
    QWidget *delivery = _deliveryPanel();
    delivery->setObjectName(QStringLiteral("document-complement-delivery"));
    bottomRow->addWidget(delivery);
    // The totals are optional: without a maker for them the row holds just the loading and
    // delivery block.
    if (_inputs.summary)
        bottomRow->addWidget(_inputs.summary(bottom));
    layout->addWidget(bottom);

    // The signal can arrive before any section was opened, so _refresh must not take for granted
    // that a panel exists. With this view as the receiver, the connection ends when the view is
    // destroyed.
    connect(_editor, &DocumentEditorController::changed, this, &DocumentComplementView::_refresh);
    FervText::observe(this, [this] { _retranslate(); });
}

// Makes a new panel at each call and registers its widgets under fixed names. A second call for
// the same section would replace those entries and leave the first panel without updates, which is
// why showSection keeps the page it got. An unknown number, such as 5, gives null.
QWidget *DocumentComplementView::_panel(int section)
{
    switch (section) {
    case 2:
        return _dataPanel();
    case 3:
        return _transportPanel();
    case 4:
        return _volumesPanel();
    case 7:
        return _taxesPanel();
    case 8:
        return _duplicatesPanel();
    case 9:
        return _importsPanel();
    case 10:
        return _mapPanel();
    case 11:
        return _commandsPanel();
    case 12:
        return _filesPanel();
    case 13:
        return _paymentsPanel();
    case 15:
        return _sealsPanel();
    default:
        return nullptr;
    }
}

// Opens a section, building its panel the first time. With a number that has no panel it returns
// before anything is changed, so the section open until then stays open with its tab checked.
void DocumentComplementView::showSection(int section)
{
    if (!_pageOf.contains(section)) {
        QWidget *panel = _panel(section);
        if (!panel)
            return;
        // The stack's index is stored, since pages follow the order of first opening and not that
        // of the tabs: opening 8 and then 2 puts 8 at index 0 and 2 at index 1. Pages are not
        // removed here, so a stored index stays valid.
        _pageOf.insert(section, _pages->addWidget(_page(panel)));
    }
    _section = section;
    _pages->setCurrentIndex(_pageOf.value(section));
    // Only the open panel counts for the height, so the loading and delivery
    // panel follows it closely.
    for (int i = 0; i < _pages->count(); ++i)
        _pages->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                         i == _pages->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    // The size policies of the pages have just changed, so the surrounding layout is told to ask
    // for the stack's size again.
    _pages->updateGeometry();
    // The dates to be checked follow what is on screen. The two delivery dates are always among
    // them because their block is under each panel; section 8 adds the first installment's date
    // and section 13 the payment's, while section 2 leaves it at two.
    QStringList dates{QStringLiteral("Data_Carga"), QStringLiteral("Data_Entrega")};
    if (section == 8)
        dates << QStringLiteral("Duplicata_Inicio");
    else if (section == 13)
        dates << QStringLiteral("Pagamento_Data");
    _editor->setPanelChecks(dates, {QStringLiteral("Hora_Carga"), QStringLiteral("Hora_Entrega")});
    // The tabs are not in an exclusive group, and a click on a checkable button toggles it, even
    // when its section is already open. Setting each tab here leaves exactly the open one checked.
    for (auto it = _tabs.cbegin(); it != _tabs.cend(); ++it)
        it.value()->setChecked(it.key() == section);
    // A panel built just now has empty tables and buttons in their default state until this call
    // fills them in.
    _refresh();
}

// Creates a button and registers it under `name`, the key _refresh uses to enable or disable it. A
// new button that must be blocked while the editor is busy has to be named in the list there as
// well.
QPushButton *DocumentComplementView::_button(const QString &name, const QString &label, bool filled)
{
    auto *button = new QPushButton(FervText::tr(label));
    button->setObjectName(QStringLiteral("document-complement-") + name);
    button->setProperty(_source, label);
    button->setStyleSheet(BvLook::buttonSheet(!filled));
    button->setMinimumHeight(36);
    _buttons.insert(name, button);
    return button;
}

// Creates an empty, read-only table registered under `name` for _fill. `rightAligned` holds column
// positions counted from 0: {1, 2, 4, 5} on the tax tables covers Incidência, Taxa %, Valor and
// Valor Arred.
QTableWidget *DocumentComplementView::_table(const QString &name, const QStringList &titles,
                                              const QList<int> &rightAligned)
{
    auto *table = new QTableWidget(0, int(titles.size()));
    table->setObjectName(QStringLiteral("document-complement-table-") + name);
    table->setProperty("sourceTitles", titles);
    // Stored as a QList<int> inside the variant, so _fill has to read it back as exactly that
    // type; another type would give an empty list and no right alignment.
    table->setProperty("rightAligned", QVariant::fromValue(rightAligned));
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    table->setMinimumHeight(160);
    // Reads the titles from the property, so it has to come after the property is set.
    _titleTable(table);
    _tables.insert(name, table);
    return table;
}

// Translates from the stored source titles and not from the headers on show, so it can run again
// after any number of language changes. The "#" column has nothing to translate and is passed
// through.
void DocumentComplementView::_titleTable(QTableWidget *table)
{
    QStringList titles;
    for (const QString &title : table->property("sourceTitles").toStringList())
        titles << (title == u"#" ? title : FervText::tr(title));
    table->setHorizontalHeaderLabels(titles);
}

// Creates a wrapped text line for a panel and registers it by name. Notes have a map of their own,
// so a note can share its table's name, as "imports" does; _refresh relies on that when it shows
// or hides them.
QLabel *DocumentComplementView::_note(const QString &name, const QString &text)
{
    auto *label = new QLabel(FervText::tr(text));
    label->setObjectName(QStringLiteral("document-complement-note-") + name);
    label->setProperty(_source, text);
    label->setWordWrap(true);
    _labels.insert(name, label);
    return label;
}

// Replaces a table's contents, and does nothing for a table not built yet. A line shorter than the
// table leaves the remaining cells of a reused row as they were, so callers pass one cell for each
// column.
void DocumentComplementView::_fill(const QString &name, const QList<QStringList> &cells)
{
    QTableWidget *table = _tables.value(name);
    if (!table)
        return;
    const QList<int> right = table->property("rightAligned").value<QList<int>>();
    // Rows beyond the new count are removed with their items, so a shorter list leaves nothing of
    // the old one behind.
    table->setRowCount(int(cells.size()));
    for (int r = 0; r < cells.size(); ++r) {
        // Cells past the last column are ignored rather than given to the table.
        for (int c = 0; c < cells[r].size() && c < table->columnCount(); ++c) {
            auto *item = new QTableWidgetItem(cells[r][c]);
            if (right.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The table takes ownership of the item and deletes the one it replaces, so filling
            // again at each refresh does not pile up items.
            table->setItem(r, c, item);
        }
    }
}

// The date and time keys used here are the ones showSection hands to setPanelChecks; renaming one
// means changing both places.
QWidget *DocumentComplementView::_deliveryPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_heading(QStringLiteral("Saída e entrega")));
    layout->addWidget(_flow({_inputs.list(QStringLiteral("Codigo_Morada_Carga"), QStringLiteral("Morada de saída"),
                                          List::companyAddresses, 320),
                             _inputs.text(QStringLiteral("Data_Carga"), QStringLiteral("Data de saída"), 160),
                             _inputs.text(QStringLiteral("Hora_Carga"), QStringLiteral("Hora de saída"), 120)}));
    layout->addWidget(_flow({_inputs.list(QStringLiteral("Codigo_Morada_Entrega"), QStringLiteral("Morada de entrega"),
                                          List::entityAddresses, 320),
                             _inputs.text(QStringLiteral("Data_Entrega"), QStringLiteral("Data de entrega"), 160),
                             _inputs.text(QStringLiteral("Hora_Entrega"), QStringLiteral("Hora de entrega"), 120)}));
    auto *now = _button(QStringLiteral("now"), QStringLiteral("AGORA"));
    // Called without an argument from inside the lambda, so the default moment is worked out at
    // each click and not once when the button is connected.
    connect(now, &QPushButton::clicked, this, [this] { _complement->setDeliveryNow(); });
    layout->addWidget(_flow({now}));
    return panel;
}

QWidget *DocumentComplementView::_dataPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    // Kept in a member because _refresh shows or hides it by the document; the member stays null
    // until this panel is built.
    _aeat = _inputs.list(QStringLiteral("AEATTipoFactura"), QStringLiteral("Motivo da retificação (AEAT)"),
                         List::aeatInvoiceTypes, 280);
    layout->addWidget(_flow({_inputs.list(QStringLiteral("CODENT"), QStringLiteral("Condição de entrega"),
                                          List::deliveryConditions, 260),
                             _inputs.list(QStringLiteral("NATTRA"), QStringLiteral("Natureza da transação"),
                                          List::transactionNatures, 260),
                             _inputs.list(QStringLiteral("Via"), QStringLiteral("Modo de transporte"),
                                          List::transportModes, 260),
                             _aeat}));
    layout->addWidget(_heading(QStringLiteral("Armazéns")));
    // A plain row instead of a flowing one: both lists have stretch 1, so they share the width
    // evenly and stay side by side.
    auto *stores = new QHBoxLayout;
    stores->addWidget(
        _inputs.list(QStringLiteral("Armazem_Saida"), QStringLiteral("Armazém de saída"), List::warehouses, 0), 1);
    stores->addWidget(
        _inputs.list(QStringLiteral("Armazem_Entrada"), QStringLiteral("Armazém de entrada"), List::warehouses, 0), 1);
    layout->addLayout(stores);
    layout->addWidget(_inputs.notes(QStringLiteral("Observacoes"), QStringLiteral("Observações"), 4));
    return panel;
}

QWidget *DocumentComplementView::_transportPanel()
{
    QList<QWidget *> inputs{_inputs.list(QStringLiteral("Modalidade_Frete"), QStringLiteral("Modalidade do frete"),
                                         List::freightModes, 280)};
    // Each pair is the editor field's key and the label shown for it. The two need not resemble
    // each other: Chave is shown as Placa, so look for a field by its key.
    const QList<std::pair<QString, QString>> fields{
        {"Estado_Expedicao", "Estado expedição"}, {"Estado_Transportador", "Estado transportador"},
        {"Estado_Viatura", "Estado viatura"},     {"Expedicao", "Expedição"},
        {"Nome_Expeditor", "Expeditor"},          {"Chave", "Placa"},
        {"Chave_Relacionada", "Atrelado"},        {"Vagao", "Vagão"},
        {"Balsa", "Balsa"},                       {"Navio", "Navio"}};
    for (const auto &[key, label] : fields)
        inputs << _inputs.text(key, label, 200);
    return _flow(inputs);
}

QWidget *DocumentComplementView::_volumesPanel()
{
    const QList<std::pair<QString, QString>> fields{
        {"Peso_Liquido", "Peso líquido"}, {"Peso_Bruto", "Peso bruto"}, {"Volumes", "Volumes"},
        {"Numeracao_Volumes", "Número volumes"}, {"Especie", "Espécies"}, {"Marca", "Marca"}};
    QList<QWidget *> inputs;
    for (const auto &[key, label] : fields)
        inputs << _inputs.text(key, label, 180);
    return _flow(inputs);
}

// Both tables are fed from the one taxes section, which _refresh splits between them, so they
// share their titles and need lines of the same shape.
QWidget *DocumentComplementView::_taxesPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    const QStringList titles{"Imposto", "Incidência", "Taxa %", "Lei", "Valor", "Valor Arred."};
    // One text for both notes, because it speaks of the document as a whole and not of the table
    // above it.
    const QString none = QStringLiteral("Sem impostos registados neste documento.");
    layout->addWidget(_heading(QStringLiteral("Impostos externos")));
    layout->addWidget(_table(QStringLiteral("external-taxes"), titles, {1, 2, 4, 5}));
    layout->addWidget(_note(QStringLiteral("external-taxes"), none));
    layout->addWidget(_heading(QStringLiteral("Impostos internos / retenções / outros")));
    layout->addWidget(_table(QStringLiteral("internal-taxes"), titles, {1, 2, 4, 5}));
    layout->addWidget(_note(QStringLiteral("internal-taxes"), none));
    return panel;
}

// The installment inputs are editor fields that createDuplicates works from, so the click passes
// no values. There is no note for an empty list here; _refresh puts a placeholder row in the table
// instead.
QWidget *DocumentComplementView::_duplicatesPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_heading(QStringLiteral("Gerar duplicata")));
    auto *create = _button(QStringLiteral("create-duplicates"), QStringLiteral("GERAR"), true);
    // The task is started on the complement rather than on this view, since the complement is the
    // object whose method runs and it lives as long as the editor.
    connect(create, &QPushButton::clicked, this,
            [this] { TaskStarter::start(_complement, _complement->createDuplicates()); });
    layout->addWidget(_flow({_inputs.text(QStringLiteral("Duplicata_Inicio"), QStringLiteral("Data início"), 160),
                             _inputs.text(QStringLiteral("Duplicata_Quantidade"), QStringLiteral("Quantidade"), 120),
                             _inputs.text(QStringLiteral("Duplicata_Espacamento"), QStringLiteral("Espaçamento dias"), 150),
                             _inputs.text(QStringLiteral("Duplicata_Protesto"), QStringLiteral("Protesto dias"), 130),
                             _inputs.text(QStringLiteral("Duplicata_Valor"), QStringLiteral("Valor"), 140),
                             _inputs.text(QStringLiteral("Duplicata_Emissao"), QStringLiteral("Local emissão"), 200),
                             create}));
    layout->addWidget(_heading(QStringLiteral("Parcelas")));
    layout->addWidget(_table(QStringLiteral("duplicates"), {"#", "Valor", "Venc.", "Prot.", "Dia", "Data"}, {1}));
    return panel;
}

// The button just starts a read of the section. The table and its note are filled by _refresh from
// the rows the controller holds, not from the result of this call.
QWidget *DocumentComplementView::_importsPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *refresh = _button(QStringLiteral("read-imports"), QStringLiteral("ATUALIZAR"));
    connect(refresh, &QPushButton::clicked, this, [this] {
        TaskStarter::start(_editor, _editor->sections().load(DocumentSection::imports));
    });
    auto *top = new QHBoxLayout;
    top->addWidget(_heading(QStringLiteral("Registos de importação/exportação")), 1);
    top->addWidget(refresh);
    layout->addLayout(top);
    layout->addWidget(_table(QStringLiteral("imports"), {"DI", "Data DI", "Desembaraço", "Estado", "Valor aduaneiro"}, {4}));
    layout->addWidget(_note(QStringLiteral("imports"), QStringLiteral("Sem registos de importação neste documento.")));
    return panel;
}

QWidget *DocumentComplementView::_mapPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_heading(QStringLiteral("Mapa")));
    // The order of the two pages matters: the note is page 0 and the map page 1, and _refresh
    // picks between them by index. The fixed height keeps the panel from jumping when they swap.
    _mapBox = new QStackedWidget;
    _mapBox->setFixedHeight(260);
    _mapBox->addWidget(_note(QStringLiteral("map"), QStringLiteral("Selecione uma morada com endereço para consultar o mapa.")));
    _map = new EntityGoogleMap;
    _mapBox->addWidget(_map);
    layout->addWidget(_mapBox);
    return panel;
}

QWidget *DocumentComplementView::_commandsPanel()
{
    // What sets one command button apart from another. `title` heads the confirmation; copy-lines
    // leaves it empty because that command runs without asking.
    struct Command {
        const char *name;
        const char *label;
        DocumentAction command;
        const char *title;
    };
    // Makes and connects one command button, so the panels below differ just in the values they
    // pass.
    const auto button = [this](const Command &command) {
        auto *b = _button(QString::fromUtf8(command.name), QString::fromUtf8(command.label));
        // The command is captured by value, because the reference is to a temporary that is gone
        // once the layout statement ends. Its text pointers stay valid in the copy, as they point
        // to string literals. The view goes along as a guarded pointer, which turns null if the
        // view is destroyed while the coroutine waits.
        connect(b, &QPushButton::clicked, this, [this, command] {
            TaskStarter::start(_complement,
                               _complement->confirmCommand(command.command, QString::fromUtf8(command.title), this));
        });
        return b;
    };
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_heading(QStringLiteral("Copiar linhas")));
    layout->addWidget(_flow({_inputs.list(QStringLiteral("ComandoTipoDocumentoCopiar"),
                                          QStringLiteral("Tipo de documento de origem"), List::documentTypes, 260),
                             _inputs.text(QStringLiteral("ComandoSerieCopiar"), QStringLiteral("Série"), 120),
                             _inputs.text(QStringLiteral("ComandoNumeroCopiar"), QStringLiteral("N.º documento"), 140),
                             _inputs.text(QStringLiteral("ComandoMotivoCopiar"), QStringLiteral("Motivo"), 220),
                             button({"copy-lines", "Copiar linhas", DocumentAction::copyLines, ""})}));
    layout->addWidget(_rule());
    layout->addWidget(_heading(QStringLiteral("Desconto final")));
    layout->addWidget(_flow({_inputs.text(QStringLiteral("ComandoDesconto"), QStringLiteral("Percentagem"), 140),
                             _inputs.text(QStringLiteral("ComandoValorDesconto"), QStringLiteral("Valor"), 140),
                             button({"discount", "Aplicar desconto", DocumentAction::discount, "Aplicar desconto"})}));
    layout->addWidget(_rule());
    layout->addWidget(_heading(QStringLiteral("Outros")));
    layout->addWidget(
        _flow({button({"delete-lines", "Eliminar linhas", DocumentAction::deleteLines, "Eliminar todas as linhas"})}));
    layout->addWidget(_rule());
    layout->addWidget(_heading(QStringLiteral("Mover / copiar")));
    layout->addWidget(_flow({_inputs.list(QStringLiteral("ComandoEntidadeDestino"), QStringLiteral("Entidade de destino"),
                                          List::destinationEntities, 300),
                             button({"move", "Mover", DocumentAction::move, "Mover documento"}),
                             button({"copy", "Copiar", DocumentAction::copy, "Copiar documento"}),
                             button({"duplicate", "Duplicar", DocumentAction::duplicate, "Duplicar documento"})}));
    return panel;
}

QWidget *DocumentComplementView::_filesPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_heading(QStringLiteral("Ficheiros do documento")));
    auto *choose = _button(QStringLiteral("choose-file"), QStringLiteral("ESCOLHER"));
    choose->setIcon(ShippedIcon::icon(QStringLiteral("attach")));
    connect(choose, &QPushButton::clicked, this, [this] { TaskStarter::start(_complement, _complement->chooseFile()); });
    auto *add = _button(QStringLiteral("add-file"), QStringLiteral("ADICIONAR"), true);
    connect(add, &QPushButton::clicked, this, [this] { TaskStarter::start(_complement, _complement->saveFile()); });
    auto *refresh = _button(QStringLiteral("read-files"), QStringLiteral("ATUALIZAR"));
    connect(refresh, &QPushButton::clicked, this, [this] {
        TaskStarter::start(_editor, _editor->sections().load(DocumentSection::files));
    });
    // These two are kept in variables, unlike the other inputs, so that they can be made read-only
    // before they go into the row.
    QWidget *name = _inputs.text(QStringLiteral("Ficheiro_Nome"), QStringLiteral("Nome do ficheiro"), 260);
    QWidget *type = _inputs.text(QStringLiteral("Ficheiro_Tipo"), QStringLiteral("Tipo"), 200);
    // Both come from the chosen file; a typed name or type would not match
    // the bytes sent.
    for (QWidget *box : {name, type}) {
        // The maker returns a box around the input, so the line edit is looked up among its
        // children; a box without one is left as it is.
        if (auto *edit = box->findChild<QLineEdit *>())
            edit->setReadOnly(true);
    }
    layout->addWidget(_flow({choose, name, type,
                             _inputs.text(QStringLiteral("Ficheiro_Descricao"), QStringLiteral("Descrição"), 300), add,
                             refresh}));
    // The columns have to stay in the order of the field list _refresh uses for "files"; the
    // right-aligned column 3 is Tamanho.
    layout->addWidget(
        _table(QStringLiteral("files"), {"Nome", "Descrição", "Tipo", "Tamanho", "Data", "Utilizador"}, {3}));
    return panel;
}

// The account list is built by hand instead of by the list maker, so the caption, its translation
// source, the write to the editor and the update in _refresh are provided here.
QWidget *DocumentComplementView::_paymentsPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_heading(QStringLiteral("Pagamentos")));
    auto *account = new QWidget;
    auto *accountLayout = new QVBoxLayout(account);
    accountLayout->setContentsMargins(0, 0, 0, 0);
    accountLayout->setSpacing(2);
    auto *caption = new QLabel(FervText::tr(QStringLiteral("Conta")));
    caption->setProperty(_source, QStringLiteral("Conta"));
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
    accountLayout->addWidget(caption);
    // Unlike the other lists, a code the accounts lack is not added.
    _accounts = new BvValueList;
    _accounts->setObjectName(QStringLiteral("document-complement-accounts"));
    _accounts->setSearchable(false);
    // Writes the choice straight to the editor field. A null value becomes an empty text, the same
    // code as the "Nenhuma" entry, so no account has a single form in the field.
    _accounts->setOnChanged([this](const QVariant &value) {
        _editor->setField(QStringLiteral("Pagamento_Conta"), value.isNull() ? QString("") : value.toString());
    });
    caption->setBuddy(_accounts);
    accountLayout->addWidget(_accounts);
    account->setFixedWidth(240);
    auto *save = _button(QStringLiteral("save-payment"), QStringLiteral("Gravar"), true);
    // Saving a payment goes through the controller's own actions, and its button follows
    // canSavePayment in _refresh rather than the busy flag used for the other buttons there.
    connect(save, &QPushButton::clicked, this, [this] { TaskStarter::start(_editor, _editor->actions().savePayment()); });
    layout->addWidget(_flow({_inputs.list(QStringLiteral("Pagamento_Forma"), QStringLiteral("Forma de pagamento"),
                                          List::paymentMethods, 240),
                             _inputs.text(QStringLiteral("Pagamento_Data"), QStringLiteral("Data"), 160),
                             _inputs.text(QStringLiteral("Pagamento_Valor"), QStringLiteral("Valor"), 140), account,
                             _inputs.text(QStringLiteral("Pagamento_Numero_Deposito"),
                                          QStringLiteral("N.º depósito / referência"), 220),
                             save}));
    layout->addWidget(_table(QStringLiteral("payments"),
                             {"Descrição", "Valor", "Banco", "Número", "N.º depósito", "Data"}, {1}));
    return panel;
}

QWidget *DocumentComplementView::_sealsPanel()
{
    auto *panel = new QWidget;
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_heading(QStringLiteral("Lacres")));
    auto *create = _button(QStringLiteral("save-seal"), QStringLiteral("CRIAR"), true);
    connect(create, &QPushButton::clicked, this, [this] { TaskStarter::start(_complement, _complement->saveSeal()); });
    auto *refresh = _button(QStringLiteral("read-seals"), QStringLiteral("ATUALIZAR"));
    connect(refresh, &QPushButton::clicked, this, [this] {
        TaskStarter::start(_editor, _editor->sections().load(DocumentSection::seals));
    });
    layout->addWidget(_flow({_inputs.text(QStringLiteral("Lacre_Numero"), QStringLiteral("Número do lacre"), 220),
                             create, refresh}));
    // Eight columns, matched by position with the eight fields _refresh reads for "seals". Columns
    // 1 to 5, the weights and dimensions, are right-aligned.
    layout->addWidget(_table(QStringLiteral("seals"),
                             {"Lacre", "Peso líquido", "Peso bruto", "Altura", "Comprimento", "Largura", "Data",
                              "Utilizador"},
                             {1, 2, 3, 4, 5}));
    return panel;
}

// Brings the built panels up to date with the controller. It runs on each change signal, after a
// section is opened and after a language change, so it has to give the same result when repeated
// and to cope with panels that do not exist yet.
void DocumentComplementView::_refresh()
{
    // Only the panels built so far; the others read the editor when shown.
    const DocumentEditorController &c = *_editor;
    const bool busy = c.busy();
    for (const char *name : {"now", "create-duplicates", "copy-lines", "discount", "delete-lines", "move", "copy",
                             "duplicate", "choose-file", "add-file", "read-files", "save-seal", "read-seals"}) {
        // The lookup gives null for a button whose panel was not opened, and that name is skipped.
        if (QPushButton *button = _buttons.value(QString::fromUtf8(name)))
            button->setEnabled(!busy);
    }
    if (QPushButton *save = _buttons.value(QStringLiteral("save-payment")))
        save->setEnabled(c.actions().canSavePayment());
    // Null until the data panel was opened. The list is hidden rather than disabled when the
    // rectification reason does not apply.
    if (_aeat)
        _aeat->setVisible(_complement->showsAeat());

    // A section without rows to give counts as an empty list, so the code below needs no separate
    // case for it.
    const auto rows = [&c](DocumentSection section) { return c.sections().rows(section).value_or(RowList()); };
    // Tells a failed read from an empty section, so that a note does not claim there are no
    // records when they could not be read.
    const auto failed = [&c](DocumentSection section) { return c.sections().failed(section); };
    // A table's entry stands for its whole panel, since a panel's widgets are created together.
    const auto built = [this](const char *table) { return _tables.contains(QString::fromUtf8(table)); };

    if (built("payments")) {
        QList<QStringList> payments;
        for (const Row &row : rows(DocumentSection::payments)) {
            // Built by hand rather than with _cells because the first column is not a plain field:
            // the method's code is turned into text with the lookup list.
            payments << QStringList{DocumentComplementRules::paymentMethodText(row.value(u"Tipo_Pagamento", ""),
                                                                              c.lookups().list(List::paymentMethods)),
                                    row.value(u"Valor", ""),
                                    row.value(u"Banco", ""),
                                    row.value(u"Numero", ""),
                                    row.value(u"Numero_Deposito", ""),
                                    row.value(u"Data_Pagamento", "")};
        }
        _fill(QStringLiteral("payments"), payments);
    }
    if (built("seals"))
        _fill(QStringLiteral("seals"), _cells(rows(DocumentSection::seals),
                                              {"Lacres", "Peso_Liquido", "Peso_Bruto", "Altura", "Comprimento",
                                               "Largura", "Data", "UserID"}));
    if (built("files"))
        _fill(QStringLiteral("files"), _cells(rows(DocumentSection::files), {"Nome_Ficheiro", "Descricao", "Tipo_Ficheiro",
                                                                            "Tamanho_Ficheiro", "Data", "UserID"}));
    if (built("imports")) {
        const RowList imports = rows(DocumentSection::imports);
        _fill(QStringLiteral("imports"),
              _cells(imports, {"DI", "DI_Data", "Data_Desembaraco", "Estado_Desembaraco", "Valor_Aduaneiro"}));
        // The note is made by the same panel function as the table, so the lookup cannot give null
        // inside this block.
        _labels.value(QStringLiteral("imports"))->setVisible(imports.isEmpty() && !failed(DocumentSection::imports));
    }

    if (built("external-taxes")) {
        QList<QStringList> external;
        QList<QStringList> internal;
        const RowList taxes = rows(DocumentSection::taxes);
        // Each row goes to exactly one of the two lists, in the order read: of three taxes with
        // one internal, two lines reach the external table and one the internal.
        for (const Row &row : taxes)
            (DocumentComplementRules::isInternalTax(row) ? internal : external) << DocumentComplementRules::taxCells(row);
        _fill(QStringLiteral("external-taxes"), external);
        _fill(QStringLiteral("internal-taxes"), internal);
        // Judged on the whole section and not on each table. A document with internal taxes alone
        // shows an empty external table without the note, because the note says the document has
        // no taxes at all.
        const bool noTaxes = taxes.isEmpty() && !failed(DocumentSection::taxes);
        _labels.value(QStringLiteral("external-taxes"))->setVisible(noTaxes);
        _labels.value(QStringLiteral("internal-taxes"))->setVisible(noTaxes);
    }

    if (built("duplicates")) {
        QList<QStringList> duplicates;
        for (const Row &row : rows(DocumentSection::duplicates))
            duplicates << DocumentComplementRules::duplicateCells(row);
        if (duplicates.isEmpty()) {
            const QString dash = QStringLiteral("—");
            // One text and five dashes, to fill the six columns of the table. A missing cell would
            // keep what an earlier fill put there.
            duplicates << QStringList{FervText::tr(QStringLiteral("Sem duplicatas")), dash, dash, dash, dash, dash};
        }
        _fill(QStringLiteral("duplicates"), duplicates);
    }

    if (_accounts) {
        // The entries are made again at each refresh, which also brings the first one into the
        // current language. Its empty code is what an unset account field holds.
        QList<BvValueListEntry> accounts{{QString(""), FervText::tr(QStringLiteral("Nenhuma"))}};
        for (const LookupEntry &entry : c.lookups().list(List::paymentAccounts))
            accounts.append({entry.code, entry.description});
        _accounts->setEntries(accounts);
        // Trimmed so that blanks around the stored code do not keep it from matching an entry; a
        // field of blanks alone becomes the empty code of "Nenhuma".
        _accounts->setInitialValue(c.field(QStringLiteral("Pagamento_Conta")).trimmed());
        _accounts->setEnabled(!busy);
    }

    if (_map) {
        // The entity's address code as typed.
        const QString address = c.lookups().mapAddresses().value(c.field(QStringLiteral("Morada")));
        // _refresh runs on each change in the editor, so the map is given an address just when it
        // differs from the one it has. The comparison uses the trimmed text, so " Rua A " against
        // a map holding "Rua A" sets nothing.
        if (!address.isEmpty() && _map->address() != address.trimmed())
            _map->setAddress(address);
        // Without an address the note is shown and the map stays behind it with its last address,
        // so going back to that same address does not set it again.
        _mapBox->setCurrentIndex(address.isEmpty() ? 0 : 1);
    }
}

// Goes through the child widgets at any depth, so panels that are built but hidden change language
// as well. Widgets without the source property are passed over, among them the tabs, whose labels
// are the same in all languages.
void DocumentComplementView::_retranslate()
{
    for (QWidget *widget : findChildren<QWidget *>()) {
        const QVariant source = widget->property(_source);
        if (!source.isValid())
            continue;
        if (auto *label = qobject_cast<QLabel *>(widget))
            label->setText(FervText::tr(source.toString()));
        else if (auto *button = qobject_cast<QPushButton *>(widget))
            button->setText(FervText::tr(source.toString()));
    }
    // The const view lets the loop run over the map without detaching it, which would copy the map
    // if it were shared.
    for (QTableWidget *table : std::as_const(_tables))
        _titleTable(table);
    // Comes last because some texts exist just as table cells or list entries, such as "Sem
    // duplicatas" and "Nenhuma", and these are translated while _refresh fills them in.
    _refresh();
}
