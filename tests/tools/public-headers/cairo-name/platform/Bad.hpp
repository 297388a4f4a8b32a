/*
 * Exposes cairo's context type in a platform header's function declaration.
 */
#pragma once
typedef struct _cairo cairo_t;
namespace platform {
void paint(cairo_t* context);
}
