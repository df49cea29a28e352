/* A host in C built against the installed zflit. Against zflit_sim it plays
 * a few notes on the simulated device and checks that they sound; against
 * zflit it opens the default output if there is one. */
#include <stdio.h>

#ifdef CONSUMER_SIM
#include <zflit_sim.h>
#else
#include <zflit.h>
#endif

int main(void) {
    const int32_t opened = zFlitOpen(0);
#ifdef CONSUMER_SIM
    if (opened != StatusOk) return 1;
    zFlitSetMml("T120 L16 O4 CDEF", 0);
    unsigned char samples[4096];
    int sounding = 0;
    for (int poll = 0; poll < 20; ++poll) {
        zFlitSimAdvance(1102);
        const int got = zFlitSimTakeCapture(samples, (int)sizeof samples);
        for (int i = 0; i < got; ++i) sounding += samples[i] != 128;
        zFlitPlay();
    }
    zFlitClose();
    printf("simulated device: %d samples of sound\n", sounding);
    return sounding > 0 ? 0 : 1;
#else
    printf("default output: zFlitOpen gave %d\n", (int)opened);
    zFlitClose();
    return opened == StatusOk || opened == StatusNoDevice ? 0 : 1;
#endif
}
