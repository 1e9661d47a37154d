#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>

class QWidget;

// Shows a PDF the program made (a printed sheet, a receipt) in the in-app
// viewer, with "Imprimir", which sends it to a printer through the
// PdfPrinter, and "Guardar PDF", which saves it under its name through the
// FileChooser. Tests put a handler in its place and receive the bytes and
// the name.
using PdfBytesHandler = std::function<QCoro::Task<>(QWidget *context, QByteArray pdf, QString name)>;

// The window is titled `title`, or the name when none is given.
QCoro::Task<> showPdfBytes(QWidget *context, QByteArray pdf, QString name, QString title = {});
// An empty handler restores the viewer.
void setPdfBytesHandler(PdfBytesHandler handler);
