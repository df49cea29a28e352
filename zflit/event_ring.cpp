// The event ring: 1200 slots of one tick each, and the writes hosts make.
#include "engine_state.h"

namespace zflit {

int32_t SetEvent(int32_t slot, int32_t frequency) {
    if (Engine.status == Closed) return StatusNotOpen;
    // The remainder of a negative slot could index before the ring, so such writes are dropped.
    if (slot < 0) return StatusOk;
    if (Engine.eventRing == nullptr) return StatusBadArgument;
    Engine.eventRing[slot % Engine.eventRingSize] = static_cast<uint16_t>(frequency);
    return StatusOk;
}

int32_t GetPos() {
    if (Engine.status == Closed) return StatusNotOpen;
    return Engine.currentSlot;
}

int32_t SetSe(const int32_t *entries, int32_t count) {
    if (entries == nullptr || count > SoundEffectMaxEntries) return StatusBadArgument;
    if (Engine.status == Closed) return StatusNotOpen;
    int32_t slot = Engine.currentSlot + 1;
    for (int32_t i = 0; i < count; ++i, ++slot) {
        // A zero still uses up its tick, and what the slot held plays there.
        if (entries[i] != 0) SetEvent(slot, entries[i]);
    }
    // With currentSlot 1198 and three nonzero entries, slots 1199, 0 and 1 are written and 2 is
    // returned.
    return slot % EventRingSlots;
}

} // namespace zflit
