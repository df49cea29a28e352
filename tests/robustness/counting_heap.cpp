// The heap for the robustness tests: the C heap, counting what is live so
// that a long run can show its memory does not grow.
#include <cstdlib>
#include <map>

#include "heap.h"
#include "robustness_heap.h"

namespace {
std::map<void *, std::size_t> &LiveBlocks() {
    static std::map<void *, std::size_t> blocks;
    return blocks;
}
} // namespace

namespace zflit {

void HeapPrepare() {}

void *HeapAllocateZeroed(std::size_t bytes) {
    void *block = std::calloc(bytes ? bytes : 1, 1);
    if (block != nullptr) LiveBlocks()[block] = bytes;
    return block;
}

void *HeapResize(void *block, std::size_t bytes) {
    void *resized = std::realloc(block, bytes ? bytes : 1);
    if (resized == nullptr) return nullptr;
    LiveBlocks().erase(block);
    LiveBlocks()[resized] = bytes;
    return resized;
}

void HeapRelease(void *block) {
    LiveBlocks().erase(block);
    std::free(block);
}

} // namespace zflit

namespace robustness {

std::size_t LiveHeapBytes() {
    std::size_t total = 0;
    for (const auto &block : LiveBlocks()) total += block.second;
    return total;
}

std::size_t LiveHeapBlocks() { return LiveBlocks().size(); }

} // namespace robustness
