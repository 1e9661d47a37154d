/*
 * Shows an assistant chat as a Qt page and passes what the user does to AiController, which holds
 * the conversation, the menu choices and the busy state. Results come back through its signals:
 * changed runs _refresh, which updates the widgets and rebuilds the cards when the revision
 * differs from the one last drawn; appended scrolls to the end; inputChanged refills the question
 * field. _build must run before the signals are connected and before _refresh, since both use the
 * widgets it makes. The controller's coroutines are started through TaskStarter, and code here
 * that resumes after a wait checks its QPointers before touching a widget.
 */
#include "screens/assistant/ai_screen.h"

#include "screens/assistant/ai_controller.h"
#include "services/assistant/bv_ai_service.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "screens/assistant/bv_ai_chart.h"
#include "widgets/bv_look.h"
#include "widgets/details_dialog.h"
#include "widgets/dialogs.h"
#include "widgets/page_bar.h"
#include "widgets/page_stack.h"
#include "widgets/safe_text_browser.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {

// The SQL and the sources read in a wider body than a list row's details.
constexpr int _detailsWidth = 680;

QIcon _icon(const QString &name)
{
    return ShippedIcon::icon(name);
}

// The button belongs to `parent`, but the caller still has to lay it out and connect it. The tip
// is set as given, so callers pass it already translated; an empty icon name leaves the button
// without a picture.
QToolButton *_action(const QString &icon, const QString &tip, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    if (!icon.isEmpty())
        button->setIcon(_icon(icon));
    button->setToolTip(tip);
    button->setAutoRaise(true);
    return button;
}

QLabel *_plain(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // A QLabel otherwise guesses the format from its text, so a message holding "<b>" would be
    // drawn as markup instead of as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    return label;
}

// The dislike's comment: up to three lines; "Enviar" gives the text trimmed.
class CommentDialog : public QDialog {
public:
    explicit CommentDialog(QWidget *parent) : QDialog(parent)
    {
        setWindowTitle(FervText::tr(QStringLiteral("O que está errado na resposta?")));
        auto *layout = new QVBoxLayout(this);
        text = new QPlainTextEdit(this);
        // Three text lines plus 16 pixels: with a line spacing of 17 the field is 3 * 17 + 16 = 67
        // high. Longer text scrolls inside it.
        text->setFixedHeight(text->fontMetrics().lineSpacing() * 3 + 16);
        layout->addWidget(text);
        auto *buttons = new QDialogButtonBox(this);
        buttons->addButton(FervText::tr(QStringLiteral("Cancelar")), QDialogButtonBox::RejectRole);
        buttons->addButton(FervText::tr(QStringLiteral("Enviar")), QDialogButtonBox::AcceptRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
        resize(420, sizeHint().height());
    }
    // Owned by the dialog; _askComment reads it after the dialog is accepted, so the dialog must
    // not be deleted before that.
    QPlainTextEdit *text;
};

// The small timing text: a stopwatch, then the milliseconds and the request
// identifier. The stopwatch is drawn: the interface font has no such
// character.
QWidget *_timing(const BvAiResponse &answer, QWidget *parent)
{
    // elapsedMs must hold a value here; _card checks it before calling. With 840 and the
    // identifier "a1" the text reads "840 ms • id a1"; without an identifier it stops at "840 ms".
    QString text = QStringLiteral("%1 ms").arg(*answer.elapsedMs);
    if (!answer.requestId.isEmpty())
        text += QStringLiteral(" • id ") + answer.requestId;
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("aiTiming"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(3);
    auto *small = new QLabel(text, box);
    small->setObjectName(QStringLiteral("aiTimingText"));
    small->setTextFormat(Qt::PlainText);
    small->setFont(BvLook::scaled(small->font(), BvLook::FontSize::hint));
    // Measured from the label after its font was scaled down, so the icon follows the small text:
    // a text height of 15 gives an icon of 13 by 13.
    const int side = small->fontMetrics().height() - 2;
    auto *watch = new QLabel(box);
    watch->setObjectName(QStringLiteral("aiTimingIcon"));
    watch->setPixmap(ShippedIcon::icon(QStringLiteral("timer")).pixmap(side, side));
    box->setAccessibleName(QStringLiteral("⏱ ") + text);
    row->addWidget(watch);
    row->addWidget(small);
    return box;
}

// The arguments are taken by value so that they live in the coroutine's frame: the card whose
// button started this may be rebuilt while the dialog is open. A parent already gone ends it
// without a dialog. The title comes in untranslated and is translated here; the text is only
// turned into plain text.
QCoro::Task<> _details(QPointer<QWidget> parent, QString title, QString text)
{
    if (!parent)
        co_return;
    QList<DetailsDialog::Entry> entries;
    entries.append(DetailsDialog::Entry(QString(), BvAiService::plainText(text)));
    const QString shownTitle = FervText::tr(title);
    QCoro::Task<> showing = DetailsDialog::present(parent, shownTitle, entries, _detailsWidth);
    co_await std::move(showing);
}

} // namespace

// Makes the controller itself and starts loading at once. The other constructor does not call
// start(), so whoever uses that one decides when loading begins.
AiScreen::AiScreen(BrevantSession session, QString serverAddress, QWidget *parent)
    : AiScreen(new AiController(std::move(session)), parent)
{
    Q_UNUSED(serverAddress);
    start();
}

AiScreen::AiScreen(AiController *controller, QWidget *parent) : QWidget(parent), _controller(controller)
{
    // The screen takes ownership, also of a controller made by the caller, so the caller must not
    // delete it as well.
    _controller->setParent(this);
    // Lets the controller ask for a dislike's comment without knowing about widgets: it awaits
    // this task and gets the text, or none.
    _controller->setCommentAsker([this]() { return _askComment(); });
    _build();
    connect(_controller, &AiController::changed, this, &AiScreen::_refresh);
    connect(_controller, &AiController::appended, this, &AiScreen::_toBottom);
    connect(_controller, &AiController::inputChanged, this, [this](const QString &text) {
        // While the user types, the text comes back through this signal already equal to the
        // field's. Setting it again would move the cursor to the start and drop the undo history,
        // so only a different text is written.
        if (_input->toPlainText() != text)
            _input->setPlainText(text);
    });
    connect(_controller, &AiController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    // _retranslate fills the menus and sets every caption, so it can only be registered once
    // _build has made the widgets.
    FervText::build(this, [this] { _retranslate(); });
    _refresh();
}

void AiScreen::start()
{
    TaskStarter::start(this, _controller->start());
}

void AiScreen::_build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *bar = new PageBar(QStringLiteral("aiBack"), this);
    connect(bar->back(), &QToolButton::clicked, this, [this] {
        // The page may stand outside a page stack, as a plain widget; the back button then does
        // nothing.
        if (PageStack *stack = PageStack::of(this))
            stack->pop(this);
    });
    _title = bar->title();
    _undo = bar->addButton(QStringLiteral("undo"), QStringLiteral("aiUndo"));
    _bottom = bar->addButton(QStringLiteral("double-down"), QStringLiteral("aiBottom"));
    _clear = bar->addButton(QStringLiteral("broom"), QStringLiteral("aiClear"));
    connect(_undo, &QToolButton::clicked, this, [this] { _controller->setInput(_controller->lastQuestion()); });
    connect(_bottom, &QToolButton::clicked, this, [this] { _toBottom(); });
    connect(_clear, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _controller->clear()); });
    layout->addWidget(bar);

    auto *options = new QWidget(this);
    auto *optionRow = new QHBoxLayout(options);
    optionRow->setContentsMargins(12, 6, 12, 6);
    auto *icon = new QLabel(options);
    icon->setPixmap(_icon(QStringLiteral("ai")).pixmap(24, 24));
    auto *persona = new QLabel(QStringLiteral("Veyla"), options);
    QFont bold = persona->font();
    bold.setBold(true);
    persona->setFont(bold);
    optionRow->addWidget(icon);
    optionRow->addWidget(persona);
    _model = new QComboBox(options);
    _program = new QComboBox(options);
    _theme = new QComboBox(options);
    _previous = new QComboBox(options);
    _previous->setMinimumWidth(220);
    // Sizes the box by a fixed count of characters instead of by its entries, so a long earlier
    // question cannot widen the options bar.
    _previous->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _previous->setMinimumContentsLength(24);
    // Each list named by its caption above it; the previous questions by
    // their first entry.
    for (QComboBox *box : {_model, _program, _theme}) {
        auto *labelled = new QWidget(options);
        auto *column = new QVBoxLayout(labelled);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(1);
        auto *caption = new QLabel(labelled);
        caption->setTextFormat(Qt::PlainText);
        caption->setObjectName(box->objectName() + QStringLiteral("Label"));
        caption->setFont(BvLook::scaled(caption->font(), BvLook::FontSize::small));
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
        caption->setBuddy(box);
        // The order of this list, model, program, theme, is what _retranslate relies on to give
        // each label its caption.
        _captions.append(caption);
        box->setParent(labelled);
        column->addWidget(caption);
        column->addWidget(box);
        optionRow->addWidget(labelled, 0, Qt::AlignBottom);
    }
    optionRow->addWidget(_previous, 1, Qt::AlignBottom);
    layout->addWidget(options);
    // activated comes only from a choice by the user, not from setCurrentIndex, so _refresh can
    // set the boxes from the controller without the change being sent back to it. The same holds
    // for the boxes below.
    connect(_model, &QComboBox::activated, this,
            [this](int index) { _controller->setModel(_model->itemData(index).toString()); });
    connect(_program, &QComboBox::activated, this,
            [this](int index) { _controller->setProgram(_program->itemData(index).toString()); });
    connect(_theme, &QComboBox::activated, this,
            [this](int index) { _controller->setModule(_theme->itemData(index).toString()); });
    // Entry 0 is the label and carries no question, so only later entries are used. The item's
    // data holds the full question, while the shown text may be shortened. The box then goes back
    // to the label, so the same question can be picked twice in a row.
    connect(_previous, &QComboBox::activated, this, [this](int index) {
        if (index > 0)
            _controller->setInput(_previous->itemData(index).toString());
        _previous->setCurrentIndex(0);
    });

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _cards = new QWidget(_scroll);
    _cardList = new QVBoxLayout(_cards);
    _cardList->setContentsMargins(12, 12, 12, 12);
    _cardList->setSpacing(10);
    _busyRow = new QWidget(_cards);
    auto *busyLayout = new QHBoxLayout(_busyRow);
    busyLayout->setContentsMargins(4, 4, 4, 4);
    busyLayout->addWidget(new BusyIndicator(BvLook::seed, 16, _busyRow));
    _busyText = new QLabel(_busyRow);
    _busyText->setTextFormat(Qt::PlainText);
    _busyText->setWordWrap(true);
    busyLayout->addWidget(_busyText, 1);
    // The busy row and the stretch after it stay the last two items of this layout. _rebuildCards
    // counts on exactly these two when it clears the cards and inserts new ones by index.
    _cardList->addWidget(_busyRow);
    _cardList->addStretch(1);
    _scroll->setWidget(_cards);
    layout->addWidget(_scroll, 1);

    auto *inputRow = new QWidget(this);
    auto *inputLayout = new QHBoxLayout(inputRow);
    inputLayout->setContentsMargins(12, 6, 12, 10);
    _input = new QPlainTextEdit(inputRow);
    _input->setObjectName(QStringLiteral("aiInput"));
    // The filter sees Enter before the editor does, which is what allows it to submit instead of
    // adding a line, and it also reports changes of the field's width.
    _input->installEventFilter(this);
    _fitInput();
    // Sentences start with a capital letter, as typed on a phone: a small
    // letter just typed where one begins is made a capital.
    connect(_input, &QPlainTextEdit::textChanged, this, [this] {
        _fitInput();
        const QString text = _input->toPlainText();
        // Keeps the new text for the next change and gives back the previous one. This must happen
        // on each change, also the one made by the capital below, or the next comparison would
        // start from a stale text.
        const QString before = std::exchange(_inputText, text);
        const qsizetype typed = _input->textCursor().position() - 1;
        // True only when the new text is the old one with a single character added just before the
        // cursor. From "Oi. " to "Oi. t" the cursor is at 5, so typed is 4; the first 4 characters
        // match and nothing follows on either side. A paste of several characters, a deletion or a
        // replacement of equal length fails the size test and keeps its letters as they are.
        const bool oneTyped = text.size() == before.size() + 1 && typed >= 0 && typed < text.size()
            && QStringView(text).left(typed) == QStringView(before).left(typed)
            && QStringView(text).mid(typed + 1) == QStringView(before).mid(typed);
        if (oneTyped && text.at(typed).isLower() && AiController::startsSentence(text, typed)) {
            QTextCursor letter(_input->document());
            // Joins the capital to the edit that typed the letter, so one undo takes back both.
            // Ending the block fires textChanged again; the size is then unchanged, so oneTyped is
            // false and that inner call passes the text to the controller.
            letter.joinPreviousEditBlock();
            letter.setPosition(int(typed));
            letter.setPosition(int(typed) + 1, QTextCursor::KeepAnchor);
            letter.insertText(text.at(typed).toUpper());
            letter.endEditBlock();
            return; // the capital's own change hands the text on
        }
        _controller->setInput(text);
    });
    _send = new QPushButton(inputRow);
    _send->setObjectName(QStringLiteral("aiSend"));
    _send->setStyleSheet(BvLook::buttonSheet());
    _send->setFixedHeight(BvLook::Space::buttonHeight);
    _send->setDefault(true);
    connect(_send, &QPushButton::clicked, this, [this] { _sendInput(); });
    inputLayout->addWidget(_input, 1);
    inputLayout->addWidget(_send);
    layout->addWidget(inputRow);
}

bool AiScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A new width wraps the text differently, so the height is worked out again. The event itself
    // still goes on to the editor.
    if (watched == _input && event->type() == QEvent::Resize)
        _fitInput();
    // Enter submits; Shift+Enter starts a new line.
    if (watched == _input && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Covers the main Return key and the keypad's Enter. Only Shift is tested, so Ctrl+Enter
        // submits too. Returning true keeps the key from the editor, which would otherwise insert
        // a line break after the question was sent.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
            _sendInput();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AiScreen::_fitInput()
{
    // One to four lines high, as the text needs; beyond four it scrolls.
    const QFontMetrics metrics(_input->font());
    // The width left for text inside the document's margins, held to at least 1 because the
    // viewport can be very narrow before the first layout.
    const int width = std::max(1, _input->viewport()->width() - 2 * int(_input->document()->documentMargin()));
    int lines = 0;
    // Adds up the wrapped lines of each paragraph and stops once the sum passes the limit, so a
    // long paste is not measured to its end. Paragraphs of 1, 3 and 2 lines give 1, then 4, then
    // 6: past four, so the scroll bar is allowed and the height is held at four lines.
    for (QTextBlock block = _input->document()->begin(); block.isValid() && lines <= inputLines; block = block.next()) {
        const QRect room(0, 0, width, 100000);
        // An empty paragraph still takes up a line on screen, so it is measured as a blank.
        const QString text = block.text().isEmpty() ? QStringLiteral(" ") : block.text();
        lines += std::max(1, metrics.boundingRect(room, Qt::TextWordWrap, text).height() / metrics.lineSpacing());
    }
    // The scroll bar only where the text is longer than the field.
    _input->setVerticalScrollBarPolicy(lines > inputLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    lines = std::clamp(lines, 1, inputLines);
    const int frame = 2 * (_input->frameWidth() + int(_input->document()->documentMargin()));
    _input->setFixedHeight(lines * metrics.lineSpacing() + frame + 2);
}

void AiScreen::_sendInput()
{
    // send() takes its question from the controller's input, so the field's current text is handed
    // over first.
    _controller->setInput(_input->toPlainText());
    TaskStarter::start(this, _controller->send());
}

void AiScreen::_fillOptions()
{
    const auto fill = [](QComboBox *box, const QList<AiController::Option> &options, const QString &current) {
        box->clear();
        for (const auto &[key, label] : options)
            box->addItem(label, key); // shown as written, in every language
        // findData gives -1 for a key the list does not hold, for instance a module this user is
        // not offered; the box then shows its first entry. The controller's own value is not
        // changed by this.
        box->setCurrentIndex(std::max(0, box->findData(current)));
    };
    fill(_model, AiController::models(), _controller->model());
    fill(_program, AiController::programs(), _controller->program());
    fill(_theme, _controller->allowedModules(), _controller->module());
}

void AiScreen::_retranslate()
{
    _title->setText(FervText::tr(QStringLiteral("IA")));
    _undo->setToolTip(FervText::tr(QStringLiteral("Colocar a última pergunta no campo")));
    _bottom->setToolTip(FervText::tr(QStringLiteral("Ir para o fim da conversa")));
    _clear->setToolTip(FervText::tr(QStringLiteral("Limpar conversa")));
    // Paired by position with _captions, and the loop runs over that list: a further captioned box
    // in _build needs a further entry here, or the index runs past the end.
    const char *const captions[] = {"Modelo", "Programa", "Tema"};
    for (qsizetype i = 0; i < _captions.size(); ++i)
        _captions[i]->setText(FervText::tr(QString::fromUtf8(captions[i])));
    _input->setPlaceholderText(FervText::tr(QStringLiteral("Digite uma questão para a IA...")));
    _send->setText(FervText::tr(QStringLiteral("Enviar")));
    _fillOptions();
    // Revisions start at 0 and go up, so -1 matches none of them. This makes _refresh rebuild the
    // cards even though no message changed, as their tips and fixed texts are translated when a
    // card is built.
    _shownRevision = -1;
    _refresh();
}

void AiScreen::_refresh()
{
    const bool busy = _controller->busy();
    _undo->setEnabled(!_controller->lastQuestion().isEmpty());
    _clear->setEnabled(!busy);
    _send->setEnabled(!busy);
    // The menus only shape the question; the service decides what a user may ask.
    _program->setEnabled(_controller->level() == u"0");
    _theme->setEnabled(_controller->administrator());
    _model->setCurrentIndex(std::max(0, _model->findData(_controller->model())));
    _program->setCurrentIndex(std::max(0, _program->findData(_controller->program())));
    _theme->setCurrentIndex(std::max(0, _theme->findData(_controller->module())));

    const QStringList &previous = _controller->previousQuestions();
    // The list is filled anew on each refresh. When loading failed, the error takes the label's
    // place in entry 0, so it is visible without opening the list.
    _previous->clear();
    // Its label stands in the box, as no question is ever shown chosen.
    const QString previousLabel = _controller->previousQuestionsError()
        ? FervText::tr(*_controller->previousQuestionsError())
        : FervText::tr(QStringLiteral("Perguntas anteriores"));
    _previous->addItem(previousLabel);
    _previous->setAccessibleName(previousLabel);
    const QFontMetrics metrics(_previous->font());
    for (const QString &question : previous) {
        QString oneLine = question;
        oneLine.replace(u'\n', u' ');
        // Line breaks become blanks and the text is cut to 480 pixels for display only; the
        // untouched question goes along as the item's data and is what reaches the input field.
        _previous->addItem(metrics.elidedText(oneLine, Qt::ElideRight, 480), question);
    }
    _previous->setEnabled(!previous.isEmpty());

    _busyRow->setVisible(busy);
    _busyText->setText(_controller->progress().isEmpty() ? FervText::tr(QStringLiteral("Veyla está a responder..."))
                                                         : _controller->progress());
    // Progress texts and the busy flag also arrive through changed. Comparing revisions keeps
    // those refreshes from rebuilding the cards, which would lose a text selection in the
    // conversation.
    if (_shownRevision != _controller->revision())
        _rebuildCards();
}

void AiScreen::_rebuildCards()
{
    // Noted before the cards are built, so a later refresh with the same revision leaves them
    // alone.
    _shownRevision = _controller->revision();
    // Cards sit before the busy row and the stretch.
    while (_cardList->count() > 2) {
        QLayoutItem *item = _cardList->takeAt(0);
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            // Deleted later, not at once, because a rebuild can be set off by a click on a button
            // inside one of these cards, and that button's signal may still be running. Hiding and
            // detaching take the old card off the page meanwhile. The layout item does not own the
            // widget, so it is deleted separately.
            widget->deleteLater();
        }
        delete item;
    }
    const auto &messages = _controller->messages();
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QWidget *card = _card(i);
        // Message i goes to position i, which puts each card after the earlier ones and still
        // before the busy row. The layout gives the row its parent, as _card returns it without
        // one.
        _cardList->insertWidget(int(i), card);
        card->show();
    }
}

QWidget *AiScreen::_card(qsizetype index)
{
    // A reference into the controller's list, good only while the card is being built. The button
    // handlers therefore copy the texts they need, or keep the index.
    const AiMessage &message = _controller->messages().at(index);
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(row);
    card->setObjectName(QStringLiteral("aiCard"));
    card->setMaximumWidth(820);
    // The "#aiCard" selector limits the background and border to this frame; a rule without it
    // would also draw them around the labels inside.
    card->setStyleSheet(QStringLiteral("#aiCard { background: %1; border: 1px solid %2; border-radius: 10px; }")
                            .arg(BvLook::css(message.fromUser ? BvLook::Colour::userBubble : BvLook::Colour::base),
                                 BvLook::css(BvLook::Colour::cardBorder)));
    // The stretch stands on the left for a question and on the right for an answer, which pushes
    // them to opposite sides. At 1 to 4, a row 1000 wide gives the card about 800; from 820 on,
    // its maximum width stops it.
    if (message.fromUser)
        rowLayout->addStretch(1);
    rowLayout->addWidget(card, 4);
    if (!message.fromUser)
        rowLayout->addStretch(1);

    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 8, 12, 8);
    auto *header = new QLabel(message.fromUser ? _controller->session().utilizador : QStringLiteral("Veyla"), card);
    header->setTextFormat(Qt::PlainText);
    QFont bold = header->font();
    bold.setBold(true);
    header->setFont(bold);
    layout->addWidget(header);

    QString sources;
    // Only a service answer is drawn as HTML; a user's question with tags in it stays plain text.
    // `sources` stays empty on this path, so an HTML answer shows its sources in place and gets no
    // button for them.
    if (message.answer && AiController::hasHtmlTag(message.text)) {
        auto *browser = new SafeTextBrowser(card);
        browser->setObjectName(QStringLiteral("aiHtml"));
        browser->setAnswer(message.text);
        layout->addWidget(browser);
    } else {
        // A sources part is kept out of the card's text and held for the button below. Without one
        // the whole text is shown, and a message that is neither a question nor an answer, such as
        // the greeting, is translated first.
        const auto [main, rest] = AiController::splitSources(message.text);
        sources = rest;
        QString shown = main;
        if (rest.isEmpty())
            shown = (!message.fromUser && !message.answer) ? FervText::tr(message.text) : message.text;
        auto *body = _plain(BvAiService::plainText(shown), card);
        body->setObjectName(QStringLiteral("aiText"));
        layout->addWidget(body);
    }
    if (message.answer && message.answer->chartSpec)
        layout->addWidget(new BvAiChart(*message.answer->chartSpec, card));

    QPointer<AiScreen> self = this;
    // Messages that are neither a question nor an answer get no row of buttons.
    if (message.fromUser || message.answer) {
        auto *actions = new QHBoxLayout;
        actions->setSpacing(4);
        if (message.fromUser) {
            QToolButton *put = _action(QStringLiteral("copy"), FervText::tr(QStringLiteral("Colocar a pergunta no campo")), card);
            const QString text = message.text;
            connect(put, &QToolButton::clicked, this, [this, text] { _controller->setInput(text); });
            actions->addWidget(put);
        } else {
            const BvAiResponse &answer = *message.answer;
            QToolButton *copy = _action(QStringLiteral("copy"), FervText::tr(QStringLiteral("Copiar resposta")), card);
            // The whole answer is copied, including the sources that the card leaves out of its
            // text.
            const QString whole = message.text;
            connect(copy, &QToolButton::clicked, this,
                    [whole] { QApplication::clipboard()->setText(BvAiService::plainText(whole)); });
            actions->addWidget(copy);
            if (!answer.sql.isEmpty()) {
                QToolButton *sql = _action(QStringLiteral("database"), FervText::tr(QStringLiteral("Ver SQL usado")), card);
                sql->setObjectName(QStringLiteral("aiSql"));
                const QString text = answer.sql;
                connect(sql, &QToolButton::clicked, this, [self, text] {
                    TaskStarter::start(self, _details(self.data(), QStringLiteral("SQL usado"), text));
                });
                actions->addWidget(sql);
            }
            if (!sources.isEmpty()) {
                QToolButton *link = _action(QStringLiteral("link"), FervText::tr(QStringLiteral("Ver fontes e relevância")), card);
                link->setObjectName(QStringLiteral("aiSources"));
                connect(link, &QToolButton::clicked, this, [self, sources] {
                    TaskStarter::start(self, _details(self.data(), QStringLiteral("Fontes e relevância"), sources));
                });
                actions->addWidget(link);
            }
            // The button needs a file that is present and not empty. Its label is the file's name
            // as safeFileName returns it, or a general caption when the answer gives no name.
            if (answer.fileBytes && !answer.fileBytes->isEmpty()) {
                auto *save = new QToolButton(card);
                save->setObjectName(QStringLiteral("aiFile"));
                save->setIcon(_icon(QStringLiteral("download")));
                save->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                save->setText(answer.fileName && !answer.fileName->isEmpty()
                                  ? BvAiService::safeFileName(*answer.fileName)
                                  : FervText::tr(QStringLiteral("Guardar ficheiro")));
                // The index is the card's position when it was built. It keeps pointing at the
                // same message because a change of the messages raises the revision and so leads
                // to new cards.
                connect(save, &QToolButton::clicked, this,
                        [this, index] { TaskStarter::start(this, _controller->saveFile(index)); });
                actions->addWidget(save);
            }
            for (const bool like : {true, false}) {
                // A thumb, filled once the answer is rated so.
                const bool rated = message.rating == (like ? AiMessage::Rating::Like : AiMessage::Rating::Dislike);
                const QString thumb = QString::fromLatin1(like ? "thumb-up" : "thumb-down");
                QToolButton *rate = _action(rated ? thumb + QStringLiteral("-filled") : thumb,
                                            FervText::tr(like ? QStringLiteral("Gostei") : QStringLiteral("Não gostei")),
                                            card);
                rate->setObjectName(like ? QStringLiteral("aiLike") : QStringLiteral("aiDislike"));
                rate->setAccessibleName(rate->toolTip());
                rate->setCheckable(true);
                rate->setChecked(rated);
                connect(rate, &QToolButton::clicked, this, [this, rate, index, like] {
                    // Qt has already switched the checkable button by the time clicked arrives, so
                    // this switches it back. A dislike whose comment is then cancelled leaves no
                    // thumb looking pressed. It runs before the task starts, as rating may replace
                    // the card.
                    rate->setChecked(!rate->isChecked()); // shown from the rating once recorded
                    TaskStarter::start(this, _controller->rate(index, like));
                });
                actions->addWidget(rate);
            }
            if (answer.elapsedMs)
                actions->addWidget(_timing(answer, card));
        }
        // Takes up the spare width so that the buttons stay together on the left.
        actions->addStretch(1);
        layout->addLayout(actions);
    }
    if (message.note) {
        auto *note = new QLabel(FervText::tr(*message.note), card);
        note->setTextFormat(Qt::PlainText);
        note->setFont(bold);
        layout->addWidget(note);
    }
    return row;
}

void AiScreen::_toBottom()
{
    QPointer<AiScreen> self = this;
    // After the next frame, once the new card is laid out.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        // The bar's range is read here and not before the timer, since its maximum grows only when
        // the new card has been laid out. The animation is a child of the bar, so it ends with it,
        // and otherwise deletes itself when done.
        QScrollBar *bar = self->_scroll->verticalScrollBar();
        auto *animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(230);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

QCoro::Task<std::optional<QString>> AiScreen::_askComment()
{
    QPointer<AiScreen> self = this;
    // The dialog is a child of the screen, so closing the page during the wait destroys both. The
    // two pointers then read null after the co_await, and neither the dialog nor any member is
    // touched.
    QPointer<CommentDialog> dialog = new CommentDialog(this);
    const int result = co_await openDialog(dialog);
    std::optional<QString> comment;
    // Sending an empty field gives an empty text, which differs from the missing value of a
    // cancel. The text is copied out before the dialog is released.
    if (dialog && result == QDialog::Accepted)
        comment = dialog->text->toPlainText().trimmed();
    if (dialog)
        dialog->deleteLater();
    if (!self)
        co_return std::nullopt;
    co_return comment;
}
