// The agenda page against the fake back end: what each view lays out for a
// day with several bookings, the empty list, the hour rows, and a new
// booking saved through the editor dialog, which reloads the bookings.
#include "backend_test.h"

#include "screens/agenda/agenda_day_grid.h"
#include "screens/agenda/agenda_editor_controller.h"
#include "screens/agenda/agenda_screen.h"
#include "services/client/brevant_service.h"
#include "support/task_starter.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "task_runner.h"
#include "widgets/elided_combo_box.h"
#include "widgets/elided_label.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

const RowList _bookings{
    Row{{"Agenda", "1"}, {"Nome", "Maria"}, {"Inicio", "2025-03-12 09:45:00"}, {"Cor", "#FF0000"}},
    Row{{"Agenda", "2"}, {"Nome", "João"}, {"Inicio", "2025-03-12 09:00:00"}},
    Row{{"Agenda", "3"}, {"Nome", "Ana"}, {"Inicio", "2025-03-12 14:00:00"}},
    Row{{"Agenda", "4"}, {"Nome", "Sem data"}, {"Inicio", ""}},
};

QStringList _texts(const QWidget *widget)
{
    QStringList texts;
    for (const QLabel *label : widget->findChildren<QLabel *>())
        texts.append(label->text());
    for (const ElidedLabel *label : widget->findChildren<ElidedLabel *>())
        texts.append(label->text());
    return texts;
}

AgendaDayGrid *_grid(QWidget *body)
{
    return qobject_cast<AgendaDayGrid *>(body);
}

} // namespace

class TestAgendaScreen : public BackendTest {
    Q_OBJECT

    AgendaScreen *_screen = nullptr;

    void _view(AgendaView view)
    {
        const qsizetype before = _backend->requestsFor("Agenda.Query").size();
        TaskStarter::start(_screen, _screen->controller()->changeView(view));
        QTRY_COMPARE(_backend->requestsFor("Agenda.Query").size(), before + 1);
        QTRY_VERIFY(!_screen->controller()->loading());
    }

private Q_SLOTS:
    void init()
    {
        QVERIFY(startBackend());
        _backend->setReply("Agenda.Lookup", FakeBackend::okRows({}));
        _backend->setReply("Agenda.Query", FakeBackend::okRows(_bookings));
        _screen = new AgendaScreen(new AgendaController(_service, shopSession(), QDate(2025, 3, 12)));
        _screen->resize(1200, 800);
        _screen->show();
        _screen->start();
        QTRY_VERIFY(!_screen->controller()->loading());
    }

    void cleanup()
    {
        delete _screen;
        stopBackend();
    }

    void monthShowsTwoChipsAndTheRest()
    {
        _view(AgendaView::month);
        AgendaDayGrid *grid = _grid(_screen->body());
        QVERIFY(grid);
        const QDate day(2025, 3, 12);
        QCOMPARE(grid->chipCount(day), 2);
        QCOMPARE(grid->chipLines(day, 0), QStringList{"Maria"});
        QCOMPARE(grid->moreText(day), "+1");
        QCOMPARE(grid->dayCount(), 42);
        QCOMPARE(grid->dayAt(0), QDate(2025, 2, 24)); // the Monday before 1 March
        QVERIFY(grid->cellRect(day).height() >= 95);

        // A tap on a chip opens its booking; elsewhere in the cell, the day.
        QSignalSpy booking(grid, &AgendaDayGrid::bookingClicked);
        QSignalSpy opened(grid, &AgendaDayGrid::dayClicked);
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->chipRect(day, 1).center());
        QCOMPARE(booking.size(), 1);
        QCOMPARE(booking.first().first().value<Row>().value(u"Nome"), "João");
        QTest::mouseClick(grid, Qt::LeftButton, {}, grid->cellRect(day).bottomRight() - QPoint(3, 3));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().first().toDate(), day);
    }

    // A chip's name stops at two lines, the second ending in "…", however
    // long the name and however narrow the day.
    void chipNamesStopAtTwoLines()
    {
        RowList bookings{Row{{"Agenda", "1"},
                             {"Nome", QString("Revisão anual do equipamento de frio da loja ").repeated(4)},
                             {"Inicio", "2025-03-12 09:45:00"}}};
        _backend->setReply("Agenda.Query", FakeBackend::okRows(bookings));
        _view(AgendaView::month);
        AgendaDayGrid *grid = _grid(_screen->body());
        QVERIFY(grid);
        const QStringList lines = grid->chipLines(QDate(2025, 3, 12), 0);
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.last().endsWith(u'…'), qPrintable(lines.join(u'|')));
        QVERIFY(grid->moreText(QDate(2025, 3, 12)).isEmpty());
    }

    void weekShowsAllThree()
    {
        _view(AgendaView::week);
        AgendaDayGrid *grid = _grid(_screen->body());
        QVERIFY(grid);
        QCOMPARE(grid->chipCount(QDate(2025, 3, 12)), 3);
        QVERIFY(grid->moreText(QDate(2025, 3, 12)).isEmpty());
        QCOMPARE(grid->dayCount(), 7);
        QVERIFY(grid->cellRect(QDate(2025, 3, 12)).height() >= 180);
    }

    void dayRowsAndList()
    {
        // The icon-only arrows are named by their tips.
        QCOMPARE(_screen->findChild<QPushButton *>("agendaPrevious")->accessibleName(), QStringLiteral("Anterior"));
        QCOMPARE(_screen->findChild<QPushButton *>("agendaNext")->accessibleName(), QStringLiteral("Seguinte"));
        // Day view (the start): 09:45 lies in the 09:00 row.
        QWidget *nine = _screen->body()->findChild<QWidget *>("agendaHour9");
        QCOMPARE(nine->findChildren<QWidget *>("agendaTile").size(), 2);
        QCOMPARE(_screen->body()->findChild<QWidget *>("agendaHour14")->findChildren<QWidget *>("agendaTile").size(), 1);

        // The list holds the booking without a date too.
        _view(AgendaView::agenda);
        QCOMPARE(_screen->body()->findChildren<QWidget *>("agendaTile").size(), 4);
        _backend->setReply("Agenda.Query", FakeBackend::okRows({}));
        _view(AgendaView::agenda);
        QCOMPARE(_screen->body()->findChild<QLabel *>("agendaEmpty")->text(), "Sem eventos neste período.");
    }

    // A day is written out as a short date in the interface language, over
    // the day's hours and in the month grid; Irish, which Qt has no labels
    // for, takes the catalogue's month names.
    void daysAreWrittenAsShortDates_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("day");
        QTest::newRow("Portuguese") << "pt-PT"
                                    << "12 de março de 2025";
        QTest::newRow("English") << "en"
                                 << "March 12, 2025";
        QTest::newRow("Irish") << "ga"
                               << "12 Márta 2025";
    }

    void daysAreWrittenAsShortDates()
    {
        QFETCH(QString, language);
        QFETCH(QString, day);
        QVERIFY(TestSupport::run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(language);
        _view(AgendaView::day);
        const QStringList overHours = _texts(_screen->body());
        _view(AgendaView::month);
        AgendaDayGrid *grid = _grid(_screen->body());
        const QString inGrid = grid ? grid->titleOf(QDate(2025, 3, 12)) : QString();
        PosLocaleController::followDevice();
        BvTranslations::clear();
        QVERIFY2(overHours.contains(day), qPrintable(overHours.join(u'|')));
        QCOMPARE(inGrid, day);
    }

    void invalidPeriodKeepsWhatWasTyped()
    {
        const qsizetype before = _backend->requestsFor("Agenda.Query").size();
        _screen->fromField()->setText("2025-03-20");
        emit _screen->fromField()->textEdited("2025-03-20");
        _screen->searchButton()->click();
        QTRY_COMPARE(_screen->errorLabel()->text(), "Indique um intervalo de datas válido.");
        QCOMPARE(_backend->requestsFor("Agenda.Query").size(), before);
        QCOMPARE(_screen->fromField()->text(), "2025-03-20");
    }

    void newBookingIsSavedAndReloads()
    {
        _backend->setReply("Agenda.Create", FakeBackend::okRows({Row{{"Confirmado", "1"}}}));
        const qsizetype before = _backend->requestsFor("Agenda.Query").size();
        _screen->newButton()->click();
        AgendaEditorDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _screen->findChild<AgendaEditorDialog *>()));
        QCOMPARE(dialog->windowTitle(), "Nova marcação");
        QCOMPARE(dialog->timeBox()->currentText(), "08:00");
        dialog->field("name")->setText("Carlos Mendes");
        dialog->saveButton()->click();
        // The day is read before the create goes, and again after it.
        QTRY_COMPARE(_backend->requestsFor("Agenda.Create").size(), 1);
        QTRY_COMPARE(_backend->requestsFor("Agenda.Query").size(), before + 2);
        const Row sent = _backend->requestsFor("Agenda.Create").first().children("xml");
        QCOMPARE(sent.value(u"Nome"), "Carlos Mendes");
        QCOMPARE(sent.value(u"Data_Agenda"), "2025-03-12");
        QCOMPARE(sent.value(u"Hora_Agenda"), "08:00");
    }

    // The day view opens with the day's first booking at its top, not at
    // midnight; a day without bookings opens at 08:00. Drawn again after a
    // save, the same day stays where the user had scrolled it.
    void dayViewOpensAtTheFirstBookingAndStaysAfterASave()
    {
        // A window too low for the whole day: what opens where shows.
        _screen->resize(1000, 600);
        QScrollArea *scroll = _screen->bodyScroll();
        const auto atTop = [this, scroll](int hour) {
            const QWidget *row = _screen->body()->findChild<QWidget *>(QStringLiteral("agendaHour%1").arg(hour));
            return row && row->mapTo(scroll->viewport(), QPoint(0, 0)).y() == 0;
        };
        const auto step = [this](const char *button, QDate day, const RowList &bookings) {
            _backend->setReply("Agenda.Query", FakeBackend::okRows(bookings));
            const qsizetype before = _backend->requestsFor("Agenda.Query").size();
            _screen->findChild<QPushButton *>(QString::fromLatin1(button))->click();
            QTRY_COMPARE(_backend->requestsFor("Agenda.Query").size(), before + 1);
            QTRY_VERIFY(!_screen->controller()->loading());
            QCOMPARE(_screen->controller()->focused(), day);
        };
        step("agendaNext", QDate(2025, 3, 13), {});
        QTRY_VERIFY(atTop(8));
        step("agendaPrevious", QDate(2025, 3, 12), _bookings);
        QTRY_VERIFY(atTop(9)); // João at 09:00, before Maria at 09:45, whatever the reply's order

        // Scrolled down to the afternoon, a booking saved there draws the
        // day again where it stood.
        const int afternoon = _screen->body()->findChild<QWidget *>(QStringLiteral("agendaHour14"))->y();
        scroll->verticalScrollBar()->setValue(afternoon);
        const int scrolled = scroll->verticalScrollBar()->value();
        QVERIFY(scrolled > 0);
        const QWidget *drawn = _screen->body();
        _backend->setReply("Agenda.Create", FakeBackend::okRows({Row{{"Confirmado", "1"}}}));
        const qsizetype queries = _backend->requestsFor("Agenda.Query").size();
        _screen->openEditor(std::nullopt, QDateTime(QDate(2025, 3, 12), QTime(14, 0)));
        AgendaEditorDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _screen->findChild<AgendaEditorDialog *>()));
        dialog->field("name")->setText("Carlos Mendes");
        dialog->saveButton()->click();
        QTRY_COMPARE(_backend->requestsFor("Agenda.Query").size(), queries + 2); // the day read, then reloaded
        QTRY_VERIFY(!_screen->controller()->loading() && _screen->body() != drawn);
        QCOMPARE(scroll->verticalScrollBar()->value(), scrolled);
    }

    // The booking's date takes no typing: a tap on the field opens the
    // calendar, as its button does, and the day chosen there is saved.
    void bookingDateIsChosenOnTheCalendar()
    {
        _backend->setReply("Agenda.Create", FakeBackend::okRows({Row{{"Confirmado", "1"}}}));
        _screen->newButton()->click();
        AgendaEditorDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _screen->findChild<AgendaEditorDialog *>()));
        QTRY_VERIFY(dialog->isVisible());
        QLineEdit *date = dialog->field("date");
        QVERIFY(date->isReadOnly());
        QTest::mouseClick(date, Qt::LeftButton);
        QCalendarWidget *calendar = nullptr;
        QTRY_VERIFY((calendar = dialog->findChild<QCalendarWidget *>()) && calendar->isVisible());
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 12));
        calendar->setSelectedDate(QDate(2025, 3, 20));
        Q_EMIT calendar->activated(calendar->selectedDate());
        QTRY_COMPARE(date->text(), "2025-03-20");
        dialog->field("name")->setText("Carlos Mendes");
        dialog->saveButton()->click();
        QTRY_COMPARE(_backend->requestsFor("Agenda.Create").size(), 1);
        QCOMPARE(_backend->requestsFor("Agenda.Create").first().children("xml").value(u"Data_Agenda"), "2025-03-20");
    }

    // A choice's long description stays on one line, cut with an ellipsis,
    // and never widens the editor's column.
    void editorChoiceIsCutWithAnEllipsis()
    {
        const QString name = QStringLiteral("Atendente de nome muito comprido ").repeated(4).trimmed();
        _backend->setReply("Agenda.Lookup", FakeBackend::okRows({Row{
                                                 {"Kind", "Atendente"}, {"Code", "1"}, {"Description", name}}}));
        delete _screen;
        _screen = new AgendaScreen(new AgendaController(_service, shopSession(), QDate(2025, 3, 12)));
        _screen->resize(1200, 800);
        _screen->show();
        _screen->start();
        QTRY_VERIFY(!_screen->controller()->loading());
        _screen->newButton()->click();
        AgendaEditorDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _screen->findChild<AgendaEditorDialog *>()));
        QTRY_VERIFY(dialog->isVisible());
        auto *box = qobject_cast<ElidedComboBox *>(dialog->choiceBox(QStringLiteral("attendant")));
        QVERIFY(box);
        QCOMPARE(box->currentText(), name);
        QVERIFY(box->width() < 530);
        QVERIFY(box->shownText().endsWith(QChar(0x2026)));
        dialog->reject();
    }

    // The editor is taller than its fields: the spare height goes below
    // them, so the notes stay right under "Estado" and under their label.
    void editorFieldsStayTogether()
    {
        _screen->newButton()->click();
        AgendaEditorDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = _screen->findChild<AgendaEditorDialog *>()));
        QTRY_VERIFY(dialog->isVisible());
        dialog->resize(600, 900);
        QTRY_COMPARE(dialog->height(), 900);
        const auto label = [dialog](QStringView text) -> QLabel * {
            for (QLabel *candidate : dialog->findChildren<QLabel *>()) {
                if (candidate->text() == text)
                    return candidate;
            }
            return nullptr;
        };
        QLabel *state = label(u"Estado");
        QLabel *notesLabel = label(u"Observações");
        QPlainTextEdit *notes = dialog->findChild<QPlainTextEdit *>();
        QVERIFY(state && notesLabel && notes);
        QTRY_VERIFY(notes->isVisible());
        const auto top = [dialog](QWidget *widget) { return widget->mapTo(dialog, QPoint(0, 0)).y(); };
        const int stateField = top(notesLabel) - top(state);
        const int notesField = top(notes) - top(notesLabel);
        QVERIFY2(stateField <= 80, qPrintable(QString::number(stateField)));
        QVERIFY2(notesField <= 40, qPrintable(QString::number(notesField)));
        dialog->reject();
    }
};

QTEST_MAIN(TestAgendaScreen)
#include "tst_agenda_screen.moc"
