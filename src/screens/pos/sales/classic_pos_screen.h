#pragma once

#include "pos/models/classic_keypad.h"
#include "pos/models/classic_ticket_panel.h"
#include "screens/pos/shared/classic_line_text.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <optional>

class ClassicArticleGrid;
class ClassicButton;
class ClassicCanvas;
class ClassicCategoryGrid;
class ClassicTicketList;
class ClassicWorkspace;
class PosLoadingGif;
class QFrame;
class QLabel;
class QLineEdit;
class QTimer;
struct ClassicArticle;

// The sales view of the classic touch point of sale: one fixed 970 x 600
// layout over the drawn background, scaled to the window. It shows what its
// ClassicWorkspace holds and hands every tap to it; of its own it keeps only
// the view's state: the keypad, the position being typed, the highlighted
// category and ticket line, the grid pages, the field banner and the clock.
class ClassicPosScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int bannerMs = 1400;
    // The screen's texts stand in lines 1.15 times their size high.
    static constexpr double textLineHeight = ClassicLineText::salesScreenLineHeight;

    explicit ClassicPosScreen(ClassicWorkspace *workspace, QWidget *parent = nullptr);
    ~ClassicPosScreen() override;

    // The design size: the window's size unless it is given another.
    QSize sizeHint() const override;

    ClassicWorkspace *workspace() const { return _workspace; }
    ClassicKeypad *keypad() const { return _keypad; }
    ClassicCanvas *canvas() const { return _canvas; }
    // A control by its key: "field-quantity", "reference-input",
    // "choose-position", "command-position-input", "customer-box",
    // "key-<key text>" (keypad), "function-<key text>", "status-line",
    // "total", "waiting-time", "clock", "access-date", "field-banner",
    // "ticket-list", "category-grid", "article-grid" ...; none when absent.
    QWidget *control(const QString &key) const;
    ClassicCategoryGrid *categoryGrid() const { return _categoryGrid; }
    ClassicArticleGrid *articleGrid() const { return _articleGrid; }
    ClassicTicketList *ticketList() const { return _ticketList; }

    // The view's state.
    const QString &position() const { return _position; }
    const QString &selectedCategory() const { return _selectedCategory; }
    int categoryPage() const { return _categoryPage; }
    int articlePage() const { return _articlePage; }
    std::optional<int> selectedLine() const;
    const std::optional<QString> &fieldBanner() const { return _fieldBanner; }

    // A keypad key (k from 0 to 14 of the keypad, by its key text).
    void pressKeypadKey(const QString &key);
    // A key of the action dispatch ("KeyPad", "*", "Inserir", "Fechar" ...).
    void action(const QString &key);
    // Selects a keypad field and shows its banner.
    void selectField(ClassicField field);
    // What the command field does with a text: digits only, six at most;
    // submitting a non-empty number hands it to the controller.
    void setPositionText(const QString &text, bool submit = false);
    // Whether digit keys type the command number (a card terminal without
    // a card).
    bool typingCommand() const;

    // Pure texts of the screen.
    // The wait from `since` to `now`: "mm:ss" below one hour, "hh:mm:ss"
    // from it; a start in the future counts as no wait; empty without one.
    static QString formatWaitTime(const std::optional<QDateTime> &since, const QDateTime &now);
    static QString formatClock(const QDateTime &now);
    // "yyyy-MM-dd\nhh:mm:ss", or "—" without a date.
    static QString formatAccessDate(const std::optional<QDateTime> &date);
    // Every character that is not a digit removed, cut to six digits.
    static QString positionDigits(const QString &text);
    // "12,50"; empty for an absent amount.
    static QString money(const std::optional<qint64> &cents);

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // A desktop till's keyboard: digits, "," or "." and Backspace edit the
    // selected field (or the command number) as the keypad does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _build();
    void _placeBoxes();
    void _buildFields();
    void _buildPanel();
    void _refresh();
    void _refreshFields();
    void _refreshPanel(const ClassicTicketPanelData &panel);
    void _tick();
    void _showBanner(ClassicField field);
    void _articleTapped(const ClassicArticle &article);
    void _start(QCoro::Task<> task);
    QLabel *_label(QRect rect, double points, bool bold = false, Qt::Alignment alignment = Qt::AlignLeft,
                   const QString &key = {});
    ClassicButton *_button(QRect rect, const QString &sprite, int fontSize, const QString &key);
    template<typename W> W *_keyed(W *widget, const QString &key);

    QPointer<ClassicWorkspace> _workspace;
    ClassicKeypad *_keypad;
    ClassicCanvas *_canvas = nullptr;
    PosLoadingGif *_busyOverlay = nullptr;
    QHash<QString, QWidget *> _controls;

    struct FunctionKey {
        ClassicButton *button;
        QString key;
        const char *label;
        bool hiddenOnEntry;
    };
    QList<FunctionKey> _functionKeys;
    QList<ClassicButton *> _keypadKeys;
    struct FieldBox {
        ClassicField field;
        QLabel *shortLabel;
        QLabel *value; // none for the reference
    };
    QList<FieldBox> _fieldBoxes;
    QLineEdit *_reference = nullptr;
    QLabel *_banner = nullptr;
    QLabel *_user = nullptr;
    QLabel *_clock = nullptr;
    QLabel *_accessDate = nullptr;
    QLabel *_positionLabel = nullptr;
    QLabel *_positionChooser = nullptr;
    QLineEdit *_commandField = nullptr;
    QLabel *_customerBox = nullptr;
    QLabel *_customerName = nullptr;
    QLabel *_waitingTime = nullptr;
    QLabel *_statusLine = nullptr;
    // Ticket panel.
    QLabel *_totalCaption = nullptr;
    QLabel *_total = nullptr;
    QLabel *_headDescription = nullptr;
    QLabel *_headQuantity = nullptr;
    QLabel *_headValue = nullptr;
    ClassicTicketList *_ticketList = nullptr;
    QList<std::pair<QLabel *, QLabel *>> _summary; // subtotal, tax, total: caption and amount
    ClassicCategoryGrid *_categoryGrid = nullptr;
    ClassicArticleGrid *_articleGrid = nullptr;

    QTimer *_clockTimer;
    QTimer *_bannerTimer;
    QDateTime _now;
    QString _position;
    QString _shownInitialPosition;
    QString _selectedCategory;
    int _categoryPage = 0;
    int _articlePage = 0;
    std::optional<QString> _fieldBanner;
    bool _hasLines = false;
};
