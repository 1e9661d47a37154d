/*
 * Lets the user pick a debt class from a list built from one table of codes and names, and hands
 * the code to a save callable given by the caller. The constructor fills the list and selects the
 * current class; saveChosen() then awaits the callable. While it runs, _saving locks the controls
 * and the dialog's own closing, so _refresh() must follow each change of that flag.
 */
#include "screens/finance/debt_class_dialog.h"

#include "services/client/brevant_error_text.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The dialog's order: green, black, red, blue.
const QList<std::pair<QString, QString>> _classTable{{QStringLiteral("A"), QStringLiteral("Verde")},
                                                  {QStringLiteral("D"), QStringLiteral("Preto")},
                                                  {QStringLiteral("C"), QStringLiteral("Vermelho")},
                                                  {QStringLiteral("B"), QStringLiteral("Azul")}};

} // namespace

// Gives the untranslated name, so a caller that shows it has to translate it. A code outside the
// table falls back to the name of class D: label("X") is "Preto".
QString DebtClassDialog::label(const QString &code)
{
    for (const auto &[known, name] : _classTable) {
        if (known == code)
            return name;
    }
    return QStringLiteral("Preto");
}

DebtClassDialog::DebtClassDialog(const QString &currentClass, Save save, QWidget *parent)
    : QDialog(parent), _save(std::move(save))
{
    setObjectName(QStringLiteral("debtClassDialog"));
    setModal(true);
    setWindowTitle(FervText::tr(QStringLiteral("Alterar classe")));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(FervText::tr(QStringLiteral("Alterar classe")), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    layout->addWidget(title);
    layout->addWidget(new QLabel(FervText::tr(QStringLiteral("Classe")), this));
    _classes = new QComboBox(this);
    _classes->setObjectName(QStringLiteral("classes"));
    // The code travels as item data, so chosenClass() does not depend on the translated text.
    for (const auto &[code, name] : _classTable)
        _classes->addItem(FervText::tr(name), code);
    layout->addWidget(_classes);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _cancel = new QPushButton(FervText::tr(QStringLiteral("Cancelar")), this);
    _ok = new QPushButton(FervText::tr(QStringLiteral("Gravar")), this);
    _ok->setObjectName(QStringLiteral("save"));
    _ok->setStyleSheet(BvLook::buttonSheet());
    // The sheet pads only sideways: the height is the shared buttons'.
    _ok->setFixedHeight(BvLook::Space::buttonHeight);
    buttons->addWidget(_cancel);
    buttons->addWidget(_ok);
    layout->addLayout(buttons);
    connect(_cancel, &QPushButton::clicked, this, &DebtClassDialog::reject);
    connect(_ok, &QPushButton::clicked, this, [this] { TaskStarter::start(this, saveChosen()); });
    choose(currentClass);
    _refresh();
}

QString DebtClassDialog::chosenClass() const
{
    return _classes->currentData().toString();
}

void DebtClassDialog::choose(const QString &code)
{
    // findData() gives -1 for an unknown code; "X" then selects D, which is at index 1 in the
    // table's order.
    const int at = _classes->findData(code);
    _classes->setCurrentIndex(at >= 0 ? at : _classes->findData(QStringLiteral("D")));
}

QString DebtClassDialog::errorText() const
{
    return _error->text();
}

QCoro::Task<> DebtClassDialog::saveChosen()
{
    if (_saving)
        co_return;
    // The dialog may be destroyed while the save is awaited; after that no member may be touched
    // until this local pointer has been tested.
    const QPointer<DebtClassDialog> self(this);
    _saving = true;
    _error->clear();
    _refresh();
    std::exception_ptr failure;
    std::optional<QString> notSaved;
    try {
        notSaved = co_await _save(chosenClass());
    } catch (...) {
        // Kept rather than shown here, so that a failed save also passes the test of `self` and
        // the unlocking below.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    _saving = false;
    _refresh();
    if (failure)
        _error->setText(BrevantErrorText::forDisplay(failure));
    else if (notSaved)
        _error->setText(*notSaved);
    else
        accept();
}

void DebtClassDialog::reject()
{
    // Escape and the window's close button also end in reject(), so a disabled Cancel button alone
    // would not keep the dialog open during a save.
    if (!_saving)
        QDialog::reject();
}

void DebtClassDialog::_refresh()
{
    _classes->setEnabled(!_saving);
    _cancel->setEnabled(!_saving);
    _ok->setEnabled(!_saving);
}
