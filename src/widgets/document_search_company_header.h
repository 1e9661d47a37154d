#pragma once

#include <QString>
#include <QWidget>
#include <optional>

class BusyIndicator;
class QLabel;
class QTextBrowser;

// The company header of the document and finance searches: a spinner until
// it is read, a note when the server sent none, else its HTML, shown without
// loading anything it names and without following its links.
class DocumentSearchCompanyHeader : public QWidget {
    Q_OBJECT
public:
    explicit DocumentSearchCompanyHeader(QWidget *parent = nullptr);

    // None: still being read.
    void setHtml(const std::optional<QString> &html);

private:
    void _refresh();

    std::optional<QString> _html;
    BusyIndicator *_spinner;
    QLabel *_missing;
    QTextBrowser *_text;
};
