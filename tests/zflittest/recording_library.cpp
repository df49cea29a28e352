/*
 * Records what the code under test does to the library. The exported functions at the end have the
 * real library's names; each adds a line to CallLog and forwards the call through the table
 * returned by Sim. That table is filled from a shared object opened at run time, so
 * ReloadSimulatedLibrary must run before the first forwarded call. A reload swaps the copy, binds
 * each pointer anew and empties both records, which gives a test a clean start.
 */
#include "recording_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

#include "playback.h"
#include "zflit.h"

namespace zflittest_test {

namespace {

// The pointers are null until the first reload. The reference that Sim returns stays valid across
// reloads, but a function pointer copied out of the table does not.
SimulatedLibrary library{};
void *libraryHandle = nullptr;

// The pointer type comes from the table's field, and dlsym knows nothing of signatures, so a field
// that differs from the exported function is not noticed here.
template <typename Function> void Bind(Function &target, const char *name) {
    target = reinterpret_cast<Function>(dlsym(libraryHandle, name));
    if (target == nullptr) {
        std::fprintf(stderr, "%s is missing from %s\n", name, ZFLIT_SIM_LIBRARY);
        std::abort();
    }
}

// Compares addresses, not contents: an equal text in another buffer is logged as "another text".
std::string Describe(const char *text) { return text == zflittest::TuneText ? "TuneText" : "another text"; }
std::string Describe(const int32_t *entries) {
    return entries == zflittest::Se2Table ? "Se2Table" : entries == zflittest::Se1Table ? "Se1Table" : "another table";
}

} // namespace

SimulatedLibrary &ReloadSimulatedLibrary() {
    // The old copy must go before dlopen, which would otherwise hand back the copy already loaded,
    // with its state.
    if (libraryHandle != nullptr) dlclose(libraryHandle);
    // RTLD_LOCAL keeps the library's exports from standing in for ours, and
    // a library no one else holds is unloaded by dlclose, so this copy starts
    // from an all-zero engine.
    libraryHandle = dlopen(ZFLIT_SIM_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (libraryHandle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", ZFLIT_SIM_LIBRARY, dlerror());
        std::abort();
    }
    Bind(library.open, "zFlitOpen");
    Bind(library.close, "zFlitClose");
    Bind(library.setTone, "zFlitSetTone");
    Bind(library.setMml, "zFlitSetMml");
    Bind(library.play, "zFlitPlay");
    Bind(library.getPos, "zFlitGetPos");
    Bind(library.setEvent, "zFlitSetEvent");
    Bind(library.setSe, "zFlitSetSe");
    Bind(library.setOpenFails, "zFlitSimSetOpenFails");
    Bind(library.advance, "zFlitSimAdvance");
    Bind(library.takeCapture, "zFlitSimTakeCapture");
    Bind(library.state, "zFlitSimState");
    Bind(library.calls, "zFlitSimCalls");
    // dlclose may leave a library loaded, so freshness is tested here, before any call is
    // forwarded to the new copy.
    if (library.calls("open") != 0 || library.state() != 0) {
        std::fprintf(stderr, "%s stayed loaded: its state is not fresh\n", ZFLIT_SIM_LIBRARY);
        std::abort();
    }
    CallLog().clear();
    LoadedTuneText().clear();
    return library;
}

SimulatedLibrary &Sim() { return library; }

std::vector<std::string> &CallLog() {
    static std::vector<std::string> log;
    return log;
}

std::string &LoadedTuneText() {
    static std::string text;
    return text;
}

} // namespace zflittest_test

using zflittest_test::CallLog;
using zflittest_test::Describe;
using zflittest_test::Sim;

extern "C" {

int32_t ZFLIT_CALL zFlitOpen(int32_t length) {
    CallLog().push_back("zFlitOpen(" + std::to_string(length) + ")");
    return Sim().open(length);
}

int32_t ZFLIT_CALL zFlitClose(void) {
    CallLog().push_back("zFlitClose()");
    return Sim().close();
}

int32_t ZFLIT_CALL zFlitSetTone(int32_t dutyCode, int32_t volume) {
    CallLog().push_back("zFlitSetTone(" + std::to_string(dutyCode) + ", " + std::to_string(volume) + ")");
    return Sim().setTone(dutyCode, volume);
}

int32_t ZFLIT_CALL zFlitSetMml(const char *text, int32_t textLength) {
    CallLog().push_back("zFlitSetMml(" + Describe(text) + ", " + std::to_string(textLength) + ")");
    // A null text is recorded as an empty string, since a std::string cannot be assigned from
    // null. The pointer itself is forwarded unchanged.
    zflittest_test::LoadedTuneText() = text != nullptr ? text : "";
    return Sim().setMml(text, textLength);
}

int32_t ZFLIT_CALL zFlitPlay(void) {
    CallLog().push_back("zFlitPlay()");
    return Sim().play();
}

int32_t ZFLIT_CALL zFlitGetPos(void) {
    // The position is part of the log line, so here the call comes before the logging.
    const int32_t position = Sim().getPos();
    CallLog().push_back("zFlitGetPos() = " + std::to_string(position));
    return position;
}

int32_t ZFLIT_CALL zFlitSetEvent(int32_t slot, int32_t frequency) {
    CallLog().push_back("zFlitSetEvent(" + std::to_string(slot) + ", " + std::to_string(frequency) + ")");
    return Sim().setEvent(slot, frequency);
}

int32_t ZFLIT_CALL zFlitSetSe(const int32_t *entries, int32_t count) {
    CallLog().push_back("zFlitSetSe(" + Describe(entries) + ", " + std::to_string(count) + ")");
    return Sim().setSe(entries, count);
}

} // extern "C"
