/*
 * Thin layer over calloc, realloc and free.
 */
#include "heap.h"

#include <cstdlib>

namespace zflit {

void HeapPrepare() {}

void *HeapAllocateZeroed(std::size_t bytes) { return std::calloc(bytes ? bytes : 1, 1); }

// realloc to zero bytes may free the block, so one is the least.
void *HeapResize(void *block, std::size_t bytes) { return std::realloc(block, bytes ? bytes : 1); }

void HeapRelease(void *block) { std::free(block); }

} // namespace zflit
