// ZFLIT.DLL as a host that loads it at run time sees it: the eleven exports
// found by their plain names (and no decorated ones), DllMain's results for
// each reason, and the answers of a library that is not open; with an output
// device, opens and re-opens of other lengths.
//
//   dll_contract PATH-TO-ZFLIT.DLL
#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace {

int Failures = 0;

void Expect(bool condition, const char *what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) ++Failures;
}

using NoArguments = int32_t(WINAPI *)();
using OneArgument = int32_t(WINAPI *)(int32_t);
using TwoArguments = int32_t(WINAPI *)(int32_t, int32_t);
using SetSeFunction = int32_t(WINAPI *)(const int32_t *, int32_t);
using SetMmlFunction = int32_t(WINAPI *)(const char *, int32_t);
using DllMainFunction = BOOL(WINAPI *)(HINSTANCE, DWORD, LPVOID);

constexpr const char *ExportNames[] = {"DllMain",       "zFlitOpen",   "zFlitClose", "zFlitReset",
                                       "zFlitPause",    "zFlitSetEvent", "zFlitGetPos", "zFlitSetSe",
                                       "zFlitPlay",     "zFlitSetTone", "zFlitSetMml"};

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dll_contract PATH-TO-ZFLIT.DLL\n");
        return 2;
    }
    HMODULE library = LoadLibraryA(argv[1]);
    if (library == nullptr) {
        std::printf("FAILED: %s does not load (error %lu)\n", argv[1], GetLastError());
        return 1;
    }
    for (const char *name : ExportNames) {
        char what[96];
        std::snprintf(what, sizeof what, "%s is exported by name", name);
        Expect(GetProcAddress(library, name) != nullptr, what);
    }
    Expect(GetProcAddress(library, "zFlitOpen@4") == nullptr && GetProcAddress(library, "_zFlitOpen@4") == nullptr,
           "no decorated names are exported");

    auto dllMain = reinterpret_cast<DllMainFunction>(reinterpret_cast<void *>(GetProcAddress(library, "DllMain")));
    if (dllMain != nullptr) {
        Expect(dllMain(library, DLL_PROCESS_ATTACH, nullptr) == TRUE, "DllMain returns 1 for process attach");
        Expect(dllMain(library, DLL_THREAD_ATTACH, nullptr) == FALSE, "DllMain returns 0 for thread attach");
        Expect(dllMain(library, DLL_THREAD_DETACH, nullptr) == FALSE, "DllMain returns 0 for thread detach");
        Expect(dllMain(library, DLL_PROCESS_DETACH, nullptr) == FALSE, "DllMain returns 0 for process detach");
    }

    auto find = [&](const char *name) { return reinterpret_cast<void *>(GetProcAddress(library, name)); };
    auto noArguments = [&](const char *name) { return reinterpret_cast<NoArguments>(find(name)); };
    auto open = reinterpret_cast<OneArgument>(find("zFlitOpen"));
    auto setEvent = reinterpret_cast<TwoArguments>(find("zFlitSetEvent"));
    auto setTone = reinterpret_cast<TwoArguments>(find("zFlitSetTone"));
    auto setSe = reinterpret_cast<SetSeFunction>(find("zFlitSetSe"));
    auto setMml = reinterpret_cast<SetMmlFunction>(find("zFlitSetMml"));
    if (Failures) return 1;

    // A library that was never opened.
    const int32_t effect[2] = {440, 880};
    Expect(noArguments("zFlitGetPos")() == -2, "zFlitGetPos while closed: -2");
    Expect(noArguments("zFlitPlay")() == -2, "zFlitPlay while closed: -2");
    Expect(noArguments("zFlitReset")() == -2, "zFlitReset while closed: -2");
    Expect(noArguments("zFlitPause")() == 0, "zFlitPause while closed: 0");
    Expect(setEvent(0, 440) == -2, "zFlitSetEvent while closed: -2");
    Expect(setTone(2, 10) == -2, "zFlitSetTone while closed: -2");
    Expect(setSe(effect, 2) == -2 && setSe(nullptr, 2) == -3, "zFlitSetSe while closed: -2, or -3 for no array");
    Expect(setMml("T120L4CDE", 9) == 0 && setMml(nullptr, 0) == -3, "zFlitSetMml takes a text while closed");
    Expect(noArguments("zFlitClose")() == 0 && noArguments("zFlitClose")() == 0, "zFlitClose twice while closed: 0");

    // An open with a bad length is refused before anything happens; without
    // an output device the device check comes first.
    const int32_t expectedBadLength = waveOutGetNumDevs() == 0 ? -1 : -3;
    Expect(open(-1) == expectedBadLength && open(32769) == expectedBadLength,
           "zFlitOpen(-1) and zFlitOpen(32769) are refused");
    Expect(noArguments("zFlitGetPos")() == -2, "and the library stays closed");

    // With an output device: open, re-open with a longer and then a shorter
    // buffer (the process heap resizes both blocks), and close.
    if (waveOutGetNumDevs() > 0) {
        Expect(open(4096) == 0 && setEvent(1205, 440) == 0 && noArguments("zFlitGetPos")() == 0,
               "zFlitOpen(4096) opens; a slot can be written");
        Expect(open(32768) == 0 && noArguments("zFlitPlay")() == 0 && open(1) == 0 && noArguments("zFlitPlay")() == 0,
               "re-opens with 32768 and 1 samples succeed and play");
        Expect(setSe(effect, 2) >= 0 && noArguments("zFlitClose")() == 0 && noArguments("zFlitGetPos")() == -2,
               "zFlitClose after re-opens closes");
        Expect(open(0) == 0 && noArguments("zFlitClose")() == 0, "a later open and close work again");
    } else {
        std::printf("note: no output device, open and re-open not tried\n");
    }

    FreeLibrary(library);
    return Failures ? 1 : 0;
}
