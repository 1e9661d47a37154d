#pragma once

#include "screens/pos/reports/pos_pending_close_dialogue.h"

#include <memory>

class ClassicWorkspacePages;

// The questions of the pending closes' review, asked through the classic
// point of sale's pages (inform, confirm and the invoice preview).
PosPendingCloseAsks classicPendingCloseAsks(std::shared_ptr<ClassicWorkspacePages> pages);
