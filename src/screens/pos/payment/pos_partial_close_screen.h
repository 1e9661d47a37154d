#pragma once

#include "pos/models/linha_pos.h"
#include "pos/services/close/pos_partial_close_line.h"
#include "pos/services/close/pos_partial_close_selection.h"

#include <QCoroTask>
#include <QList>
#include <QMetaType>
#include <QWidget>
#include <optional>

class ElidedLabel;
class PageStack;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The page on which the user chooses the lines, and how much of each, that a
// partial close issues. It answers the chosen lines only when something is
// chosen and something stays open; leaving it answers nothing. It talks to
// no server.
class PosPartialCloseScreen : public QWidget {
    Q_OBJECT
public:
    PosPartialCloseScreen(QString reference, QList<LinhaPos> lines, QWidget *parent = nullptr);

    // Pushes the page on the stack and completes with its answer.
    static QCoro::Task<std::optional<QList<PosPartialCloseLine>>> choose(PageStack *stack, QString reference,
                                                                         QList<LinhaPos> lines);

    const PosPartialCloseSelection &selection() const { return _selection; }
    // The plus (step 1) or minus (step -1) button of an offered line.
    void change(int index, int step);
    QPushButton *continueButton() const { return _continue; }
    // Closes the page with the chosen lines, when the button allows it.
    void confirm();
    void leave();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    struct Card {
        QWidget *frame = nullptr;
        QLabel *quantity = nullptr;
        QLabel *of = nullptr;
        ElidedLabel *description = nullptr;
        QLabel *detail = nullptr;
        ElidedLabel *flavours = nullptr;
    };
    void _build();
    void _refresh();
    void _retranslate();

    QString _reference;
    PosPartialCloseSelection _selection;
    QLabel *_title = nullptr;
    QLabel *_summaryTitle = nullptr;
    QLabel *_selectedCaption = nullptr;
    QLabel *_selectedValue = nullptr;
    QLabel *_openCaption = nullptr;
    QLabel *_openValue = nullptr;
    QLabel *_linesCaption = nullptr;
    QLabel *_linesValue = nullptr;
    QPushButton *_back = nullptr;
    QPushButton *_continue = nullptr;
    QList<Card> _cards;
};

Q_DECLARE_METATYPE(QList<PosPartialCloseLine>)
