// Private to gdi/: the stock fonts made ready on a thread of their own while the display opens.
#pragma once

namespace plat::gdi {

// Waits until the fonts being made ready at start are done (at once when none are, and on the
// thread that makes them). Every way into the font resolution and the glyph caches calls this
// first, so that only one thread is ever inside them.
void AwaitFontWarmUp();

}  // namespace plat::gdi
