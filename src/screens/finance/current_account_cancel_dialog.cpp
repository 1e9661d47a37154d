#include "screens/finance/current_account_cancel_dialog.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "services/client/brevant_service.h"
#include "services/finance/finance_document.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

CurrentAccountCancelDialog::CurrentAccountCancelDialog(std::shared_ptr<BrevantService> service,
                                                       BrevantSession session, const Row &row, QWidget *parent)
    : QDialog(parent), _service(std::move(service)), _session(std::move(session)),
      _document(row.value(u"Documento", QString())), _reasonText(row.value(u"Motivo_Estado", QString())),
      _cancelled(financeFlag(row.value(u"Anulado"))), _system(financeFlag(row.value(u"Sistema"))),
      _settled(financeFlag(row.value(u"Abatido")))
{
    setObjectName(QStringLiteral("cancelDialog"));
    setModal(true);
    setFixedWidth(512);
    setWindowTitle(FervText::tr(QStringLiteral("Anular documento")));
    setStyleSheet(QStringLiteral("QDialog { background: %1; }").arg(BvLook::css(BvLook::Colour::base)));
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(FervText::tr(QStringLiteral("Anular documento")), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: bold;"));
    layout->addWidget(title);
    auto *line = new QLabel(row.value(u"Descricao", QString()), this);
    line->setTextFormat(Qt::PlainText);
    line->setStyleSheet(QStringLiteral("font-size: 11px; color: %1;").arg(BvLook::css(BvLook::Colour::mutedText)));
    layout->addWidget(line);
    auto *rule = new QFrame(this);
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);
    auto *notice = new QLabel(FervText::tr(QStringLiteral(
                                  "Só será anulado se, e só se, não estiver associado a outro documento, por exemplo "
                                  "um recibo, nem tiver sido dado como pago.")),
                              this);
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("background: %1; padding: 8px; border-radius: 6px;")
                              .arg(BvLook::css(BvLook::Colour::noticeAmber)));
    layout->addWidget(notice);
    if (_system || _settled) {
        auto *blocked = new QLabel(
            FervText::tr(QStringLiteral("Pago / abatido ou documento de sistema: não pode ser anulado por aqui.")), this);
        blocked->setObjectName(QStringLiteral("blocked"));
        blocked->setWordWrap(true);
        layout->addWidget(blocked);
    }
    auto *situationRow = new QHBoxLayout;
    auto *situationLabel = new QLabel(FervText::tr(QStringLiteral("Situação")), this);
    situationLabel->setFixedWidth(110);
    _situation = new QComboBox(this);
    _situation->setObjectName(QStringLiteral("situation"));
    _situation->addItem(FervText::tr(QStringLiteral("Não anulado")), QStringLiteral("0"));
    _situation->addItem(FervText::tr(QStringLiteral("Anulado")), QStringLiteral("1"));
    setSituation(_cancelled || canCancelHere() ? QStringLiteral("1") : QStringLiteral("0"));
    situationRow->addWidget(situationLabel);
    situationRow->addWidget(_situation, 1);
    layout->addLayout(situationRow);
    auto *reasonRow = new QHBoxLayout;
    auto *reasonLabel = new QLabel(FervText::tr(QStringLiteral("Motivo")), this);
    reasonLabel->setFixedWidth(110);
    _reason = new QLineEdit(_reasonText, this);
    _reason->setObjectName(QStringLiteral("reason"));
    _reason->setMaxLength(50);
    connect(_reason, &QLineEdit::textEdited, this, [this](const QString &text) { _reasonText = text.trimmed(); });
    reasonRow->addWidget(reasonLabel);
    reasonRow->addWidget(_reason, 1);
    layout->addLayout(reasonRow);
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("error"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::fieldError)));
    _error->hide();
    layout->addWidget(_error);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _close = new QPushButton(FervText::tr(QStringLiteral("Fechar")), this);
    _confirm = new QPushButton(this);
    _confirm->setObjectName(QStringLiteral("confirm"));
    _confirm->setStyleSheet(BvLook::buttonSheet());
    buttons->addWidget(_close);
    buttons->addWidget(_confirm);
    layout->addLayout(buttons);
    connect(_close, &QPushButton::clicked, this, &CurrentAccountCancelDialog::reject);
    connect(_confirm, &QPushButton::clicked, this, [this] { TaskStarter::start(this, cancelDocument()); });
    _refresh();
}

QString CurrentAccountCancelDialog::situation() const
{
    const QString value = _situation->currentData().toString();
    return value.isEmpty() ? QStringLiteral("1") : value;
}

void CurrentAccountCancelDialog::setSituation(const QString &value)
{
    _situation->setCurrentIndex(_situation->findData(value));
}

void CurrentAccountCancelDialog::setReason(const QString &text)
{
    _reason->setText(text);
    _reasonText = text.trimmed();
}

QString CurrentAccountCancelDialog::errorText() const
{
    return _error->isVisibleTo(this) ? _error->text() : QString();
}

void CurrentAccountCancelDialog::_setError(const QString &text)
{
    _error->setText(text);
    _error->setVisible(!text.isEmpty());
}

QCoro::Task<> CurrentAccountCancelDialog::cancelDocument()
{
    if (_busy || !canCancelHere())
        co_return;
    if (situation() != u"1") {
        _setError(BrevantErrorText::localize(QStringLiteral("Selecione a situação Anulado."),
                                             BrevantException::invalidRequest));
        co_return;
    }
    if (_reasonText.size() <= 5) {
        _setError(FervText::tr(QStringLiteral("Indique um motivo com mais de 5 caracteres.")));
        co_return;
    }
    const QPointer<CurrentAccountCancelDialog> self(this);
    _busy = true;
    _setError({});
    _refresh();
    const QString document = _document.trimmed();
    try {
        BrevantExecuteOptions options;
        options.query = document;
        options.fields = Row{{QStringLiteral("Documento"), document}, {QStringLiteral("Motivo"), _reasonText}};
        QCoro::Task<RowList> task = _service->execute(_session, QStringLiteral("Document.Cancel"), options);
        const RowList reply = co_await std::move(task);
        bool confirmed = false;
        for (const Row &row : reply)
            confirmed = confirmed || (row.value(u"Documento").trimmed() == document && financeFlag(row.value(u"Anulado")));
        if (!confirmed)
            throw BrevantException(QStringLiteral("O servidor não confirmou a anulação."),
                                   BrevantException::serviceError);
        if (!self)
            co_return;
        _changed = true;
        _busy = false;
        accept();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        _busy = false;
        _setError(BrevantErrorText::forDisplay(error));
        _refresh();
    }
}

void CurrentAccountCancelDialog::reject()
{
    if (!_busy)
        QDialog::reject();
}

void CurrentAccountCancelDialog::_refresh()
{
    _situation->setEnabled(!_busy);
    _reason->setEnabled(!_busy && canCancelHere());
    _close->setEnabled(!_busy);
    _confirm->setEnabled(!_busy && canCancelHere());
    _confirm->setText(FervText::tr(_busy ? QStringLiteral("A anular…") : QStringLiteral("Anular")));
}
