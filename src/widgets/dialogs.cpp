#include "widgets/dialogs.h"

#include "platform/platform_slot.h"
#include "widgets/bv_look.h"
#include "widgets/completion.h"
#include "widgets/page_stack.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A plain message dialog; the caller adds the buttons.
QDialog *_messageDialog(QWidget *parent, const QString &title, const QString &text, QDialogButtonBox **buttons)
{
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    auto *layout = new QVBoxLayout(dialog);
    // A question put in its title alone still shows it: window managers may
    // not draw the title at all.
    const bool titleOnly = text.trimmed().isEmpty();
    auto *label = new QLabel(titleOnly ? title : text, dialog);
    if (titleOnly) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    label->setTextFormat(Qt::PlainText); // user text never becomes markup
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label);
    *buttons = new QDialogButtonBox(dialog);
    layout->addWidget(*buttons);
    QObject::connect(*buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(*buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return dialog;
}

// The card look of a frameless dialog: its corners cut off by a mask, which
// needs no compositor, and the white card with its border painted under
// its content.
class CardFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::Resize) {
            QPainterPath shape;
            shape.addRoundedRect(QRectF(dialog->rect()), BvLook::Radius::dialog, BvLook::Radius::dialog);
            dialog->setMask(QRegion(shape.toFillPolygon().toPolygon()));
        } else if (event->type() == QEvent::Paint) {
            QPainter painter(dialog);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(BvLook::Colour::paperBorder, 1.5));
            painter.setBrush(BvLook::Colour::base);
            painter.drawRoundedRect(QRectF(dialog->rect()).adjusted(0.75, 0.75, -0.75, -0.75),
                                    BvLook::Radius::dialog - 0.75, BvLook::Radius::dialog - 0.75);
        }
        return false;
    }
};

} // namespace

void drawDialogAsCard(QDialog *dialog)
{
    // Once: a second frame would paint the card twice.
    if (!dialog || dialog->property("bvCard").toBool())
        return;
    dialog->setProperty("bvCard", true);
    dialog->setWindowFlag(Qt::FramelessWindowHint);
    dialog->installEventFilter(new CardFrame(dialog));
}

QCoro::Task<int> openDialog(QDialog *dialog)
{
    if (!dialog)
        co_return int(QDialog::Rejected);
    Completion<int> done;
    auto complete = done.completer();
    QObject::connect(dialog, &QDialog::finished, dialog, [complete](int code) { complete(code); });
    QObject::connect(dialog, &QObject::destroyed, [complete] { complete(QDialog::Rejected); });
    if (PageStack *stack = PageStack::of(dialog->parentWidget()))
        stack->registerDialog(dialog);
    dialog->open();
    const int code = co_await done.wait();
    co_return code;
}

Dialogs::~Dialogs() = default;

std::shared_ptr<Dialogs> Dialogs::instance()
{
    return PlatformSlot<Dialogs, WidgetDialogs>::get();
}

void Dialogs::setInstance(std::shared_ptr<Dialogs> dialogs)
{
    PlatformSlot<Dialogs, WidgetDialogs>::set(std::move(dialogs));
}

QCoro::Task<bool> WidgetDialogs::confirm(QWidget *parent, QString title, QString text, QString confirmLabel,
                                         QString cancelLabel)
{
    const bool hadParent = parent != nullptr;
    QPointer<QWidget> guard = parent;
    QDialogButtonBox *buttons = nullptr;
    QPointer<QDialog> dialog = _messageDialog(parent, title, text, &buttons);
    buttons->addButton(cancelLabel, QDialogButtonBox::RejectRole);
    buttons->addButton(confirmLabel, QDialogButtonBox::AcceptRole)->setDefault(true);
    const int code = co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return code == QDialog::Accepted && (!hadParent || guard);
}

QCoro::Task<> WidgetDialogs::inform(QWidget *parent, QString title, QString text, QString closeLabel)
{
    QDialogButtonBox *buttons = nullptr;
    QPointer<QDialog> dialog = _messageDialog(parent, title, text, &buttons);
    buttons->addButton(closeLabel, QDialogButtonBox::AcceptRole)->setDefault(true);
    co_await openDialog(dialog);
    if (dialog)
        dialog->deleteLater();
}

void ScriptedDialogs::setNextAnswer(bool answer)
{
    _answers.append(answer);
}

QList<ScriptedDialogs::Question> ScriptedDialogs::asked() const
{
    return _asked;
}

void ScriptedDialogs::clear()
{
    _answers.clear();
    _asked.clear();
}

QCoro::Task<bool> ScriptedDialogs::confirm(QWidget *parent, QString title, QString text, QString confirmLabel,
                                           QString cancelLabel)
{
    _asked.append({title, text});
    const bool answer = _answers.isEmpty() ? true : _answers.takeFirst();
    co_return answer;
}

QCoro::Task<> ScriptedDialogs::inform(QWidget *parent, QString title, QString text, QString closeLabel)
{
    _asked.append({title, text});
    co_return;
}
