// A host of the real library that stops polling for a while and then goes
// on, as a program does when its window thread blocks: it polls every 50 ms
// for BEFORE seconds, makes no call at all for STALL seconds, then polls for
// AFTER seconds. Prints what each export returned and the CPU time the
// process used during the stall (the device's own thread included).
//
//   stalled_host BEFORE STALL AFTER      exit 0: every result as expected
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "zflit.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int failures = 0;

void Expect(bool condition, const char *what, int result) {
    if (!condition) {
        std::fprintf(stderr, "unexpected: %s gave %d\n", what, result);
        ++failures;
    }
}

void Poll(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        const int played = zFlitPlay();
        Expect(played == StatusOk, "zFlitPlay", played);
        const int slot = zFlitGetPos();
        Expect(slot >= 0 && slot < 1200, "zFlitGetPos", slot);
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
    }
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: stalled_host BEFORE STALL AFTER (seconds)\n");
        return 2;
    }
    const double before = std::atof(argv[1]), stall = std::atof(argv[2]), after = std::atof(argv[3]);
    const int opened = zFlitOpen(0);
    if (opened != StatusOk) {
        std::fprintf(stderr, "zFlitOpen gave %d\n", opened);
        return 1;
    }
    // An ascending scale over and over: C E G C', a quarter second each.
    Expect(zFlitSetMml("T120 L8 [ O4 C E G > C < ]", 0) == StatusOk, "zFlitSetMml", 0);
    Poll(before);
    const int slotBefore = zFlitGetPos();

    const double cpuAtStall = CpuSeconds();
    std::this_thread::sleep_for(std::chrono::duration<double>(stall));
    const double cpuDuringStall = CpuSeconds() - cpuAtStall;

    // The first poll after the stall renders at most one pass: the ring
    // position moves on by at most the ticks of one 4096-sample pass.
    const int played = zFlitPlay();
    Expect(played == StatusOk, "zFlitPlay after the stall", played);
    const int slotAfter = zFlitGetPos();
    const int moved = (slotAfter - slotBefore + 1200) % 1200;
    Expect(moved <= 4096 / 367 + 1, "ticks rendered by the first poll after the stall", moved);
    Poll(after);
    Expect(zFlitClose() == StatusOk, "zFlitClose", 0);

    std::printf("cpu during a %.1f s stall: %.3f s\n", stall, cpuDuringStall);
    std::printf("ticks rendered by the first poll after it: %d\n", moved);
    return failures == 0 ? 0 : 1;
}
