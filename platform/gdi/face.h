// Private to gdi/: FreeType faces and the fontconfig look-ups behind font resolution.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <memory>
#include <string>

namespace plat::gdi {

// One opened face file. The FreeType face carries one size at a time; its owner sets it.
struct FaceRef {
    FT_Face face = nullptr;
    std::string file;
    int index = 0;
    ~FaceRef();
};

FT_Library FreeType();
std::shared_ptr<FaceRef> OpenFace(const std::string& file, int index);
// The ascent and descent of a scalable face's cell, in font units.
void VerticalUnits(FT_Face face, long* ascent, long* descent);
// Selects the bitmap strike whose height is nearest `height` (the smaller on a tie).
void SelectNearestStrike(FT_Face face, int height);
// Asks fontconfig for the best face file; `codePoint` nonzero requires a face that has it and
// `mono` prefers fixed-pitch faces. `fixedFound` (optional) tells whether the face found is one.
bool FindFontFile(const char* family, int pixelSize, int weight, bool italic, uint32_t codePoint,
                  bool mono, std::string* file, int* index, std::string* foundFamily,
                  bool* fixedFound = nullptr);
// The best fixed-pitch face of any family; false when no fixed-pitch face is installed.
bool FindAnyFixedFontFile(int pixelSize, int weight, bool italic, std::string* file, int* index,
                          std::string* foundFamily);

// Whether fontconfig has been started in this process (the remembered look-ups answer without it).
bool FontConfigStarted();

// Any installed face that has `codePoint`, the best match for a monospace request first.
bool FindFontFileWith(uint32_t codePoint, std::string* file, int* index);

}  // namespace plat::gdi
