#pragma once

#include <QCoroTask>
#include <QtGlobal>
#include <functional>

// What happens when the point-of-sale session expires: the user is warned
// once and leaves the point of sale, however many requests find the
// session expired together. Shared by every request of the process.
//
// Two reactions can be installed, both asynchronous:
// - the expired handler: the point-of-sale host installs it while it is
//   open; it closes the point of sale so that the workspace runs its own
//   session-ended flow. When set, it is the whole reaction.
// - the navigator: the root window installs it; it shows the modal warning
//   (title BrevantErrorText::sessionTitle, text PosError::sessionMessage,
//   one "OK" button, not closed by a tap outside), waits until it is closed
//   and then leaves every page for the sign-in screen.
// With neither installed the warning shows nothing and just completes.
class PosSessionNavigation {
public:
    using Reaction = std::function<QCoro::Task<>()>;
    using ReactionId = quint64;

    // Each returns an id; clearing with an id removes the reaction only
    // while it is still the one that id installed.
    static ReactionId setExpiredHandler(Reaction handler);
    static void clearExpiredHandler(ReactionId id);
    static bool hasExpiredHandler();
    static ReactionId setNavigator(Reaction navigator);
    static void clearNavigator(ReactionId id);

    // Runs the warning, or joins the one already running; completes when it
    // has run, and fails when it failed. After it completes, a later call
    // warns again.
    static QCoro::Task<> warnAndReturnToLogin();
    static bool isWarningInFlight();
};
