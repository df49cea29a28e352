// The process heap: every buffer of the library comes from it.
#include "heap.h"

#include <windows.h>

namespace zflit {

namespace {
HANDLE ProcessHeap;
}

void HeapPrepare() { ProcessHeap = GetProcessHeap(); }

void *HeapAllocateZeroed(std::size_t bytes) { return HeapAlloc(ProcessHeap, HEAP_ZERO_MEMORY, bytes); }

// HeapReAlloc without HEAP_ZERO_MEMORY: the added part is not cleared, and on
// failure the old block stays valid.
void *HeapResize(void *block, std::size_t bytes) { return HeapReAlloc(ProcessHeap, 0, block, bytes); }

void HeapRelease(void *block) { HeapFree(ProcessHeap, 0, block); }

} // namespace zflit
