/* Defines the constant generated, which is 1, through the GENERATED macro. */
#define GENERATED 1
static const int generated = GENERATED;
