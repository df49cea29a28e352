// The heap the engine's buffers come from: the process heap on Windows, the C
// heap elsewhere. Each library target links one heap file.
#pragma once

#include <cstddef>

namespace zflit {

// One-time set-up at process attach (obtains the process heap).
void HeapPrepare();
// A zero-filled block, or null.
void *HeapAllocateZeroed(std::size_t bytes);
// Resizes a block keeping its contents (the added part is not cleared); null
// on failure, the old block then still valid.
void *HeapResize(void *block, std::size_t bytes);
void HeapRelease(void *block);

} // namespace zflit
