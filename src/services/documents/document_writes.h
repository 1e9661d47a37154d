#pragma once

#include "models/row.h"
#include "services/client/write_outcome.h"

#include <QString>

struct DocumentAttachment;

// How each write on a document shows in what the editor reads again after
// it, recognised from what the write sent: never from a count of rows or
// from any difference, which another user's change would also make.
namespace DocumentWrites {

// A line's identity in the document's lines.
QString lineKey(const Row &line);

WriteOutcomes::Expected lineCreated(const Row &line);
WriteOutcomes::Expected lineUpdated(const Row &line);
WriteOutcomes::Expected lineDeleted(const Row &line);
// "Gravar" of the payments panel, from the record's payment inputs.
WriteOutcomes::Expected paymentSaved(const Row &record);
WriteOutcomes::Expected sealSaved(const QString &seal);
WriteOutcomes::Expected fileSaved(const DocumentAttachment &file);
// The bills replaced as a whole: as many as asked, none of the earlier
// ones, adding up to the value asked for.
WriteOutcomes::Expected duplicatesMade(const Row &record, int quantity);
// Lines copied from another document: this read cannot tell them from
// lines someone else added; no new line shows they were not copied.
WriteOutcomes::Expected linesCopied();
// Every line removed: shown when none of the lines before is left.
WriteOutcomes::Expected linesDeleted();
// A discount over the header and the lines (the header first): the
// document as it was shows it not applied; any other change cannot tell.
WriteOutcomes::Expected discountApplied();

// The header a save sent, against the record as the last read left it
// (`shown`) and the header stored now. The stamps and totals are the
// server's, left out.
WriteOutcomes::Reread headerSaved(const Row &record, const Row &shown, const std::optional<Row> &stored);

} // namespace DocumentWrites
