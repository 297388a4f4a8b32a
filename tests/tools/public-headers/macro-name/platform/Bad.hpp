/*
 * Names an SDL type only through a macro's expansion.
 */
#pragma once
#define TESSALINES_WINDOW SDL_Window
