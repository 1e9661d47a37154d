/*
 * Builds the report page once in the constructor and then redraws it from the controller's state.
 * Clicks on the chips, print, refresh and retry start controller tasks, and the controller's
 * changed signal leads to _refreshView. That method updates the bar and chips and then picks one
 * of three stacked views: busy, error or sheet. The sheet is laid out anew on each refresh that
 * finds neither a load nor an error, and _shownTable is filled alongside it with the same texts.
 */
#include "screens/pos/reports/pos_report_screen.h"

#include "pos/services/reports/pos_report_format.h"
#include "screens/pos/reports/pos_page_parts.h"
#include "screens/pos/reports/pos_report_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/clear_layout.h"
#include "widgets/page_stack.h"
#include "widgets/shipped_icon.h"
#include "widgets/toast.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QFrame *_divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::lineRule)));
    return line;
}


} // namespace

// The session is moved into the controller, so _rebuildSheet reads it back through
// _controller->session(). The controller is a child of this page and goes with it.
PosReportScreen::PosReportScreen(GlobalData session, QWidget *parent)
    : QWidget(parent), _controller(new PosReportController(std::move(session), this))
{
    setObjectName(QStringLiteral("posReportScreen"));
    auto *outer = new QVBoxLayout(this);
    const PosPageParts::Bar top = PosPageParts::bar(this);
    QHBoxLayout *bar = top.layout;
    _back = top.back;
    _title = top.title;
    _print = new QToolButton(this);
    _print->setObjectName(QStringLiteral("reportPrint"));
    _print->setIconSize({24, 24});
    _print->setMinimumSize(36, 36);
    // While the paper goes out, a small arc takes the printer's place.
    _printBusy = new BusyIndicator(BvLook::seed, 18, _print);
    _printBusy->setObjectName(QStringLiteral("reportPrintBusy"));
    _printBusy->hide();
    connect(_print, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _controller->print()); });
    _refresh = new QToolButton(this);
    _refresh->setObjectName(QStringLiteral("reportRefresh"));
    _refresh->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    connect(_refresh, &QToolButton::clicked, this, [this] { TaskStarter::start(this, _controller->reload()); });
    bar->addWidget(_print);
    bar->addWidget(_refresh);
    outer->addLayout(bar);

    // The strip stays one row high: chips that do not fit scroll sideways, and the fixed height
    // keeps it from taking room from the body below.
    auto *chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setFixedHeight(52);
    _chipHost = new QWidget(chipScroll);
    auto *chipLayout = new QHBoxLayout(_chipHost);
    chipLayout->setContentsMargins(4, 4, 4, 4);
    chipScroll->setWidget(_chipHost);
    outer->addWidget(chipScroll);

    // The order in which views are added matters, because _refreshView selects them by number: 0
    // is the busy view, 1 the error view and 2 the sheet.
    _body = new QStackedWidget(this);
    _body->addWidget(PosPageParts::busyView(_body));
    const PosPageParts::ErrorView failed =
        PosPageParts::errorView(_body, [this] { TaskStarter::start(this, _controller->reload()); });
    _errorText = failed.text;
    _retry = failed.retry;
    _body->addWidget(failed.view);

    auto *sheetScroll = new QScrollArea(_body);
    sheetScroll->setFrameShape(QFrame::NoFrame);
    sheetScroll->setWidgetResizable(true);
    auto *sheetHost = new QWidget(sheetScroll);
    auto *sheetHostLayout = new QHBoxLayout(sheetHost);
    _sheet = new QFrame(sheetHost);
    _sheet->setObjectName(QStringLiteral("reportSheet"));
    // The id selector keeps the background and border on the frame itself. A rule without it would
    // also reach the labels inside the sheet.
    _sheet->setStyleSheet(QStringLiteral("#reportSheet { background: %1; border: 1px solid %2; }")
                              .arg(BvLook::css(BvLook::Colour::base), BvLook::css(BvLook::Colour::paperBorder)));
    _sheetLayout = new QVBoxLayout(_sheet);
    _sheetLayout->setContentsMargins(16, 16, 16, 16);
    // Equal stretches on both sides centre the sheet, and the top alignment lets it be as tall as
    // its contents instead of filling the view.
    sheetHostLayout->addStretch();
    sheetHostLayout->addWidget(_sheet, 0, Qt::AlignTop);
    sheetHostLayout->addStretch();
    sheetScroll->setWidget(sheetHost);
    _body->addWidget(sheetScroll);
    outer->addWidget(_body, 1);

    connect(_controller, &PosReportController::changed, this, &PosReportScreen::_refreshView);
    connect(_controller, &PosReportController::notice, this, [this](const QString &text) { Toast::show(this, text); });
    // The chips are built before the refresh, because new chips start unmarked and enabled and
    // _refreshView is what marks the selected one.
    FervText::build(this, [this] {
        _rebuildChips();
        _refreshView();
    });
}

// A null stack ends the task before a page is made. Otherwise the task stays suspended until the
// push completes.
QCoro::Task<> PosReportScreen::open(PageStack *stack, GlobalData session)
{
    if (!stack)
        co_return;
    co_await stack->push(new PosReportScreen(std::move(session)));
}

QList<QStringList> PosReportScreen::shownTable() const
{
    return _shownTable;
}

// Qt sends a show event each time the page becomes visible again. The flag lets only the first one
// load report "1", so coming back to the page keeps the report chosen before.
void PosReportScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (_firstShown)
        return;
    _firstShown = true;
    TaskStarter::start(this, _controller->load(QStringLiteral("1")));
}

// Replaces the chips with one per report. _chips is emptied together with the layout so that it
// holds no pointer to a removed button. A call must be followed by _refreshView, which sets the
// marks and the enabled state.
void PosReportScreen::_rebuildChips()
{
    clearLayout(_chipHost->layout());
    _chips.clear();
    for (const PosReportDefinition &report : _controller->reports()) {
        auto *chip = new QPushButton(FervText::format(QStringLiteral("{p0}. {p1}"), {report.id, report.title}),
                                     _chipHost);
        // The object name carries the report's id, for example "reportChip4", and _refreshView
        // compares this name with the selected id to find the chip to mark.
        chip->setObjectName(QStringLiteral("reportChip") + report.id);
        chip->setCheckable(true);
        chip->setStyleSheet(
            QStringLiteral("QPushButton { border: 1px solid %1; border-radius: 14px; padding: 6px 14px; color: %2; }"
                           "QPushButton:checked { background: %3; color: %4; }")
                .arg(BvLook::css(BvLook::Colour::chipBorder), BvLook::css(BvLook::Colour::chipText),
                     BvLook::css(BvLook::Colour::chipChecked), BvLook::css(BvLook::Colour::seedDeep)));
        // The chosen chip reloads too.
        connect(chip, &QPushButton::clicked, this,
                [this, id = report.id] { TaskStarter::start(this, _controller->load(id)); });
        _chipHost->layout()->addWidget(chip);
        _chips.append(chip);
    }
    // The stretch after the last chip keeps the chips together at the left. QLayout has no
    // addStretch, so the cast is needed; it holds because the constructor gave _chipHost a
    // QHBoxLayout.
    static_cast<QHBoxLayout *>(_chipHost->layout())->addStretch();
}

// Brings everything visible in line with the controller and the current texts. It can be called at
// any time after the constructor has built the widgets, and repeated calls do no harm.
void PosReportScreen::_refreshView()
{
    const PosText text = PosText::current();
    _title->setText(text.ui(QStringLiteral("reports")));
    _print->setToolTip(text.ui(QStringLiteral("print")));
    const bool printing = _controller->printing();
    // The empty icon clears the button's face while printing, so that the arc does not lie over
    // the printer.
    _print->setIcon(printing ? QIcon() : ShippedIcon::icon(QStringLiteral("printer")));
    // The arc is in no layout, so its place is worked out again on each refresh from the current
    // sizes. A button 36 wide and an arc 18 wide give an offset of (36 - 18) / 2 = 9.
    _printBusy->move((_print->width() - _printBusy->width()) / 2, (_print->height() - _printBusy->height()) / 2);
    _printBusy->setVisible(printing);
    _refresh->setToolTip(text.ui(QStringLiteral("refresh")));
    _retry->setText(text.ui(QStringLiteral("retry")));
    _print->setEnabled(_controller->canPrint());
    _refresh->setEnabled(!_controller->loading());
    for (QPushButton *chip : std::as_const(_chips)) {
        // A checkable button flips itself when clicked, so a tap on the chosen chip would clear
        // its mark. Setting every chip from selectedId() puts that right and leaves one report
        // marked.
        chip->setChecked(chip->objectName() == QStringLiteral("reportChip") + _controller->selectedId());
        chip->setEnabled(!_controller->loading());
    }
    // Loading is tested before the error, so a retry shows the busy view even if the last error is
    // still set.
    if (_controller->loading()) {
        _body->setCurrentIndex(0);
    } else if (_controller->error()) {
        _errorText->setText(FervText::tr(*_controller->error()));
        _body->setCurrentIndex(1);
    } else {
        // The sheet is filled before it is brought to the front, so the rows of the previous
        // report are not shown in between.
        _rebuildSheet();
        _body->setCurrentIndex(2);
    }
}

// Empties the sheet and _shownTable together and fills both again. With no rows the heading still
// appears and _shownTable stays empty, without even a header line.
void PosReportScreen::_rebuildSheet()
{
    clearLayout(_sheetLayout);
    _shownTable.clear();
    const PosText text = PosText::current();
    const PosReportDefinition report = _controller->selected();
    const GlobalData &session = _controller->session();
    // The width is fixed so that the sheet looks like paper whatever the window's width. Report
    // "4" gets the wider one.
    _sheet->setFixedWidth(report.id == u"4" ? 560 : 360);

    // The scale multiplies the label's own font size, so a 10 point label with scale 1.5 becomes
    // 15 points.
    const auto centred = [this](const QString &line, double scale = 1.0, bool strong = false) {
        QLabel *label = PosPageParts::plainLabel(_sheet, line);
        QFont font = label->font();
        font.setPointSizeF(font.pointSizeF() * scale);
        font.setBold(strong);
        label->setFont(font);
        _sheetLayout->addWidget(label);
    };
    centred(FervText::tr(report.title), 1.1, true);
    centred(PosReportFormat::companyLine(session.descricao(), session.empresa()), 1.5, true);
    centred(QString(27, u'-'));
    // A company without a tax number gets no line for it, rather than a label followed by nothing.
    if (const QString taxId = _controller->companyTaxId(); !taxId.isEmpty())
        centred(text.ui(QStringLiteral("taxId")) + QStringLiteral(" : ") + taxId);
    centred(FervText::tr(QStringLiteral("POS")));
    // This is the time at which the sheet was laid out, not the time at which the rows were
    // loaded.
    centred(PosReportFormat::stamp(QDateTime::currentDateTime()));
    _sheetLayout->addWidget(_divider(_sheet));

    const QList<PosReportRow> &rows = _controller->rows();
    if (rows.isEmpty()) {
        QLabel *none = PosPageParts::plainLabel(_sheet, text.ui(QStringLiteral("noResults")));
        none->setObjectName(QStringLiteral("reportNoResults"));
        _sheetLayout->addWidget(none);
    } else {
        // One list of columns serves both the header and the cells, which keeps them in step.
        const QList<PosReportFormat::Column> columns = PosReportFormat::screenColumns(report.id, text);
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(8);
        QStringList header;
        for (qsizetype c = 0; c < columns.size(); ++c) {
            const PosReportFormat::Column &column = columns.at(c);
            // Grid stretches are whole numbers, so the weights are multiplied by ten before
            // rounding to keep one decimal: 1.5 becomes 15 and 2 becomes 20.
            grid->setColumnStretch(int(c), int(std::lround(column.weight * 10)));
            QLabel *label = PosPageParts::plainLabel(_sheet, column.label, Qt::AlignLeft | Qt::AlignVCenter);
            QFont font = label->font();
            font.setBold(true);
            font.setPointSizeF(font.pointSizeF() * 1.05);
            label->setFont(font);
            grid->addWidget(label, 0, int(c));
            header.append(column.label);
        }
        _shownTable.append(header);
        for (qsizetype r = 0; r < rows.size(); ++r) {
            QStringList cells;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QString cell = PosReportFormat::cellText(rows.at(r).values, columns.at(c), text);
                // Grid row 0 holds the header, so data row 0 goes to grid row 1. The lines of
                // _shownTable follow the same numbering.
                grid->addWidget(PosPageParts::plainLabel(_sheet, cell, Qt::AlignLeft | Qt::AlignVCenter), int(r + 1), int(c));
                cells.append(cell);
            }
            _shownTable.append(cells);
        }
        _sheetLayout->addLayout(grid);
    }
    _sheetLayout->addWidget(_divider(_sheet));
}
