#include "widgets/document_preview/document_pdf_view.h"

#include "services/print/document_print.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"

#include <QBuffer>
#include <QLabel>
#include <QPdfDocument>
#include <QPdfView>
#include <QPointer>
#include <QScroller>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtDebug>

DocumentPdfView::DocumentPdfView(QUrl url, QWidget *parent)
    : QWidget(parent), _url(std::move(url)), _buffer(new QBuffer(this)), _document(new QPdfDocument(this)),
      _view(new QPdfView(this)), _message(new QLabel(this)), _busy(new BusyIndicator(BvLook::seed, 32)),
      _pages(new QStackedWidget(this))
{
    _view->setObjectName(QStringLiteral("pdfView"));
    _view->setPageMode(QPdfView::PageMode::MultiPage);
    _view->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    _view->setDocument(_document);
    _message->setObjectName(QStringLiteral("pdfMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setTextFormat(Qt::PlainText);

    auto *waiting = new QWidget(_pages);
    auto *waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(_busy, 0, Qt::AlignCenter);
    _pages->addWidget(waiting);
    _pages->addWidget(_view);
    _pages->addWidget(_message);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_pages);

    connect(_document, &QPdfDocument::statusChanged, this, [this](QPdfDocument::Status status) {
        if (status == QPdfDocument::Status::Ready)
            _setState(State::shown);
        else if (status == QPdfDocument::Status::Error)
            _setState(State::failed);
    });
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
    // The document reads from the buffer: let go of it first.
    _view->setDocument(nullptr);
    _document->close();
    // The view's flick scroller is otherwise never released.
    QScroller::ungrabGesture(_view->viewport());
}

QString DocumentPdfView::messageText() const
{
    return _state == State::failed ? _message->text() : QString();
}

QCoro::Task<> DocumentPdfView::_load()
{
    QPointer<DocumentPdfView> self = this;
    QByteArray bytes;
    try {
        bytes = co_await loadDocumentPdf(_url);
    } catch (const std::exception &) {
        // The reason may quote the address: only the fixed text is shown.
        if (self)
            _setState(State::failed);
        co_return;
    }
    if (!self)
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
    // The buffer shares the bytes; no second copy is made.
    _document->close();
    _buffer->close();
    _buffer->setData(bytes);
    bytes = QByteArray();
    _buffer->open(QIODevice::ReadOnly);
    _document->load(_buffer);
    if (_document->status() == QPdfDocument::Status::Ready)
        _setState(State::shown);
    else if (_document->status() == QPdfDocument::Status::Error)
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
        _pages->setCurrentWidget(_view);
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
