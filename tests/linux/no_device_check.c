/* With no output device reachable, the library says so and stays usable:
 * zFlitOpen gives StatusNoDevice, the library stays closed, and it closes
 * cleanly. Written in C, as a host would. */
#include <stdio.h>

#include "zflit.h"

int main(void) {
    int failures = 0;
    const int32_t opened = zFlitOpen(0);
    if (opened != StatusNoDevice) {
        printf("zFlitOpen gave %d, expected %d (StatusNoDevice)\n", (int)opened, (int)StatusNoDevice);
        ++failures;
    }
    if (zFlitPlay() != StatusNotOpen) {
        printf("zFlitPlay after the failed open did not report StatusNotOpen\n");
        ++failures;
    }
    if (zFlitSetMml("CDE", 3) != StatusOk) {
        printf("zFlitSetMml refused a text while closed\n");
        ++failures;
    }
    if (zFlitOpen(8192) != StatusNoDevice) {
        printf("a second zFlitOpen found a device\n");
        ++failures;
    }
    if (zFlitClose() != StatusOk || zFlitClose() != StatusOk) {
        printf("zFlitClose did not return StatusOk\n");
        ++failures;
    }
    if (failures == 0) printf("no device: zFlitOpen returned -1, the library stayed closed and closed cleanly\n");
    return failures == 0 ? 0 : 1;
}
