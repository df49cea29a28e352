#include "playback.h"

#include "platform.h"
#include "zflit.h"

namespace zflittest {

namespace {

constexpr int32_t TextLengthOf(const char *text) {
    int32_t length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

constexpr int32_t AssembledTuneLength() {
    int32_t length = TextLengthOf(DemoTuneHead);
    for (const char *phrase : DemoTunePhrases) length += TextLengthOf(phrase);
    return length;
}

// The copy and append steps have no bounds of their own.
static_assert(AssembledTuneLength() == DemoTuneLength, "the demo tune's pieces changed length");
static_assert(AssembledTuneLength() < DemoTuneCapacity, "the demo tune and its terminator must fit TuneText");

} // namespace

char TuneText[DemoTuneCapacity];

void StartSound() {
    zFlitOpen(DeviceBufferSamples);
    zFlitSetTone(ToneDutyCode, ToneVolume);
    CopyText(TuneText, DemoTuneHead);
    for (const char *phrase : DemoTunePhrases) AppendText(TuneText, phrase);
    zFlitSetMml(TuneText, TextLength(TuneText));
    StartPollTimer(ID_POLL_TIMER, PollPeriodMilliseconds);
}

void PlaySe1() {
    // Slot numbers go out as computed; the library takes them modulo the ring.
    int32_t slot = zFlitGetPos() + 2;
    for (const int32_t frequency : Se1Table) {
        if (frequency == 0) continue;
        zFlitSetEvent(slot, frequency);
        slot += 2;
    }
}

void PlaySe2() { zFlitSetSe(Se2Table, static_cast<int32_t>(sizeof Se2Table / sizeof Se2Table[0])); }

void PollSound() { zFlitPlay(); }

void StopSound() {
    // No poll may reach a closed library.
    StopPollTimer(ID_POLL_TIMER);
    zFlitClose();
    DeleteUiObjects();
    PostQuit(0);
}

} // namespace zflittest
