// The white-box tests' heap: the C heap, with a switch that makes the n-th
// allocation from now fail, so that the engine's out-of-memory paths run.
#include <cstdlib>

#include "heap.h"
#include "whitebox.h"

namespace {
int allocationsUntilFailure = -1; // -1: never fail
int liveBlocks = 0;
std::size_t lastRequest = 0;

bool FailThisOne() {
    if (allocationsUntilFailure < 0) return false;
    if (allocationsUntilFailure-- == 0) return true;
    return false;
}
} // namespace

namespace whitebox {
void FailAllocationAfter(int successes) { allocationsUntilFailure = successes; }
int LiveHeapBlocks() { return liveBlocks; }
std::size_t LastHeapRequest() { return lastRequest; }
} // namespace whitebox

namespace zflit {
void HeapPrepare() {}

void *HeapAllocateZeroed(std::size_t bytes) {
    lastRequest = bytes;
    if (FailThisOne()) return nullptr;
    void *block = std::calloc(bytes ? bytes : 1, 1);
    if (block != nullptr) ++liveBlocks;
    return block;
}

void *HeapResize(void *block, std::size_t bytes) {
    lastRequest = bytes;
    if (FailThisOne()) return nullptr;
    return std::realloc(block, bytes ? bytes : 1);
}

void HeapRelease(void *block) {
    if (block != nullptr) --liveBlocks;
    std::free(block);
}
} // namespace zflit
