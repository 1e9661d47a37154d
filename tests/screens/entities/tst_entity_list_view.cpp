// The customers and suppliers list on screen: chips, sort headers, lines,
// "Carregar mais", and its layout at narrow and wide widths.
#include "backend_test.h"

#include "screens/entities/entity_list_controller.h"
#include "screens/entities/entity_list_view.h"
#include "services/client/brevant_service.h"
#include "texts/pos_locale_controller.h"
#include "widgets/elided_label.h"
#include "widgets/entity_display.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using Reply = FakeBackend::Reply;

// QSignalSpy stores signal arguments as QVariant, so a Row carried by a signal has to be known as
// a metatype.
Q_DECLARE_METATYPE(Row)

namespace {

const BrevantSession _session{QStringLiteral("6f1c2a8e-3d4b-4c5a-9e7f-0a1b2c3d4e5f"), QStringLiteral("1"),
                              QStringLiteral("Loja"), QStringLiteral("ana")};

// The rows differ on purpose: C0001 is complete with its flags set, C0002 has a very long name and
// address and its flags at 0, C0003 lacks most keys, and C0004 has an empty name and no flags. The
// tests count on both content and order: index 2 is C0003, and changing a Documento_ flag changes
// the number of lines a chip leaves.
RowList _entities()
{
    return {
        Row{{"Entidade", "C0001"},
            {"Nome", "Padaria Central, Lda."},
            {"Cor", "Green"},
            {"Pais", "PT"},
            {"Pais_Descricao", "Portugal"},
            {"Contribuinte", "509876543"},
            {"Morada1", "Rua Augusta"},
            {"Numero", "120"},
            {"Codigo_Postal", "1100-048"},
            {"Localidade", "Lisboa"},
            {"Documento_Aberto", "1"},
            {"Documento_Fechado", "1"},
            {"Documento_Divida", "1"},
            {"Dias", "0"}},
        Row{{"Entidade", "C0002"},
            {"Nome", "Sociedade de Importação e Exportação de Produtos Alimentares do Norte, S.A."},
            {"Cor", "black"},
            {"Pais", "EL"},
            {"Pais_Descricao", "Grécia"},
            {"Contribuinte", "EL094259216"},
            {"Morada1", "Avenida da República número cento e vinte e três, bloco B, terceiro andar"},
            {"Codigo_Postal", "10431"},
            {"Localidade", "Atenas"},
            {"Documento_Aberto", "0"},
            {"Documento_Fechado", "0"},
            {"Documento_Divida", "0"},
            {"Dias", "120"}},
        Row{{"Entidade", "C0003"},
            {"Nome", "Maria Fernandes"},
            {"Pais", "XK"},
            {"Contribuinte", "234567899"},
            {"Localidade", "Coimbra"},
            {"Documento_Aberto", "1"}},
        Row{{"Entidade", "C0004"}, {"Nome", ""}},
    };
}

// Visible widgets placed by the same layout must not overlap, and each must
// lie inside its parent.
void _checkNoOverlap(QWidget *parent, QStringList &problems)
{
    // A widget without a layout is not measured against its children, which may rightly be larger
    // than it, as the content of a scroll area is. Its children are still visited below.
    if (QLayout *layout = parent->layout()) {
        QList<QWidget *> placed;
        for (int i = 0; i < layout->count(); ++i) {
            QWidget *child = layout->itemAt(i)->widget();
            // Spacers and nested layouts give no widget here, so only widgets placed directly in
            // this layout are compared.
            if (!child || !child->isVisible() || child->geometry().isEmpty())
                continue;
            // A child's geometry is in its parent's coordinates, as rect() is, so the two compare
            // without mapping.
            if (!parent->rect().contains(child->geometry()))
                problems << QStringLiteral("%1 outside %2: %3 in %4")
                                .arg(child->objectName(), parent->objectName())
                                .arg(QDebug::toString(child->geometry()), QDebug::toString(parent->rect()));
            // Comparing with the earlier widgets alone takes each pair once. Neighbours that touch
            // pass: one at x 0 with width 100 covers 0 to 99 and does not intersect one that
            // starts at 100.
            for (QWidget *other : std::as_const(placed)) {
                if (other->geometry().intersects(child->geometry()))
                    problems << QStringLiteral("%1 overlaps %2").arg(child->objectName(), other->objectName());
            }
            placed << child;
        }
    }
    // Direct children only, since the recursion goes down the levels; a recursive search here
    // would report the same problem several times.
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible())
            _checkNoOverlap(child, problems);
    }
}

} // namespace

// Each test starts with its own backend, controller and view, and feeds the list by calling
// setRows() on the controller rather than through a search. What the view then shows is read from
// child widgets found by object name, so those names are part of what the tests fix.
class TestEntityListView : public BackendTest {
    Q_OBJECT

    EntityListController *_controller = nullptr;
    // Owns the controller as well once init() has parented it, so _controller must not be used
    // after this is reset.
    std::unique_ptr<EntityListView> _view;

    // Gives null when no child has both this name and type T; T may be a base class of the real
    // widget.
    template<typename T> T *_find(const QString &name) { return _view->findChild<T *>(name); }

private Q_SLOTS:
    // The expected texts are Portuguese, so the language must not depend on the machine that runs
    // the tests.
    void initTestCase() { PosLocaleController::setDeviceLanguageTagForTesting(QStringLiteral("pt-PT")); }

    void init()
    {
        QVERIFY(startBackend());
        // A request that a test gives no reply of its own gets an empty list.
        _backend->setDefaultReply(FakeBackend::ok(FakeBackend::rows({})));
        _controller = new EntityListController(_service, _session);
        _view = std::make_unique<EntityListView>(_controller);
        // From here the view deletes the controller; deleting it by hand as well would free it
        // twice.
        _controller->setParent(_view.get());
        // Four rows of a total of four: nothing is left to load, so "Carregar mais" starts hidden.
        _controller->setRows(_entities(), 4);
    }

    void cleanup()
    {
        // The view and its controller go before the backend they talk to.
        _view.reset();
        stopBackend();
    }

    void fitsEveryWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("480") << 480;
        QTest::newRow("800") << 800;
        QTest::newRow("1280") << 1280;
    }
    void fitsEveryWidth()
    {
        QFETCH(int, width);
        // A total of 9 against 4 rows brings up "Carregar mais", so the button takes part in the
        // layout check.
        _controller->setRows(_entities(), 9);
        _view->resize(width, 700);
        _view->show();
        // Geometry is final only once the window is shown; the events processed next let pending
        // layout work finish before anything is measured.
        QVERIFY(QTest::qWaitForWindowExposed(_view.get(), TestSupport::waitLimitMs));
        QApplication::processEvents();

        QStringList problems;
        _checkNoOverlap(_view.get(), problems);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // The header's columns are the lines' columns.
        const QList<QWidget *> lines = _view->entityLines();
        QCOMPARE(lines.size(), 4);
        const auto *nameHeader = _find<QAbstractButton>("entity-sort-name");
        const auto *identity = lines.first()->findChild<EntityIdentity *>();
        // Header and line have different parents, so both positions are mapped to the view before
        // they are compared.
        QCOMPARE(nameHeader->mapTo(_view.get(), QPoint()).x(), identity->mapTo(_view.get(), QPoint()).x());
        QCOMPARE(nameHeader->width(), identity->width());
        QVERIFY(_find<QPushButton>("entity-load-more")->isVisible());
        // The variable holds the folder for the pictures, which must exist already; width 480
        // gives entity-list-480.png.
        if (qEnvironmentVariableIsSet("ENTITY_LIST_SHOTS"))
            _view->grab().save(
                QStringLiteral("%1/entity-list-%2.png").arg(qEnvironmentVariable("ENTITY_LIST_SHOTS")).arg(width));
    }

    void headersAndChips()
    {
        _view->resize(800, 600);
        _view->show();
        auto *code = _find<QAbstractButton>("entity-sort-code");
        QCOMPARE(code->text(), QStringLiteral("#Entidade"));
        QCOMPARE(_find<QAbstractButton>("entity-sort-tax")->text(), QStringLiteral("Contribuinte"));
        QCOMPARE(code->height(), 40);
        QVERIFY(!code->isChecked());

        QTest::mouseClick(_find<QAbstractButton>("entity-sort-name"), Qt::LeftButton);
        QCOMPARE(_controller->sortKey(), std::optional<QString>(QStringLiteral("name")));
        QVERIFY(_find<QAbstractButton>("entity-sort-name")->isChecked());
        // C0004 has an empty name, which a plain ascending comparison would put first. Expecting
        // Maria Fernandes here means blank names must not lead the list.
        QCOMPARE(_view->entityLines().first()->findChild<EntityIdentity *>()->nameLabel()->text(),
                 QStringLiteral("Maria Fernandes"));
        // A second click on the same header keeps the key and turns the direction round.
        QTest::mouseClick(_find<QAbstractButton>("entity-sort-name"), Qt::LeftButton);
        QVERIFY(!_controller->sortAscending());

        auto *all = _find<QPushButton>("entity-filter-all");
        auto *open = _find<QPushButton>("entity-filter-open");
        QCOMPARE(open->text(), QStringLiteral("Abertos"));
        QVERIFY(all->isChecked());
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(_controller->filter(), EntityResultFilter::open);
        QVERIFY(open->isChecked() && !all->isChecked());
        // C0001 and C0003 have Documento_Aberto at 1; C0002 has 0 and C0004 lacks the key.
        QCOMPARE(_view->entityLines().size(), 2);
        QTest::mouseClick(open, Qt::LeftButton); // the chosen chip stays chosen
        QVERIFY(open->isChecked());

        QTest::mouseClick(_find<QPushButton>("entity-filter-overdue"), Qt::LeftButton);
        QCOMPARE(_view->entityLines().size(), 1);
        QTest::mouseClick(_find<QPushButton>("entity-filter-debt"), Qt::LeftButton);
        QCOMPARE(_view->entityLines().size(), 1);
        // A list that the chip leaves empty is its header alone, with no
        // words of its own under it.
        _controller->setRows({_entities()[2]}, 1);
        // The debt chip is still chosen and C0003 has no Documento_Divida, so the only row is
        // filtered out: new rows do not reset the chip.
        QVERIFY(_view->entityLines().isEmpty());
        for (const QLabel *label : _view->findChildren<QLabel *>()) {
            if (label->isVisible())
                QVERIFY2(label->text() != u"Sem resultados para esta consulta.", qPrintable(label->objectName()));
        }
    }

    void tappingALineOpensIt()
    {
        _backend->setReply("Entity.Read", FakeBackend::ok(FakeBackend::rows({_entities()[2]})));
        QSignalSpy editor(_controller, &EntityListController::editorRequested);
        _view->resize(800, 600);
        _view->show();
        // No sort is chosen, so the third line is the third row, C0003.
        QTest::mouseClick(_view->entityLines()[2], Qt::LeftButton);
        // The record is read from the backend before the editor is asked for, hence the wait.
        QTRY_COMPARE(editor.size(), 1);
        QCOMPARE(_backend->requestsFor("Entity.Read").first().elementText("Query"), QStringLiteral("C0003"));

        // A second spy counts from here, apart from the request above. A new record needs no read,
        // so its signal is checked without waiting.
        QSignalSpy isNew(_controller, &EntityListController::editorRequested);
        QTest::mouseClick(_find<QPushButton>("entity-new"), Qt::LeftButton);
        QCOMPARE(isNew.size(), 1);
        // The signal's second argument tells a new record from an existing one.
        QVERIFY(isNew.first().at(1).toBool());
    }

    void loadMoreFollowsTheState()
    {
        QSignalSpy more(_controller, &EntityListController::loadMoreRequested);
        _view->resize(800, 600);
        _view->show();
        auto *button = _find<QPushButton>("entity-load-more");
        QVERIFY(!button->isVisible());
        _controller->setRows(_entities(), 20);
        QVERIFY(button->isVisible());
        _controller->setLoading(true);
        QVERIFY(!button->isEnabled());
        _controller->setLoading(false);
        // Loading has to be over first, because a disabled button ignores the click.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(more.size(), 1);
    }
};

QTEST_MAIN(TestEntityListView)
#include "tst_entity_list_view.moc"
