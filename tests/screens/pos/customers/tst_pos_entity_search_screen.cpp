// The customer page on screen: a search lists the matches, "Editar" puts
// the record card in place of the list, a change is saved and the list comes
// back; picking a customer closes the page with it.
#include "fake_backend.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/customers/pos_entity_form_card.h"
#include "screens/pos/customers/pos_entity_form_controller.h"
#include "screens/pos/customers/pos_entity_search_controller.h"
#include "screens/pos/customers/pos_entity_search_screen.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "texts/pos_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/page_stack.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

// Works the customer page through its real widgets, found by object name, and checks what the user
// sees along with what reaches the fake back end. init() scripts one customer for search, read and
// save, and a test that needs another reply replaces it before it searches. Typing starts a search
// by itself after the controller's pause, so most tests set the text and wait for a button or
// label of the list to appear. From there they open the card, save, go back or pick the customer.
class TestPosEntitySearchScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    GlobalData _session() const
    {
        return GlobalData({.sessao = "S1", .pais = "PT", .apiUrl = _backend->url().toString()});
    }

    // Gives null while there is no such button, so that a QTRY check can ask again until the list
    // has been built. With several matches it takes the first.
    static QPushButton *_button(QWidget *screen, const QString &name)
    {
        const auto buttons = screen->findChildren<QPushButton *>(name);
        return buttons.isEmpty() ? nullptr : buttons.first();
    }

    // Whether an icon draws as the named one of the program's icons.
    static bool _drawsAs(const QIcon &icon, const char *name)
    {
        // An icon can't be asked which file it was made from, so both are drawn at 24 and compared
        // pixel by pixel.
        const QIcon wanted(QStringLiteral(":/assets/icons/%1.svg").arg(QLatin1String(name)));
        return !icon.isNull() && icon.pixmap(24).toImage() == wanted.pixmap(24).toImage();
    }

private Q_SLOTS:
    void init()
    {
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        // The same row answers the search and the record read, so the card shows these values
        // whichever of the two they come from.
        const Row ana{{"Entidade", "C7"},
                      {"Nome", "Ana Lda"},
                      {"Pais", "PT"},
                      {"Contribuinte", "501964843"},
                      {"Morada1", "Rua 1"},
                      {"Localidade", "Lisboa"},
                      {"Codigo_Postal", "1000-001"},
                      {"Descricao_Postal", "Lisboa"},
                      {"Telefone", "21"}};
        _backend->setReply("Entity.Query", FakeBackend::ok(FakeBackend::rows({ana})));
        _backend->setReply("Entity.Read", FakeBackend::ok(FakeBackend::rows({ana})));
        // A row without an error is what counts as saved and brings the list back.
        _backend->setReply("Entity.Update", FakeBackend::ok(FakeBackend::rows({{{"Entidade", "C7"}}})));
    }

    void cleanup()
    {
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    void findOpenChangeAndSave()
    {
        PosEntitySearchScreen screen(_session());
        screen.resize(1000, 700);
        screen.show();
        screen.searchField()->setText("Ana");
        // The button belongs to a match, so its appearance means that the reply has come and the
        // list is drawn.
        QTRY_VERIFY(_button(&screen, "editEntity"));
        QCOMPARE(_backend->requestsFor("Entity.Query").size(), 1);

        _button(&screen, "editEntity")->click();
        QTRY_VERIFY(screen.card());
        QLineEdit *phone = screen.card()->textField("Telefone");
        QCOMPARE(phone->text(), "21");
        QCOMPARE(screen.card()->textField("Contribuinte")->text(), "501964843");
        phone->selectAll();
        // Real key strokes, because QLineEdit emits textEdited for the user's typing but not for
        // setText().
        QTest::keyClick(phone, Qt::Key_Delete);
        QTest::keyClicks(phone, "219999999");
        QCOMPARE(screen.formController()->field("Telefone"), "219999999");

        screen.card()->saveButton()->click();
        QTRY_COMPARE(_backend->requestsFor("Entity.Update").size(), 1);
        const Row sent = _backend->requestsFor("Entity.Update").first().children("EntidadeFicha");
        QCOMPARE(sent.value(u"Telefone"), "219999999");
        // The phone is typed once and sent under two keys, which must agree.
        QCOMPARE(sent.value(u"Phone"), "219999999");
        QTRY_VERIFY(!screen.card()); // back to the list, searched again
        // The second request is the list being searched again after the save; the first came from
        // typing.
        QTRY_COMPARE(_backend->requestsFor("Entity.Query").size(), 2);
    }

    void newCustomerCardAndBack()
    {
        PosEntitySearchScreen screen(_session());
        screen.show();
        screen.controller()->newRecord();
        QVERIFY(screen.card());
        // A new customer has no code yet, so the card has no field for one.
        QVERIFY(!screen.card()->textField("Entidade"));
        QVERIFY(!screen.card()->tabButton(1)->isEnabled());
        QCOMPARE(screen.card()->textField("Contribuinte")->text(), "");
        screen.formController()->close();
        // Closing takes the card away in a later turn of the event loop at the latest, hence the
        // wait.
        QTRY_VERIFY(!screen.card());
    }

    // The field carries its label on screen and for screen readers; its
    // clear button, offered while there is text beyond blanks, says what it
    // does and empties the list.
    // Opening the page puts the cursor in the search field.
    void theSearchFieldTakesTheFocus()
    {
        PosEntitySearchScreen screen(_session());
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // A widget has the focus only within the active window, so the window is made active and
        // not left to the platform.
        QApplication::setActiveWindow(&screen);
        QTRY_VERIFY(screen.searchField()->hasFocus());
    }

    void searchFieldLabelAndClearButton()
    {
        PosEntitySearchScreen screen(_session());
        screen.resize(1000, 700);
        screen.show();
        const PosText text = PosText::current();
        QLineEdit *field = screen.searchField();
        QLabel *label = nullptr;
        // Looks the label up by its buddy, since that link, and not the position on screen, is
        // what ties it to the field.
        for (QLabel *each : screen.findChildren<QLabel *>())
            label = each->buddy() == field ? each : label;
        QVERIFY(label);
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), text.ui("searchEntity"));
        QCOMPARE(field->accessibleName(), text.ui("searchEntity"));

        // The field may hold other tool buttons, such as the one Qt makes for an action with an
        // icon, so the tooltip tells which is the clear button. It is looked up afresh at each
        // use.
        const auto clearButton = [field, &text]() -> QToolButton * {
            for (QToolButton *button : field->findChildren<QToolButton *>()) {
                if (button->toolTip() == text.ui("clear"))
                    return button;
            }
            return nullptr;
        };
        QVERIFY(clearButton());
        QVERIFY(!clearButton()->isVisible());
        field->setText("  ");
        QVERIFY(!clearButton()->isVisible());
        field->setText("Ana");
        // Waits for a match to be listed, so that the clear button has rows to remove.
        QTRY_VERIFY(_button(&screen, "pickEntity"));
        QVERIFY(clearButton()->isVisible());
        clearButton()->click();
        QCOMPARE(field->text(), QString());
        // Checked straight after the click: the rows go at once, without waiting for a pause or a
        // reply.
        QVERIFY(screen.controller()->rows().isEmpty());
        QVERIFY(!clearButton()->isVisible());
    }

    // In list mode the list section shows the search's progress bar and its
    // error again, the error in bold there; the card hides the list's pair.
    void listSectionRepeatsProgressAndError()
    {
        PosEntitySearchScreen screen(_session());
        screen.resize(1000, 700);
        screen.show();
        // A widget that doesn't exist and one that is hidden both count as not shown, so the page
        // may do either.
        const auto shown = [&screen](const char *name) {
            QWidget *widget = screen.findChild<QWidget *>(QString::fromLatin1(name));
            return widget && widget->isVisible();
        };
        QVERIFY(!shown("entitySearchProgress") && !shown("entityListProgress"));
        QVERIFY(!shown("entitySearchError") && !shown("entityListError"));

        // The fault sends the search on to ReadEntity and the dropped connection ends that as
        // well; the error appears only when both have failed.
        _backend->setReply("Entity.Query", FakeBackend::status(500, FakeBackend::fault("falhou")));
        _backend->setMobReply("ReadEntity", FakeBackend::drop());
        screen.controller()->setSearchText("Ana");
        screen.controller()->runSearchNow();
        // The search is running as soon as the call returns, so both progress bars can be checked
        // before any reply is handled.
        QVERIFY(screen.controller()->busy());
        QVERIFY(shown("entitySearchProgress") && shown("entityListProgress"));

        QTRY_VERIFY(shown("entityListError"));
        const QString said = PosText::current().ui("soapBvNoResponse");
        auto *top = screen.findChild<QLabel *>("entitySearchError");
        auto *inList = screen.findChild<QLabel *>("entityListError");
        QVERIFY(top->isVisible());
        QCOMPARE(top->text(), said);
        QCOMPARE(inList->text(), said);
        QVERIFY(inList->font().bold());
        QVERIFY(!top->font().bold());
        QVERIFY(!shown("entitySearchProgress") && !shown("entityListProgress"));

        screen.controller()->newRecord();
        QVERIFY(screen.card());
        QVERIFY(top->isVisible());
        // Uses the label found before the card opened, so the list's section has to be hidden by
        // the card and not deleted.
        QVERIFY(!inList->isVisible());
    }

    // "NOVO" adds, the field and its button search, a match's "Editar"
    // edits: each with its icon; the search button stands 56 high.
    void searchControlsWearTheirIcons()
    {
        PosEntitySearchScreen screen(_session());
        screen.resize(1000, 700);
        screen.show();
        screen.searchField()->setText("Ana");
        // The edit button exists only for a match, so its icon can't be checked before the search
        // has answered.
        QTRY_VERIFY(_button(&screen, "editEntity"));
        QVERIFY(_button(&screen, "newEntity") && _button(&screen, "searchEntities"));
        QVERIFY(screen.findChild<QAction *>("searchIcon"));
        QVERIFY(_drawsAs(_button(&screen, "newEntity")->icon(), "plus"));
        // The text is stored in ordinary case and put in capitals by the page, so the expected
        // value goes through the same function.
        QCOMPARE(_button(&screen, "newEntity")->text(), FervText::upper(PosText::current().ui("new")));
        QVERIFY(_drawsAs(screen.findChild<QAction *>("searchIcon")->icon(), "search"));
        QVERIFY(_drawsAs(_button(&screen, "searchEntities")->icon(), "search-white"));
        QCOMPARE(_button(&screen, "searchEntities")->height(), 56);
        QVERIFY(_drawsAs(_button(&screen, "editEntity")->icon(), "edit"));
    }

    // The card's "Voltar" and save buttons wear their icons; while the save
    // runs, both are disabled and an arc stands where the save icon was.
    void cardButtonsWhileSaving()
    {
        FakeBackend::Reply saved = FakeBackend::ok(FakeBackend::rows({{{"Entidade", "C7"}}}));
        saved.delayMs = 300; // the checks below see the save running
        _backend->setReply("Entity.Update", saved);
        PosEntitySearchScreen screen(_session());
        screen.resize(1000, 700);
        screen.show();
        screen.searchField()->setText("Ana");
        QTRY_VERIFY(_button(&screen, "editEntity"));
        _button(&screen, "editEntity")->click();
        QTRY_VERIFY(screen.card());
        // Looked up inside the card, not in the whole page, so a button elsewhere can't be taken
        // for it.
        QPushButton *back = _button(screen.card(), "card-back");
        QPushButton *save = screen.card()->saveButton();
        QVERIFY(back && save);
        QVERIFY(_drawsAs(back->icon(), "close"));
        QVERIFY(_drawsAs(save->icon(), "save"));
        // Before the first save the arc may be missing or merely hidden; both are accepted.
        QVERIFY(!BusyIndicator::ofButton(save) || !BusyIndicator::ofButton(save)->isVisible());

        save->click();
        // No wait between the click and these checks: the save must lock both buttons within the
        // click itself, leaving no moment for a second one.
        QVERIFY(screen.formController()->saving());
        QVERIFY(!back->isEnabled() && !save->isEnabled());
        QVERIFY(save->icon().isNull());
        QVERIFY(BusyIndicator::ofButton(save) && BusyIndicator::ofButton(save)->isVisible());
        QTRY_VERIFY(!screen.card()); // saved: back to the list
    }

    // A match reads its name (Nome, else Descricao) over its tax number
    // (Contribuinte, else VatNumber).
    void matchesShowNameOverTaxNumber()
    {
        // The first row has a "Descricao" too, but its name wins, and its blank "Contribuinte"
        // gives way to "VatNumber". The second has neither a name nor a number, so it shows "Rui
        // Sá" over an empty line.
        _backend->setReply("Entity.Query",
                           FakeBackend::ok(FakeBackend::rows({{{"Entidade", "C7"},
                                                               {"Nome", "Ana Lda"},
                                                               {"Descricao", "Ana (loja)"},
                                                               {"Contribuinte", " "},
                                                               {"VatNumber", "501964843"},
                                                               {"Pais", "PT"}},
                                                              {{"Entidade", "C8"}, {"Descricao", "Rui Sá"}}})));
        PosEntitySearchScreen screen(_session());
        screen.resize(1000, 700);
        screen.show();
        screen.searchField()->setText("Ana");
        QTRY_COMPARE(screen.findChildren<QLabel *>("entityResultTitle").size(), 2);
        QStringList lines;
        for (QLabel *title : screen.findChildren<QLabel *>("entityResultTitle")) {
            auto *subtitle = title->parentWidget()->findChild<QLabel *>("entityResultSubtitle");
            lines << title->text() + u'|' + (subtitle ? subtitle->text() : QStringLiteral("<none>"));
        }
        QCOMPARE(lines, (QStringList{"Ana Lda|501964843", "Rui Sá|"}));
    }

    void pickingClosesThePageWithTheCustomer()
    {
        PageStack stack;
        stack.setRoot(new QWidget);
        stack.show();
        auto *screen = new PosEntitySearchScreen(_session());
        std::optional<QVariant> result;
        // The page's result arrives when the page closes. The optional tells a page still open
        // from one that closed with an empty value.
        TaskStarter::start(&stack, stack.push(screen), [&result](QVariant value) { result = std::move(value); });
        screen->searchField()->setText("Ana");
        QTRY_VERIFY(_button(screen, "pickEntity"));
        _button(screen, "pickEntity")->click();
        QTRY_VERIFY(result.has_value());
        const auto customer = result->value<PosEntitySearchResult>();
        QCOMPARE(customer.entityCode, "C7");
        QCOMPARE(customer.taxId, "501964843");
    }
};

// Widgets need a QApplication, which this macro creates, unlike the one without a GUI.
QTEST_MAIN(TestPosEntitySearchScreen)
#include "tst_pos_entity_search_screen.moc"
