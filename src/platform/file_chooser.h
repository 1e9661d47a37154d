#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

// The platform's file chooser and save-file dialog. Filters are in the usual
// "Description (*.pdf *.txt)" form; none offers every file. A save-file
// dialog takes its title, already translated; without one it says
// "Guardar ficheiro". Each call gives the chosen path, or none when the user
// cancels.
class FileChooser {
public:
    virtual ~FileChooser();

    virtual QCoro::Task<std::optional<QString>> openFile(QStringList filters) = 0;
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QStringList filters,
                                                         QString title = QString()) = 0;

    // The chooser the program registered at start; without one, a chooser
    // that never offers a file (the base library has no windows).
    static std::shared_ptr<FileChooser> instance();
    // Null restores the default.
    static void setInstance(std::shared_ptr<FileChooser> chooser);
};

// Used until a windowed chooser is registered: always cancelled.
class NoFileChooser : public FileChooser {
public:
    QCoro::Task<std::optional<QString>> openFile(QStringList filters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QStringList filters,
                                                 QString title = QString()) override;
};

// Answers from a queue, for tests, and records what was asked.
class MemoryFileChooser : public FileChooser {
public:
    struct Question {
        bool save = false;
        QString suggestedName;
        QStringList filters;
        QString title;
    };

    // The next answers, in order; once the queue is empty every call is
    // cancelled.
    void enqueue(std::optional<QString> path) { _answers.append(std::move(path)); }
    const QList<Question> &asked() const { return _asked; }

    QCoro::Task<std::optional<QString>> openFile(QStringList filters) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QStringList filters,
                                                 QString title = QString()) override;

private:
    std::optional<QString> _next();

    QList<std::optional<QString>> _answers;
    QList<Question> _asked;
};
