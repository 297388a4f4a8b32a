/*
 * Returns the constant touched, taken from the included touched.h header.
 */
#include "touched.h"

int fixtureWithHeader() { return touched; }
