#include "models/app_brand.h"
#include "support/brevant_config.h"
#include "platform/tls_trust.h"
#include "screens/sign_in/ferv_app.h"
#include "screens/sign_in/ferv_app_controller.h"
#include "widgets/app_language.h"
#include "widgets/app_theme.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    BrevantConfig::applyApplicationNames();
    QApplication::setApplicationDisplayName(AppBrand::title());
    TlsTrust::installFromEnvironment();
    AppTheme::apply(&app);
    AppLanguage::install(&app);

    FervApp window(new FervAppController);
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
