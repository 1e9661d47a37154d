#pragma once

#include "screens/documents/document_editor_controller.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

class BvValueList;
class DocumentComplementView;
class DocumentLinesView;
class ElidedLabel;
class QLabel;
class QScrollArea;
class QLineEdit;
class QPlainTextEdit;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The embedded editor of one document: action bar, error lines, the header
// with the company's, the inline line creator and the lines table, the
// summary; a new document shows its creation form instead. It binds to its
// controller and forwards what the user does.
class DocumentEditorView : public QWidget {
    Q_OBJECT
public:
    // Takes the controller.
    explicit DocumentEditorView(DocumentEditorController *controller, QWidget *parent = nullptr);

    DocumentEditorController *controller() const { return _controller; }
    QLineEdit *input(const QString &key) const { return _edits.value(key); }
    // A text input of several lines (the notes).
    QPlainTextEdit *notes(const QString &key) const { return _notes.value(key); }
    QPushButton *button(const QString &name) const;
    DocumentLinesView *linesTable() const { return _lines; }
    // Null until a complementary panel is first opened.
    DocumentComplementView *complement() const { return _complement; }
    // 0 the main section; a complementary panel's number otherwise.
    int section() const { return _section; }
    void setSection(int section);
    // Scrolls the editor back to its top, in 220 ms unless not `animated`;
    // the animation, or none when there was nothing to scroll. A document
    // opened or created comes to its top this way once shown.
    QPropertyAnimation *scrollToTop(bool animated = true);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Each part is built inside its final parent: moving a finished part
    // with styled buttons into another widget styles them all over again.
    QWidget *_buildActionBar(QWidget *parent);
    QWidget *_buildHeader(QWidget *parent);
    QWidget *_buildCreator(QWidget *parent);
    // The totals; one beside the loading and delivery summary of the main
    // section, one beside the loading and delivery panel of the others.
    QWidget *_buildSummary(QWidget *parent);
    QWidget *_buildDeliverySummary(QWidget *parent);
    QWidget *_buildNewForm(QWidget *parent);
    // The company header, and what stands for it while it loads.
    QWidget *_buildCompany(QWidget *parent);
    void _buildComplement();
    // An input of a preferred width fitted to the window (0: the full
    // width), or of that width exactly when not `fitted`.
    QWidget *_field(const QString &key, const QString &label, int width, bool header = false,
                    QWidget *parent = nullptr, bool fitted = true);
    // A text input of `lines` lines, of a preferred width as _field's.
    QWidget *_notesField(const QString &key, const QString &label, int width, int lines, QWidget *parent = nullptr);
    QWidget *_list(const QString &key, const QString &label, DocumentEditorController::List list, int width,
                   bool header = false, QWidget *parent = nullptr, bool fitted = true);
    void _size(QWidget *box, int width, bool fitted);
    // The line creator's VAT list as wide as its entries need.
    void _fitVat(BvValueList *vat);
    // Every fitted input to the window's width.
    void _fitInputs();
    QPushButton *_button(const QString &name, const QString &label, bool filled, bool inBar, QWidget *parent);
    QCoro::Task<> _pickDate(QString key);
    QCoro::Task<> _pickTime(QString key);
    void _refresh();
    // Enables or disables a control without letting a disabled focus move
    // the page.
    void _setEnabled(QWidget *widget, bool enabled);
    void _refreshLines();
    void _retranslate();
    // The bar and message lines above the scrolling document stand as wide
    // as its card, and where it stands.
    void _alignTop();

    DocumentEditorController *_controller;
    int _section = 0;
    bool _shown = false;
    QHash<QString, QLineEdit *> _edits;
    QHash<QString, QPlainTextEdit *> _notes;
    QHash<QString, QToolButton *> _pickers;
    QToolButton *_productSearch = nullptr;
    // The message line of each field that has a check, kept while empty.
    QHash<QString, ElidedLabel *> _fieldErrors;
    QHash<QString, BvValueList *> _lists;
    QHash<QString, DocumentEditorController::List> _listSources;
    QList<QWidget *> _headerInputs;
    QList<QPointer<QWidget>> _fittedBoxes;
    QHash<QString, QPushButton *> _buttons;
    // The control whose focus waits on its parent while it is disabled.
    QPointer<QWidget> _focusParked;
    // Above the scrolling card: the action bar and the message lines.
    QWidget *_top = nullptr;
    QWidget *_lineCreator = nullptr;
    QLabel *_error = nullptr;
    QWidget *_errorRow = nullptr;
    QScrollArea *_scroll = nullptr;
    QPushButton *_retry = nullptr;
    QLabel *_sectionErrors = nullptr;
    QLabel *_company = nullptr;
    // Stands for the company header while the value lists load.
    QWidget *_companyLoading = nullptr;
    QLabel *_companyLines = nullptr;
    QLabel *_customer = nullptr;
    QLabel *_discounts = nullptr;
    QStackedWidget *_sections = nullptr;
    DocumentComplementView *_complement = nullptr;
    DocumentLinesView *_lines = nullptr;
    QLabel *_noLines = nullptr;
    QMultiHash<QString, QLabel *> _summary;
    // The read-only loading and delivery summary of the main section.
    QHash<QString, ElidedLabel *> _delivery;
    // What the lines table was last built from.
    RowList _shownLines;
    qsizetype _shownLineTypes = -1;
};
