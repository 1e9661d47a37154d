#pragma once

#include <QWidget>
#include <optional>

class BusyIndicator;
class QLabel;
class SafeTextBrowser;

// The company header at the head of the finance filter cards: a spinner
// while none has arrived, a note when it came blank, else its HTML, shown
// without loading anything it names.
class DocumentSearchCompanyHeader : public QWidget {
    Q_OBJECT
public:
    explicit DocumentSearchCompanyHeader(QWidget *parent = nullptr);

    void setHtml(const std::optional<QString> &html);
    bool waiting() const;
    QString shownNote() const;

private:
    void _retranslate();

    std::optional<QString> _html;
    BusyIndicator *_spinner = nullptr;
    QLabel *_note = nullptr;
    SafeTextBrowser *_browser = nullptr;
};
