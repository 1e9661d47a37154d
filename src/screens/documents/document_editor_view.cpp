/*
 * Builds the editor's widgets and keeps them showing what the controller holds. Typing and choices
 * go to the controller's fields by key, buttons start its tasks, and its changed() signal runs
 * _refresh(), which writes values, messages and enabled states back. The builders register their
 * widgets in maps by key or name, so one refresh serves the new-document form, the main section
 * and the complementary panels. The constructor chooses between the two forms once, by isNew(), so
 * members of the form not built stay unset and are tested before use.
 */
#include "screens/documents/document_editor_view.h"

#include "screens/documents/document_action_bar.h"
#include "screens/documents/document_complement_view.h"
#include "screens/documents/document_line_dialog.h"
#include "screens/documents/document_lines_table.h"
#include "services/documents/document_delete_text.h"
#include "services/documents/document_rules.h"
#include "support/task_starter.h"
#include "texts/bv_number_format.h"
#include "widgets/document_preview/document_print_open.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/bv_value_list.h"
#include "widgets/date_picker.h"
#include "widgets/elided_label.h"
#include "widgets/flow_layout.h"
#include "widgets/scroll_to_top.h"
#include "widgets/shipped_icon.h"
#include "widgets/time_picker.h"
#include "widgets/toast.h"

#include <QFrame>
#include <QGridLayout>
#include <algorithm>
#include <QPointer>
#include <cmath>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using List = DocumentEditorController::List;

// Read once: each new icon parses its SVG again and draws its pixmap anew.
const QIcon &_searchIcon()
{
    // A static inside the function is made on the first call, when the application object that
    // icons and pixmaps need already exists; at file level it would be made too early.
    static const QIcon icon = ShippedIcon::icon(QStringLiteral("search"));
    return icon;
}

// Colours and weights go on the palette and font: a style sheet of its own
// on each of the editor's many labels made opening a document several times
// slower, and looks the same.
void _colour(QWidget *widget, const QColor &colour)
{
    // The palette is copied, changed in one role and set again, so the widget's other colours
    // stay. WindowText is the role a QLabel draws its text with.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void _bold(QWidget *widget, bool bold = true)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void _red(QWidget *widget)
{
    _colour(widget, BvLook::Colour::fieldError);
}

// A field that takes no typing is drawn grey, so that it does not look as
// if it did; set only when that changes.
void _showReadOnly(QLineEdit *edit)
{
    const bool readOnly = edit->isReadOnly();
    // A field without the property reads as false, which is the same as editable. A new editable
    // field therefore keeps its palette untouched, and a read-only one is greyed the first time it
    // comes here.
    if (edit->property("shownReadOnly").toBool() == readOnly)
        return;
    edit->setProperty("shownReadOnly", readOnly);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Base, readOnly ? BvLook::Colour::readOnlyField : BvLook::Colour::base);
    edit->setPalette(palette);
}

// A label whose text is a catalogue text: it follows the language.
QLabel *_source(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(FervText::tr(text), parent);
    // The catalogue text stays on the label as a property, because _retranslate() could not get it
    // back from a text already translated.
    label->setProperty("sourceLabel", text);
    return label;
}

QLabel *_caption(const QString &text, QWidget *parent)
{
    QLabel *label = _source(text, parent);
    _colour(label, BvLook::Colour::captionText);
    return label;
}

QLabel *_title(const QString &text, QWidget *parent)
{
    QLabel *label = _source(text, parent);
    _colour(label, BvLook::Colour::title);
    _bold(label);
    return label;
}

QFrame *_rule(QFrame::Shape shape, QWidget *parent)
{
    auto *rule = new QFrame(parent);
    rule->setFrameShape(shape);
    return rule;
}

// The line creator: from 1100 wide one row, the product and the
// description sharing what the others leave; narrower it wraps, those two
// as wide as the room but at most 300.
class LineCreator : public QWidget {
public:
    explicit LineCreator(QWidget *parent) : QWidget(parent), _flow(new FlowLayout(this, 8, 8)) {}

    FlowLayout *flow() const { return _flow; }
    void setSharing(QWidget *product, QWidget *description)
    {
        _product = product;
        _description = description;
    }

    // Shares the row again, after a field other than those two changed width.
    void rearrange()
    {
        // A resize can arrive before setSharing() has named the two fields.
        if (!_product || !_description)
            return;
        const int room = width();
        if (room < oneRowWidth) {
            // A room of 800 gives both fields 300; a room of 250 gives both 250, so neither is
            // wider than the creator itself.
            const int narrow = std::min(room, 300);
            _product->setFixedWidth(narrow);
            _description->setFixedWidth(narrow);
            return;
        }
        int others = 0;
        int count = 0;
        for (int i = 0; i < _flow->count(); ++i) {
            QLayoutItem *item = _flow->itemAt(i);
            ++count;
            // An unfitted InputBox hints a width of 0, but a widget's layout item raises the hint
            // to the minimum width. The fixed widths set by _size() and _fitVat() are therefore
            // what is added up here.
            if (item->widget() != _product && item->widget() != _description)
                others += item->sizeHint().width();
        }
        // The 8 is the spacing given to the FlowLayout and must change with it. The creator holds
        // ten items, so nine gaps take 72: in a room of 1200 with 700 used by the others, 428 is
        // free and both fields get 214. If the others need more than the room, the result is 0
        // rather than negative.
        const int free = std::max(0, room - others - (count - 1) * 8);
        _product->setFixedWidth(free / 2);
        // The second field takes the remainder, so an odd width loses no pixel: 429 becomes 214
        // and 215.
        _description->setFixedWidth(free - free / 2);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        rearrange();
    }

private:
    static constexpr int oneRowWidth = 1100;
    FlowLayout *_flow;
    QWidget *_product = nullptr;
    QWidget *_description = nullptr;
};

// A white card with a thin rounded border, painted directly.
class Paper : public QFrame {
public:
    explicit Paper(QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("paper"));
        // One pixel on each side keeps the layout's contents off the border, which is drawn inside
        // the widget's own rectangle.
        setContentsMargins(1, 1, 1, 1);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(BvLook::Colour::paperBorder, 1));
        painter.setBrush(BvLook::Colour::base);
        // A pen one pixel wide is centred on its path. Moving the path in by half a pixel puts the
        // straight edges on whole pixels: in a card 100 wide the path runs from 0.5 to 99.5 and
        // the border fills the first and last pixel columns.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    }
};

QFrame *_paper(QWidget *parent)
{
    return new Paper(parent);
}

// The fields with a calendar or a clock button beside them.
const QStringList &_dateKeys()
{
    static const QStringList keys{"Data",         "Data_Vencimento", "Data_Carga",
                                  "Data_Entrega", "Duplicata_Inicio", "Pagamento_Data"};
    return keys;
}

const QStringList &_timeKeys()
{
    static const QStringList keys{"Hora_Carga", "Hora_Entrega"};
    return keys;
}

// The fields whose checks show a message under them: each keeps the line
// for it while empty, so that a message moves nothing below.
bool _checked(const QString &key)
{
    // These have no picker button, so they are named apart from the dates and times. A key found
    // in none of the three lists gets no message label from _field(), and _refresh() then has
    // nowhere to show its error.
    static const QStringList lineKeys{"LinhaQuantidade", "LinhaPreco", "LinhaDesconto"};
    return _dateKeys().contains(key) || _timeKeys().contains(key) || lineKeys.contains(key);
}

// The fields typed on a numeric keyboard.
const QStringList &_numberKeys()
{
    static const QStringList keys{"LinhaQuantidade",       "LinhaPreco",          "LinhaDesconto",
                                  "DescontoGeral1",        "DescontoGeral2",      "Pagamento_Valor",
                                  "Peso_Liquido",          "Peso_Bruto",          "Volumes",
                                  "Duplicata_Quantidade",  "Duplicata_Espacamento", "Duplicata_Protesto",
                                  "Duplicata_Valor",       "ComandoNumeroCopiar", "ComandoDesconto",
                                  "ComandoValorDesconto"};
    return keys;
}

// The box of one input (its caption, field and message). A fitted box is
// as wide as its preferred width allows in the window (the window's width
// less 190, never under 120; a preferred width of 0 or less is the full
// width), or narrower when its column is.
class InputBox : public QWidget {
public:
    explicit InputBox(QWidget *parent) : QWidget(parent) {}

    void setPreferredWidth(int width)
    {
        _preferred = width;
        fit();
    }

    void fit()
    {
        // By the rule above, a preferred width of 200 stays 200 in a window 1000 wide, becomes 160
        // in one 350 wide, and 120 in one 250 wide. Without a preference the largest widget size
        // is passed, so the window alone sets the limit.
        const int width = bvFitWidth(this, _preferred > 0 ? _preferred : QWIDGETSIZE_MAX, _windowReserve);
        // An unchanged width ends here, so a window resize that does not affect this box asks for
        // no new layout.
        if (width == _width)
            return;
        _width = width;
        setMaximumWidth(width);
        updateGeometry();
    }

    // The hint's width is the fitted width and not that of the contents, so a layout offers the
    // box that much room and no more than the maximum set in fit(). Before the first fit it is 0.
    QSize sizeHint() const override { return {_width, QWidget::sizeHint().height()}; }

private:
    static constexpr int _windowReserve = 190;
    int _preferred = 0;
    int _width = 0;
};

QList<BvValueListEntry> _entries(const QList<LookupEntry> &values)
{
    QList<BvValueListEntry> entries;
    for (const LookupEntry &value : values)
        entries.append({value.code, value.description});
    return entries;
}

} // namespace

DocumentEditorView::DocumentEditorView(DocumentEditorController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    // The view becomes the controller's parent, so the controller is destroyed with it. A
    // coroutine that finds its QPointer to the view still set may therefore use _controller too.
    _controller->setParent(this);
    setObjectName(QStringLiteral("document-editor"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The action bar and the message lines stand above the document, which
    // scrolls under them: a refusal is seen wherever the page is, and its
    // line is kept while empty, so nothing moves when one comes or goes.
    _top = new QWidget(this);
    _top->setObjectName(QStringLiteral("document-top"));
    // Its margins follow the card's place; they never hold the window wide.
    _top->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto *top = new QVBoxLayout(_top);
    top->setSpacing(10);
    outer->addWidget(_top);
    auto *scroll = new QScrollArea(this);
    _scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The card stands centred in a wider window.
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    outer->addWidget(scroll, 1);
    auto *card = new QWidget;
    card->setMaximumWidth(1240);
    // The viewport behind it already paints the same window colour.
    card->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(card);
    layout->setSpacing(10);
    // Placed while still empty; everything below is built inside it.
    scroll->setWidget(card);
    // The card moves and resizes without the view doing so, for instance when a scroll bar comes
    // or goes. eventFilter() passes those events on to _alignTop(). The card already has its
    // layout here, which _alignTop() reads.
    card->installEventFilter(this);

    // The new-document form brings its own back and create buttons, so the bar belongs to an
    // existing document.
    if (!_controller->isNew())
        top->addWidget(_buildActionBar(_top));
    // The error line, with "Ler novamente" after a failed first read, and
    // a line per section read that failed, in a space kept for one line.
    auto *messages = new QWidget(_top);
    messages->setObjectName(QStringLiteral("document-messages"));
    auto *lines = new QVBoxLayout(messages);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    _errorRow = new QWidget(messages);
    auto *errorRow = new QHBoxLayout(_errorRow);
    errorRow->setContentsMargins(0, 0, 0, 0);
    _error = new QLabel(_errorRow);
    _error->setObjectName(QStringLiteral("document-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _red(_error);
    errorRow->addWidget(_error, 1);
    _retry = new QPushButton(FervText::tr(QStringLiteral("Ler novamente")), _errorRow);
    _retry->setObjectName(QStringLiteral("document-retry"));
    _retry->setProperty("sourceLabel", QStringLiteral("Ler novamente"));
    BvLook::setButtonKind(_retry, BvLook::ButtonKind::text);
    _buttons.insert(QStringLiteral("retry"), _retry);
    connect(_retry, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->reload()); });
    errorRow->addWidget(_retry);
    lines->addWidget(_errorRow);
    _sectionErrors = new QLabel(messages);
    _sectionErrors->setTextFormat(Qt::PlainText);
    _red(_sectionErrors);
    lines->addWidget(_sectionErrors);
    // The taller of the button and one line of text sets the space: with a button of 24 and a line
    // of 16 it is 24. Showing the retry button or a short error then does not push the document
    // down; a longer error wraps and grows the space.
    messages->setMinimumHeight(std::max(_retry->sizeHint().height(), _error->fontMetrics().lineSpacing()));
    top->addWidget(messages);

    if (_controller->isNew()) {
        layout->addWidget(_buildNewForm(card));
    } else {
        layout->addWidget(_buildHeader(card));
        QFrame *headerRule = _rule(QFrame::HLine, card);
        headerRule->setObjectName(QStringLiteral("document-header-rule"));
        layout->addWidget(headerRule);
        // The stack exists for an existing document alone. Page 0 is built here; page 1, the
        // complementary panels, is added by _buildComplement() when first needed.
        _sections = new QStackedWidget(card);
        auto *main = new QWidget(_sections);
        auto *mainLayout = new QVBoxLayout(main);
        mainLayout->setContentsMargins(0, 0, 0, 0);
        // Joined while empty: the stack shows its first page at once, which
        // would lay a full page out at a size it never has.
        _sections->addWidget(main);
        mainLayout->addWidget(_title(QStringLiteral("Linhas do documento"), main));
        mainLayout->addWidget(_buildCreator(main));
        // The lines table's own title, over its header row.
        QLabel *tableTitle = _title(QStringLiteral("Linhas do documento"), main);
        tableTitle->setObjectName(QStringLiteral("document-lines-title"));
        mainLayout->addWidget(tableTitle);
        auto *linesScroll = new QScrollArea(main);
        _lines = new DocumentLinesView;
        _lines->setObjectName(QStringLiteral("document-lines"));
        // The signal lends the row by reference, while openLine() takes it by value: the coroutine
        // keeps its own copy after the signal has returned and the table may have been refilled.
        connect(_lines, &DocumentLinesView::editRequested, this,
                [this](const Row &line) { TaskStarter::start(_controller, _controller->lineEditor().openLine(line)); });
        connect(_lines, &DocumentLinesView::removeRequested, this,
                [this](const Row &line) { TaskStarter::start(_controller, _controller->lineEditor().deleteLine(line)); });
        _lines->verticalHeader()->hide();
        _lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
        _lines->setSelectionMode(QAbstractItemView::NoSelection);
        // In an editor narrower than 1100 the columns are not squeezed; the surrounding scroll
        // area scrolls sideways instead.
        _lines->setMinimumWidth(1100);
        _lines->setMinimumHeight(220);
        linesScroll->setWidgetResizable(true);
        linesScroll->setWidget(_lines);
        linesScroll->setMinimumHeight(240);
        mainLayout->addWidget(linesScroll);
        _noLines = new QLabel(main);
        _noLines->setObjectName(QStringLiteral("document-no-lines"));
        mainLayout->addWidget(_noLines);
        // Side by side, wrapping on a narrow editor: loading and delivery,
        // and the totals.
        auto *bottom = new QWidget(main);
        auto *bottomRow = new FlowLayout(bottom, 12, 12);
        bottomRow->addWidget(_buildDeliverySummary(bottom));
        bottomRow->addWidget(_buildSummary(bottom));
        mainLayout->addWidget(bottom);
        layout->addWidget(_sections);
    }
    layout->addStretch();

    // The controller asks for its dialogs through these functions and so needs no widget of its
    // own. They may be called long after this constructor, so they hold the view by QPointer,
    // which turns null when the view is destroyed, and not by a plain this.
    _controller->setPresenters({
        [self = QPointer<DocumentEditorView>(this)](QString typed) -> QCoro::Task<std::optional<QString>> {
            return DocumentCancelDialog::present(self, std::move(typed));
        },
        [self = QPointer<DocumentEditorView>(this)](DocumentLineSetup setup) {
            return DocumentLineDialog::present(self, std::move(setup));
        },
        [self = QPointer<DocumentEditorView>(this)](RowPickRequest request) {
            return RowSearchDialog::pick(self, std::move(request));
        },
        [self = QPointer<DocumentEditorView>(this), query = _controller->service().printQuery()](Row row) {
            return openDocumentPrint(self, std::move(row), query);
        },
    });
    connect(_controller, &DocumentEditorController::changed, this, &DocumentEditorView::_refresh);
    connect(_controller, &DocumentEditorController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    // Comes last because _retranslate() walks over the widgets built above. It ends in _refresh(),
    // so texts and values are filled together; the constructor makes no direct call to _refresh().
    FervText::build(this, [this] { _retranslate(); });
}

QPushButton *DocumentEditorView::button(const QString &name) const
{
    // Null when the form has no such button: "save" does not exist on the new-document form, nor
    // "delete" when canDelete() was false as the bar was built.
    return _buttons.value(name);
}

QPushButton *DocumentEditorView::_button(const QString &name, const QString &label, bool filled, bool inBar,
                                         QWidget *parent)
{
    auto *button = new QPushButton(FervText::tr(label), parent);
    button->setObjectName(QStringLiteral("document-") + name);
    button->setProperty("sourceLabel", label);
    // The action bar's sheet selects on this property, so its values must match the names used in
    // _buildActionBar(). Outside the bar the button gets a sheet of its own below.
    button->setProperty("bvButton", filled ? "filled" : "outlined");
    // A bar of buttons styles them all with one sheet.
    if (!inBar)
        button->setStyleSheet(BvLook::buttonSheet(!filled));
    button->setMinimumHeight(36);
    _buttons.insert(name, button);
    return button;
}

QWidget *DocumentEditorView::_buildActionBar(QWidget *parent)
{
    auto *bar = new DocumentActionBar(parent);
    bar->setObjectName(QStringLiteral("document-action-bar"));
    // Narrows one kind's sheet to the buttons whose bvButton property has the given name, so a
    // single sheet on the bar can style the three kinds side by side.
    const auto rules = [](BvLook::ButtonKind kind, const char *name) {
        return BvLook::buttonSheet(kind, QStringLiteral("QPushButton[bvButton=\"%1\"]").arg(QLatin1String(name)));
    };
    bar->setStyleSheet(rules(BvLook::ButtonKind::filled, "filled") + rules(BvLook::ButtonKind::outlined, "outlined")
                       + rules(BvLook::ButtonKind::text, "text")
                       // The open section's tab looks selected, so the two read as tabs.
                       + QStringLiteral("QPushButton[bvTab=\"true\"]:checked { background: %1; color: %2; }")
                             .arg(BvLook::css(BvLook::seed), BvLook::css(BvLook::Colour::onDark)));
    auto *documents = _button(QStringLiteral("tab-main"), QStringLiteral("DOCUMENTOS"), false, true, bar->tabArea());
    // A click on a checkable button toggles it by itself, so clicking the open tab would uncheck
    // it. setSection() ends in _refresh(), which sets the check marks again from _section.
    documents->setCheckable(true);
    documents->setProperty("bvTab", true);
    connect(documents, &QPushButton::clicked, this, [this] { setSection(0); });
    bar->addTab(documents);
    auto *data =
        _button(QStringLiteral("tab-data"), QStringLiteral("DADOS COMPLEMENTARES"), false, true, bar->tabArea());
    data->setCheckable(true);
    data->setProperty("bvTab", true);
    connect(data, &QPushButton::clicked, this, [this] { setSection(2); });
    bar->addTab(data);
    auto *back = _button(QStringLiteral("back"), QStringLiteral("VOLTAR"), false, true, bar->buttonArea());
    connect(back, &QPushButton::clicked, this, [this] { _controller->close(); });
    bar->addButton(back);
    auto *save = _button(QStringLiteral("save"), QStringLiteral("GRAVAR"), true, true, bar->buttonArea());
    connect(save, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->save()); });
    bar->addButton(save);
    // The answer at this moment decides whether the button exists at all. Afterwards _refresh()
    // just switches it by busy, and code that looks it up by name has to accept null.
    if (_controller->canDelete()) {
        auto *remove = _button(QStringLiteral("delete"), QStringLiteral("Eliminar"), false, true, bar->buttonArea());
        // Its label is the deletion text of the configured language, as in
        // the list; _retranslate keeps it so.
        remove->setProperty("sourceLabel", QVariant());
        connect(remove, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->remove()); });
        bar->addButton(remove);
    }
    auto *cancel = _button(QStringLiteral("cancel"), QStringLiteral("ANULAR"), false, true, bar->buttonArea());
    connect(cancel, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->actions().cancel()); });
    bar->addButton(cancel);
    auto *finalise = _button(QStringLiteral("finalise"), QStringLiteral("FINALIZAR"), true, true, bar->buttonArea());
    connect(finalise, &QPushButton::clicked, this,
            [this] { TaskStarter::start(_controller, _controller->actions().finalise()); });
    bar->addButton(finalise);
    auto *print = _button(QStringLiteral("print"), QStringLiteral("A4"), false, true, bar->buttonArea());
    // Replaces the "outlined" that _button() set, so that the bar's third rule, for plain text
    // buttons, applies.
    print->setProperty("bvButton", "text");
    // Shown once the document is closed, in a place kept for it: the other
    // buttons stay where they were.
    QSizePolicy kept = print->sizePolicy();
    kept.setRetainSizeWhenHidden(true);
    print->setSizePolicy(kept);
    connect(print, &QPushButton::clicked, this,
            [this] { TaskStarter::start(_controller, _controller->actions().printDocument()); });
    bar->addButton(print);
    return bar;
}

// Typed text goes to the controller under the key, and _refresh() brings the value back through
// _edits. `header` puts the field among those locked on the main section of an existing document.
// `fitted` lets the width follow the window; without it the width is fixed, or left to the layout
// when 0.
QWidget *DocumentEditorView::_field(const QString &key, const QString &label, int width, bool header,
                                    QWidget *parent, bool fitted)
{
    auto *box = new InputBox(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(_caption(label, box));
    auto *edit = new QLineEdit(box);
    edit->setObjectName(QStringLiteral("document-field-") + key);
    edit->setAccessibleName(FervText::tr(label));
    // A hint for on-screen keyboards: it does not stop other characters, so the text reaching
    // setField() may still not be a number.
    if (_numberKeys().contains(key))
        edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // textEdited comes from the user's typing and not from setText(), so a refill by _refresh()
    // neither writes back to the controller nor starts a product search. The field is set before
    // the search is scheduled, so the record already holds the typed text.
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString &text) {
        _controller->setField(key, text);
        if (key == u"LinhaProduto")
            _controller->lineEditor().scheduleInlineProductSearch(text);
    });
    const bool date = _dateKeys().contains(key);
    if (date || _timeKeys().contains(key)) {
        auto *row = new QHBoxLayout;
        row->setSpacing(4);
        row->addWidget(edit, 1);
        auto *pick = new QToolButton(box);
        pick->setObjectName(QStringLiteral("document-pick-") + key);
        pick->setIcon(ShippedIcon::icon(date ? QStringLiteral("calendar") : QStringLiteral("clock")));
        pick->setToolTip(FervText::tr(date ? QStringLiteral("Escolher data") : QStringLiteral("Escolher hora")));
        // The view and not the controller is given as the task's owner, because the picker
        // coroutine runs on the view's own members. The key is captured by value, since the button
        // outlives this call.
        connect(pick, &QToolButton::clicked, this, [this, key, date] {
            TaskStarter::start(this, date ? _pickDate(key) : _pickTime(key));
        });
        row->addWidget(pick);
        layout->addLayout(row);
        _pickers.insert(key, pick);
    } else {
        layout->addWidget(edit);
    }
    if (_checked(key)) {
        // Cut to the field's width; the whole text is its tooltip.
        auto *message = new ElidedLabel({}, 1, box);
        message->setObjectName(QStringLiteral("document-message-") + key);
        _red(message);
        // A hidden widget normally gives up its place in the layout. Keeping its size means that a
        // message coming or going leaves the fields below where they are.
        QSizePolicy kept = message->sizePolicy();
        kept.setRetainSizeWhenHidden(true);
        message->setSizePolicy(kept);
        message->hide();
        layout->addWidget(message);
        _fieldErrors.insert(key, message);
    }
    _size(box, width, fitted);
    _edits.insert(key, edit);
    if (header)
        _headerInputs.append(edit);
    return box;
}

QWidget *DocumentEditorView::_notesField(const QString &key, const QString &label, int width, int lines,
                                         QWidget *parent)
{
    auto *box = new InputBox(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(_caption(label, box));
    auto *edit = new QPlainTextEdit(box);
    edit->setObjectName(QStringLiteral("document-field-") + key);
    edit->setAccessibleName(FervText::tr(label));
    edit->setTabChangesFocus(true);
    const QMargins margins = edit->contentsMargins();
    // The height shows exactly the given number of lines: two lines of 16 with a document margin
    // of 4 make 40, and the widget's margins and frame come on top. Leaving those out would cut
    // the last line.
    edit->setFixedHeight(lines * edit->fontMetrics().lineSpacing() + int(2 * edit->document()->documentMargin())
                         + margins.top() + margins.bottom() + 2 * edit->frameWidth());
    // Unlike a line edit's textEdited, textChanged also fires when _refresh() fills the field. The
    // controller then gets back the text it has just given, and the comparison in _refresh() ends
    // the round there.
    connect(edit, &QPlainTextEdit::textChanged, this,
            [this, key, edit] { _controller->setField(key, edit->toPlainText()); });
    layout->addWidget(edit);
    _size(box, width, true);
    _notes.insert(key, edit);
    return box;
}

void DocumentEditorView::_fitVat(BvValueList *vat)
{
    // Wide enough for "Intermédia 13%" and its like, whole; the product
    // and the description share what is left.
    constexpr int narrowest = 120;
    constexpr int widest = 240;
    QWidget *box = vat->parentWidget();
    // Entries needing 90 give 120, those needing 180 give 180, and those needing 300 give 240.
    const int width = std::clamp(vat->widthForEntries(), narrowest, widest);
    // _refresh() comes here on each pass, so a width already in place must not lay out the row
    // again. Both limits are compared because setFixedWidth() sets both.
    if (box->minimumWidth() == width && box->maximumWidth() == width)
        return;
    // The box changes first, since rearrange() reads its new width when it shares out what is
    // left. The cast holds because _buildCreator() stores nothing but a LineCreator in
    // _lineCreator.
    box->setFixedWidth(width);
    static_cast<LineCreator *>(_lineCreator)->rearrange();
}

// A width of 0 means two things: an unfitted box keeps its natural size, a fitted one takes the
// full width available. A fitted box must be an InputBox, both for the cast below and for the one
// in _fitInputs().
void DocumentEditorView::_size(QWidget *box, int width, bool fitted)
{
    if (!fitted) {
        if (width > 0)
            box->setFixedWidth(width);
        return;
    }
    static_cast<InputBox *>(box)->setPreferredWidth(width);
    _fittedBoxes.append(box);
}

void DocumentEditorView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Just the first show goes to the top. An editor hidden and shown again keeps the place the
    // user had scrolled to.
    if (!_shown) {
        _shown = true;
        scrollToTop();
    }
}

QPropertyAnimation *DocumentEditorView::scrollToTop(bool animated)
{
    return ::scrollToTop(_scroll, animated);
}

void DocumentEditorView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The widths follow the window's.
    _fitInputs();
    _alignTop();
}

bool DocumentEditorView::eventFilter(QObject *watched, QEvent *event)
{
    // The filter watches and does not consume: the event goes on to the card in either case.
    // _scroll is tested because events may arrive before or after the page exists.
    if (_scroll && watched == _scroll->widget() && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        _alignTop();
    return QWidget::eventFilter(watched, event);
}

void DocumentEditorView::_alignTop()
{
    const QWidget *card = _scroll ? _scroll->widget() : nullptr;
    if (!card || !_top)
        return;
    // Finds where the scroll area has put the card and gives the bar above the same left and right
    // edges. In a view 1400 wide with a scroll bar of 15, a card of 1240 starts at 72 and leaves
    // 88 on the right, so the bar ends with the card and not under the scroll bar. The card's
    // inner margins are added to both sides.
    const int left = card->mapTo(this, QPoint(0, 0)).x();
    const int right = width() - left - card->width();
    const QMargins inner = card->layout()->contentsMargins();
    // A card wider than the view makes `right` negative, which counts as no margin.
    const QMargins wanted(left + inner.left(), inner.top(), std::max(0, right) + inner.right(), 0);
    // New margins can change the bar's height, which resizes the scroll area and can bring the
    // card's events back here. Stopping at equal margins ends that circle.
    if (_top->layout()->contentsMargins() == wanted)
        return;
    _top->layout()->setContentsMargins(wanted);
    // Laid out now, with the card, not at the next turn of the event loop.
    _top->layout()->activate();
}

void DocumentEditorView::_fitInputs()
{
    for (const QPointer<QWidget> &box : std::as_const(_fittedBoxes)) {
        // The list holds QPointers, so a box destroyed with its panel reads as null and is passed
        // over.
        if (box)
            static_cast<InputBox *>(box.data())->fit();
    }
}

// The key is taken by value because the coroutine outlives the click that started it. The text
// shown in the field is not touched here: setField() changes the record, and the view follows
// through _refresh().
QCoro::Task<> DocumentEditorView::_pickDate(QString key)
{
    const QPointer<DocumentEditorView> self(this);
    const QDate start = DocumentRules::pickerStartDate(_controller->field(key), QDate::currentDate());
    const std::optional<QDate> picked = co_await pickDate(this, DocumentRules::pickedDateText(start),
                                                          DocumentRules::pickerFirstDate, DocumentRules::pickerLastDate);
    // The view may have been closed while the calendar was open, so it is tested before
    // _controller, which is its child. Without a picked date the field keeps its value.
    if (self && picked)
        _controller->setField(key, DocumentRules::pickedDateText(*picked));
}

QCoro::Task<> DocumentEditorView::_pickTime(QString key)
{
    const QPointer<DocumentEditorView> self(this);
    const QTime start = DocumentRules::pickerStartTime(_controller->field(key), QTime::currentTime());
    const std::optional<QTime> picked = co_await pickTime(this, start);
    // The same test as for a date: the view must still exist, and without a picked time nothing is
    // written.
    if (self && picked)
        _controller->setField(key, DocumentRules::pickedTimeText(*picked));
}

QWidget *DocumentEditorView::_list(const QString &key, const QString &label, List list, int width, bool header,
                                   QWidget *parent, bool fitted)
{
    auto *box = new InputBox(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QLabel *caption = _caption(label, box);
    layout->addWidget(caption);
    auto *values = new BvValueList({}, {}, box);
    values->setObjectName(QStringLiteral("document-list-") + key);
    // The caption is the list's label for assistive tools.
    caption->setBuddy(values);
    values->setSearchable(false);
    // The type takes a different path: chooseType() sets the field and then reads the series that
    // belong to it. A plain setField() would leave the former type's series on offer.
    values->setOnChanged([this, key](const QVariant &value) {
        const QString code = value.toString();
        if (key == u"Tipo")
            TaskStarter::start(_controller, _controller->lookups().chooseType(code));
        else
            _controller->setField(key, code);
    });
    layout->addWidget(values);
    _size(box, width, fitted);
    _lists.insert(key, values);
    // Remembers which lookup list feeds this field. The widget starts empty, and _refresh() uses
    // this entry to fill it, also when the lists arrive later.
    _listSources.insert(key, list);
    if (header)
        _headerInputs.append(values);
    return box;
}

QWidget *DocumentEditorView::_buildHeader(QWidget *parent)
{
    auto *paper = _paper(parent);
    auto *row = new QHBoxLayout(paper);
    auto *left = new QVBoxLayout;
    left->addWidget(_buildCompany(paper));
    // These inputs are registered as header inputs, so they are read-only or disabled on the main
    // section and open for changes on the complementary ones.
    left->addWidget(_field(QStringLiteral("Data"), QStringLiteral("Data documento"), 200, true, paper));
    left->addWidget(_field(QStringLiteral("Data_Vencimento"), QStringLiteral("Vencimento"), 200, true, paper));
    left->addWidget(_list(QStringLiteral("Vendedor"), QStringLiteral("Vendedor"), List::sellers, 260, true, paper));
    left->addStretch();
    row->addLayout(left, 1);
    auto *rule = new QFrame(paper);
    rule->setFrameShape(QFrame::VLine);
    row->addWidget(rule);
    auto *right = new QVBoxLayout;
    right->addWidget(_caption(QStringLiteral("Cliente"), paper));
    _customer = new QLabel(paper);
    _customer->setObjectName(QStringLiteral("document-customer"));
    _customer->setTextFormat(Qt::PlainText);
    _bold(_customer);
    right->addWidget(_customer);
    // The 0 stands for full width: the address takes what its column and the window allow.
    right->addWidget(
        _list(QStringLiteral("Morada"), QStringLiteral("Morada"), List::entityAddresses, 0, true, paper));
    right->addWidget(_field(QStringLiteral("Referencia"), QStringLiteral("- Referência externa"), 0, true, paper));
    _discounts = new QLabel(paper);
    _discounts->setTextFormat(Qt::PlainText);
    right->addWidget(_discounts);
    auto *typeRow = new QHBoxLayout;
    // Not registered as a header input although it stands in the header: the type of an existing
    // document is fixed, and _refresh() keeps this list disabled in every section. The series
    // beside it does follow the header's rule.
    typeRow->addWidget(
        _list(QStringLiteral("Tipo"), QStringLiteral("Tipo de documento"), List::documentTypes, 240, false, paper));
    typeRow->addWidget(_list(QStringLiteral("Serie"), QStringLiteral("Série"), List::series, 160, true, paper));
    typeRow->addStretch();
    right->addLayout(typeRow);
    right->addStretch();
    row->addLayout(right, 1);
    return paper;
}

QWidget *DocumentEditorView::_buildCreator(QWidget *parent)
{
    auto *creator = new LineCreator(parent);
    // Kept for _fitVat(), which makes the row share its space again when the VAT list changes
    // width.
    _lineCreator = creator;
    creator->setObjectName(QStringLiteral("document-line-creator"));
    FlowLayout *flow = creator->flow();
    flow->addWidget(_field(QStringLiteral("LinhaEAN"), QStringLiteral("EAN"), 110, false, creator, false));
    // The 220 here and the 260 of the description are starting widths. Once the two are handed to
    // setSharing(), rearrange() replaces them at each resize.
    QWidget *product =
        _field(QStringLiteral("LinhaProduto"), QStringLiteral("Produto/Serviço"), 220, false, creator, false);
    flow->addWidget(product);
    auto *search = new QToolButton(creator);
    search->setObjectName(QStringLiteral("document-product-search"));
    _productSearch = search;
    search->setIcon(_searchIcon());
    search->setProperty("sourceTip", QStringLiteral("Pesquisar produto/serviço"));
    search->setToolTip(FervText::tr(QStringLiteral("Pesquisar produto/serviço")));
    connect(search, &QToolButton::clicked, this,
            [this] { TaskStarter::start(_controller, _controller->lineEditor().pickInlineProduct()); });
    flow->addWidget(search);
    QWidget *description =
        _field(QStringLiteral("LinhaDescricao"), QStringLiteral("Descrição"), 260, false, creator, false);
    flow->addWidget(description);
    creator->setSharing(product, description);
    flow->addWidget(_field(QStringLiteral("LinhaQuantidade"), QStringLiteral("Qtd."), 70, false, creator, false));
    flow->addWidget(_field(QStringLiteral("LinhaPreco"), QStringLiteral("Preço"), 90, false, creator, false));
    flow->addWidget(_field(QStringLiteral("LinhaDesconto"), QStringLiteral("Desconto"), 90, false, creator, false));
    flow->addWidget(_list(QStringLiteral("LinhaIVA"), QStringLiteral("IVA"), List::vatCodes, 120, false, creator, false));
    auto *create = _button(QStringLiteral("create-line"), QStringLiteral("CRIAR LINHA"), true, false, creator);
    connect(create, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->lineEditor().createLine()); });
    flow->addWidget(create);
    auto *clear = _button(QStringLiteral("clear-line"), QStringLiteral("LIMPAR"), false, false, creator);
    connect(clear, &QPushButton::clicked, this, [this] { _controller->lineEditor().clearLineInputs(); });
    flow->addWidget(clear);
    return creator;
}

QWidget *DocumentEditorView::_buildCompany(QWidget *parent)
{
    // Both forms place this box, but an editor builds one form, so the members below are set once.
    // The indicator and the company's lines share the place: _refresh() shows the first until a
    // header has been read and the second afterwards.
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    _companyLoading = new QWidget(box);
    _companyLoading->setObjectName(QStringLiteral("document-company-loading"));
    _companyLoading->setFixedHeight(72);
    auto *waiting = new QVBoxLayout(_companyLoading);
    waiting->addWidget(new BusyIndicator(BvLook::seed, 18, _companyLoading), 0, Qt::AlignCenter);
    layout->addWidget(_companyLoading);
    // The first line centred in bold, the others under it.
    _company = new QLabel(box);
    _company->setObjectName(QStringLiteral("document-company"));
    _company->setTextFormat(Qt::PlainText);
    _company->setAlignment(Qt::AlignCenter);
    _company->setWordWrap(true);
    _bold(_company);
    layout->addWidget(_company);
    _companyLines = new QLabel(box);
    _companyLines->setTextFormat(Qt::PlainText);
    layout->addWidget(_companyLines);
    return box;
}

QWidget *DocumentEditorView::_buildDeliverySummary(QWidget *parent)
{
    auto *paper = _paper(parent);
    paper->setObjectName(QStringLiteral("document-delivery-summary"));
    auto *layout = new QVBoxLayout(paper);
    layout->addWidget(_title(QStringLiteral("Saída e entrega"), paper));
    // The names on the left are the keys _refresh() writes to. It uses the label found there
    // without testing it, so a name changed here must change there too.
    const QList<std::pair<QString, QString>> rows{{QStringLiteral("loading-address"), QStringLiteral("Morada de saída")},
                                                  {QStringLiteral("loading-time"), QStringLiteral("Data e hora de saída")},
                                                  {QStringLiteral("delivery-address"), QStringLiteral("Morada de entrega")},
                                                  {QStringLiteral("delivery-time"), QStringLiteral("Data e hora de entrega")}};
    auto *grid = new QGridLayout;
    for (int i = 0; i < rows.size(); ++i) {
        auto *cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(_caption(rows[i].second, paper));
        // At most two lines, cut with an ellipsis.
        auto *value = new ElidedLabel({}, 2, paper);
        value->setObjectName(QStringLiteral("document-delivery-") + rows[i].first);
        value->setFixedWidth(300);
        cell->addWidget(value);
        // Two cells a row: entries 0 and 1 go to row 0, entries 2 and 3 to row 1. Loading
        // therefore stands above delivery, with the address left of the time.
        grid->addLayout(cell, i / 2, i % 2);
        _delivery.insert(rows[i].first, value);
    }
    layout->addLayout(grid);
    return paper;
}

QWidget *DocumentEditorView::_buildSummary(QWidget *parent)
{
    auto *paper = _paper(parent);
    paper->setObjectName(QStringLiteral("document-summary"));
    paper->setFixedWidth(360);
    auto *layout = new QVBoxLayout(paper);
    layout->addWidget(_title(QStringLiteral("Resumo"), paper));
    // The left-hand names are fields of the record. _refresh() looks them up by the same key, so
    // another total needs no more than a pair here.
    const QList<std::pair<QString, QString>> rows{
        {"Sub_Total", "Débito"}, {"Credito_Total", "Crédito"}, {"IVA_Total", "Impostos"}, {"Total", "Total"}};
    for (const auto &[key, label] : rows) {
        // The total comes last, set apart by a rule above it and by bold text.
        if (key == u"Total") {
            QFrame *rule = _rule(QFrame::HLine, paper);
            rule->setObjectName(QStringLiteral("document-summary-rule"));
            layout->addWidget(rule);
        }
        auto *line = new QHBoxLayout;
        QLabel *caption = _source(label, paper);
        auto *value = new QLabel(paper);
        value->setObjectName(QStringLiteral("document-summary-") + key);
        value->setAlignment(Qt::AlignRight);
        if (key == u"Total") {
            _bold(caption);
            _bold(value);
        }
        line->addWidget(caption);
        line->addWidget(value, 1);
        layout->addLayout(line);
        _summary.insert(key, value);
    }
    return paper;
}

QWidget *DocumentEditorView::_buildNewForm(QWidget *parent)
{
    auto *paper = _paper(parent);
    auto *layout = new QVBoxLayout(paper);
    auto *top = new QHBoxLayout;
    top->addStretch();
    // Shares the name "back" with the action bar's button, so _refresh() switches it by the same
    // rule. The two never meet, because this form has no action bar.
    auto *documents = _button(QStringLiteral("back"), QStringLiteral("DOCUMENTOS"), false, false, paper);
    connect(documents, &QPushButton::clicked, this, [this] { _controller->close(); });
    top->addWidget(documents);
    layout->addLayout(top);
    auto *heading = new QHBoxLayout;
    heading->addWidget(_buildCompany(paper), 1, Qt::AlignTop);
    QFrame *between = _rule(QFrame::VLine, paper);
    between->setFixedHeight(180);
    heading->addWidget(between, 0, Qt::AlignTop);
    auto *customer = new QVBoxLayout;
    customer->addWidget(_caption(QStringLiteral("Cliente"), paper));
    _customer = new QLabel(paper);
    _customer->setObjectName(QStringLiteral("document-customer"));
    _customer->setTextFormat(Qt::PlainText);
    customer->addWidget(_customer);
    customer->addStretch();
    heading->addLayout(customer, 1);
    layout->addLayout(heading);
    auto *first = new QWidget(paper);
    auto *firstRow = new FlowLayout(first, 12, 12);
    firstRow->addWidget(_list(QStringLiteral("Moeda"), QStringLiteral("Moeda"), List::currencies, 250, false, first));
    firstRow->addWidget(
        _list(QStringLiteral("Tipo"), QStringLiteral("Tipo de documento"), List::documentTypes, 320, false, first));
    firstRow->addWidget(_list(QStringLiteral("Serie"), QStringLiteral("Série"), List::series, 180, false, first));
    firstRow->addWidget(_field(QStringLiteral("Data"), QStringLiteral("Data documento"), 170, false, first));
    layout->addWidget(first);
    auto *second = new QWidget(paper);
    auto *secondRow = new FlowLayout(second, 12, 12);
    secondRow->addWidget(
        _field(QStringLiteral("DescontoGeral1"), QStringLiteral("Desconto geral 1 (%)"), 150, false, second));
    secondRow->addWidget(
        _field(QStringLiteral("DescontoGeral2"), QStringLiteral("Desconto geral 2 (%)"), 150, false, second));
    secondRow->addWidget(_field(QStringLiteral("Referencia"), QStringLiteral("Referência externa"), 220, false, second));
    secondRow->addWidget(_notesField(QStringLiteral("Observacoes"), QStringLiteral("Observações"), 330, 2, second));
    auto *create = _button(QStringLiteral("create"), QStringLiteral("CRIAR DOCUMENTO"), true, false, second);
    create->setFixedSize(160, 48);
    // A narrower margin, so that the whole label fits in its 160.
    create->setStyleSheet(BvLook::buttonSheet(false) + QStringLiteral("QPushButton { padding: 0 6px; }"));
    // Creating runs the same save() as GRAVAR, and _refresh() enables both buttons by canSave().
    connect(create, &QPushButton::clicked, this, [this] { TaskStarter::start(_controller, _controller->save()); });
    secondRow->addWidget(create);
    layout->addWidget(second);
    return paper;
}

// The complementary view receives the editor's own builders instead of making inputs itself. Its
// fields, lists and notes thus land in the same maps as those of the main section, and _refresh()
// and _retranslate() cover them without further code.
void DocumentEditorView::_buildComplement()
{
    // Built hidden, before it joins the stack, so its panels lay out once.
    _complement = new DocumentComplementView(
        _controller, {[this](const QString &key, const QString &label, int width) { return _field(key, label, width); },
                      [this](const QString &key, const QString &label, List list, int width) {
                          return _list(key, label, list, width);
                      },
                      [this](const QString &key, const QString &label, int lines) {
                          return _notesField(key, label, 0, lines);
                      },
                      [this](QWidget *parent) { return _buildSummary(parent); }});
    connect(_complement, &DocumentComplementView::sectionChosen, this, &DocumentEditorView::setSection);
    _sections->addWidget(_complement);
}

void DocumentEditorView::setSection(int section)
{
    // The complementary panels are built the first time one is opened.
    if (_sections && section != 0 && !_complement)
        _buildComplement();
    _section = section;
    // The stack has two pages whatever the section number: 0 is the main page, and the other
    // sections share the complementary page, where showSection() picks the panel.
    if (_sections)
        _sections->setCurrentIndex(section == 0 ? 0 : 1);
    if (_complement && section != 0) {
        _complement->showSection(section);
        // A panel built just now fitted its inputs before it joined the
        // editor: fitted again to the editor's window.
        _fitInputs();
    }
    else if (section == 0)
        _controller->setPanelChecks({}, {});
    // Needed even when the record has not changed: whether the header takes changes depends on
    // _section, and inputs built a moment ago are still empty.
    _refresh();
}

// Brings the widgets in line with the controller and may run at any time, since it changes nothing
// in the record. The order counts in places: read-only states are set before the colours and
// picker buttons that follow them, and a list's entries before its width.
void DocumentEditorView::_refresh()
{
    const DocumentEditorController &c = *_controller;
    const bool busy = c.busy();
    for (auto it = _edits.cbegin(); it != _edits.cend(); ++it) {
        // setText() moves the cursor to the end and clears the undo history, so a field that
        // already shows the value is left alone. Otherwise each letter typed in the middle of a
        // text would throw the cursor to its end.
        const QString value = c.field(it.key());
        if (it.value()->text() != value)
            it.value()->setText(value);
        if (ElidedLabel *message = _fieldErrors.value(it.key())) {
            const auto error = c.fieldError(it.key());
            message->setText(error.value_or(QString()));
            message->setVisible(error.has_value());
        }
    }
    for (auto it = _notes.cbegin(); it != _notes.cend(); ++it) {
        // The comparison keeps the cursor in place while typing, and also ends the round that
        // setPlainText() starts through textChanged.
        const QString value = c.field(it.key());
        if (it.value()->toPlainText() != value)
            it.value()->setPlainText(value);
    }
    // The header is read-only on the main section.
    const bool headerEditable = c.isNew() || _section != 0;
    // A line edit becomes read-only, so its text can still be selected and copied. A list has no
    // such state here and is disabled, also while the editor is busy.
    for (QWidget *input : std::as_const(_headerInputs)) {
        if (auto *edit = qobject_cast<QLineEdit *>(input))
            edit->setReadOnly(!headerEditable);
        else
            _setEnabled(input, headerEditable && !busy);
    }
    // A closed or cancelled document takes no new line.
    const bool linesOpen = c.acceptsChanges();
    // On the new-document form these fields do not exist, and the lookup gives null.
    for (const char *key : {"LinhaEAN", "LinhaProduto", "LinhaDescricao", "LinhaQuantidade", "LinhaPreco",
                            "LinhaDesconto"}) {
        if (QLineEdit *edit = _edits.value(QString::fromLatin1(key)))
            edit->setReadOnly(!linesOpen);
    }
    // Runs after both steps that set the read-only state; earlier, the grey would lag one refresh
    // behind.
    for (QLineEdit *edit : std::as_const(_edits))
        _showReadOnly(edit);
    // A date's button follows its field's read-only state; a time field is
    // never read-only. Busy disables both.
    for (auto it = _pickers.cbegin(); it != _pickers.cend(); ++it) {
        // The document date shows the effect: on the main section its field is read-only and its
        // calendar off, on a complementary section both are open again.
        const QLineEdit *edit = _edits.value(it.key());
        _setEnabled(it.value(), !busy && !(edit && edit->isReadOnly() && _dateKeys().contains(it.key())));
    }
    for (auto it = _lists.cbegin(); it != _lists.cend(); ++it) {
        const QString current = c.field(it.key()).trimmed();
        const QList<LookupEntry> &values = c.lookups().list(_listSources.value(it.key()));
        // The loading address offers the company's list as read.
        const bool asRead = it.key() == u"LinhaIVA" || it.key() == u"Codigo_Morada_Carga";
        it.value()->setEntries(_entries(asRead ? values : LookupValues::offered(values, current)));
        it.value()->setInitialValue(current.isEmpty() ? QVariant() : QVariant(current));
        // The cases go from the strictest to the loosest. Lists among the header inputs are left
        // out of the last one, because the loop above has already settled them: going by busy
        // alone would open them again on the main section.
        if (it.key() == u"Tipo" && !c.isNew())
            _setEnabled(it.value(), false);
        else if (it.key() == u"LinhaIVA")
            _setEnabled(it.value(), !busy && linesOpen);
        else if (!_headerInputs.contains(it.value()))
            _setEnabled(it.value(), !busy);
        // Measured after setEntries(), since the width depends on the entries.
        if (it.key() == u"LinhaIVA")
            _fitVat(it.value());
    }

    _error->setText(c.errorText().value_or(QString()));
    _error->setVisible(c.errorText().has_value());
    _retry->setVisible(c.loadFailed());
    // The row also appears for a failed load without an error text, so that the retry button can
    // be reached.
    _errorRow->setVisible(c.errorText().has_value() || c.loadFailed());
    QStringList sections;
    // One line for each failed section, in the order the failures came. A section leaves the text
    // when a later read of it succeeds.
    for (const auto &[section, text] : c.sections().errors())
        sections << DocumentService::sectionRead(section) + QStringLiteral(": ") + text;
    _sectionErrors->setText(sections.join(u'\n'));
    _sectionErrors->setVisible(!sections.isEmpty());

    // No header value means the lists are still being read. A read that failed gives an empty
    // header instead, so the indicator does not turn for ever.
    _companyLoading->setVisible(!c.lookups().companyHeader());
    _company->setVisible(c.lookups().companyHeader().has_value());
    _companyLines->setVisible(!_companyLines->text().isEmpty());
    if (c.lookups().companyHeader()) {
        const QStringList lines = DocumentRules::plainHeaderLines(*c.lookups().companyHeader());
        _company->setText(lines.isEmpty() ? FervText::tr(QStringLiteral("Cabeçalho da empresa não recebido."))
                                          : FervText::tr(lines.first()));
        // Colour and weight are set in both cases, so that the red of a missing header goes away
        // when lines are there.
        _colour(_company, lines.isEmpty() ? BvLook::Colour::fieldError : palette().color(QPalette::WindowText));
        _bold(_company, !lines.isEmpty());
        _companyLines->setText(lines.mid(1).join(u'\n'));
        _companyLines->setVisible(lines.size() > 1);
    }
    const QString name = c.field(QStringLiteral("Nome"));
    _customer->setText(name.isEmpty() ? FervText::tr(QStringLiteral("Selecione um cliente")) : name);
    if (_discounts) {
        // An empty discount is shown as "0,00%"; "5,00" becomes "5,00%".
        const auto percent = [&c](const char *key) {
            const QString value = c.field(QString::fromUtf8(key));
            return value.isEmpty() ? QStringLiteral("0,00%") : value + u'%';
        };
        _discounts->setText(FervText::tr(QStringLiteral("Desc. 1 ")) + percent("DescontoGeral1") + QStringLiteral("    ")
                            + FervText::tr(QStringLiteral("Desc. 2 ")) + percent("DescontoGeral2"));
    }
    for (auto it = _summary.cbegin(); it != _summary.cend(); ++it)
        it.value()->setText(DocumentRules::displayPositive(c.field(it.key())));
    // The new-document form has no delivery summary. Without this test the lookups below would
    // give null and be used.
    if (!_delivery.isEmpty()) {
        const auto show = [this](const char *name, const QString &text) {
            _delivery.value(QString::fromUtf8(name))->setText(text);
        };
        show("loading-address", DocumentRules::deliveryAddress(c.lookups().list(List::companyAddresses),
                                                               c.field(QStringLiteral("Codigo_Morada_Carga"))));
        show("loading-time", DocumentRules::deliveryMoment(c.field(QStringLiteral("Data_Carga")),
                                                           c.field(QStringLiteral("Hora_Carga"))));
        show("delivery-address", DocumentRules::deliveryAddress(c.lookups().list(List::entityAddresses),
                                                                c.field(QStringLiteral("Codigo_Morada_Entrega"))));
        show("delivery-time", DocumentRules::deliveryMoment(c.field(QStringLiteral("Data_Entrega")),
                                                            c.field(QStringLiteral("Hora_Entrega"))));
    }

    const QString state = c.field(QStringLiteral("Estado"));
    // A name without a button is passed over, so the same calls serve both forms: "create" exists
    // on one, "save", "cancel" and "finalise" on the other.
    const auto enable = [this](const char *name, bool enabled) {
        if (QPushButton *button = _buttons.value(QString::fromUtf8(name)))
            _setEnabled(button, enabled);
    };
    enable("back", !busy);
    enable("save", c.canSave());
    enable("create", c.canSave());
    enable("delete", !busy);
    enable("cancel", c.actions().canCancel());
    enable("finalise", c.actions().canFinalise());
    enable("create-line", !busy && linesOpen);
    if (_productSearch)
        _setEnabled(_productSearch, !busy && linesOpen);
    enable("clear-line", !busy && linesOpen);
    // Visibility and use are separate: the state shows the button, canPrint() decides whether it
    // can be pressed. The state is compared exactly, capital letter included.
    if (QPushButton *print = _buttons.value(QStringLiteral("print")))
        print->setVisible(state == u"Fechado");
    enable("print", c.actions().canPrint());
    if (QPushButton *tab = _buttons.value(QStringLiteral("tab-main")))
        tab->setChecked(_section == 0);
    if (QPushButton *tab = _buttons.value(QStringLiteral("tab-data")))
        tab->setChecked(_section == 2);
    _refreshLines();
}

// _refresh() switches its controls through here and not by setEnabled(), so that the keyboard
// focus survives a busy spell. One control at a time is remembered in _focusParked, which is
// enough because a window has one focus widget.
void DocumentEditorView::_setEnabled(QWidget *widget, bool enabled)
{
    // Taken before anything changes: the tests below ask where the focus was when the call began.
    QWidget *focused = window()->focusWidget();
    QWidget *parent = widget->parentWidget();
    // A control disabled while it holds the focus hands it on down the
    // chain, and the scroll area then scrolls to wherever it lands ("CRIAR
    // LINHA" to the lines table, a hundred pixels down): it waits on the
    // control's parent, which moves nothing, and comes back when the
    // control does.
    if (!enabled && parent && focused && widget->isEnabled()
        && (focused == widget || widget->isAncestorOf(focused))) {
        parent->setFocus(Qt::OtherFocusReason);
        _focusParked = widget;
    }
    // Stands between the two halves on purpose. The focus must leave before the control is
    // disabled, and can return after it is enabled, because Qt gives no focus to a disabled
    // widget.
    widget->setEnabled(enabled);
    if (enabled && _focusParked == widget) {
        _focusParked = nullptr;
        // The focus comes back if it still waits on the parent. If the user has moved to another
        // field meanwhile, it stays there, and the parked control is simply forgotten.
        if (parent && focused == parent)
            widget->setFocus(Qt::OtherFocusReason);
    }
}

void DocumentEditorView::_refreshLines()
{
    if (!_lines)
        return;
    const DocumentEditorController &c = *_controller;
    _noLines->setText(FervText::tr(QStringLiteral("Nenhuma linha criada.")));
    // Until the re-read answers, an empty list means only "not read yet".
    _noLines->setVisible(c.loaded() && c.lines().isEmpty());
    // The pencils and bins wait while busy, and stay off on a closed or
    // cancelled document.
    _lines->linesModel()->setBusy(c.busy() || !c.acceptsChanges());
    // The lines also depend on the line types, which can arrive after them. Their number stands
    // for the list: it goes from 0 to some count when the types are read, and the table is then
    // filled again although the lines are the same.
    const qsizetype lineTypes = c.lookups().list(List::lineTypes).size();
    // Filling the table is skipped when nothing it shows has changed, as on each letter typed
    // elsewhere. The empty notice and the busy state are set above this point because they can
    // change while the lines do not.
    if (_shownLines == c.lines() && _shownLineTypes == lineTypes)
        return;
    _shownLines = c.lines();
    _shownLineTypes = lineTypes;
    _lines->linesModel()->setTips(FervText::tr(QStringLiteral("Editar linha")),
                                  DocumentRules::deleteLineTooltip(c.languageCode()));
    _lines->linesModel()->setLines(_shownLines, c.lookups().list(List::lineTypes));
}

void DocumentEditorView::_retranslate()
{
    // Captions, titles and the totals' labels; a tool's tip.
    for (QLabel *label : findChildren<QLabel *>()) {
        const QVariant source = label->property("sourceLabel");
        if (source.isValid())
            label->setText(FervText::tr(source.toString()));
    }
    for (QToolButton *tool : findChildren<QToolButton *>()) {
        const QVariant source = tool->property("sourceTip");
        if (source.isValid())
            tool->setToolTip(FervText::tr(source.toString()));
    }
    // A button without the property is skipped; that is the delete button, whose text is set
    // further down.
    for (QPushButton *button : std::as_const(_buttons)) {
        if (button && button->property("sourceLabel").isValid())
            button->setText(FervText::tr(button->property("sourceLabel").toString()));
    }
    for (auto it = _pickers.cbegin(); it != _pickers.cend(); ++it)
        it.value()->setToolTip(FervText::tr(_dateKeys().contains(it.key()) ? QStringLiteral("Escolher data")
                                                                             : QStringLiteral("Escolher hora")));
    // Its text does not come from the catalogue but from the deletion texts, by the configured
    // language. The button is missing when deleting was not allowed as the bar was built.
    if (QPushButton *remove = _buttons.value(QStringLiteral("delete")))
        remove->setText(documentDeleteText(QStringLiteral("delete"), documentDeleteLanguage(_controller->languageCode())));
    if (_lines) {
        // Ten titles in the order of the table's columns; the last column has none. The product
        // title follows the language code, the others the catalogue.
        _lines->linesModel()->setHeaders({QStringLiteral("#"), FervText::tr(QStringLiteral("Tipo")),
                                           FervText::tr(QStringLiteral("Referência")),
                                           FervText::tr(QStringLiteral("Descrição")), FervText::tr(QStringLiteral("Qtd.")),
                                           FervText::tr(QStringLiteral("Preço")), FervText::tr(QStringLiteral("Desc.%")),
                                           FervText::tr(QStringLiteral("IVA%")),
                                           DocumentRules::lineProductTitle(_controller->languageCode()), QString()});
        // Forgetting the shown lines makes the comparison in _refreshLines() fail when there are
        // lines, so the _refresh() below sets the tips and rows again in the new language.
        _shownLines.clear();
    }
    _refresh();
}
