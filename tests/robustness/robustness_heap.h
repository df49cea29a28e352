// What the engine holds on the heap right now (counting_heap.cpp).
#pragma once

#include <cstddef>

namespace robustness {
std::size_t LiveHeapBytes();
std::size_t LiveHeapBlocks();
} // namespace robustness
