#pragma once

#include <QIcon>
#include <QString>

// What a form field shows around its value: the label that names it, a hint
// shown while it is empty, and an optional icon at its trailing end (a null
// icon lets the field use its own).
struct BvFieldDecoration {
    QString label;
    QString hint;
    QIcon trailingIcon;
};
