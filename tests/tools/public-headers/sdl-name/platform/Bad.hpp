/*
 * Exposes SDL's window type in a platform header's function declaration.
 */
#pragma once
struct SDL_Window;
namespace platform {
void show(SDL_Window* window);
}
