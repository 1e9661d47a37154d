/*
 * Builds the editor card around a controller and keeps the widgets in step with it. Taps go to the
 * controller; its changed signal comes back to _refresh, which reads the whole state again and
 * shows the panel of the selected tab. Two signals go their own way: notice raises a toast, and
 * showField scrolls the Ficha to a field and focuses it. Dialogs are opened by a presenter that
 * the constructor hands to the controller. The constructor creates the widgets first and connects
 * changed and the texts last, because both lead to _refresh, which uses nearly all of them.
 */
#include "screens/entities/entity_editor_view.h"

#include "screens/entities/entity_editor_controller.h"
#include "screens/entities/entity_ficha_panel.h"
#include "screens/entities/entity_sub_record_panel.h"
#include "screens/entities/entity_sub_records.h"
#include "screens/entities/entity_tab_dialog.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/busy_indicator.h"
#include "widgets/bv_look.h"
#include "widgets/entity_google_map.h"
#include "widgets/shipped_icon.h"
#include "widgets/strip_tab.h"
#include "widgets/toast.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A tab of the strip, its caption following the interface language.
StripTab *_tabButton(int tab)
{
    using namespace BvLook;
    auto *button = new StripTab({Colour::base, Colour::text, seed, Colour::onDark});
    // The number in the name is the tab's index, so the first tab is "entity-tab-0".
    button->setObjectName(QStringLiteral("entity-tab-%1").arg(tab));
    FervText::build(button, [button, tab] { button->setCaption(FervText::tr(EntitySubRecords::caption(tab))); });
    return button;
}

// Keeps a widget's corners rounded as it is resized: the map inside the
// bordered map panel.
class RoundedCorners : public QObject {
public:
    // The filter is a child of the widget it watches, so it is deleted together with it and the
    // creator need not keep a pointer.
    RoundedCorners(QWidget *widget, int radius) : QObject(widget), _radius(radius) { widget->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize) {
            auto *widget = static_cast<QWidget *>(watched);
            QPainterPath outline;
            // The widget already has its new size when the resize event arrives, so rect() gives
            // the outline to cut. A mask does not follow the size by itself, hence a new one for
            // each resize.
            outline.addRoundedRect(QRectF(widget->rect()), _radius, _radius);
            widget->setMask(QRegion(outline.toFillPolygon().toPolygon()));
        }
        // The event is only observed. The base class returns false, so the widget still handles
        // its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    int _radius;
};

} // namespace

EntityEditorView::EntityEditorView(EntityEditorController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller)
{
    setObjectName(QStringLiteral("entity-editor"));
    // From here on Qt deletes the controller together with the view, which is why a plain pointer
    // is enough.
    _controller->setParent(this);
    _controller->setDialogParent(this);
    // The controller keeps the presenter and may call it late. The guarded pointer turns null when
    // the view is destroyed, where a captured `this` would dangle.
    QPointer<EntityEditorView> self = this;
    _controller->setDialogPresenter(
        [self](EntityTabDialogSetup setup) { return EntityTabDialog::present(self.data(), std::move(setup)); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto *heading = new QHBoxLayout;
    _title = new QLabel;
    _title->setObjectName(QStringLiteral("entity-editor-title"));
    QFont large = _title->font();
    // Scaled from the default font, so the title follows the platform: 10 points become 13.5.
    large.setPointSizeF(large.pointSizeF() * 1.35);
    large.setBold(true);
    _title->setFont(large);
    _title->setStyleSheet(QStringLiteral("color: %1;").arg(BvLook::css(BvLook::Colour::title)));
    heading->addWidget(_title);
    heading->addStretch();
    _mode = new QLabel;
    _mode->setObjectName(QStringLiteral("entity-editor-mode"));
    heading->addWidget(_mode);
    column->addLayout(heading);

    // Why a save was refused, above everything it may be about. Its line
    // keeps its place while empty, so the tabs and the form stay put as
    // the reasons are put right.
    _saveError = new QLabel;
    _saveError->setObjectName(QStringLiteral("entity-editor-save-error"));
    _saveError->setTextFormat(Qt::PlainText);
    _saveError->setWordWrap(true);
    _saveError->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(BvLook::Colour::fieldError.name()));
    // The style sheet draws the text bold, so the reserved height is measured with a bold copy of
    // the font. It covers one line; a longer reason wraps and makes the label taller.
    QFont bold = _saveError->font();
    bold.setBold(true);
    _saveError->setMinimumHeight(QFontMetrics(bold).height());
    column->addWidget(_saveError);

    auto *strip = new QHBoxLayout;
    strip->setSpacing(4);
    for (int tab = 0; tab < EntitySubRecords::tabCount; ++tab) {
        StripTab *button = _tabButton(tab);
        // The refresh is called directly as well, so the checked marks match the controller's tab
        // after a click even if selectTab changes nothing.
        connect(button, &QPushButton::clicked, this, [this, tab] {
            _controller->selectTab(tab);
            _refresh();
        });
        strip->addWidget(button, 1);
        // Buttons are appended in tab order, so the position in the list is the tab number.
        // _refresh and tabButton() rely on this.
        _tabs.append(button);
    }
    column->addLayout(strip);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("entityEditorBody"));
    // The selector names this one widget, which keeps the background from spreading to the panels
    // inside it.
    body->setStyleSheet(QStringLiteral("#entityEditorBody { background: %1; }").arg(BvLook::css(BvLook::Colour::base)));
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The Ficha, the sub-records and the map are all added to the same layout and live as long as
    // the view. Changing tabs only switches their visibility, so nothing is built again.
    _ficha = new EntityFichaPanel(_controller);
    bodyLayout->addWidget(_ficha);
    _subRecords = new EntitySubRecordPanel(_controller);
    bodyLayout->addWidget(_subRecords);

    _mapPanel = new QFrame;
    _mapPanel->setObjectName(QStringLiteral("entityMapPanel"));
    _mapPanel->setStyleSheet(QStringLiteral("#entityMapPanel { border: 1px solid %1; border-radius: 8px; }")
                                 .arg(BvLook::css(BvLook::Colour::cardBorder)));
    auto *mapLayout = new QVBoxLayout(_mapPanel);
    auto *mapTitle = new QLabel;
    mapTitle->setFont(_title->font());
    FervText::build(mapTitle, [mapTitle] { mapTitle->setText(FervText::tr(QStringLiteral("Google Maps"))); });
    mapLayout->addWidget(mapTitle);
    _mapAddress = new QLabel;
    _mapAddress->setObjectName(QStringLiteral("entity-map-text"));
    _mapAddress->setTextFormat(Qt::PlainText);
    _mapAddress->setWordWrap(true);
    mapLayout->addWidget(_mapAddress);
    _map = new EntityGoogleMap;
    _map->setFixedHeight(420);
    // The radius equals the 8px of the panel's border above.
    new RoundedCorners(_map, 8);
    mapLayout->addWidget(_map);
    bodyLayout->addWidget(_mapPanel);
    bodyLayout->addStretch();

    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("entity-editor-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(body);
    // The scroll area alone takes the spare height, so the heading, the tabs and the buttons stay
    // in view while the body scrolls.
    column->addWidget(scroll, 1);
    connect(_controller, &EntityEditorController::showField, this, [this, scroll](const QString &key) {
        // Once the Ficha, brought back from another tab, is laid out.
        QTimer::singleShot(0, this, [this, scroll, key] {
            // The key may have no field, or the field may be hidden by then; in both cases nothing
            // happens. The timer has the view as its context, so it does not fire after the view
            // is gone.
            if (QWidget *field = _ficha->field(key); field && field->isVisible()) {
                scroll->ensureWidgetVisible(field);
                field->setFocus(Qt::OtherFocusReason);
            }
        });
    });

    auto *buttons = new QHBoxLayout;
    _back = bvButton(
        QStringLiteral("Voltar"), [this] { _controller->close(); }, true);
    _back->setObjectName(QStringLiteral("entity-editor-back"));
    _back->setIcon(ShippedIcon::icon(QStringLiteral("close")));
    buttons->addWidget(_back, 1);
    // The caption is left empty because _refresh sets it from the saving state and from whether
    // the entity is new.
    _save = bvButton(QString(), [this] { TaskStarter::start(this, _controller->save()); });
    _save->setObjectName(QStringLiteral("entity-editor-save"));
    buttons->addWidget(_save, 1);
    column->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bvPaper(content));

    connect(_controller, &EntityEditorController::changed, this, &EntityEditorView::_refresh);
    connect(_controller, &EntityEditorController::notice, this,
            [this](const QString &text) { Toast::show(this, text); });
    // Stays last: _retranslate runs _refresh, which uses the panels, the map and both buttons, and
    // these are null until they are created above.
    FervText::build(this, [this] { _retranslate(); });
}

EntityEditorView::~EntityEditorView() = default;

void EntityEditorView::_retranslate()
{
    _title->setText(FervText::tr(QStringLiteral("Clientes/Fornecedores")));
    _mode->setText(
        FervText::tr(_controller->isNew() ? QStringLiteral("Criar entidade") : QStringLiteral("Alterar entidade")));
    // The save caption and the text for a missing address are set in _refresh, so a change of
    // language has to pass through it too.
    _refresh();
}

// Takes everything from the controller and keeps nothing between calls, so it can be run after any
// change, however often.
void EntityEditorView::_refresh()
{
    const int tab = _controller->tabIndex();
    const bool saving = _controller->saving();
    for (int i = 0; i < _tabs.size(); ++i) {
        _tabs[i]->setChecked(i == tab);
        _tabs[i]->setEnabled(_controller->tabEnabled(i));
    }
    _ficha->setVisible(tab == EntitySubRecords::ficha);
    // A hidden panel is not refreshed. It catches up when its tab is selected, since that brings
    // control back here.
    if (tab == EntitySubRecords::ficha)
        _ficha->refresh();
    const bool subRecords = EntitySubRecords::isSubRecordTab(tab);
    _subRecords->setVisible(subRecords);
    if (subRecords)
        _subRecords->refresh();
    _mapPanel->setVisible(tab == EntitySubRecords::map);
    // The map gets its address only while its tab is selected, so edits made on other tabs do not
    // reach it one by one.
    if (tab == EntitySubRecords::map) {
        const QString address = _controller->mapAddress();
        _mapAddress->setText(address.isEmpty() ? FervText::tr(QStringLiteral("Morada não preenchida")) : address);
        _map->setAddress(address);
    }
    _saveError->setText(_controller->saveError().value_or(QString()));
    // Both buttons are off during a save, so it can be neither started twice nor left by "Voltar".
    _back->setEnabled(!saving);
    _save->setEnabled(!saving);
    // While saving, a small arc stands in place of the caption.
    _save->setText(saving ? QString()
                          : FervText::tr(_controller->isNew() ? QStringLiteral("Criar cliente")
                                                              : QStringLiteral("Alterar cliente")));
    BusyIndicator::showOnButton(_save, saving);
}
