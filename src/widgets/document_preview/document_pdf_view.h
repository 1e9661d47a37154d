#pragma once

#include "widgets/document_preview/pdf_engine.h"

#include <QCoroTask>
#include <QUrl>
#include <QWidget>
#include <memory>

class BusyIndicator;
class HttpClient;
class QBuffer;
class QLabel;
class QPdfDocument;
class QPdfView;
class QStackedWidget;

// A report's PDF inside the preview: downloaded once, from the moment the
// view is made, and handed to Qt PDF from the one buffer that holds its
// bytes. No print, share or page-format controls. A failed download shows
// one fixed text (never the reason, which could quote the address); nothing
// is retried. A view closed while its PDF is still coming ends the download.
class DocumentPdfView : public QWidget {
    Q_OBJECT
public:
    enum class State { waiting, loading, shown, failed };

    // `url` empty: the bytes come through showBytes().
    explicit DocumentPdfView(QUrl url, QWidget *parent = nullptr);
    ~DocumentPdfView() override;

    State state() const { return _state; }
    // Null when the PDF module could not be opened.
    QPdfDocument *document() const { return _pane.document; }
    QPdfView *pdfView() const { return _pane.view; }
    QString messageText() const;
    // Shows a PDF made in the program, with no download.
    void showBytes(QByteArray bytes);

Q_SIGNALS:
    void stateChanged(DocumentPdfView::State state);

private:
    QCoro::Task<> _load();
    void _show(QByteArray bytes);
    void _setState(State state);
    void _retranslate();

    QUrl _url;
    std::shared_ptr<HttpClient> _download;
    bool _closing = false;
    State _state = State::waiting;
    QBuffer *_buffer;
    PdfEngine *_engine;
    PdfEngine::Pane _pane;
    QLabel *_message;
    BusyIndicator *_busy;
    QStackedWidget *_pages;
};
