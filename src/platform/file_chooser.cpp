/*
 * Both static accessors name the same PlatformSlot type, so the chooser that is set is the one
 * handed out later. MemoryFileChooser records each question before it takes an answer, so
 * cancelled calls are recorded too.
 */
#include "platform/file_chooser.h"

#include "platform/platform_slot.h"

FileChooser::~FileChooser() = default;

std::shared_ptr<FileChooser> FileChooser::instance()
{
    return PlatformSlot<FileChooser, NoFileChooser>::get();
}

void FileChooser::setInstance(std::shared_ptr<FileChooser> chooser)
{
    PlatformSlot<FileChooser, NoFileChooser>::set(std::move(chooser));
}

QCoro::Task<std::optional<QString>> NoFileChooser::openFile(QStringList)
{
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> NoFileChooser::saveFile(QString, QStringList, QString)
{
    co_return std::nullopt;
}

std::optional<QString> MemoryFileChooser::_next()
{
    // takeFirst needs a non-empty list. A queued nullopt also cancels but uses up its turn.
    if (_answers.isEmpty())
        return std::nullopt;
    return _answers.takeFirst();
}

QCoro::Task<std::optional<QString>> MemoryFileChooser::openFile(QStringList filters)
{
    _asked.append({false, QString(), filters, QString()});
    co_return _next();
}

QCoro::Task<std::optional<QString>> MemoryFileChooser::saveFile(QString suggestedName, QStringList filters,
                                                                QString title)
{
    _asked.append({true, suggestedName, filters, title});
    co_return _next();
}
