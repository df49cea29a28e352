// The C library routines that the engine and the compiler's own code need,
// for ZFLIT.DLL, which links no C runtime: it imports from kernel32 and
// winmm only. Plain byte loops: the renderer's fills of a run come here too,
// so on Windows they cost a loop per byte rather than the C library's stores.
#include <cstddef>

extern "C" {

void *memcpy(void *destination, const void *source, std::size_t count) {
    auto *to = static_cast<unsigned char *>(destination);
    const auto *from = static_cast<const unsigned char *>(source);
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    return destination;
}

void *memmove(void *destination, const void *source, std::size_t count) {
    auto *to = static_cast<unsigned char *>(destination);
    const auto *from = static_cast<const unsigned char *>(source);
    if (to < from) {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    } else {
        for (std::size_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
    }
    return destination;
}

void *memset(void *destination, int value, std::size_t count) {
    auto *to = static_cast<unsigned char *>(destination);
    for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(value);
    return destination;
}

std::size_t strlen(const char *text) {
    std::size_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

} // extern "C"
