#pragma once

#include "platform/file_chooser.h"

// The file chooser on screen: a QFileDialog over the active window, opened
// without blocking. main() registers it at start.
class WidgetFileChooser : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> openFile(QStringList filters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QStringList filters,
                                                 QString title = QString()) override;
};
