#pragma once

#include <QObject>

class QCoreApplication;

// Closed lists (combo boxes) never change under the mouse wheel; spin boxes
// and date fields take it only once they have the keyboard focus and are not
// on a scrolling page. There the wheel scrolls the page instead of changing
// (and saving) whichever value passes under the pointer. One filter on the
// application covers every such control, present and future.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs one guard on the application.
    static void install(QCoreApplication *application);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
