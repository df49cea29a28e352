/* A host that polls zFlitPlay every 2 ms for 2 s, as a game loop might: the
 * tune's timeline must keep time (about 120 ticks, plus the 11 of the first
 * whole-pass render), not run ahead a pass at each poll that finds the
 * device's count where the previous one left it. Exit 0 when it keeps time. */
#define _POSIX_C_SOURCE 200809L
#include <stdio.h>
#include <time.h>
#include <zflit.h>

static double Now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(void) {
    if (zFlitOpen(0) != StatusOk) {
        fprintf(stderr, "no output device\n");
        return 2;
    }
    const struct timespec poll = {0, 2 * 1000 * 1000};
    const double start = Now();
    zFlitPlay();
    while (Now() - start < 2.0) {
        nanosleep(&poll, NULL);
        zFlitPlay();
    }
    const double seconds = Now() - start;
    const int ticks = zFlitGetPos();
    zFlitClose();
    const double expected = seconds * 60 + 11;
    printf("%d ticks in %.2f s of 2 ms polls (about %.0f expected)\n", ticks, seconds, expected);
    /* A poll that found the count unmoved would add a whole pass (11 ticks):
     * a few are tolerated (a starved device thread under load), the fault of
     * one at every poll (thousands of ticks) is not. */
    return ticks > expected * 0.85 && ticks < expected * 1.5 ? 0 : 1;
}
