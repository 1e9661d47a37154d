/*
 * Turns a caught exception into the text to show, by rethrowing it and letting the first matching
 * handler choose the wording.
 */
#include "screens/repairs/repair_failure_text.h"

#include "services/client/brevant_error_text.h"
#include "services/client/brevant_exception.h"
#include "support/format_exception.h"
#include "texts/ferv_text.h"

#include <QDebug>

QString repairFailureText(std::exception_ptr error)
{
    try {
        // The pointer must hold an exception: rethrowing a null one is undefined.
        std::rethrow_exception(error);
    } catch (const BrevantException &failure) {
        return BrevantErrorText::forDisplay(failure);
    } catch (const FormatException &failure) {
        return BrevantErrorText::forDisplay(failure);
    } catch (const std::exception &failure) {
        qWarning("repair screen: unexpected failure: %s", failure.what());
    } catch (...) {
        qWarning("repair screen: unexpected failure");
    }
    return FervText::tr(QStringLiteral("Ocorreu um erro inesperado. Tente novamente."));
}
