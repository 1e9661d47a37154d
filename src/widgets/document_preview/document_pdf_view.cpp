#include "widgets/document_preview/document_pdf_view.h"

#include "platform/http_client.h"
#include "services/print/document_print.h"
#include "support/guarded_operation.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"

#include <QBuffer>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

DocumentPdfView::DocumentPdfView(QUrl url, QWidget *parent)
    : QWidget(parent), _url(std::move(url)), _buffer(new QBuffer(this)), _engine(PdfEngine::instance()),
      _message(new QLabel(this)), _busy(new BusyIndicator(BvLook::seed, 32)), _pages(new QStackedWidget(this))
{
    // Without the module there is only the message to show.
    if (_engine) {
        _pane = _engine->newPane(this);
        _pane.widget->setObjectName(QStringLiteral("pdfView"));
    }
    _message->setObjectName(QStringLiteral("pdfMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setTextFormat(Qt::PlainText);

    auto *waiting = new QWidget(_pages);
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(_busy, 0, Qt::AlignCenter);
    _pages->addWidget(waiting);
    if (_pane.widget)
        _pages->addWidget(_pane.widget);
    _pages->addWidget(_message);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);

    if (_engine) {
        _engine->watch(_pane.document, this, [this](PdfEngine::Status status) {
            if (status == PdfEngine::Status::ready)
                _setState(State::shown);
            else if (status == PdfEngine::Status::failed)
                _setState(State::failed);
        });
    }
    FervText::build(this, [this] { _retranslate(); });
    // The download starts at once, so that the server works while the
    // window is still being built and shown.
    if (!_url.isEmpty()) {
        _setState(State::loading);
        _load();
    }
}

DocumentPdfView::~DocumentPdfView()
{
    // A download still under way ends here; its failure is not shown.
    _closing = true;
    if (_download)
        _download->close();
    // The document reads from the buffer: let go of it first.
    if (_engine)
        _engine->release(_pane);
}

QString DocumentPdfView::messageText() const
{
    return _state == State::failed ? _message->text() : QString();
}

QCoro::Task<> DocumentPdfView::_load()
{
    _download = std::make_shared<HttpClient>(HttpClient::Pool::shared);
    QByteArray bytes;
    try {
        bytes = co_await whileAlive(this, loadDocumentPdf(_url, DocumentPrint::pdfTimeLimit, _download));
    } catch (const std::exception &) {
        // The reason may quote the address: only the fixed text is shown.
        if (!isOwnerGone(std::current_exception()) && !_closing)
            _setState(State::failed);
        co_return;
    }
    if (_closing)
        co_return;
    _show(std::move(bytes));
}

void DocumentPdfView::showBytes(QByteArray bytes)
{
    _setState(State::loading);
    _show(std::move(bytes));
}

void DocumentPdfView::_show(QByteArray bytes)
{
    if (!_engine) {
        _setState(State::failed);
        return;
    }
    // The buffer shares the bytes; no second copy is made.
    _engine->close(_pane.document);
    _buffer->close();
    _buffer->setData(bytes);
    bytes = QByteArray();
    _buffer->open(QIODevice::ReadOnly);
    _engine->load(_pane.document, _buffer);
    const PdfEngine::Status status = _engine->status(_pane.document);
    if (status == PdfEngine::Status::ready)
        _setState(State::shown);
    else if (status == PdfEngine::Status::failed)
        _setState(State::failed);
}

void DocumentPdfView::_setState(State state)
{
    if (_state == state)
        return;
    _state = state;
    switch (state) {
    case State::waiting:
    case State::loading:
        _pages->setCurrentIndex(0);
        break;
    case State::shown:
        _pages->setCurrentWidget(_pane.widget);
        break;
    case State::failed:
        _pages->setCurrentWidget(_message);
        break;
    }
    Q_EMIT stateChanged(state);
}

void DocumentPdfView::_retranslate()
{
    _message->setText(FervText::tr(QStringLiteral("Não foi possível carregar o PDF neste momento.")));
}
