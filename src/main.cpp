#include "models/app_brand.h"
#include "platform/tls_trust.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "support/brevant_config.h"
#include "widgets/app_language.h"
#include "widgets/bv_look.h"
#include "widgets/widget_file_chooser.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BrevantConfig::applyApplicationNames();
    QApplication::setApplicationDisplayName(AppBrand::title());
    TlsTrust::installFromEnvironment();
    BvLook::applyTheme(&app);
    AppLanguage::install(&app);
    FileChooser::setInstance(std::make_shared<WidgetFileChooser>());

    FervApp window(new FervAppController);
    window.showFirst();
    return app.exec();
}
