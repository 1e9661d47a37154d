// The relaxed board payload from any bytes: it reads or throws the format
// error, never anything else, and a board list read from it gives its cards.
#include "services/kanban/kanban_literal.h"
#include "services/kanban/kanban_service.h"

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        (void)KanbanLiteral::parse(text);
    } catch (const KanbanFormatException &) {
    }
    try {
        for (const KanbanBoard &board : KanbanService::readBoards({Row{{QStringLiteral("Payload"), text}}})) {
            (void)board.title();
            (void)board.destinations();
            for (const KanbanCard &card : board.cards()) {
                (void)card.label();
                (void)card.progress();
                (void)card.locked();
            }
        }
    } catch (const FormatException &) {
    }
    return 0;
}
