/* Compiled as C99: the public headers must not need C++. Checks the record layouts as well. */
#include <stddef.h>
#include <stdio.h>

#include "clipgrab.h"
#include "fftcalc.h"
#include "graphrecord.h"
#include "piodriver.h"
#include "plotdraw.h"
#include "portlink.h"

int main(void) {
    int failures = 0;
    if (sizeof(GraphRecord) != 13 * sizeof(int32_t)) failures++;
    if (offsetof(GraphRecord, hidden) != 12 * sizeof(int32_t)) failures++;
    if (sizeof(PortWriteRequest) != 5) failures++;
    if (sizeof(PortReadRequest) != 4) failures++;
    if (offsetof(PortWriteRequest, value) != 4) failures++;
    if (failures) fprintf(stderr, "%d layout checks failed\n", failures);
    return failures != 0;
}
