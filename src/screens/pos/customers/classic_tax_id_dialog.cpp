/*
 * Builds a small modal form around one line edit and lets the save button and the Enter key end it
 * through the same accept call. The dialog checks nothing itself, so an empty text is accepted
 * too. A caller reads value() after an accepted result and before the dialog is destroyed, because
 * the text is kept only in the field.
 */
#include "screens/pos/customers/classic_tax_id_dialog.h"

#include "texts/pos_text.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ClassicTaxIdDialog::ClassicTaxIdDialog(const QString &current, QWidget *parent) : QDialog(parent)
{
    const PosText t = PosText::of();
    setWindowTitle(t.ui(QStringLiteral("taxpayer")));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    _field = new QLineEdit(current);
    _field->setObjectName(QStringLiteral("tax-id-field"));
    _field->setInputMethodHints(Qt::ImhNoPredictiveText);
    auto *caption = new QLabel(t.ui(QStringLiteral("taxId")));
    // Plain text shows a translated caption literally, even if it contains characters that look
    // like markup.
    caption->setTextFormat(Qt::PlainText);
    caption->setBuddy(_field);
    form->addRow(caption, _field);
    layout->addLayout(form);

    auto *buttons = new QDialogButtonBox;
    _cancel = buttons->addButton(t.ui(QStringLiteral("cancel")), QDialogButtonBox::RejectRole);
    _save = buttons->addButton(t.ui(QStringLiteral("save")), QDialogButtonBox::AcceptRole);
    _save->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Submitting the field saves, as the button does.
    connect(_field, &QLineEdit::returnPressed, this, &QDialog::accept);
    // With the whole number selected, the first key typed replaces it.
    _field->selectAll();
    _field->setFocus();
}

QString ClassicTaxIdDialog::value() const
{
    return _field->text().trimmed();
}
