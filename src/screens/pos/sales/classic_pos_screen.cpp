/*
 * Builds the classic sales screen once, on a canvas laid out in design points, and afterwards only
 * refills its controls. Taps and keys go out to the workspace; its changed signals come back to
 * _refresh and _refreshPanel, which read the state anew rather than track differences. The screen
 * keeps only view state: the typed position, the chosen category and pages, the field banner. Work
 * that takes time is started through _start, which turns an escaping failure into a toast. Once
 * construction is over, the workspace pointer is tested before each use.
 */
#include "screens/pos/sales/classic_pos_screen.h"

#include "screens/pos/shared/classic_brand_header.h"
#include "screens/pos/shared/classic_button.h"
#include "screens/pos/shared/classic_box.h"
#include "screens/pos/shared/classic_canvas.h"
#include "screens/pos/shared/classic_fit_label.h"
#include "screens/pos/sales/classic_grids.h"
#include "screens/pos/sales/classic_ticket_list.h"
#include "screens/pos/sales/classic_workspace.h"
#include "support/guarded_operation.h"
#include "support/money_text.h"
#include "support/task_starter.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "screens/pos/sales/pos_loading_gif.h"
#include "widgets/toast.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

// A value compared with positionKind(), not a text to show, so it must not be translated. It
// decides the caption of the position row, the width of its field and whether digits may be typed
// there.
const QString _card = QStringLiteral("Comanda");

QString _slate()
{
    return BvLook::css(BvLook::Colour::classicText);
}

// The white of the boxes and fields on the canvas.
QString _white()
{
    return BvLook::css(BvLook::Colour::base);
}

// A keypad field's name (its control keys), short label and full label keys.
struct FieldTexts {
    // Ends the object names of the field's controls, as in "field-label-quantity"; the two keys
    // below are looked up with PosText::ui().
    const char *name;
    const char *shortKey;
    const char *fullKey;
};

FieldTexts _texts(ClassicField field)
{
    // The enum value is the index, so these rows must follow the order of ClassicField. Object
    // name and text key can differ: the value field is announced with the "price" text.
    static constexpr FieldTexts texts[] = {{"quantity", "quantityShort", "quantity"},
                                           {"value", "valueShort", "price"},
                                           {"discount", "discountShort", "discountPercent"},
                                           {"reference", "referenceShort", "reference"}};
    return texts[static_cast<int>(field)];
}

// A keypad field's short label is tapped as a button: screen readers hear
// a button, ticked while its field is the active one.
class FieldLabelAccessible : public QAccessibleWidget {
public:
    explicit FieldLabelAccessible(QWidget *label) : QAccessibleWidget(label, QAccessible::Button) { }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        // The "selected" property is written by _refreshFields, which also sends the event that
        // makes assistive tools ask again.
        state.checked = widget()->property("selected").toBool();
        return state;
    }
};

QAccessibleInterface *_fieldLabelAccessible(const QString &className, QObject *object)
{
    // Recognised by the object name that _buildFields gives; renaming those labels would turn them
    // back into plain text for screen readers. Null leaves the object to Qt's other factories.
    if (className == QLatin1String("QLabel") && object && object->isWidgetType()
        && object->objectName().startsWith(QLatin1String("field-label-")))
        return new FieldLabelAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

// Taps on plain labels (field labels and boxes, the position chooser, the
// customer box).
class TapFilter : public QObject {
public:
    using QObject::QObject;
    // One tap per widget: adding the same widget again replaces its earlier tap.
    void add(QWidget *widget, std::function<void()> tap)
    {
        widget->installEventFilter(this);
        _taps.insert(widget, std::move(tap));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *widget = static_cast<QWidget *>(watched);
            const auto *mouse = static_cast<QMouseEvent *>(event);
            // A release outside the widget does nothing, so a finger can slide off to cancel. The
            // enabled test is needed because a filter sees the event before a disabled widget
            // would drop it.
            if (widget->isEnabled() && widget->rect().contains(mouse->position().toPoint())) {
                if (const std::function<void()> tap = _taps.value(watched))
                    tap();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QHash<QObject *, std::function<void()>> _taps;
};

// A task of the controller started from a tap: a failure that escapes it
// (the insertion handlers raise theirs) becomes a notice, never silence. A
// workspace gone meanwhile has nothing to say.
QCoro::Task<> _guarded(QPointer<QWidget> screen, QCoro::Task<> task)
{
    // Screen and task are taken by value because the coroutine outlives the statement that starts
    // it. The QPointer turns null if the screen goes first, and then no toast is tried.
    try {
        co_await std::move(task);
    } catch (...) {
        if (screen && !isOwnerGone(std::current_exception()))
            Toast::show(screen, PosText::of().message(std::current_exception()));
    }
}

} // namespace

ClassicPosScreen::ClassicPosScreen(ClassicWorkspace *workspace, QWidget *parent)
    : QWidget(parent), _workspace(workspace), _keypad(new ClassicKeypad(this)), _clockTimer(new QTimer(this)),
      _bannerTimer(new QTimer(this)), _now(QDateTime::currentDateTime())
{
    // A function-local static runs its initialiser once, so the factory is installed once per
    // process however many screens are opened.
    static const bool fieldLabels = [] {
        QAccessible::installFactory(_fieldLabelAccessible);
        return true;
    }();
    Q_UNUSED(fieldLabels);
    // Remembered before the first _refresh, which would otherwise take the initial position for a
    // new one and reset the view.
    _shownInitialPosition = workspace->initialPosition();
    setFocusPolicy(Qt::StrongFocus);
    _build();
    // Comes after _build because it writes into the chooser or the card field created there.
    setPositionText(_shownInitialPosition);
    connect(_keypad, &ClassicKeypad::changed, this, &ClassicPosScreen::_refreshFields);
    // Status and busy changes come with changed() too.
    connect(workspace, &ClassicWorkspace::changed, this, &ClassicPosScreen::_refresh);
    connect(workspace, &ClassicWorkspace::ticketPanelChanged, this, &ClassicPosScreen::_refreshPanel);
    _clockTimer->setInterval(1000);
    connect(_clockTimer, &QTimer::timeout, this, &ClassicPosScreen::_tick);
    _clockTimer->start();
    _bannerTimer->setSingleShot(true);
    _bannerTimer->setInterval(bannerMs);
    connect(_bannerTimer, &QTimer::timeout, this, [this] {
        _fieldBanner.reset();
        _banner->hide();
    });
    // Signals report only later changes, so the current state is pulled once here to fill the new
    // controls.
    _refresh();
    _refreshPanel(workspace->ticketPanel());
    _refreshFields();
}

ClassicPosScreen::~ClassicPosScreen() = default;

QSize ClassicPosScreen::sizeHint() const
{
    return {ClassicCanvas::designWidth, ClassicCanvas::designHeight};
}

// Finds a control by the key it was placed with; an unknown key gives null.
QWidget *ClassicPosScreen::control(const QString &key) const
{
    return _controls.value(key);
}

// Gives the control its key both as object name and as lookup entry. Some object names are read
// back later, such as those of the keypad keys in _refresh, so a key is more than a label for
// tests. An empty key registers nothing.
template<typename W> W *ClassicPosScreen::_keyed(W *widget, const QString &key)
{
    if (!key.isEmpty()) {
        widget->setObjectName(key);
        _controls.insert(key, widget);
    }
    return widget;
}

// The rectangle and the text size are in design units. Callers pass only the horizontal alignment;
// vertical centring is added here.
QLabel *ClassicPosScreen::_label(QRect rect, double points, bool bold, Qt::Alignment alignment, const QString &key)
{
    auto *label = new ClassicLabel(textLineHeight);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(_slate()));
    return _keyed(_canvas->place(label, rect, points, bold), key);
}

ClassicButton *ClassicPosScreen::_button(QRect rect, const QString &sprite, int fontSize, const QString &key)
{
    auto *button = new ClassicButton(QString(), sprite);
    button->setFontSize(fontSize);
    return _keyed(_canvas->place(button, rect), key);
}

// For callers that cannot await, such as click handlers. The task is wrapped first, so its failure
// is reported even though nobody waits for the result.
void ClassicPosScreen::_start(QCoro::Task<> task)
{
    TaskStarter::start(this, _guarded(this, std::move(task)));
}

// ---- Building ---------------------------------------------------------------

void ClassicPosScreen::_build()
{
    _canvas = new ClassicCanvas(this);
    _canvas->setBackground(QStringLiteral(":/assets/classic/pos_base.png"));
    // The boxes go first since siblings placed later stack above earlier ones; placed after the
    // controls they would cover them.
    _placeBoxes();
    auto *taps = new TapFilter(this);
    ClassicWorkspace *ws = _workspace;

    _canvas->place(new ClassicBrandHeader(ws->brand()), {10, 4, 255, 70});
    _user = _label({14, 62, 250, 15}, 12, false, Qt::AlignLeft, QStringLiteral("user"));
    _buildFields();

    // Function buttons: two rows of five.
    const QList<std::tuple<QString, const char *, bool>> functions{
        {QStringLiteral("Inserir"), "insert", false},
        {QStringLiteral("Eliminar"), "delete", false},
        {QStringLiteral("Elim. tudo"), "deleteAllShort", false},
        {QStringLiteral("Entidades"), "entities", true},
        {QStringLiteral("Artigos"), "products", false},
        {QStringLiteral("KeyPad"), "keypad", false},
        {QStringLiteral("Copiar"), "copy", true},
        {QStringLiteral("Relatórios"), "reports", true},
        {QStringLiteral("Histórico"), "history", true},
        {QStringLiteral("Outros"), "others", false},
    };
    for (int i = 0; i < functions.size(); ++i) {
        const auto &[key, label, hiddenOnEntry] = functions[i];
        // The index gives the place: key 7 is column 2, row 1, at 640, 44.
        ClassicButton *button = _button({480 + 80 * (i % 5), 14 + 30 * (i / 5), 75, 25},
                                        QStringLiteral("pos_botoes_cinza_peq.png"), 12,
                                        QStringLiteral("function-") + key);
        // The capture copies the string. The structured binding only names an element of the local
        // list, which is gone by the time of a click.
        connect(button, &QAbstractButton::clicked, this, [this, key = key] { action(key); });
        _functionKeys.append({button, key, label, hiddenOnEntry});
    }

    _clock = _label({885, 19, 76, 18}, 14, true, Qt::AlignCenter, QStringLiteral("clock"));
    _accessDate = new ClassicFitLabel(textLineHeight);
    _accessDate->setAlignment(Qt::AlignCenter);
    _accessDate->setStyleSheet(QStringLiteral("color: %1;").arg(_slate()));
    _keyed(_canvas->place(_accessDate, {885, 46, 76, 30}, 12, true), QStringLiteral("access-date"));

    // Position row.
    if (!ws->mesaZero()) {
        // With mesaZero() there is no position row and none of its controls is created, which is
        // why later code tests each of them. Otherwise there are three cases: a tappable chooser
        // when a selector is offered, a typed field for cards without one, and the caption alone
        // for the rest.
        _positionLabel = new ClassicFitLabel(textLineHeight);
        _positionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        _positionLabel->setStyleSheet(QStringLiteral("color: %1;").arg(_slate()));
        _keyed(_canvas->place(_positionLabel, {14, 91, 65, 25}, 14, true), QStringLiteral("position-label"));
        const int width = ws->positionKind() == _card ? 80 : 52;
        if (ws->offersTableSelector()) {
            _positionChooser = new ClassicFitLabel(textLineHeight);
            _positionChooser->setAlignment(Qt::AlignCenter);
            _positionChooser->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 5px;").arg(_slate(), _white()));
            _keyed(_canvas->place(_positionChooser, {81, 90, width, 25}, 23), QStringLiteral("choose-position"));
            taps->add(_positionChooser, [this] {
                // Busy is tested at the moment of the tap, as the state may have changed since the
                // last refresh.
                if (_workspace && !_workspace->busy())
                    _start(_workspace->choosePosition());
            });
        } else if (ws->positionKind() == _card) {
            _commandField = new QLineEdit;
            _commandField->setAlignment(Qt::AlignCenter);
            _commandField->setFrame(false);
            // A limit of six would cut pasted text before it is filtered: "12-34-56" would arrive
            // as "12-34-" and leave 1234 instead of 123456.
            _commandField->setMaxLength(64); // filtered to six digits as typed
            _commandField->setInputMethodHints(Qt::ImhDigitsOnly);
            _commandField->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 5px;").arg(_slate(), _white()));
            _keyed(_canvas->place(_commandField, {81, 90, width, 25}, 20), QStringLiteral("command-position-input"));
            // Starts from the font the field has after placing and changes only family and slant.
            QFont font = _commandField->font();
            font.setFamily(QStringLiteral("Liberation Mono"));
            font.setStyleHint(QFont::Monospace);
            font.setItalic(true);
            _commandField->setFont(font);
            // textEdited fires for the user's edits only, so the setText() inside setPositionText
            // does not call back here.
            connect(_commandField, &QLineEdit::textEdited, this,
                    [this](const QString &text) { setPositionText(text); });
            connect(_commandField, &QLineEdit::returnPressed, this,
                    [this] { setPositionText(_commandField->text(), true); });
        }
    }

    // Customer.
    if (!ws->entryOnly()) {
        // Not created on an entry-only screen; _refresh tests this pointer before it touches box
        // or name.
        _customerBox = _label({14, 124, 176, 25}, 13, false, Qt::AlignCenter, QStringLiteral("customer-box"));
        _customerBox->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 4px;").arg(_slate(), _white()));
        taps->add(_customerBox, [this] {
            if (_workspace && _workspace->offersTaxIdEdit())
                _start(_workspace->editVat());
        });
        _customerName = _label({14, 151, 250, 14}, 11, false, Qt::AlignCenter, QStringLiteral("customer-name"));
    }
    _waitingTime = _label({14, 166, 250, 18}, 12, false, Qt::AlignLeft, QStringLiteral("waiting-time"));
    auto *separator = new QFrame;
    separator->setStyleSheet(QStringLiteral("background: %1;").arg(BvLook::css(BvLook::Colour::classicSeparator)));
    _canvas->place(separator, {14, 194, 250, 1});

    _buildPanel();

    // Keypad keys: three columns, five rows.
    const QStringList keys{QStringLiteral("1"), QStringLiteral("2"),      QStringLiteral("3"),    QStringLiteral("4"),
                           QStringLiteral("5"), QStringLiteral("6"),      QStringLiteral("7"),    QStringLiteral("8"),
                           QStringLiteral("9"), QStringLiteral("C"),      QStringLiteral("0"),    QStringLiteral(","),
                           QStringLiteral("*"), QStringLiteral("Fechar"), QStringLiteral("Quick")};
    // Three to a row: key 10, the "0", is column 1, row 3, at 344, 240. The part after "key-" in
    // the object name is read back in _refresh to choose the label.
    for (int k = 0; k < keys.size(); ++k) {
        const QString key = keys[k];
        QString sprite = QStringLiteral("pos_botoes_azul_peq.png");
        int size = 14;
        if (key == u"Fechar") {
            sprite = QStringLiteral("pos_botoes_linha_c_peq.png");
            size = 15;
        } else if (key == u"Quick") {
            sprite = QStringLiteral("pos_botoes_linha_e_peq.png");
        }
        ClassicButton *button = _button({284 + 60 * (k % 3), 90 + 50 * (k / 3), 55, 45}, sprite, size,
                                        QStringLiteral("key-") + key);
        connect(button, &QAbstractButton::clicked, this, [this, key] { pressKeypadKey(key); });
        _keypadKeys.append(button);
    }

    _categoryGrid = _keyed(_canvas->place(new ClassicCategoryGrid, {284, 340, 175, 245}),
                           QStringLiteral("category-grid"));
    connect(_categoryGrid, &ClassicCategoryGrid::pageChosen, this, [this](int page, const QString &first) {
        // The view state is set before the workspace is called, so a refresh that happens during
        // the call already draws the new page. The article page returns to 0 because the new
        // category has its own list.
        _categoryPage = page;
        _articlePage = 0;
        _selectedCategory = first;
        if (_workspace)
            _workspace->category(first);
        _refresh();
    });
    connect(_categoryGrid, &ClassicCategoryGrid::categoryChosen, this, [this](const QString &code) {
        _selectedCategory = code;
        _articlePage = 0;
        if (_workspace)
            _workspace->category(code);
        _refresh();
    });
    _articleGrid = _keyed(_canvas->place(new ClassicArticleGrid, {480, 90, 475, 495}), QStringLiteral("article-grid"));
    connect(_articleGrid, &ClassicArticleGrid::pageChosen, this, [this](int page) {
        // Turning the article page concerns the view alone: the list is already here, so the
        // workspace is not asked.
        _articlePage = page;
        _refresh();
    });
    connect(_articleGrid, &ClassicArticleGrid::articleTapped, this, &ClassicPosScreen::_articleTapped);

    _statusLine = _label({480, 586, 475, 12}, 10, false, Qt::AlignLeft, QStringLiteral("status-line"));

    // Drawn last: above every control.
    _banner = _label({300, 74, 160, 20}, 11, true, Qt::AlignCenter, QStringLiteral("field-banner"));
    _banner->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 6px;")
                               .arg(BvLook::css(BvLook::Colour::onDark), BvLook::css(BvLook::Colour::classicBanner)));
    // The banner lies over other controls and must not swallow their taps.
    _banner->setAttribute(Qt::WA_TransparentForMouseEvents);
    _banner->hide();

    // A child of the screen, not of the canvas, so it can cover the whole canvas while the
    // workspace is busy.
    _busyOverlay = new PosLoadingGif(430, 0.8, true, this);
    _busyOverlay->hide();

    for (const FieldBox &box : std::as_const(_fieldBoxes)) {
        const ClassicField field = box.field;
        // The reference label starts the barcode reading instead of choosing the field. Its box
        // has a null value label, as the text sits in a line edit, so the loop must move on before
        // box.value is used.
        if (field == ClassicField::reference) {
            taps->add(box.shortLabel, [this] { action(QStringLiteral("Ler código de barras")); });
            continue;
        }
        taps->add(box.shortLabel, [this, field] { selectField(field); });
        taps->add(box.value, [this, field] { selectField(field); });
    }
}

// The boxes of this screen's own controls, under them: the background is
// the payment screen's too.
void ClassicPosScreen::_placeBoxes()
{
    using namespace BvLook;
    const QColor edge = Colour::classicSeparator;
    _canvas->place(new ClassicBox(Colour::base, edge, 4), {14, 124, 176, 25}); // the customer
    _canvas->place(new ClassicBox(Colour::base, Colour::classicListEdge, 4), {14, 286, 250, 225}); // the lines
    // These corners repeat those in _buildFields, and the inner box repeats the offset and size of
    // the value (35 and 2, 48 by 21). Move a field in both places.
    for (const QPoint at : {QPoint(285, 14), QPoint(375, 14), QPoint(285, 44), QPoint(375, 44)}) {
        _canvas->place(new ClassicBox(Colour::classicChip, edge, 5), {at.x(), at.y(), 85, 25});
        _canvas->place(new ClassicBox(Colour::base, QColor(), 5), {at.x() + 35, at.y() + 2, 48, 21});
    }
    _canvas->place(new ClassicBox(Colour::classicPanel, edge, 6), {883, 14, 80, 64}); // the clock
}

void ClassicPosScreen::_buildFields()
{
    const QList<std::pair<ClassicField, QPoint>> fields{{ClassicField::quantity, {285, 14}},
                                                        {ClassicField::value, {375, 14}},
                                                        {ClassicField::discount, {285, 44}},
                                                        {ClassicField::reference, {375, 44}}};
    for (const auto &[field, at] : fields) {
        QLabel *shortLabel = _label({at.x(), at.y(), 35, 25}, 12, true, Qt::AlignCenter,
                                    QStringLiteral("field-label-") + QLatin1String(_texts(field).name));
        QLabel *value = nullptr;
        if (field == ClassicField::reference) {
            _reference = new QLineEdit;
            _reference->setFrame(false);
            // Typed into only when clicked: the keyboard's digits go to the
            // chosen field.
            _reference->setFocusPolicy(Qt::ClickFocus);
            _reference->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 5px; padding: 0 2px;")
                    .arg(_slate(), _white()));
            _keyed(_canvas->place(_reference, {at.x() + 35, at.y() + 2, 48, 21}, 12),
                   QStringLiteral("reference-input"));
            // Typed text goes straight to the keypad, which holds the value; _refreshFields writes
            // it back only where the two differ.
            connect(_reference, &QLineEdit::textEdited, _keypad, &ClassicKeypad::setReference);
            connect(_reference, &QLineEdit::returnPressed, this,
                    [this] { action(QStringLiteral("Inserir referência")); });
        } else {
            value = _label({at.x() + 35, at.y() + 2, 48, 21}, 12, true, Qt::AlignRight,
                           QStringLiteral("field-") + QLatin1String(_texts(field).name));
        }
        // For the reference field value is still null here, and users of the list have to allow
        // for that.
        _fieldBoxes.append({field, shortLabel, value});
    }
}

void ClassicPosScreen::_buildPanel()
{
    _totalCaption = _label({14, 207, 125, 28}, 22);
    _total = _label({139, 207, 125, 28}, 22, false, Qt::AlignRight, QStringLiteral("total"));
    for (const int top : {241, 282}) {
        auto *line = new QFrame;
        line->setStyleSheet(QStringLiteral("background: %1;").arg(BvLook::css(BvLook::Colour::classicRule)));
        _canvas->place(line, {14, top, 250, 1});
    }
    _headDescription = _label({14, 253, 143, 25}, 12, true);
    _headQuantity = _label({157, 253, 50, 25}, 12, true, Qt::AlignRight);
    _headValue = _label({207, 253, 57, 25}, 12, true, Qt::AlignRight);
    _ticketList = _keyed(_canvas->place(new ClassicTicketList, {14, 286, 250, 225}), QStringLiteral("ticket-list"));
    // The list only reports the tap; the selection is set here.
    connect(_ticketList, &ClassicTicketList::rowTapped, this, [this](int row) { _ticketList->setSelected(row); });
    // The order matters: _refresh and _refreshPanel address these rows by index as subtotal, tax
    // and total.
    const QList<std::pair<QString, double>> rows{
        {QStringLiteral("subtotal"), 13}, {QStringLiteral("tax"), 13}, {QStringLiteral("summary-total"), 22}};
    for (const auto &[key, points] : rows) {
        // The top of 299 and the height of 17 are provisional; _refreshPanel moves every row to
        // its real place.
        QLabel *caption = _label({14, 299, 125, 17}, points);
        QLabel *amount = _label({139, 299, 125, 17}, points, false, Qt::AlignRight, key);
        _summary.append(std::make_pair(caption, amount));
    }
}

// ---- Refreshing -------------------------------------------------------------

void ClassicPosScreen::_refresh()
{
    // Can be called at any time and any number of times, since it derives everything shown from
    // the workspace and the view state.
    ClassicWorkspace *ws = _workspace;
    if (!ws)
        return;
    const PosText t = ws->text();
    const bool busy = ws->busy();
    const bool entryOnly = ws->entryOnly();

    // A new position from the controller starts the view afresh.
    if (ws->initialPosition() != _shownInitialPosition) {
        // Reached only when the workspace names another position than the last one seen. Without
        // that comparison each changed() would wipe the digits and the selection in the middle of
        // a sale.
        _shownInitialPosition = ws->initialPosition();
        _ticketList->setSelected(std::nullopt);
        setPositionText(_shownInitialPosition);
        _keypad->clear();
    }

    const QString user = ws->userName().trimmed();
    _user->setText(user.isEmpty() ? QStringLiteral("POS") : user);

    for (const FunctionKey &function : std::as_const(_functionKeys)) {
        function.button->setLabel(t.ui(QString::fromLatin1(function.label)));
        // Keys marked hiddenOnEntry disappear only on an entry-only screen; while busy, all keys
        // stay visible but take no taps.
        function.button->setVisible(!(entryOnly && function.hiddenOnEntry));
        function.button->setTapEnabled(!busy);
        // The key of the current line mode stays marked: "I" marks the insert key, "E" the delete
        // key, and another mode neither.
        function.button->setSelected((function.key == u"Inserir" && ws->lineMode() == u"I")
                                     || (function.key == u"Eliminar" && ws->lineMode() == u"E"));
    }
    for (ClassicButton *key : std::as_const(_keypadKeys)) {
        // Drops the four characters of "key-": "key-Fechar" gives "Fechar". The object name stays
        // the same in every language, unlike the label set from it.
        const QString text = key->objectName().mid(4);
        if (text == u"Fechar")
            key->setLabel(t.ui(QStringLiteral("close")));
        else if (text == u"Quick")
            key->setLabel(t.ui(QStringLiteral("quick")));
        else
            key->setLabel(text);
        key->setVisible(!(entryOnly && text == u"Quick"));
        key->setTapEnabled(!busy);
    }

    if (_positionLabel)
        _positionLabel->setText(ws->positionKind() == _card ? t.ui(QStringLiteral("command"))
                                                            : t.ui(QStringLiteral("position")));
    if (_positionChooser) {
        _positionChooser->setText(_position);
        _positionChooser->setEnabled(!busy);
    }
    if (_commandField) {
        // The field is created only after the position label, so the label can be read below
        // without a test of its own.
        _commandField->setEnabled(!busy);
        // Named by the caption beside it, for assistive tools.
        _commandField->setAccessibleName(_positionLabel->text());
    }
    _reference->setAccessibleName(t.ui(QStringLiteral("reference")));
    if (_customerBox) {
        _customerBox->setText(ws->entityLabel());
        const QString name = ws->entityNameLabel();
        _customerName->setText(name);
        _customerName->setVisible(!name.isEmpty());
    }

    // Category and pages come from the screen, the lists from the workspace; the grids keep
    // neither.
    _categoryGrid->refresh(ws->categories(), _selectedCategory, _categoryPage, busy);
    _articleGrid->refresh(ws->articles(), _selectedCategory, _articlePage, ws->imageScope(), busy);

    const std::optional<QString> &status = ws->status();
    _statusLine->setText(status.value_or(QString()));
    // Visibility follows whether a status is set, not whether its text is empty.
    _statusLine->setVisible(status.has_value());

    _totalCaption->setText(t.ui(QStringLiteral("total")));
    _headDescription->setText(t.ui(QStringLiteral("lineDescriptionShort")));
    _headQuantity->setText(t.ui(QStringLiteral("quantityShort")));
    _headValue->setText(t.ui(QStringLiteral("valueShort")));
    _summary[0].first->setText(t.ui(QStringLiteral("subtotal")));
    _summary[1].first->setText(t.ui(QStringLiteral("tax")));
    _summary[2].first->setText(t.ui(QStringLiteral("total")));

    // Sized here as well as in resizeEvent, so it covers the screen from the moment it appears.
    _busyOverlay->setGeometry(rect());
    _busyOverlay->setVisible(busy);
    if (busy)
        _busyOverlay->raise();
    // Field texts and the clock line depend on the language too, so both are redrawn along with
    // the rest.
    _refreshFields();
    _tick();
}

void ClassicPosScreen::_refreshFields()
{
    if (!_workspace)
        return;
    const PosText t = _workspace->text();
    for (const FieldBox &box : std::as_const(_fieldBoxes)) {
        const bool active = _keypad->activeField() == box.field;
        box.shortLabel->setText(t.ui(QString::fromLatin1(_texts(box.field).shortKey)));
        box.shortLabel->setAccessibleName(t.ui(QStringLiteral("select")) + u' '
                                          + t.ui(QString::fromLatin1(_texts(box.field).fullKey)));
        // The event goes out only when the active field really changes, as this method runs on
        // every keypad change and every refresh.
        if (box.shortLabel->property("selected").toBool() != active) {
            box.shortLabel->setProperty("selected", active);
            QAccessible::State checked;
            // In this event a set flag means "checked has changed", not "is now checked", so it is
            // set for the label losing the mark as well. The new value is read from
            // FieldLabelAccessible::state().
            checked.checked = true;
            QAccessibleStateChangeEvent change(box.shortLabel, checked);
            QAccessible::updateAccessibility(&change);
        }
        if (box.value) {
            box.value->setText(_keypad->value(box.field));
            // An inactive field keeps a transparent border of the same width, so its text does not
            // shift when the field becomes active.
            box.value->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 5px; border: 1px solid %3; padding: 0 3px;")
                .arg(_slate(), _white(),
                     active ? BvLook::css(BvLook::Colour::classicFieldActive) : QStringLiteral("transparent")));
        }
    }
    // The controller may have cleared the keypad: the field follows it.
    const QString reference = _keypad->value(ClassicField::reference);
    // Written only when different: setText() moves the cursor to the end, which would disturb
    // someone editing in the middle of the reference.
    if (_reference->text() != reference)
        _reference->setText(reference);
}

void ClassicPosScreen::_refreshPanel(const ClassicTicketPanelData &panel)
{
    // Runs on ticketPanelChanged and once from the constructor, apart from _refresh, so a busy or
    // status change does not rebuild the lines.
    _hasLines = !panel.lines.isEmpty();
    _total->setText(money(panel.totalCents));
    _ticketList->setLines(panel.lines);
    _ticketList->setVisible(_hasLines);
    // With lines the summary sits below the list; without them it moves up into the space the
    // hidden list leaves.
    const int top = _hasLines ? 516 : 299;
    const QList<std::optional<qint64>> amounts{panel.subtotalCents, panel.taxCents, panel.totalCents};
    // Rows of one line each (1.15 times the size: 15, 15 and 25 points), 10
    // points apart; each label is a little taller than its line, centred on
    // it, so that the font's ascent and descent are never cut. With lines the
    // total ends above the panel's bottom border (592).
    const QList<int> lines{15, 15, 25};
    const QList<int> heights{17, 17, 28};
    int lineTop = top;
    for (int i = 0; i < _summary.size(); ++i) {
        // With lines the rows start at 516, 541 and 566. The subtotal label gets top 516 - (17 -
        // 15 + 1) / 2 = 515, the total 566 - (28 - 25 + 1) / 2 = 564, and with its height of 28
        // the total ends at 592.
        const int labelTop = lineTop - (heights[i] - lines[i] + 1) / 2;
        _canvas->move(_summary[i].first, {14, labelTop, 125, heights[i]});
        _canvas->move(_summary[i].second, {139, labelTop, 125, heights[i]});
        _summary[i].second->setText(money(amounts[i]));
        lineTop += lines[i] + 10;
    }
}

void ClassicPosScreen::_tick()
{
    // Clock and waiting time use this one reading, so both show the same second.
    _now = QDateTime::currentDateTime();
    if (!_workspace)
        return;
    const PosText t = _workspace->text();
    _clock->setText(formatClock(_now));
    _accessDate->setText(formatAccessDate(_workspace->accessDate()));
    const QString wait = formatWaitTime(_workspace->waitingSince(), _now);
    const QString caption = t.ui(QStringLiteral("waitingTime"));
    _waitingTime->setText(wait.isEmpty() ? caption + QStringLiteral(" :") : caption + QStringLiteral(" : ") + wait);
}

void ClassicPosScreen::changeEvent(QEvent *event)
{
    // Texts are fetched at each refresh and not kept, so a refresh is enough to change the
    // language of the labels.
    if (event->type() == QEvent::LanguageChange)
        _refresh();
    QWidget::changeEvent(event);
}

void ClassicPosScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The canvas takes the whole screen and the overlay the same rectangle, so both always match.
    _canvas->setGeometry(rect());
    _busyOverlay->setGeometry(rect());
}

// ---- Taps -----------------------------------------------------------------

bool ClassicPosScreen::typingCommand() const
{
    // True while keypad digits form the card number: the position is a card and no mesa is active
    // yet. Once one is active, the same keys go to the keypad fields.
    return _workspace && _workspace->positionKind() == _card && _workspace->activeMesa().trimmed().isEmpty();
}

void ClassicPosScreen::pressKeypadKey(const QString &key)
{
    if (!_workspace)
        return;
    // These three are commands, not input. They go through action(), which has its own busy test.
    static const QStringList actions{QStringLiteral("*"), QStringLiteral("Fechar"), QStringLiteral("Quick")};
    if (actions.contains(key)) {
        action(key);
        return;
    }
    // The comma cannot be part of a card number and goes to the workspace even now.
    if (key != u"," && typingCommand()) {
        if (_workspace->busy())
            return;
        // "C" empties the number and a digit is appended: "12" and "3" give "123". setPositionText
        // keeps six digits, so a seventh has no effect.
        setPositionText(key == u"C" ? QString() : _position + key);
        return;
    }
    _workspace->pressKey(_keypad, key);
}

void ClassicPosScreen::keyPressEvent(QKeyEvent *event)
{
    const QString typed = event->text();
    // isDigit() also accepts the digits of other scripts; the limit of 128 admits only 0 to 9. The
    // others fall through to the branch for characters the keypad does not know.
    if (typed.size() == 1 && typed.front().isDigit() && typed.front().unicode() < 128) {
        pressKeypadKey(typed);
    } else if (typed == u"," || typed == u".") {
        pressKeypadKey(QStringLiteral(","));
    } else if (typed == u"*" || typed == u"C") {
        // Only the capital letter clears; a small "c" is handled below like any other letter.
        pressKeypadKey(typed);
    } else if (event->key() == Qt::Key_Backspace && _workspace) {
        // chopped() must not be asked for more characters than there are, so an empty position
        // removes none.
        if (typingCommand())
            setPositionText(_position.chopped(qMin<qsizetype>(1, _position.size())));
        else
            _workspace->pressKey(_keypad, QStringLiteral("backspace"));
    } else if (_workspace && typed.size() == 1 && typed.front().isPrint() && !typed.front().isSpace()) {
        // Any other character (a minus sign, a letter) is no key of the
        // keypad: it says so rather than vanish, so "-2" never sells 2.
        _workspace->pressKey(_keypad, typed);
    } else {
        // Spaces and keys without a printable character go to the base class, and accept() is
        // skipped so that a parent can still handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ClassicPosScreen::action(const QString &key)
{
    // Function keys, command keys and the reference field's Return all pass here, so this one test
    // keeps a second operation from starting while one runs.
    if (!_workspace || _workspace->busy())
        return;
    // These two only change the chosen keypad field, so they finish at once and show which field
    // it is; the rest becomes a task. The task gets the keypad as a QPointer because it may
    // outlast it.
    if (key == u"KeyPad") {
        _showBanner(_keypad->selectNextForMesaZero());
    } else if (key == u"*") {
        _showBanner(_keypad->multiplyTarget());
    } else {
        _start(_workspace->action(key, QPointer<ClassicKeypad>(_keypad), _position));
    }
}

void ClassicPosScreen::_articleTapped(const ClassicArticle &article)
{
    // No busy test here, unlike action(): article taps made while busy are passed on rather than
    // dropped.
    if (_workspace)
        _workspace->insert(article, _keypad, _position);
}

void ClassicPosScreen::selectField(ClassicField field)
{
    _keypad->select(field);
    // The keyboard's digits follow the chosen field.
    if (field != ClassicField::reference)
        setFocus();
    _showBanner(field);
}

void ClassicPosScreen::_showBanner(ClassicField field)
{
    // Stopped first and started again at the end, so each new banner gets its full time however
    // soon it follows the last one.
    _bannerTimer->stop();
    const PosText t = _workspace ? _workspace->text() : PosText::of();
    _fieldBanner = t.ui(QStringLiteral("keypad")) + QStringLiteral(": ")
        + t.ui(QString::fromLatin1(_texts(field).fullKey));
    _banner->setText(*_fieldBanner);
    _banner->show();
    _banner->raise();
    // Announced as it changes, as a live region is.
    QAccessibleEvent announce(_banner, QAccessible::Alert);
    QAccessible::updateAccessibility(&announce);
    _bannerTimer->start();
}

// The one place where the position changes: it filters the text, stores the digits and copies them
// to whichever control the row has. Return in the card field passes submit, typing does not.
void ClassicPosScreen::setPositionText(const QString &text, bool submit)
{
    const QString digits = positionDigits(text);
    _position = digits;
    // Text that is already clean is left alone and the cursor stays where the user is editing.
    // After "12a" the field is rewritten to "12" with the cursor at the end.
    if (_commandField && _commandField->text() != digits) {
        _commandField->setText(digits);
        _commandField->setCursorPosition(int(digits.size()));
    }
    if (_positionChooser)
        _positionChooser->setText(digits);
    // An empty number is never submitted, so Return in an empty field does nothing.
    if (submit && !digits.isEmpty() && _workspace)
        _start(_workspace->submitPosition(digits));
}

std::optional<int> ClassicPosScreen::selectedLine() const
{
    return _ticketList->selected();
}

// ---- Texts ------------------------------------------------------------------

QString ClassicPosScreen::formatWaitTime(const std::optional<QDateTime> &since, const QDateTime &now)
{
    if (!since)
        return {};
    // A start later than now, as after a clock correction, counts as no waiting rather than a
    // negative time.
    const qint64 seconds = std::max<qint64>(0, since->secsTo(now));
    const auto two = [](qint64 value) { return QStringLiteral("%1").arg(value, 2, 10, QChar(u'0')); };
    // 125 seconds give "02:05" and 3725 give "01:02:05". The hours are not reduced to days, so a
    // wait of 100 hours shows all three digits.
    const qint64 hours = seconds / 3600;
    const qint64 minutes = (seconds / 60) % 60;
    const qint64 rest = seconds % 60;
    if (hours == 0)
        return two(minutes) + u':' + two(rest);
    return two(hours) + u':' + two(minutes) + u':' + two(rest);
}

QString ClassicPosScreen::formatClock(const QDateTime &now)
{
    return now.toString(QStringLiteral("HH:mm:ss"));
}

QString ClassicPosScreen::formatAccessDate(const std::optional<QDateTime> &date)
{
    // A missing date and an invalid one look the same, so no half-formatted text can appear.
    if (!date || !date->isValid())
        return QStringLiteral("—");
    return date->toString(QStringLiteral("yyyy-MM-dd")) + u'\n' + date->toString(QStringLiteral("HH:mm:ss"));
}

QString ClassicPosScreen::positionDigits(const QString &text)
{
    QString digits;
    for (const QChar c : text) {
        // Compared with the plain characters, so digits of other scripts are dropped like letters:
        // "A12-3456789" gives "123456".
        if (c >= u'0' && c <= u'9')
            digits.append(c);
        // Tested after each character, so the loop stops as soon as the sixth digit is in.
        if (digits.size() == 6)
            break;
    }
    return digits;
}

// A missing amount leaves the label empty, which keeps it apart from a real amount of zero.
QString ClassicPosScreen::money(const std::optional<qint64> &cents)
{
    return cents ? MoneyText::formatCents(*cents) : QString();
}
