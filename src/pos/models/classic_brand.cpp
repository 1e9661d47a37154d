/*
 * Picks a brand by searching the lowercased address for known names; an empty address falls
 * through to kestrow.
 */
#include "pos/models/classic_brand.h"

ClassicBrand classicBrandForServer(const QString &serviceAddress)
{
    const QString address = serviceAddress.trimmed().toLower();
    if (address.contains(QLatin1String("tallowen")))
        return ClassicBrand::tallowen;
    if (address.contains(QLatin1String("kovra")))
        return ClassicBrand::kovra;
    return ClassicBrand::kestrow;
}
