/*
 * Passes 65536 and 16777216 bytes to mallopt; either setting stops glibc's automatic threshold
 * adjustment.
 */
#include "platform/heap_settings.h"

#include <cstdlib> // defines __GLIBC__ there

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void HeapSettings::apply()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, mappedFrom);
    mallopt(M_TRIM_THRESHOLD, keptTop);
#endif
}
