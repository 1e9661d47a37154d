// The salesperson terminal's window: the refusal page, its place among the
// terminal kinds, and one order from the customer search to the close, by
// the screen's own fields and buttons.
#include "fake_backend.h"
#include "task_runner.h"

#include "platform/preference_store.h"
#include "pos/models/global_data.h"
#include "screens/pos/sales/pos_pedido_widgets.h"
#include "screens/pos/host/pos_terminal_screens.h"
#include "screens/pos/vendedor/pos_vendedor_form.h"
#include "screens/pos/vendedor/pos_vendedor_order.h"
#include "screens/pos/vendedor/pos_vendedor_screen.h"
#include "screens/pos/vendedor/pos_vendedor_search.h"
#include "screens/pos/vendedor/vendedor_lookup_field.h"
#include "texts/bv_translations.h"
#include "texts/pos_locale_controller.h"
#include "texts/pos_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_label.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QToolButton>
#include <cmath>

using TestSupport::run;

// Runs the salesperson terminal as a real widget against a fake back end, with clicks, keystrokes
// and pixels read from grabbed images. Each test gets a new back end and an in-memory preference
// store, sets the replies it needs, builds a screen for a session of a given level, and finds its
// widgets by object name. Some steps go through the screen's controller to reach a page quickly,
// while the last test makes its choices through the fields and buttons. Results that depend on a
// reply or a repaint are polled for; checks without polling state that the change is immediate.
class TestPosVendedorScreen : public QObject {
    Q_OBJECT

    FakeBackend *_backend = nullptr;

    // Only the level changes between tests: "3" gets the refusal page, "1" and "2" the working
    // terminal. The address is read from the back end, so that has to be listening before a
    // session is made.
    GlobalData _session(const QString &nivel) const
    {
        return GlobalData({.empresa = "1",
                           .sessao = "6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f",
                           .codigoLingua = "PT",
                           .pais = "PT",
                           .utilizador = "vera",
                           .nivel = nivel,
                           .vendedor = "Sim",
                           .apiUrl = _backend->url().toString()});
    }

    template<typename T> static T *_named(QWidget *screen, const QString &name)
    {
        T *found = screen->findChild<T *>(name);
        // A missing widget ends the whole run with its name in the message, because callers use
        // the result at once and a null pointer would crash with no hint of which name was wrong.
        if (!found)
            qFatal("no %s", qPrintable(name));
        return found;
    }

private Q_SLOTS:
    void init()
    {
        // The store is replaced before a screen exists, so preferences kept on the machine or left
        // by an earlier test cannot change what the screen shows.
        PreferenceStore::setInstance(std::make_shared<MemoryPreferenceStore>());
        _backend = new FakeBackend(this);
        QVERIFY(_backend->listenTrusted());
        _backend->setMobReply("", FakeBackend::okMobRows({}));
    }

    void cleanup()
    {
        // The screens are local to the tests and are gone by now, so none is left to call a back
        // end that has been deleted.
        delete _backend;
        PreferenceStore::setInstance(nullptr);
    }

    void refusedUsersSeeOnlyTheRules()
    {
        PosVendedorScreen screen(_session("3"), {});
        QCOMPARE(_named<QLabel>(&screen, "noSellerAccess")->text(), PosText::current().ui("noSellerAccess"));
        QCOMPARE(_named<QLabel>(&screen, "sellerAccessRules")->text(), PosText::current().ui("sellerAccessRules"));
        // The search field is not merely hidden for a refused user, it is never created.
        QVERIFY(!screen.findChild<QLineEdit *>("vendedorSearch"));
        // That nothing is sent cannot be polled for, so the test gives a stray request 200 ms to
        // turn up before it looks.
        QTest::qWait(200);
        QVERIFY(_backend->mobRequests().isEmpty());
    }

    void theHostMakesItForTheSalespersonKind()
    {
        // Declared ahead of the screen, so it outlives the exit callback that refers to it.
        bool left = false;
        std::unique_ptr<QWidget> screen(PosTerminalScreens::create(
            {.data = _session("1"), .terminal = PosTerminal::vendedor, .exit = [&left] { left = true; }}));
        // The factory returns a plain widget pointer, which the test takes ownership of; the cast
        // is what proves which kind of terminal was made.
        auto *vendedor = qobject_cast<PosVendedorScreen *>(screen.get());
        QVERIFY(vendedor);
        screen->show();
        QTest::mouseClick(_named<QPushButton>(screen.get(), "vendedorExit"), Qt::LeftButton);
        QVERIFY(left);
    }

    // The tax number wears a hash symbol. The form's heading wears an
    // add-person symbol for a new customer and an account-settings one for
    // a chosen customer; the search, a person-search one, and its create
    // button the add-person one.
    void sectionSymbols()
    {
        _backend->setMobReply("ReadEntity", FakeBackend::okMobRows({{{"Entidade", "7"}, {"Nome", "Ana Lda"}}}));
        PosVendedorScreen screen(_session("1"), {});
        screen.show();
        // Symbols are compared as pixels, so the expected image is rendered from the same icon
        // file at the same 24 by 24 size as the one on the screen.
        const auto drawn = [](const char *name) {
            return QIcon(QStringLiteral(":/assets/icons/%1.svg").arg(QString::fromLatin1(name))).pixmap(24, 24).toImage();
        };
        screen.controller()->form().newClient();
        auto *form = _named<QLabel>(&screen, "vendedorFormSymbol");
        QCOMPARE(form->pixmap().toImage(), drawn("person-add"));
        // The tax number wears a hash symbol.
        const QList<QAction *> taxActions = _named<QLineEdit>(&screen, "vendedorField_taxId")->actions();
        // The order matters below: the first action is the symbol, the last the retry button.
        QCOMPARE(taxActions.size(), 2);
        QCOMPARE(taxActions.first()->icon().pixmap(24, 24).toImage(), drawn("hash"));
        // The retry of an unreachable EU register is the field's trailing
        // control, hidden until then; the note under the field stops at
        // three lines.
        QCOMPARE(taxActions.last()->objectName(), QStringLiteral("vendedorVatRetry"));
        QCOMPARE(taxActions.last()->icon().pixmap(24, 24).toImage(), drawn("refresh"));
        QVERIFY(!taxActions.last()->isVisible());
        QCOMPARE(_named<ElidedLabel>(&screen, "vendedorVatNote")->maxLines(), 3);
        QCOMPARE(_named<QLabel>(&screen, "vendedorSearchSymbol")->pixmap().toImage(), drawn("person-search"));
        const QIcon create = _named<QPushButton>(&screen, "vendedorSearchCreate")->icon();
        QCOMPARE(create.pixmap(24, 24).toImage(), drawn("person-add"));
        // The label pointer fetched earlier is used again after this, so the form must change the
        // picture of the same label and not replace the label.
        run(screen.controller()->search().selectClient({.code = "7", .name = "Ana Lda"}));
        QCOMPARE(form->pixmap().toImage(), drawn("person-settings"));
    }

    // A search that finds nobody says so under the field, in the interface
    // language; the next keystroke takes the line away, and a search that
    // finds someone shows the rows alone.
    void aSearchThatFindsNobodySaysSo()
    {
        // The reply depends on the text searched: "Maria" finds nobody, and anything else finds
        // Ana. A fixed reply could not serve both halves of the test.
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &request) {
            if (request.elementText("Query") == u"Maria")
                return FakeBackend::okMobRows({});
            return FakeBackend::okMobRows({{{"Entidade", "7"}, {"Nome", "Ana Lda"}}});
        });
        PosVendedorScreen screen(_session("2"), {});
        screen.resize(700, 900);
        screen.show();
        screen.controller()->showSection(PosVendedorController::Section::pesquisarEntidade);
        auto *search = _named<QLineEdit>(&screen, "vendedorSearch");
        auto *nothing = _named<QLabel>(&screen, "vendedorNothingFound");
        QVERIFY(!nothing->isVisible());

        QTest::keyClicks(search, "Maria");
        QTRY_VERIFY(nothing->isVisible());
        QCOMPARE(nothing->text(), "Nenhum cliente encontrado para «Maria».");
        QVERIFY(!screen.findChild<QFrame *>("vendedorResult"));

        // Nothing is awaited after this key, so the line must go with the keystroke itself and not
        // with the next reply. The field now reads "Mari", which is no longer the text the line
        // spoke of.
        QTest::keyClick(search, Qt::Key_Backspace);
        QVERIFY(!nothing->isVisible());
        search->clear();
        QTest::keyClicks(search, "Ana");
        // The row appears only once the reply is in, so the missing notice checked next belongs to
        // the finished search.
        QTRY_VERIFY(screen.findChild<QFrame *>("vendedorResult"));
        QVERIFY(!nothing->isVisible());

        QVERIFY(run(BvTranslations::load()).ok());
        PosLocaleController::useConfiguredCode(QStringLiteral("en"));
        // The language is shared by the whole process. The guard puts it back even when a check
        // below returns early, so later tests do not run in English.
        const auto restore = qScopeGuard([] {
            PosLocaleController::followDevice();
            BvTranslations::clear();
        });
        // The field still holds "Ana"; without clearing it the keys would make "AnaMaria", which
        // the responder answers with a row.
        search->clear();
        QTest::keyClicks(search, "Maria");
        QTRY_VERIFY(nothing->isVisible());
        // The quotation marks change with the language too, from «Maria» to “Maria”, so they
        // belong to the translated sentence.
        QCOMPARE(nothing->text(), "No customer found for “Maria”.");
    }

    // Opening the search puts the cursor in its field, ready for a name.
    void theSearchFieldTakesTheFocusWhenItsPageOpens()
    {
        PosVendedorScreen screen(_session("1"), {});
        screen.resize(700, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        // Qt gives keyboard focus only to widgets of the active window, so the window is exposed
        // and activated before focus is looked at.
        QApplication::setActiveWindow(&screen);
        auto *search = _named<QLineEdit>(&screen, "vendedorSearch");
        // Checked first, so that the focus found later can only come from opening the section.
        QVERIFY(!search->hasFocus());
        screen.controller()->showSection(PosVendedorController::Section::pesquisarEntidade);
        QTRY_VERIFY(search->hasFocus());
    }

    // The inputs are filled and outlined; the outline of the one that has
    // the focus turns orange, and turns back when the focus leaves.
    void theFocusedInputIsOutlinedInOrange()
    {
        PosVendedorScreen screen(_session("1"), {});
        screen.resize(700, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QApplication::setActiveWindow(&screen);
        screen.controller()->form().newClient();
        auto *name = _named<QLineEdit>(&screen, "vendedorField_name");
        auto *alias = _named<QLineEdit>(&screen, "vendedorField_alias");
        QTRY_VERIFY(name->isVisible() && alias->isVisible());
        // How near the left edge, at half height, comes to the focus colour.
        const auto edgeToFocus = [](QWidget *field) {
            // The distance adds up the differences in red, green and blue, from 0 for the same
            // colour to 765 at most. A pixel off by 5 in each channel gives 15 and passes as
            // focused, being under 30; anything over 100 counts as another colour.
            const QImage image = field->grab().toImage();
            const QColor focus = BvLook::Colour::inputFocus;
            // Starts above the largest possible distance, so the first pixel always replaces it.
            int nearest = 1000;
            // Looks at three columns and keeps the nearest, since the outline need not fill the
            // very first one.
            for (int x = 0; x < 3; ++x) {
                const QColor at = image.pixelColor(x, image.height() / 2);
                nearest = std::min(nearest, std::abs(at.red() - focus.red()) + std::abs(at.green() - focus.green())
                                                + std::abs(at.blue() - focus.blue()));
            }
            return nearest;
        };
        // The field is empty, so no letters cover its centre and the pixel there is the plain
        // fill.
        const QImage empty = alias->grab().toImage();
        QCOMPARE(empty.pixelColor(empty.width() / 2, empty.height() / 2), BvLook::Colour::inputFill);
        QVERIFY(edgeToFocus(name) > 100);

        name->setFocus();
        QTRY_VERIFY(name->hasFocus());
        // The repaint follows the focus change, so the edge is grabbed again on each try; the
        // message gives the distance reached if it never comes near enough.
        QTRY_VERIFY2(edgeToFocus(name) < 30, qPrintable(QString::number(edgeToFocus(name))));
        QVERIFY(edgeToFocus(alias) > 100);
        alias->setFocus();
        // Once the first field has lost its outline the second is expected to have its own
        // already, so only the first is waited for.
        QTRY_VERIFY(edgeToFocus(name) > 100);
        QVERIFY(edgeToFocus(alias) < 30);
    }

    // An open list draws the entry under the pointer in the seed with its
    // text in white, and the others on white: never white on the box's
    // light grey. Looked at in a real window too (xcb under Xvfb).
    void openListsDrawTheCurrentEntryInTheSeed()
    {
        // Three countries, so that the middle entry can be current with an ordinary one on each
        // side of it.
        _backend->setMobReply("ReadCountry", FakeBackend::okMobRows({{{"Pais", "PT"}, {"Descricao", "Portugal"}},
                                                                     {{"Pais", "ES"}, {"Descricao", "Espanha"}},
                                                                     {{"Pais", "FR"}, {"Descricao", "França"}}}));
        PosVendedorScreen screen(_session("1"), {});
        screen.resize(700, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        screen.controller()->form().newClient();
        // The full list comes with the refresh, once the start's read is done.
        QToolButton *refresh = _named<VendedorLookupField>(&screen, "vendedorCountry")->refreshButton();
        // A press on a disabled button does nothing, so the test waits until the field accepts a
        // refresh.
        QTRY_VERIFY(refresh->isEnabled());
        QTest::mouseClick(refresh, Qt::LeftButton);
        QComboBox *countries = _named<VendedorLookupField>(&screen, "vendedorCountry")->comboBox();
        QTRY_VERIFY(countries->isVisible() && countries->count() == 3);
        QComboBox *colours = _named<QComboBox>(&screen, "vendedorColor");
        // The countries come from the server and the colours do not, yet both have to draw their
        // open lists alike. Each needs at least three entries for the rows read below.
        for (QComboBox *list : {countries, colours}) {
            list->showPopup();
            QAbstractItemView *view = list->view();
            QTRY_VERIFY(view->isVisible());
            // Making row 1 current stands in for the pointer resting on it.
            view->setCurrentIndex(view->model()->index(1, 0));
            // Grabbed after the current entry is set, and from the viewport, because the entry
            // rectangles used below are in viewport coordinates.
            const QImage drawn = view->viewport()->grab().toImage();
            // Right of the text, inside each entry.
            const auto fill = [&](int row) {
                const QRect entry = view->visualRect(view->model()->index(row, 0));
                return drawn.pixelColor(entry.right() - 4, entry.center().y());
            };
            // The style shades the seed a little.
            const auto near = [](const QColor &a, const QColor &b) {
                // The three channel differences together must stay under 16: 5 in each gives 15
                // and passes, while 6, 5 and 5 give 16 and fail.
                return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue())
                    < 16;
            };
            QVERIFY2(near(fill(1), BvLook::seed), qPrintable(fill(1).name()));
            QVERIFY2(near(fill(0), BvLook::Colour::base), qPrintable(fill(0).name()));
            QVERIFY2(near(fill(2), BvLook::Colour::base), qPrintable(fill(2).name()));
            // The popup is closed and seen to be closed before the next list opens, so the two
            // never overlap.
            list->hidePopup();
            QTRY_VERIFY(!view->isVisible());
        }
    }

    // A list whose read fails says why under its field, beside the retry
    // hint; the cities, with no state to read them for, ask for the state
    // instead of offering a retry.
    void aListThatFailsToReadSaysWhy()
    {
        _backend->setMobReply("ReadCountry", FakeBackend::okMobRows({{{"Pais", "PT"}, {"Descricao", "Portugal"}}}));
        // Only the states fail; the countries are answered, which lets the test show that a
        // failure stays with its own field.
        _backend->setMobReply("ReadState", FakeBackend::status(500, FakeBackend::fault("Tabela de estados indisponível")));
        PosVendedorScreen screen(_session("1"), {});
        screen.resize(700, 900);
        screen.show();
        screen.controller()->form().newClient();
        auto *states = _named<VendedorLookupField>(&screen, "vendedorState");
        // Not loading could also be true before the read has begun, so the test asks as well that
        // the request has reached the back end.
        QTRY_VERIFY(!screen.controller()->state().statesLoading && !_backend->mobRequests("ReadState").isEmpty());
        QTRY_VERIFY(states->failureLabel()->isVisible());
        // Looks for the server's reason within the text, so other words may stand around it.
        QVERIFY2(states->failureLabel()->text().contains("Tabela de estados indisponível"),
                 qPrintable(states->failureLabel()->text()));
        QCOMPARE(states->readOnlyField()->placeholderText(), PosText::current().ui("retry"));
        auto *cities = _named<VendedorLookupField>(&screen, "vendedorCity");
        QVERIFY(!cities->failureLabel()->isVisible());
        QCOMPARE(cities->readOnlyField()->placeholderText(),
                 PosText::current().literal("Escolha primeiro o estado."));
        // Without a state there is nothing to ask the server for, so the refresh stays disabled
        // and the placeholder says what to do first.
        QVERIFY(!cities->refreshButton()->isEnabled());
        // The country read well: nothing to say under it.
        QVERIFY(!_named<VendedorLookupField>(&screen, "vendedorCountry")->failureLabel()->isVisible());

        // Read again and answered: the reason goes.
        _backend->setMobReply("ReadState", FakeBackend::okMobRows({{{"Estado", "11"}, {"Descricao", "Lisboa"}}}));
        // The retry uses the same button as an ordinary refresh, and by now the reply behind it
        // has been changed to a good one.
        QTest::mouseClick(states->refreshButton(), Qt::LeftButton);
        // The list box takes the place of the read-only field once there are rows to choose from.
        QTRY_VERIFY(states->comboBox()->isVisible());
        QVERIFY(!states->failureLabel()->isVisible());
    }

    // Card titles stop at two lines and the menu's title, with the chosen
    // customer's name, at one; the menu's subtitles at two; each cut with an
    // ellipsis.
    void titlesStopAtTheirLines()
    {
        const QString name = QStringLiteral("Sociedade de Distribuição Alimentar e Bebidas do Norte e Centro, "
                                            "Importação e Exportação, Lda.");
        _backend->setMobReply("ReadEntity", FakeBackend::okMobRows({{{"Entidade", "7"}, {"Nome", name}}}));
        PosVendedorScreen screen(_session("1"), {});
        // At 340 pixels wide this name fits neither one line nor two, so both kinds of title are
        // forced to cut it.
        screen.resize(340, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        run(screen.controller()->search().selectClient({.code = "7", .name = name}));
        screen.controller()->showSection(PosVendedorController::Section::menu);

        // The search also finds titles on pages that are not showing, which is why all five turn
        // up while the menu is open.
        const QList<ElidedLabel *> titles = screen.findChildren<ElidedLabel *>("vendedorCardTitle");
        QCOMPARE(titles.size(), 5); // menu, form, search, order, history
        ElidedLabel *menu = nullptr;
        for (ElidedLabel *title : titles) {
            QVERIFY(title->maxLines() == 1 || title->maxLines() == 2);
            if (title->maxLines() == 1) {
                // Fails on a second title with a one-line limit, so the limit alone is enough to
                // tell which title is the menu's.
                QVERIFY(!menu);
                menu = title;
            }
        }
        QVERIFY(menu);
        QCOMPARE(menu->text(), PosText::current().ui("menu") + " - " + name);
        // The full text stays in the label and only the drawn lines are cut. Those depend on the
        // layout, so the test waits for the single line to end in an ellipsis.
        QTRY_VERIFY(menu->isVisible() && menu->shownLines().size() == 1
                    && menu->shownLines().first().endsWith(QStringLiteral("…")));
        // The tooltip gives the customer's name alone, without the "menu" word in front, since the
        // name is the part that gets cut.
        QCOMPARE(menu->toolTip(), BvLook::plainToolTip(name));
        const QList<ElidedLabel *> subtitles = screen.findChildren<ElidedLabel *>("vendedorMenuSubtitle");
        QCOMPARE(subtitles.size(), 3);
        for (ElidedLabel *subtitle : subtitles)
            QCOMPARE(subtitle->maxLines(), 2);

        // The order's card is titled with the customer's name.
        screen.controller()->order().startRequest();
        ElidedLabel *order = nullptr;
        // The same titles are searched again now that the order is open. The menu's title contains
        // the name too, but with a prefix, so only an exact match on a title that is showing picks
        // the order's card.
        for (ElidedLabel *title : titles) {
            if (title->isVisibleTo(&screen) && title->text() == name)
                order = title;
        }
        QVERIFY(order);
        QTRY_VERIFY(order->isVisible() && order->shownLines().size() == 2
                    && order->shownLines().last().endsWith(QStringLiteral("…")));
    }

    void anOrderFromSearchToClose()
    {
        // The same customer answers the search and the reading of the chosen record, so the
        // request is not looked at.
        _backend->setMobResponder("ReadEntity", [](const FakeBackend::Request &) {
            return FakeBackend::okMobRows({{{"Entidade", "7"}, {"Nome", "Ana Lda"}, {"Contribuinte", "501964843"}, {"Pais", "PT"}}});
        });
        // Two addresses are needed: the first is selected by default, and picking the second shows
        // that the user's choice is the one sent.
        _backend->setMobReply("ReadAddress", FakeBackend::okMobRows({{{"Codigo_Morada", "1"}, {"Morada", "Rua A, Lisboa"}},
                                                    {{"Codigo_Morada", "2"}, {"Morada", "Armazém, Loures"}}}));
        _backend->setMobReply("POS.ReadProduct",
                              FakeBackend::okMobRows({{{"Referencia", "CAF01"}, {"Descricao", "Café em grão"}, {"Preco_Venda", "12,50"}}}));
        _backend->setMobReply("SaveRequest", FakeBackend::ok(FakeBackend::mobPlain("<Status>OK</Status>")));
        _backend->setMobReply("CloseRequest",
                              FakeBackend::okMobRows({{{"Tipo_Documento", "ENC"}, {"Serie", "A"}, {"Documento", "1"},
                                                       {"Total", "12,50"}}}));
        PosVendedorScreen screen(_session("2"), {});
        screen.resize(700, 900);
        screen.show();
        screen.controller()->showSection(PosVendedorController::Section::pesquisarEntidade);

        auto *search = _named<QLineEdit>(&screen, "vendedorSearch");
        QVERIFY(search->isVisible());
        // Each section carries its own heading.
        for (const QLabel *label : screen.findChildren<QLabel *>()) {
            // Headings of closed sections exist as hidden labels, so only the visible ones are
            // held against the history's heading.
            if (label->isVisible())
                QVERIFY2(label->text() != PosText::current().ui("history"), "the history's heading on the search");
        }
        QTest::keyClicks(search, "ana");
        QFrame *row = nullptr;
        // The assignment inside the check runs again on every try, so the pointer holds the row as
        // soon as it exists; the back end's reply decides when that is.
        QTRY_VERIFY((row = screen.findChild<QFrame *>("vendedorResult")) != nullptr);
        QTest::mouseClick(row, Qt::LeftButton);
        auto *name = _named<QLineEdit>(&screen, "vendedorField_name");
        QTRY_VERIFY(name->isVisible());
        QCOMPARE(name->text(), "Ana Lda");
        auto *address = _named<QComboBox>(&screen, "vendedorAddress");
        // The addresses come in a reply of their own, after the form is already showing, so they
        // are awaited separately.
        QTRY_COMPARE(address->count(), 2);
        QCOMPARE(address->currentText(), "Rua A, Lisboa");
        address->setCurrentIndex(1);
        // Changing the index from code does not emit activated, which Qt keeps for a choice made
        // by the user, so the test emits it for the screen to take the choice.
        Q_EMIT address->activated(1);
        QCOMPARE(screen.controller()->state().addressCode, QString("2"));

        QTest::mouseClick(_named<QPushButton>(&screen, "vendedorCreateOrder"), Qt::LeftButton);
        auto *articleSearch = _named<QLineEdit>(&screen, "vendedorArticleSearch");
        QVERIFY(articleSearch->isVisible());
        // With no line in the order yet, there is nothing to close and the button is disabled.
        QVERIFY(!_named<QPushButton>(&screen, "vendedorCloseOrder")->isEnabled());
        QTest::keyClicks(articleSearch, "caf");
        ProdutoListTile *tile = nullptr;
        // The tile is found by its class and not by a name, so it must be the only kind of product
        // tile on the screen.
        QTRY_VERIFY((tile = screen.findChild<ProdutoListTile *>()) != nullptr);
        QTest::mouseClick(tile, Qt::LeftButton);
        // A single click on the tile sends the line; no separate button is pressed.
        QTRY_VERIFY(screen.findChild<QFrame *>("vendedorLine") != nullptr);
        // The article came with "12,50", and the price field shows the form with a point that goes
        // to the server.
        QCOMPARE(_named<QLineEdit>(&screen, "vendedor_price")->text(), "12.50");
        // The address picked in the form has been carried into the order: "2", not the default
        // "1".
        QCOMPARE(_backend->mobRequests("SaveRequest").first().children("xml").value(u"Address"), "2");

        QTest::mouseClick(_named<QPushButton>(&screen, "vendedorCloseOrder"), Qt::LeftButton);
        auto *summary = _named<QLabel>(&screen, "vendedorSummary");
        QTRY_VERIFY(summary->isVisible());
        // The order's document named by type, series and number.
        QCOMPARE(summary->text(), "Talão/Documento gerado · ENC A/1 · Total 12,50");
        // The rows of a closed order disappear from the window as well, not only from the state;
        // their removal may come a little later than the summary, so it is polled for.
        QTRY_VERIFY(!screen.findChild<QFrame *>("vendedorLine"));
    }
};

// The full main is needed here, because widgets, focus and painting require a QApplication.
QTEST_MAIN(TestPosVendedorScreen)
#include "tst_pos_vendedor_screen.moc"
