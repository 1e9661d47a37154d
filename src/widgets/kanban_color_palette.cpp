/*
 * Lets the user pick a colour, with the text field as the single source of the result. Tapping a
 * swatch only writes its hex into the field, and typing changes the same field, so save() has one
 * value to check and colour() one value to read. showKanbanColorPalette() wraps the dialog's whole
 * life: it creates it, waits for it to close, takes the colour if it was accepted and then has it
 * deleted.
 */
#include "widgets/kanban_color_palette.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/dialogs.h"
#include "widgets/flow_layout.h"
#include "widgets/kanban_card_colors.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// The initial text goes into the field unchecked; a bad one is only reported when the user saves.
KanbanColorPalette::KanbanColorPalette(const QString &initial, const QString &title, QWidget *parent)
    : QDialog(parent), _field(new QLineEdit(initial, this)), _error(new QLabel(this))
{
    setObjectName(QStringLiteral("kanban-palette"));
    setWindowTitle(title);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(BvLook::scaled(heading->font(), BvLook::FontSize::dialogTitle, true));
    layout->addWidget(heading);

    auto *swatches = new QWidget(this);
    swatches->setFixedWidth(320);
    // With swatches 32 wide and gaps of 8, eight take 8 * 32 + 7 * 8 = 312 of the 320 pixels and a
    // ninth would need 352, so thirteen swatches make lines of eight and five.
    auto *flow = new FlowLayout(swatches, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const QString &hex : kanbanPaletteSwatches()) {
        auto *swatch = new QToolButton(swatches);
        swatch->setObjectName(QStringLiteral("kanban-palette-") + hex);
        swatch->setToolTip(hex);
        swatch->setFixedSize(32, 32);
        swatch->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 6px; }")
                .arg(hex, BvLook::css(BvLook::Colour::inactiveMark)));
        // The hex is captured by value, so the handler does not depend on the loop's reference.
        connect(swatch, &QToolButton::clicked, this, [this, hex] { _field->setText(hex); });
        flow->addWidget(swatch);
    }
    layout->addWidget(swatches);
    layout->addSpacing(16);

    auto *caption = new QLabel(FervText::tr(QStringLiteral("Cor (#RRGGBB)")), this);
    caption->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::captionText)));
    layout->addWidget(caption);
    caption->setBuddy(_field);
    _field->setObjectName(QStringLiteral("kanban-palette-hex"));
    layout->addWidget(_field);
    _error->setObjectName(QStringLiteral("kanban-palette-error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1").arg(BvLook::css(BvLook::Colour::fieldError)));
    _error->hide();
    layout->addWidget(_error);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *cancel = buttons->addButton(FervText::tr(QStringLiteral("Cancelar")), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("kanban-palette-cancel"));
    QPushButton *save = buttons->addButton(FervText::tr(QStringLiteral("Gravar")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("kanban-palette-save"));
    save->setDefault(true);
    // Gravar checks the field first; only a valid colour closes.
    disconnect(buttons, &QDialogButtonBox::accepted, nullptr, nullptr);
    // Connected to the button itself: the box's accepted signal leads nowhere, so save() alone
    // decides whether the dialog closes.
    connect(save, &QPushButton::clicked, this, &KanbanColorPalette::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Reads the field whatever its state, so the text is known to be a valid colour only after save()
// has accepted it. "#1b7485" comes back as "#1B7485".
QString KanbanColorPalette::colour() const
{
    return _field->text().toUpper();
}

QString KanbanColorPalette::errorText() const
{
    // isHidden() tells whether the label itself was hidden, so the text is also given while the
    // dialog as a whole is not on screen.
    return _error->isHidden() ? QString() : _error->text();
}

void KanbanColorPalette::save()
{
    // The text is not trimmed: a space before or after the colour makes it invalid.
    if (!isKanbanHexColour(_field->text())) {
        _error->setText(
            BrevantErrorText::localize(QStringLiteral("Indique uma cor válida."), BrevantException::invalidRequest));
        _error->show();
        return;
    }
    // Clears the message of an earlier failed try, so errorText() is empty again.
    _error->hide();
    accept();
}

// The texts are taken by value because the coroutine keeps its own copies while it is suspended;
// references could outlive the caller's strings.
QCoro::Task<std::optional<QString>> showKanbanColorPalette(QWidget *parent, QString initial, QString title)
{
    // The dialog is a child of the parent and may be destroyed with it during the wait. The
    // pointer then turns null, and the result is none.
    QPointer<KanbanColorPalette> dialog = new KanbanColorPalette(initial, title, parent);
    const int code = co_await openDialog(dialog);
    std::optional<QString> chosen;
    if (dialog) {
        if (code == QDialog::Accepted)
            chosen = dialog->colour();
        dialog->deleteLater();
    }
    co_return chosen;
}
