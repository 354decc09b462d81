// Showing a window's image in the sdl back end. The window-surface path draws into SDL's
// window surface (shared memory with the X server where it has it) and updates only the
// rectangles that changed since the last image, each pixel replicated to the window's scale;
// it loads no GL stack. The renderer path streams the whole image through a texture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/display/damage.h"
#include "platform/display/scale.h"
#include "platform/display/sdl_backend.h"

namespace plat::sdl {

using display::Box;

namespace {

constexpr Uint32 WHITE = 0xFFFFFF;

// --- renderer path ---

void redrawTexture(Window& w) {
    // Whatever the image does not cover (the window grew ahead of the next image) is white.
    SDL_SetRenderDrawColor(w.renderer, 0xFF, 0xFF, 0xFF, 0xFF);
    SDL_RenderClear(w.renderer);
    if (w.texture) {
        SDL_Rect dst{0, 0, w.textureWidth * w.scale, w.textureHeight * w.scale};
        SDL_RenderCopy(w.renderer, w.texture, nullptr, &dst);
    }
    SDL_RenderPresent(w.renderer);
}

void presentTexture(Window& w, const Surface& image) {
    const int width = image.width, height = image.height;
    if (!w.texture || w.textureWidth != width || w.textureHeight != height) {
        if (w.texture) SDL_DestroyTexture(w.texture);
        w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height);
        w.textureWidth = w.texture ? width : 0;
        w.textureHeight = w.texture ? height : 0;
        if (!w.texture) {
            redrawTexture(w);
            return;
        }
        SDL_SetTextureBlendMode(w.texture, SDL_BLENDMODE_NONE);
    }
    void* dst = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(w.texture, nullptr, &dst, &pitch) != 0) return;
    // One copy of the image, row by row: rows may be out of order after a scroll.
    auto* out = static_cast<uint8_t*>(dst);
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    for (int y = 0; y < height; ++y)
        std::memcpy(out + static_cast<size_t>(y) * static_cast<size_t>(pitch), display::ImageRow(image, y), rowBytes);
    SDL_UnlockTexture(w.texture);
    redrawTexture(w);
}

// --- window-surface path ---

// Whether the surface takes our 0x00RRGGBB pixels as they are (with its alpha bits set).
bool directFormat(const SDL_PixelFormat& f) {
    return f.BytesPerPixel == 4 && f.Rmask == 0xFF0000 && f.Gmask == 0x00FF00 && f.Bmask == 0x0000FF;
}

// Draws boxes of `source` into the window surface and shows them; `whole` draws all of it,
// white where the image does not reach.
void drawBoxes(Window& w, SDL_Surface* surface, const Surface& source, std::vector<Box> boxes, bool whole) {
    // Until it can be drawn, the next present draws everything.
    w.surfaceStale = true;
    w.surface = surface;
    const int f = w.scale;
    // Only whole image pixels that fit the surface are drawn.
    const int fitW = std::min(source.width, surface->w / f), fitH = std::min(source.height, surface->h / f);
    if (whole) boxes.assign(1, Box{0, 0, fitW, fitH});
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (whole) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0xFF));
    std::vector<SDL_Rect> rects;
    std::vector<uint32_t> scratch;
    for (Box b : boxes) {
        b.w = std::min(b.x + b.w, fitW) - b.x;
        b.h = std::min(b.y + b.h, fitH) - b.y;
        if (b.w <= 0 || b.h <= 0) continue;
        const SDL_Rect r{b.x * f, b.y * f, b.w * f, b.h * f};
        auto* dst = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(r.y) * surface->pitch +
                    static_cast<size_t>(r.x) * surface->format->BytesPerPixel;
        if (directFormat(*surface->format)) {
            display::Replicate(source, b, f, reinterpret_cast<uint32_t*>(dst),
                               static_cast<size_t>(surface->pitch) / sizeof(uint32_t), surface->format->Amask);
        } else {
            // Another pixel format: replicate into a scratch image of the box, then convert.
            scratch.assign(static_cast<size_t>(r.w) * static_cast<size_t>(r.h), WHITE);
            display::Replicate(source, b, f, scratch.data(), static_cast<size_t>(r.w));
            SDL_ConvertPixels(r.w, r.h, SDL_PIXELFORMAT_RGB888, scratch.data(), r.w * 4, surface->format->format, dst,
                              surface->pitch);
        }
        rects.push_back(r);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    w.surfaceStale = false;
    w.surfaceWidth = surface->w;
    w.surfaceHeight = surface->h;
    w.shownWidth = source.width;
    w.shownHeight = source.height;
    if (whole) SDL_UpdateWindowSurface(w.window);
    else if (!rects.empty()) SDL_UpdateWindowSurfaceRects(w.window, rects.data(), static_cast<int>(rects.size()));
}

// Whether the window surface still holds, whole, what was last drawn into it.
bool surfaceCurrent(const Window& w, const SDL_Surface* surface) {
    return !w.surfaceStale && surface == w.surface && surface->w == w.surfaceWidth && surface->h == w.surfaceHeight;
}

// The window-surface path. A surface that takes our pixels as they are, unscaled, is itself
// the copy of the image last shown: the next image is compared with it, and only what changed
// is drawn. Any other format, and a scaled window (whose surface is several times the image:
// reading it to compare costs more than keeping a copy), keep a copy of the image (w.shown).
void presentToSurface(Window& w, const Surface& image) {
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface) {
        w.surfaceStale = true;
        return;
    }
    if (!directFormat(*surface->format) || w.scale != 1) {
        std::vector<Box> changed = display::UpdateShown(w.shown, image);
        const bool whole = !surfaceCurrent(w, surface);
        if (changed.empty() && !whole) return;
        drawBoxes(w, surface, w.shown, std::move(changed), whole);
        return;
    }
    if (w.shown.width) w.shown = Surface{};
    const int f = w.scale;
    bool whole = !surfaceCurrent(w, surface) || image.width != w.shownWidth || image.height != w.shownHeight ||
                 image.width * f > surface->w || image.height * f > surface->h;
    std::vector<Box> changed;
    if (!whole) {
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        const display::ShownPixels shown{static_cast<const uint32_t*>(surface->pixels),
                                         static_cast<size_t>(surface->pitch) / sizeof(uint32_t), f,
                                         surface->format->Amask};
        changed = display::ChangedBoxes(image, shown);
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (changed.empty()) return;
    }
    drawBoxes(w, surface, image, std::move(changed), whole);
}

}  // namespace

void redraw(Window& w) {
    if (w.renderer) {
        redrawTexture(w);
        return;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (!surface) {
        w.surfaceStale = true;
        return;
    }
    if (surfaceCurrent(w, surface)) {
        SDL_UpdateWindowSurface(w.window);
    } else if (w.shown.width > 0) {
        drawBoxes(w, surface, w.shown, {}, true);
    } else {
        // Nothing to show it from: white until the image is presented again (an expose is
        // followed by a present).
        drawBoxes(w, surface, Surface{}, {}, true);
        w.surfaceStale = true;
    }
}

void present(Window& w, const Surface& image) {
    const int width = image.width, height = image.height;
    const size_t need = static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0));
    const bool useRows = image.rows.size() >= static_cast<size_t>(std::max(height, 0));
    if (width <= 0 || height <= 0 || (!useRows && image.pixels.size() < need)) {
        // Nothing to show (or a malformed image): keep the window blank.
        if (w.texture) SDL_DestroyTexture(w.texture);
        w.texture = nullptr;
        w.textureWidth = w.textureHeight = 0;
        w.shown = Surface{};
        w.shownWidth = w.shownHeight = 0;
        w.surfaceStale = true;
        redraw(w);
        return;
    }
    if (w.renderer) {
        presentTexture(w, image);
        return;
    }
    presentToSurface(w, image);
}

}  // namespace plat::sdl
