/*
 * Builds the editor dialog for one linked line from the form that belongs to its kind, so the
 * number fields, flags and remark box exist only where that form asks for them. Edits go straight
 * into _state, which also does the checking; the widgets hold no rules of their own beyond the
 * remark's length. Saving asks the state for a row and closes the dialog only when there is one.
 * Widgets are created without wording, and _retranslate fills it in, also after an article is
 * chosen.
 */
#include "screens/catalog/catalog_line_editor_dialog.h"

#include "screens/catalog/catalog_line_panel.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

int _width(CatalogLinkKind kind, const QWidget *parent)
{
    switch (kind) {
    case CatalogLinkKind::component:
        return 720;
    case CatalogLinkKind::compatible:
        return 540;
    case CatalogLinkKind::industry:
        break;
    }
    // The industrialisation editor follows the program's window, less 80.
    const QScreen *screen = QGuiApplication::primaryScreen();
    // The width comes from the parent's top-level window, else the primary screen, else a plain
    // 1000.
    const int room = parent ? parent->window()->width() : (screen ? screen->availableGeometry().width() : 1000);
    // A room of 1000 gives 920, 800 gives 720, and 300 would give 220 but is held at 240.
    return qBound(240, room - 80, 920);
}

// Every kind but component yields the second word, so _retranslate calls this only after the
// industry case is dealt with.
QString _word(CatalogLinkKind kind)
{
    return FervText::tr(kind == CatalogLinkKind::component ? QStringLiteral("componente")
                                                           : QStringLiteral("compatível"));
}

} // namespace

CatalogLineEditorDialog::CatalogLineEditorDialog(CatalogLinkKind kind, std::optional<Row> line,
                                                 CatalogArticlePickerState::Search search,
                                                 std::optional<QString> exclude, std::optional<Row> typed,
                                                 QWidget *parent)
    : QDialog(parent)
    , _kind(kind)
    , _state(CatalogLinksController::form(kind), std::move(line), std::move(typed))
    , _search(std::move(search))
    , _exclude(std::move(exclude))
{
    // _state is already built here from the line and the typed values; the widgets below take
    // their starting contents from it.
    resize(_width(kind, parent), 360);
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    auto *layout = new QVBoxLayout(content);
    _article = new QPushButton;
    _article->setObjectName(QStringLiteral("line-article"));
    _article->setIcon(ShippedIcon::icon(QStringLiteral("search")));
    _article->setEnabled(!_state.editing());
    connect(_article, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _pickArticle()); });
    layout->addWidget(_article);

    const CatalogLineForm &form = _state.form();
    // Without numbers or flags no container is added, which would leave an empty gap in the
    // layout.
    if (!form.numbers.isEmpty() || !form.flags.isEmpty()) {
        auto *fields = new QWidget;
        auto *flow = new FlowLayout(fields);
        for (const CatalogLineForm::Number &number : form.numbers) {
            auto *box = new QWidget;
            box->setFixedWidth(165);
            auto *boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(0, 0, 0, 0);
            auto *label = new QLabel;
            // The starting text goes in before textChanged is connected, so opening the dialog
            // does not count as an edit.
            auto *edit = new QLineEdit(_state.text(number.key));
            edit->setObjectName(QStringLiteral("line-number-") + number.key);
            edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            QLabel *error = CatalogLinePanel::fieldMessage(QStringLiteral("line-error-") + number.key);
            // The key is captured by value because the handler outlives the loop. The text is
            // stored first and the message's visibility read from the state afterwards, so it
            // reflects the new text.
            connect(edit, &QLineEdit::textChanged, this, [this, key = number.key, error](const QString &text) {
                _state.setText(key, text);
                error->setVisible(_state.invalid().contains(key));
            });
            boxLayout->addWidget(label);
            boxLayout->addWidget(edit);
            boxLayout->addWidget(error);
            flow->addWidget(box);
            _labels.insert(number.key, label);
            _numbers.insert(number.key, edit);
            _errors.insert(number.key, error);
        }
        for (const QString &key : form.flags) {
            auto *check = new QCheckBox;
            check->setObjectName(QStringLiteral("line-flag-") + key);
            // Set before the connection below, for the same reason as the number texts.
            check->setChecked(_state.flag(key));
            connect(check, &QCheckBox::toggled, this, [this, key](bool on) { _state.setFlag(key, on); });
            flow->addWidget(check);
            _flags.insert(key, check);
        }
        layout->addWidget(fields);
    }
    if (form.remark) {
        _remarkLabel = new QLabel;
        layout->addWidget(_remarkLabel);
        _remark = new QPlainTextEdit(_state.text(QStringLiteral("Observacoes")));
        _remark->setObjectName(QStringLiteral("line-remark"));
        // Room for four lines of the current font plus 12 pixels: a line spacing of 16 gives a
        // height of 76.
        _remark->setFixedHeight(_remark->fontMetrics().lineSpacing() * 4 + 12);
        connect(_remark, &QPlainTextEdit::textChanged, this, [this] {
            QString text = _remark->toPlainText();
            // setPlainText fires textChanged again, so this handler runs nested once. The nested
            // run finds the text at the limit, skips the cut and stores it, which ends the
            // recursion. The cursor is moved because setPlainText puts it back at the start.
            if (text.size() > CatalogLineEditorState::remarkLength) {
                text.truncate(CatalogLineEditorState::remarkLength);
                _remark->setPlainText(text);
                _remark->moveCursor(QTextCursor::End);
            }
            _state.setText(QStringLiteral("Observacoes"), text);
        });
        layout->addWidget(_remark);
    }
    // Takes up the spare height so that the fields stay together at the top.
    layout->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    auto *buttons = new QDialogButtonBox;
    _cancel = buttons->addButton(QString(), QDialogButtonBox::RejectRole);
    _save = buttons->addButton(QString(), QDialogButtonBox::AcceptRole);
    _save->setObjectName(QStringLiteral("line-save"));
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Wired to save() and not to accept(), so a failed check leaves the dialog open.
    connect(_save, &QPushButton::clicked, this, &CatalogLineEditorDialog::save);
    outer->addWidget(buttons);
    // Must stay last: _retranslate uses the buttons and the labels in the hashes without checking
    // that they exist.
    FervText::build(this, [this] { _retranslate(); });
}

void CatalogLineEditorDialog::_retranslate()
{
    const bool industry = _kind == CatalogLinkKind::industry;
    if (industry)
        setWindowTitle(FervText::tr(_state.editing() ? QStringLiteral("Alterar industrialização")
                                                     : QStringLiteral("Nova industrialização")));
    else if (_state.editing())
        setWindowTitle(FervText::tr(QStringLiteral("Alterar componente")));
    else
        setWindowTitle(FervText::format(QStringLiteral("Novo {p0}"), {_word(_kind)}));
    const QString placeholder = industry ? QStringLiteral("Referência indústria · escolher artigo")
                                         : QStringLiteral("Escolher artigo (pesquisa ao 3.º carácter)");
    // A button reads "&" as a shortcut mark: the description is shown as written.
    _article->setText(_state.description().isEmpty() ? FervText::tr(placeholder)
                                                     : QString(_state.description()).replace(u'&', QStringLiteral("&&")));
    // Labels and messages are looked up by the form's keys; the constructor inserted one of each
    // for every number, so value() does not give null here.
    for (const CatalogLineForm::Number &number : _state.form().numbers) {
        _labels.value(number.key)->setText(FervText::tr(number.label));
        _errors.value(number.key)->setText(FervText::tr(QStringLiteral("Número inválido")));
    }
    // A flag's key doubles as the source text of its caption.
    for (auto it = _flags.cbegin(); it != _flags.cend(); ++it)
        it.value()->setText(FervText::tr(it.key()));
    // Null when the form has no remark.
    if (_remarkLabel)
        _remarkLabel->setText(FervText::tr(QStringLiteral("Observações")));
    _cancel->setText(FervText::tr(QStringLiteral("Cancelar")));
    _save->setText(FervText::tr(QStringLiteral("Gravar")));
}

void CatalogLineEditorDialog::choose(const Row &article)
{
    _state.choose(article);
    // The button shows the article's description, so its text is built again.
    _retranslate();
}

QCoro::Task<> CatalogLineEditorDialog::_pickArticle()
{
    // The dialog can be destroyed while the picker is open, so it is checked before choose()
    // touches it. A cancelled picker leaves the present article as it was.
    const QPointer<CatalogLineEditorDialog> self(this);
    const std::optional<Row> picked = co_await showCatalogArticlePicker(this, _search, _exclude);
    if (self && picked)
        choose(*picked);
}

void CatalogLineEditorDialog::save()
{
    // The state's save() comes first; the messages and the article check below read what it leaves
    // behind.
    _result = _state.save();
    for (auto it = _errors.cbegin(); it != _errors.cend(); ++it)
        it.value()->setVisible(_state.invalid().contains(it.key()));
    // A missing article has no message label of its own, so it is told in a toast.
    if (_state.check() == CatalogLineEditorState::Check::noArticle) {
        Toast::show(this, FervText::tr(QStringLiteral("Escolha um artigo.")));
        return;
    }
    // With an invalid number there is no result: the dialog stays open and its messages show where
    // to look.
    if (_result)
        accept();
}

QCoro::Task<std::optional<Row>> showCatalogLineEditor(QWidget *parent, CatalogLinkKind kind, std::optional<Row> line,
                                                      CatalogArticlePickerState::Search search,
                                                      std::optional<QString> exclude, std::optional<Row> typed)
{
    // Not a coroutine itself: it creates the dialog at once and passes on the task made by
    // editorResult.
    return CatalogLinePanel::editorResult(new CatalogLineEditorDialog(
        kind, std::move(line), std::move(search), std::move(exclude), std::move(typed), parent));
}
