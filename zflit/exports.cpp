// The library's exports: one-line C wrappers over the engine. Nothing else
// leaves the library (hidden visibility plus an explicit export list).
#include "zflit.h"

#include "engine_state.h"
#include "heap.h"

#if defined(_WIN32)
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved) {
    (void)module;
    (void)reserved;
    if (reason != DLL_PROCESS_ATTACH) return FALSE;
    zflit::HeapPrepare();
    return TRUE;
}
#else
// Kept as a plain export with the Windows entry point's arguments and
// results, so that hosts see one interface on every platform.
extern "C" ZFLIT_API int32_t DllMain(void *module, uint32_t reason, void *reserved) {
    (void)module;
    (void)reserved;
    constexpr uint32_t ProcessAttach = 1;
    if (reason != ProcessAttach) return 0;
    zflit::HeapPrepare();
    return 1;
}
#endif

extern "C" {
ZFLIT_API int32_t ZFLIT_CALL zFlitOpen(int32_t length) { return zflit::Open(length); }
ZFLIT_API int32_t ZFLIT_CALL zFlitClose(void) { return zflit::Close(); }
ZFLIT_API int32_t ZFLIT_CALL zFlitReset(void) { return zflit::Reset(); }
ZFLIT_API int32_t ZFLIT_CALL zFlitPause(void) { return zflit::Pause(); }
ZFLIT_API int32_t ZFLIT_CALL zFlitSetEvent(int32_t slot, int32_t frequency) { return zflit::SetEvent(slot, frequency); }
ZFLIT_API int32_t ZFLIT_CALL zFlitGetPos(void) { return zflit::GetPos(); }
ZFLIT_API int32_t ZFLIT_CALL zFlitSetSe(const int32_t *entries, int32_t count) { return zflit::SetSe(entries, count); }
ZFLIT_API int32_t ZFLIT_CALL zFlitPlay(void) { return zflit::Play(); }
ZFLIT_API int32_t ZFLIT_CALL zFlitSetTone(int32_t dutyCode, int32_t volume) { return zflit::SetTone(dutyCode, volume); }
ZFLIT_API int32_t ZFLIT_CALL zFlitSetMml(const char *text, int32_t textLength) { return zflit::SetMml(text, textLength); }
}
