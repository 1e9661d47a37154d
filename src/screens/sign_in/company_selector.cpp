/*
 * Mirrors the controller in two widgets that share one place in the layout, of which one is
 * visible at a time. A choice or a retry only starts a controller task; the result comes back
 * through changed(), on which _refresh() redraws everything from the getters.
 */
#include "screens/sign_in/company_selector.h"

#include "screens/sign_in/company_controller.h"
#include "support/task_starter.h"
#include "texts/ferv_text.h"
#include "widgets/bv_look.h"
#include "widgets/elided_combo_box.h"
#include "widgets/shipped_icon.h"

#include <QComboBox>
#include <QCoroTask>
#include <QHBoxLayout>
#include <QIcon>
#include <QPushButton>

CompanySelector::CompanySelector(CompanyController *controller, QWidget *parent)
    : QWidget(parent), _controller(controller), _selector(new ElidedComboBox), _retry(new QPushButton)
{
    _selector->setObjectName(QStringLiteral("company-selector"));
    _retry->setObjectName(QStringLiteral("retryCompanies"));
    _retry->setIcon(ShippedIcon::icon(QStringLiteral("refresh")));
    BvLook::setButtonKind(_retry, BvLook::ButtonKind::text);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_selector, 1);
    layout->addWidget(_retry, 1);

    // activated comes from the user's choice alone, so the clear() and setCurrentIndex() in
    // _refresh() start no switch. The item's data is the company code; select() ignores the
    // current one.
    connect(_selector, &QComboBox::activated, this, [this](int index) {
        TaskStarter::start(this, _controller->select(_selector->itemData(index).toString()));
    });
    connect(_retry, &QPushButton::clicked, this, [this] { TaskStarter::start(this, _controller->loadCompanies()); });
    connect(_controller, &CompanyController::changed, this, &CompanySelector::_refresh);
    FervText::build(this, [this] {
        _retry->setText(FervText::tr(QStringLiteral("Consultar empresas")));
        _refresh();
    });
}

void CompanySelector::_refresh()
{
    _selector->setVisible(!_controller->listFailed());
    // listFailed() keeps its value during a retry, so the button stays in view, disabled, until
    // the new answer arrives.
    _retry->setVisible(_controller->listFailed());
    _retry->setEnabled(!_controller->loading());
    _selector->setEnabled(_controller->selectorEnabled());
    _selector->clear();
    for (const BrevantCompany &company : _controller->companies())
        _selector->addItem(company.descricao, company.empresa);
    for (int i = 0; i < _selector->count(); ++i) {
        _selector->setItemData(i, BvLook::plainToolTip(_selector->itemText(i)), Qt::ToolTipRole);
        // Case is ignored as in loadCompanies(), which accepts a list on the same comparison; a
        // stricter test here could leave the wrong company displayed.
        if (_selector->itemData(i).toString().compare(_controller->current().empresa, Qt::CaseInsensitive) == 0)
            _selector->setCurrentIndex(i);
    }
}
