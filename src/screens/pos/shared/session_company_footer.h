#pragma once

#include "pos/models/global_data.h"
#include "widgets/bv_look.h"

#include <QColor>
#include <QMargins>
#include <QWidget>

class ElidedLabel;

// The one-line footer of the point-of-sale pages: in which company, as
// which user and at which level the session runs.
class SessionCompanyFooter : public QWidget {
    Q_OBJECT
public:
    // Both point-of-sale pages pass a medium grey and 12 across, 7 up and down.
    explicit SessionCompanyFooter(GlobalData session, QColor textColour = BvLook::Colour::footerText,
                                  QMargins spacing = QMargins(12, 7, 12, 7), QWidget *parent = nullptr);

    // "Empresa 1  •  ana  •  Nível 2"; parts without a value are left out.
    static QString text(const GlobalData &session);
    QString shownText() const;

private:
    void _retranslate();

    GlobalData _session;
    ElidedLabel *_label;
};
