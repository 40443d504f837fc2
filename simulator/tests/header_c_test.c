/* The simulator's control header compiles as C99. */
#include "vireosim.h"

int main(void) {
    vireosim_control_fn control = 0;
    vireosim_statistic_fn statistic = 0;
    return control == 0 && statistic == 0 ? 0 : 1;
}
