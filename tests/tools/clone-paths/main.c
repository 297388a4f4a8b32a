/*
 * Returns the value of generated, from the included generated.h.
 */
#include "generated.h"

int fixture_main(void) { return generated; }
