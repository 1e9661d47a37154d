#pragma once

#include <QObject>

class QCoreApplication;

// Combo boxes and spin boxes take the mouse wheel only once they have the
// keyboard focus: on a scrolling page the wheel scrolls the page instead of
// changing (and saving) whichever value passes under the pointer. One filter
// on the application covers every such control, present and future.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs one guard on the application.
    static void install(QCoreApplication *application);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
