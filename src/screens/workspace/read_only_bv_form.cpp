/*
 * Shows one record as a card of captioned fields that can be read but not edited, with a button
 * that runs the caller's callback. The constructor keeps the title, record and callback and makes
 * one scroll area; _build fills that area from fields(), which picks the entries to show and gets
 * each caption from label(). A language change runs _build again, replacing the whole content from
 * the stored record, so a pointer to a widget inside the card must not be kept across it.
 */
#include "screens/workspace/read_only_bv_form.h"

#include "texts/ferv_text.h"
#include "texts/pos_locale_controller.h"
#include "widgets/bv_look.h"
#include "widgets/flow_layout.h"
#include "widgets/panel_rebuild.h"
#include "widgets/scroll_to_top.h"

#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

ReadOnlyBvForm::ReadOnlyBvForm(QString title, Row record, std::function<void()> back, QWidget *parent)
    : QWidget(parent), _title(std::move(title)), _record(std::move(record)), _back(std::move(back))
{
    setObjectName(QStringLiteral("read-only-card"));
    // A record taller than the pane scrolls, its last field and "VOLTAR"
    // within reach, nothing squeezed.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("read-only-scroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll);
    // Needs _scroll in place, since the build starts by taking the old content out of it.
    _build();
    connect(PosLocaleController::instance(), &PosLocaleController::languageChanged, this, &ReadOnlyBvForm::_build);
}

// Gives the caption for a record key. A key without an entry comes back as it is, so an unlisted
// column still gets a caption.
QString ReadOnlyBvForm::label(const QString &key)
{
    static const QHash<QString, QString> labels{
        {"Documento", "Documento"},
        {"Numero", "Número"},
        {"Codigo", "Código"},
        {"Tipo", "Tipo"},
        {"Serie", "Série"},
        {"Data", "Data"},
        {"Data_Documento", "Data"},
        {"Data_Entrega", "Data Entrega"},
        {"Data_Vencimento", "Vencimento"},
        {"Vencimento", "Vencimento"},
        {"Entidade", "Entidade"},
        {"Cliente", "Cliente"},
        {"Fornecedor", "Fornecedor"},
        {"Nome", "Nome"},
        {"Descricao", "Descrição"},
        {"Morada", "Morada"},
        {"Endereco", "Endereço"},
        {"Estado", "Estado"},
        {"Situacao", "Situação"},
        {"Valor", "Valor"},
        {"Saldo", "Saldo"},
        {"Debito", "Débito"},
        {"Credito", "Crédito"},
        {"Moeda", "Moeda"},
        {"Observacoes", "Observações"},
    };
    return labels.value(key, key);
}

// Keeps the record's own order and leaves out "Total" and values that are blank after trimming; a
// kept value is passed on untrimmed. "Observacoes" becomes 680 wide with 4 lines, "Morada" 680
// with 1, and "Nome" 220 with 1.
QList<ReadOnlyBvForm::Field> ReadOnlyBvForm::fields(const Row &record)
{
    QList<Field> fields;
    for (const auto &[key, value] : record.entries()) {
        if (key == u"Total" || value.trimmed().isEmpty())
            continue;
        const bool notes = key == u"Observacoes";
        const bool wide = notes || key == u"Morada" || key == u"Endereco";
        fields.append(Field{key, label(key), value, wide ? 680 : 220, notes ? 4 : 1});
    }
    return fields;
}

QScrollArea *ReadOnlyBvForm::scrollArea() const
{
    return _scroll;
}

void ReadOnlyBvForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Opened from a list scrolled down: the card starts at its top.
    if (!_shown && !event->spontaneous()) {
        _shown = true;
        scrollToTop(_scroll);
    }
}

void ReadOnlyBvForm::_build()
{
    // takeWidget hands ownership back, so the old content must be disposed of here. On the first
    // build it returns null.
    PanelRebuild::retire(_scroll->takeWidget());
    auto *content = new QWidget;
    auto *outer = new QVBoxLayout(content);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(18);

    auto *inner = new QWidget;
    auto *card = new QVBoxLayout(inner);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(14);
    // _title stays untranslated, so each rebuild can translate it afresh.
    auto *title = new QLabel(FervText::tr(_title));
    title->setObjectName(QStringLiteral("read-only-title"));
    title->setTextFormat(Qt::PlainText);
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.5);
    font.setWeight(QFont::ExtraBold);
    title->setFont(font);
    card->addWidget(title);
    auto *flowHost = new QWidget;
    auto *flow = new FlowLayout(flowHost, 12, 12);
    for (const Field &field : fields(_record)) {
        auto *box = new QWidget;
        box->setObjectName(QStringLiteral("field-") + field.key);
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto *caption = new QLabel(FervText::tr(field.label));
        // A caption may be a raw record key, so it must not be read as rich text.
        caption->setTextFormat(Qt::PlainText);
        caption->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::captionText)));
        column->addWidget(caption);
        if (field.lines > 1) {
            auto *text = new QPlainTextEdit(field.value);
            text->setReadOnly(true);
            // With a line spacing of 16, four lines give 4 * 16 + 14 = 78 pixels; longer notes
            // scroll inside the box.
            text->setFixedHeight(text->fontMetrics().lineSpacing() * field.lines + 14);
            // The caption names the field for assistive tools.
            text->setAccessibleName(caption->text());
            column->addWidget(text);
        } else {
            auto *text = new QLineEdit(field.value);
            text->setReadOnly(true);
            // Shows the start of a value too long for the box, not its end.
            text->setCursorPosition(0);
            text->setAccessibleName(caption->text());
            caption->setBuddy(text);
            column->addWidget(text);
        }
        box->setFixedWidth(field.width);
        flow->addWidget(box);
    }
    card->addWidget(flowHost);
    outer->addWidget(bvPaper(inner));

    auto *back = bvButton(
        QStringLiteral("VOLTAR"),
        [this] {
            // Calling an empty std::function would throw, so without a callback the button does
            // nothing.
            if (_back)
                _back();
        },
        true);
    back->setObjectName(QStringLiteral("read-only-back"));
    back->setFixedWidth(110);
    outer->addWidget(back, 0, Qt::AlignHCenter);
    // Room to spare goes below: a layout aligned to the top would give the
    // fields' flow its one-line height and cut the lines below it.
    outer->addStretch();
    // Set last, because QScrollArea needs the content's layout in place first; it then owns the
    // content until the next rebuild.
    _scroll->setWidget(content);
}
