#pragma once

class QLayout;

// Empties a layout that is rebuilt on each refresh: its widgets are hidden
// at once and deleted later (one of them may be running the refresh), inner
// layouts are emptied the same way.
void clearLayout(QLayout *layout);
