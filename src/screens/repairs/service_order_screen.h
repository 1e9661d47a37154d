#pragma once

#include "models/brevant_session.h"

#include <QCoroTask>
#include <QFrame>
#include <QHash>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <memory>

class BrevantService;
class BvValueList;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;
class SafeTextBrowser;
class ServiceOrderController;
class ServiceOrderPattern;

// The service-order form: a paper-like sheet with the customer, the device,
// its codes and pattern, the conditions and the signature lines, which is
// also what gets printed; the message line and the actions under it. The
// repair home embeds it with no repair; the repair editor pushes it with one.
class ServiceOrderScreen : public QWidget {
    Q_OBJECT
public:
    ServiceOrderScreen(std::shared_ptr<BrevantService> service, BrevantSession session, QString repair = {},
                       QString repairCompany = {}, bool embedded = true, std::function<void()> back = {},
                       QWidget *parent = nullptr);
    ~ServiceOrderScreen() override;

    ServiceOrderController *controller() const { return _controller; }
    QWidget *sheet() const { return _sheet; }
    void start();

    void search();
    void create();
    void save();
    void move(int step);
    void goBack();
    // The sheet as printed: focus gone, controls hidden, pictured at twice
    // its pixels and put on one A4 page, then shown in the PDF viewer.
    QCoro::Task<> print();

private:
    struct Field {
        QWidget *box = nullptr;
        QLabel *caption = nullptr; // header fields only
        QLineEdit *line = nullptr;
        QPlainTextEdit *text = nullptr;
        QToolButton *calendar = nullptr;
        QLabel *error = nullptr;
    };

    void _run(QCoro::Task<> &&task);
    void _build();
    QWidget *_buildSheet();
    QWidget *_buildHeader();
    QWidget *_buildCustomerBox();
    QWidget *_buildDeviceBox();
    QWidget *_buildCodesBox();
    QWidget *_buildConditionsBox();
    QWidget *_buildSignatures();
    QWidget *_field(const QString &key, const QString &label, bool header = false);
    QWidget *_lookupField(const QString &name, const QString &label);
    void _refresh();
    void _refreshField(const QString &key, Field &field);
    // Frees the lines that the messages of fields since put right still
    // hold: done as the user acts, never while the user works on the sheet.
    void _releaseFieldMessages();
    // The refused fields' inputs on the sheet, in reading order.
    QList<std::pair<QString, QWidget *>> _refusedInputs() const;
    void _refreshHtml();
    // The refused field highest on the sheet scrolled into view and given
    // the focus: its message may stand a screen above "Guardar".
    void _showFirstRefused();
    // After a search or a step through its results: the order shown, from
    // the top of its sheet.
    void _showOrder();
    // After "Novo" too: the sheet's top edge in view.
    void _showSheetTop();
    // The back-office server's address: the only place the header's and
    // footer's images come from.
    QUrl _serverAddress() const;
    QCoro::Task<> _pickDate(QString key);

    ServiceOrderController *_controller = nullptr;
    bool _embedded = true;
    std::function<void()> _back;
    QProgressBar *_progress = nullptr;
    QLabel *_message = nullptr;
    QScrollArea *_scroll = nullptr;
    QFrame *_sheet = nullptr;
    SafeTextBrowser *_header = nullptr;
    QLabel *_headerFallback = nullptr;
    SafeTextBrowser *_footer = nullptr;
    QHash<QString, Field> _fields;
    // Each field's and pick list's label, as written (not translated).
    QHash<QString, QString> _labels;
    QHash<QString, BvValueList *> _lookups;
    QHash<QString, QLabel *> _lookupErrors;
    QWidget *_lookupBox = nullptr;
    QPushButton *_searchButton = nullptr;
    QPushButton *_newButton = nullptr;
    QWidget *_navigator = nullptr;
    QLabel *_resultPosition = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QHash<QString, QCheckBox *> _checks;
    ServiceOrderPattern *_pattern = nullptr;
    QPushButton *_clearPattern = nullptr;
    QPushButton *_print = nullptr;
    QPushButton *_saveButton = nullptr;
    QLabel *_closedMark = nullptr;
    QPushButton *_backButton = nullptr;
    bool _refreshing = false;
};
