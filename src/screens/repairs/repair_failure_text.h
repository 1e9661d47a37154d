#pragma once

#include <QString>
#include <exception>

// The message-line text of a failure on the repair screens: a back-office
// failure as BrevantErrorText words it; anything else a generic text (its
// detail goes to the log), so no failure goes unshown.
QString repairFailureText(std::exception_ptr error);
