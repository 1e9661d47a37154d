#pragma once

#include "demo_pos.h"

#include <memory>

class FakeBackend;

// The workspace's dashboard ("Home.Read") worked out from the demo's own
// data each time it is read, so it moves after a sale: the sales of the
// day and of the month (the year's documents and the point of sale's), what
// the customers owe, the repairs not yet delivered and six months of sales;
// in the language of the session that asks (its captions and month names).
// Install it after the stores it reads.
void installDemoHome(FakeBackend &backend, std::shared_ptr<const DemoPos> pos);
