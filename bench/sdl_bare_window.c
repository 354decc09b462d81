/* A bare window of the SDL2 the system has, shown the way vork shows its windows (the window
 * surface, no GL), white and idle: the floor under vork's start-up time and resident memory,
 * which no program drawing through this SDL2 goes below.
 *
 *   cc -O2 -o sdl_bare_window bench/sdl_bare_window.c $(pkg-config --cflags --libs sdl2)
 *   usage: sdl_bare_window [width height]        (default 640 x 460, vork's first window) */
#include <SDL.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    const int width = argc > 2 ? atoi(argv[1]) : 640, height = argc > 2 ? atoi(argv[2]) : 460;
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        SDL_Log("sdl_bare_window: %s", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("SDL2 bare window", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                          width > 0 ? width : 640, height > 0 ? height : 460, SDL_WINDOW_RESIZABLE);
    if (!window) {
        SDL_Log("sdl_bare_window: %s", SDL_GetError());
        return 1;
    }
    SDL_Event event;
    int draw = 1;
    for (;;) {
        if (draw) {
            SDL_Surface* surface = SDL_GetWindowSurface(window);
            if (surface) {
                SDL_FillRect(surface, NULL, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF));
                SDL_UpdateWindowSurface(window);
            }
            draw = 0;
        }
        if (!SDL_WaitEvent(&event) || event.type == SDL_QUIT) break;
        if (event.type == SDL_WINDOWEVENT) draw = 1;
    }
    SDL_Quit();
    return 0;
}
