#pragma once

class QAbstractScrollArea;
class QPropertyAnimation;

// Brings a scrolling page back to its top: in 220 ms, easing out, or at once
// when not `animated`. Gives the running animation, owned by the area's
// scroll bar; none when the page was already at its top or moved at once.
QPropertyAnimation *scrollToTop(QAbstractScrollArea *area, bool animated = true);
