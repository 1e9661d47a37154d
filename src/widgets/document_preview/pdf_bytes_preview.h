#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;

// Shows a PDF the program made (a printed sheet) in the in-app viewer, with
// a button that saves it under its name through the FileChooser. Tests put
// a handler in its place and receive the bytes and the name.
using PdfBytesHandler = std::function<QCoro::Task<>(QWidget *context, QByteArray pdf, QString name)>;

QCoro::Task<> showPdfBytes(QWidget *context, QByteArray pdf, QString name);
// An empty handler restores the viewer.
void setPdfBytesHandler(PdfBytesHandler handler);
