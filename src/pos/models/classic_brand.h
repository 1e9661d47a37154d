#pragma once

#include <QString>

// The brand of the server family a classic terminal talks to, shown in the
// corner of the classic screens.
enum class ClassicBrand { kestrow, tallowen, kovra };

// From the full service address: "tallowen" anywhere (any case) wins, then
// "kovra"; kestrow otherwise.
ClassicBrand classicBrandForServer(const QString &serviceAddress);
