#pragma once

// How the C library's allocator hands out memory, set once at start, before
// any other thread runs.
//
// A list of 100,000 rows arrives as one reply of about 40 MB, and reading it
// makes hundreds of thousands of small blocks; all of it is freed again when
// the user searches anew. Left alone, glibc moves its line between heap and
// page-mapped blocks up to the size of the largest block freed, so that
// blocks of up to megabytes (row lists, the network thread's buffers) then
// come from the heap, and the holes they leave there stay resident: over
// five loads of such a list the resident size grew from 109 to 143 MB and
// its peak reached 180 MB. A fixed line keeps every block of `mappedFrom`
// bytes or more in pages of its own, given back when freed (resident about
// 100 MB, peak about 140 MB).
//
// A fixed line also fixes the threshold past which the heap's free top is
// given back, at 128 KiB unless set: each load then gave back and faulted in
// again what the next one needed, and took markedly longer. `keptTop` keeps
// that much free at the top for the next load.
namespace HeapSettings {

inline constexpr int mappedFrom = 64 * 1024;
inline constexpr int keptTop = 16 * 1024 * 1024;

// Does nothing where the C library is not glibc.
void apply();

} // namespace HeapSettings
