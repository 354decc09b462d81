// Font resolution: a LOGFONT becomes a face file found through fontconfig, opened with FreeType
// at a whole-pixel size, with its metrics. Realized fonts are shared by equal descriptions.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_DRIVER_H
#include FT_MODULE_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>
#include <vector>

#include "platform/gdi/face.h"
#include "platform/gdi/face_cache.h"
#include "platform/internal/bridge.h"
#include "platform/internal/library_call.h"
#include "platform/gdi/gdi_internal.h"

namespace plat::gdi {

FT_Library FreeType() {
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) return static_cast<FT_Library>(nullptr);
        // Thin strokes of small outline text (Courier) are darkened so they stay legible.
        FT_Bool noDarkening = 0;
        FT_Property_Set(lib, "cff", "no-stem-darkening", &noDarkening);
        return lib;
    }();
    return library;
}

FaceRef::~FaceRef() {
    if (face) FT_Done_Face(face);
}

void VerticalUnits(FT_Face face, long* ascent, long* descent) {
    // The cell spans the face's clipping box (the OS/2 win metrics) where it has one, so that
    // accents and descenders stay inside it; else the horizontal header's values.
    long units = face->units_per_EM ? face->units_per_EM : 1000;
    long asc = face->ascender, desc = -face->descender;
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        asc = os2->usWinAscent;
        desc = os2->usWinDescent;
    }
    if (asc + desc <= 0) {
        asc = units * 4 / 5;
        desc = units - asc;
    }
    *ascent = asc;
    *descent = desc;
}

std::shared_ptr<FaceRef> OpenFace(const std::string& file, int index) {
    FT_Library lib = FreeType();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), index, &face) != 0) return nullptr;
    auto ref = std::make_shared<FaceRef>();
    ref->face = face;
    ref->file = file;
    ref->index = index;
    return ref;
}

void SelectNearestStrike(FT_Face face, int height) {
    if (face->num_fixed_sizes <= 0) return;
    int best = 0;
    for (int i = 1; i < face->num_fixed_sizes; ++i) {
        int d = std::abs(face->available_sizes[i].height - height);
        int bd = std::abs(face->available_sizes[best].height - height);
        if (d < bd || (d == bd && face->available_sizes[i].height < face->available_sizes[best].height))
            best = i;
    }
    FT_Select_Size(face, best);
}

namespace {

bool fontConfigStarted = false;

// fontconfig is started on first need only: reading its configuration is most of a start's
// font work, and the remembered look-ups usually make it unnecessary.
bool FontConfigReady() {
    static bool ready = [] {
        fontConfigStarted = true;
        return FcInit() != 0;
    }();
    return ready;
}

void AddAll(FcStrList* list, std::vector<std::string>* out) {
    if (!list) return;
    while (FcChar8* s = FcStrListNext(list)) out->emplace_back(reinterpret_cast<const char*>(s));
    FcStrListDone(list);
}

std::string ParentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

// Everything whose change can change what fontconfig answers: the configuration files it read
// and their folders, its configured and scanned font folders, and the user's configuration
// places, which count while absent too (one created later is read by the next start).
std::vector<std::string> FontConfigInputs() {
    std::vector<std::string> paths;
    AddAll(FcConfigGetConfigFiles(nullptr), &paths);
    const size_t files = paths.size();
    for (size_t i = 0; i < files; ++i)
        if (auto parent = ParentOf(paths[i]); !parent.empty()) paths.push_back(parent);
    AddAll(FcConfigGetConfigDirs(nullptr), &paths);
    AddAll(FcConfigGetFontDirs(nullptr), &paths);
    const std::string home = EnvOr("HOME", "");
    const std::string config = EnvOr("XDG_CONFIG_HOME", home.empty() ? "" : home + "/.config");
    if (!config.empty())
        for (const char* tail : {"/fontconfig", "/fontconfig/fonts.conf", "/fontconfig/conf.d"})
            paths.push_back(config + tail);
    if (!home.empty())
        for (const char* tail : {"/.fonts.conf", "/.fonts.conf.d", "/.fonts"}) paths.push_back(home + tail);
    const std::string data = EnvOr("XDG_DATA_HOME", home.empty() ? "" : home + "/.local/share");
    if (!data.empty()) paths.push_back(data + "/fonts");
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    std::erase_if(paths, [](const std::string& p) { return p.empty() || p[0] != '/'; });
    return paths;
}

// What the answers depend on besides those files: fontconfig's version and the locale (the
// language a match prefers) and the folders the user's places derive from.
std::string LookupContext() {
    std::string context = "fontconfig " + std::to_string(FcGetVersion());
    for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG", "FC_LANG", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
        const char* v = std::getenv(name);
        context += std::string(" ") + name + "=" + (v ? v : "");
    }
    return FaceLookupCache::Storable(context) ? context : std::string();
}

// The remembered look-ups, loaded at the first one. Not used at all when the environment names
// a configuration of fontconfig's own (FONTCONFIG_FILE and the like).
struct Remembered {
    bool enabled = false;
    std::string path;
    FaceLookupCache cache{""};
};

Remembered& Memory() {
    static Remembered memory = [] {
        Remembered m;
        for (const char* name : {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT"})
            if (std::getenv(name)) return m;
        m.path = FaceCachePath();
        std::string context = LookupContext();
        if (m.path.empty() || context.empty()) return m;
        m.enabled = true;
        m.cache = FaceLookupCache(context);
        m.cache.Load(m.path);
        return m;
    }();
    return memory;
}

const CachedFace* Recall(const std::string& key) {
    Remembered& m = Memory();
    return m.enabled ? m.cache.Find(key) : nullptr;
}

// Keeps fontconfig's answer for the next start; a cache that cannot be written is no error.
void Remember(const std::string& key, const CachedFace& face) {
    Remembered& m = Memory();
    if (!m.enabled || !FaceLookupCache::Storable(key)) return;
    m.cache.Add(key, face, FontConfigInputs());
    m.cache.Save(m.path);
}

bool Answer(const CachedFace& face, std::string* file, int* index, std::string* foundFamily, bool* fixedFound) {
    if (!face.found) return false;
    *file = face.file;
    *index = face.index;
    if (foundFamily) *foundFamily = face.family;
    if (fixedFound) *fixedFound = face.fixed;
    return true;
}

FcPattern* MatchPattern(const char* family, int pixelSize, int weight, bool italic, uint32_t codePoint,
                        bool mono) {
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    if (pixelSize > 0) FcPatternAddDouble(pattern, FC_PIXEL_SIZE, pixelSize);
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (mono) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    if (codePoint) {
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, codePoint);
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcCharSetDestroy(set);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// Fixed pitch as fontconfig measured it: one advance for every glyph, or a character-cell face.
bool SpacingIsFixed(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
}

bool ReadFont(FcPattern* font, std::string* file, int* index, std::string* foundFamily, bool* fixedFound) {
    FcChar8* path = nullptr;
    if (FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch || !path) return false;
    *file = reinterpret_cast<const char*>(path);
    int idx = 0;
    FcPatternGetInteger(font, FC_INDEX, 0, &idx);
    *index = idx;
    FcChar8* fam = nullptr;
    if (foundFamily && FcPatternGetString(font, FC_FAMILY, 0, &fam) == FcResultMatch && fam)
        *foundFamily = reinterpret_cast<const char*>(fam);
    if (fixedFound) *fixedFound = SpacingIsFixed(font);
    return true;
}

}  // namespace

namespace {

bool MatchFontFile(const char* family, int pixelSize, int weight, bool italic, uint32_t codePoint, bool mono,
                   std::string* file, int* index, std::string* foundFamily, bool* fixedFound) {
    rtl::LibraryCall scope;  // fontconfig's complaints stay out of the pane
    if (!FontConfigReady()) return false;
    FcPattern* pattern = MatchPattern(family, pixelSize, weight, italic, codePoint, mono);
    if (!pattern) return false;
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    bool ok = ReadFont(match, file, index, foundFamily, fixedFound);
    FcPatternDestroy(match);
    return ok;
}

bool SortForFixedFontFile(int pixelSize, int weight, bool italic, std::string* file, int* index,
                          std::string* foundFamily) {
    rtl::LibraryCall scope;
    if (!FontConfigReady()) return false;
    FcPattern* pattern = MatchPattern("monospace", pixelSize, weight, italic, 0, true);
    if (!pattern) return false;
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    bool ok = false;
    for (int i = 0; sorted && !ok && i < sorted->nfont; ++i) {
        if (!SpacingIsFixed(sorted->fonts[i])) continue;
        FcPattern* font = FcFontRenderPrepare(nullptr, pattern, sorted->fonts[i]);
        if (!font) continue;
        ok = ReadFont(font, file, index, foundFamily, nullptr);
        FcPatternDestroy(font);
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return ok;
}

}  // namespace

// The look-ups of whole fonts go through the remembered answers; those for a character a face
// lacks (the fallback faces) always ask fontconfig.
bool FindFontFile(const char* family, int pixelSize, int weight, bool italic, uint32_t codePoint,
                  bool mono, std::string* file, int* index, std::string* foundFamily, bool* fixedFound) {
    if (codePoint)
        return MatchFontFile(family, pixelSize, weight, italic, codePoint, mono, file, index, foundFamily,
                             fixedFound);
    // The family comes last, so that no family name can make two requests' keys alike.
    const std::string key = "match|" + std::to_string(pixelSize) + "|" + std::to_string(weight) + "|" +
                            (italic ? "i" : "r") + (mono ? "m" : "p") + "|" + family;
    if (const CachedFace* known = Recall(key)) return Answer(*known, file, index, foundFamily, fixedFound);
    CachedFace face;
    face.found = MatchFontFile(family, pixelSize, weight, italic, 0, mono, &face.file, &face.index, &face.family,
                               &face.fixed);
    if (FontConfigReady()) Remember(key, face);
    return Answer(face, file, index, foundFamily, fixedFound);
}

bool FindAnyFixedFontFile(int pixelSize, int weight, bool italic, std::string* file, int* index,
                          std::string* foundFamily) {
    const std::string key = "anyfixed|" + std::to_string(pixelSize) + "|" + std::to_string(weight) + "|" +
                            (italic ? "i" : "r");
    if (const CachedFace* known = Recall(key)) return Answer(*known, file, index, foundFamily, nullptr);
    CachedFace face;
    face.found = SortForFixedFontFile(pixelSize, weight, italic, &face.file, &face.index, &face.family);
    face.fixed = face.found;
    if (FontConfigReady()) Remember(key, face);
    return Answer(face, file, index, foundFamily, nullptr);
}

bool FontConfigStarted() { return fontConfigStarted; }

bool FindFontFileWith(uint32_t codePoint, std::string* file, int* index) {
    rtl::LibraryCall scope;
    if (!FontConfigReady()) return false;
    FcPattern* pattern = MatchPattern("monospace", 0, FW_NORMAL, false, codePoint, false);
    if (!pattern) return false;
    FcResult result = FcResultNoMatch;
    FcFontSet* sorted = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    bool ok = false;
    for (int i = 0; sorted && !ok && i < sorted->nfont; ++i) {
        FcCharSet* set = nullptr;
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &set) != FcResultMatch || !set ||
            !FcCharSetHasChar(set, codePoint))
            continue;
        ok = ReadFont(sorted->fonts[i], file, index, nullptr, nullptr);
    }
    if (sorted) FcFontSetDestroy(sorted);
    FcPatternDestroy(pattern);
    return ok;
}

namespace {

constexpr int kMaxFontPixels = kLargestFontPixels;

std::string Lower(const char* s) {
    std::string out;
    for (; *s; ++s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
    return out;
}

// The family to ask fontconfig for: the face name, with the traditional system face names
// mapped to the faces that stand in for them, or a generic family by pitch and family bits.
std::string FamilyFor(const LOGFONT& lf) {
    std::string name = Lower(lf.lfFaceName);
    if (name == "system") return "DejaVu Sans";
    if (name == "fixedsys" || name == "terminal") return "Terminus";
    if (!name.empty()) return lf.lfFaceName;
    if ((lf.lfPitchAndFamily & 0x3) == FIXED_PITCH || (lf.lfPitchAndFamily & 0xF0) == FF_MODERN)
        return "monospace";
    if ((lf.lfPitchAndFamily & 0xF0) == FF_ROMAN) return "serif";
    return "sans-serif";
}

// Unscaled advance of a character, in font units; 0 when the face lacks it.
long UnscaledAdvance(FT_Face face, uint32_t cp) {
    FT_UInt idx = FT_Get_Char_Index(face, cp);
    if (!idx || FT_Load_Glyph(face, idx, FT_LOAD_NO_SCALE) != 0) return 0;
    return face->glyph->metrics.horiAdvance;
}

int PixelAdvance(FT_Face face, uint32_t cp, FT_Int32 flags) {
    FT_UInt idx = FT_Get_Char_Index(face, cp);
    if (!idx || FT_Load_Glyph(face, idx, flags) != 0) return 0;
    return static_cast<int>((face->glyph->advance.x + 32) >> 6);
}

std::string KeyOf(const LOGFONT& lf) {
    LOGFONT copy = lf;
    // Fields that do not change the realization.
    copy.lfEscapement = copy.lfOrientation = 0;
    copy.lfOutPrecision = copy.lfClipPrecision = copy.lfQuality = 0;
    std::string key(reinterpret_cast<const char*>(&copy), offsetof(LOGFONT, lfFaceName));
    key += Lower(copy.lfFaceName);
    return key;
}

// A font with every metric set and no face: drawing blanks of the right size. Used only when
// no face at all can be opened.
std::shared_ptr<RealFont> BlankFont(const LOGFONT& lf) {
    auto rf = std::make_shared<RealFont>();
    int h = lf.lfHeight > 0 ? lf.lfHeight : lf.lfHeight < 0 ? -lf.lfHeight : 16;
    h = std::min(h, kMaxFontPixels);
    rf->height = h;
    rf->ascent = h * 3 / 4;
    rf->descent = h - rf->ascent;
    rf->aveCharWidth = rf->maxCharWidth = lf.lfWidth > 0 ? std::min<int>(lf.lfWidth, kMaxFontPixels) : std::max(1, h / 2);
    rf->fixed = true;
    rf->charSet = lf.lfCharSet;
    rf->weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    return rf;
}

std::shared_ptr<RealFont> Build(const LOGFONT& requested) {
    rtl::LibraryCall scope;  // fontconfig and FreeType
    // Sizes beyond what the platform draws are brought into range, so that a wild description
    // cannot make one font's glyph cache enormous.
    LOGFONT lf = requested;
    lf.lfHeight = static_cast<int16_t>(std::clamp<int>(lf.lfHeight, -kMaxFontPixels, kMaxFontPixels));
    lf.lfWidth = static_cast<int16_t>(std::clamp<int>(lf.lfWidth, 0, kMaxFontPixels));
    int cellWanted = lf.lfHeight > 0 ? lf.lfHeight : 0;
    int emWanted = lf.lfHeight < 0 ? -lf.lfHeight : 0;
    if (!cellWanted && !emWanted) cellWanted = 16;
    int weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    std::string file, family;
    int index = 0;
    const bool mono = (lf.lfPitchAndFamily & 0x3) == FIXED_PITCH;
    const int size = cellWanted ? cellWanted : emWanted;
    const bool italic = lf.lfItalic != 0;
    bool faceFixed = false;
    bool found = FindFontFile(FamilyFor(lf).c_str(), size, weight, italic, 0, mono, &file, &index, &family,
                              &faceFixed);
    if (mono && !(found && faceFixed)) {
        // A fixed-pitch request for a face that is missing (or proportional) takes the best
        // fixed-pitch face installed, so that columns keep lining up.
        std::string monoFile, monoFamily;
        int monoIndex = 0;
        bool monoFixed = false;
        if ((FindFontFile("monospace", size, weight, italic, 0, true, &monoFile, &monoIndex, &monoFamily,
                          &monoFixed) &&
             monoFixed) ||
            FindAnyFixedFontFile(size, weight, italic, &monoFile, &monoIndex, &monoFamily)) {
            file = monoFile;
            index = monoIndex;
            family = monoFamily;
            found = true;
        }
    }
    if (!found && !FindFontFile(mono ? "monospace" : "sans-serif", size, weight, italic, 0, false, &file, &index,
                                &family))
        return BlankFont(lf);
    auto ref = OpenFace(file, index);
    if (!ref) return BlankFont(lf);
    FT_Face face = ref->face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);

    auto rf = std::make_shared<RealFont>();
    rf->file = file;
    rf->faceIndex = index;
    rf->family = family;
    rf->charSet = lf.lfCharSet;
    rf->weight = weight;
    rf->italic = lf.lfItalic != 0;
    rf->underline = lf.lfUnderline != 0;
    rf->strikeOut = lf.lfStrikeOut != 0;
    rf->face = ref;

    FT_Int32 loadFlags = FT_LOAD_DEFAULT;
    if (!FT_IS_SCALABLE(face)) {
        // A bitmap face: the strike nearest the wanted cell height; its cells are whole pixels.
        SelectNearestStrike(face, cellWanted ? cellWanted : emWanted);
        rf->ascent = static_cast<int>((face->size->metrics.ascender + 32) >> 6);
        rf->descent = static_cast<int>((-face->size->metrics.descender + 32) >> 6);
        int strikeHeight = face->size->metrics.y_ppem;
        for (int i = 0; i < face->num_fixed_sizes; ++i)
            if (face->available_sizes[i].y_ppem >> 6 == face->size->metrics.y_ppem)
                strikeHeight = face->available_sizes[i].height;
        if (rf->ascent + rf->descent != strikeHeight && strikeHeight > 0) rf->descent = strikeHeight - rf->ascent;
        rf->emPixels = face->size->metrics.y_ppem;
        rf->emPixelsX = face->size->metrics.x_ppem;
    } else {
        long units = face->units_per_EM ? face->units_per_EM : 1000;
        long ascU, descU;
        VerticalUnits(face, &ascU, &descU);
        double em = emWanted ? emWanted : static_cast<double>(cellWanted) * units / (ascU + descU);
        // An em size whose cell would be taller than the platform draws gets that cell.
        em = std::min(em, static_cast<double>(kMaxFontPixels) * units / (ascU + descU));
        double emX = em;
        if (lf.lfWidth > 0) {
            // Scale horizontally so that the average character is lfWidth pixels wide.
            long adv = UnscaledAdvance(face, FT_IS_FIXED_WIDTH(face) ? '0' : 'x');
            if (adv > 0) emX = static_cast<double>(lf.lfWidth) * units / adv;
        }
        FT_Set_Char_Size(face, static_cast<FT_F26Dot6>(std::lround(emX * 64)),
                         static_cast<FT_F26Dot6>(std::lround(em * 64)), 72, 72);
        rf->emPixels = static_cast<int>(std::lround(em));
        rf->emPixelsX = static_cast<int>(std::lround(emX));
        rf->ascent = static_cast<int>(std::lround(static_cast<double>(ascU) * em / units));
        if (cellWanted) {
            rf->descent = cellWanted - rf->ascent;
        } else {
            rf->descent = static_cast<int>(std::lround(static_cast<double>(descU) * em / units));
        }
        loadFlags = FT_LOAD_TARGET_LIGHT;
    }
    rf->height = std::max(1, rf->ascent + rf->descent);
    rf->internalLeading = std::max(0, rf->height - rf->emPixels);

    int zero = PixelAdvance(face, '0', loadFlags), wide = PixelAdvance(face, 'W', loadFlags),
        thin = PixelAdvance(face, 'i', loadFlags);
    rf->fixed = FT_IS_FIXED_WIDTH(face) || (zero > 0 && zero == wide && wide == thin);
    if (mono && !rf->fixed) {
        // No fixed-pitch face is installed at all: the proportional face's glyphs are fitted
        // into cells of its digit width.
        rf->fixed = rf->fitsIntoCells = true;
    }
    if (rf->fixed) {
        rf->aveCharWidth = zero > 0 ? zero : std::max(1, rf->height / 2);
        if (lf.lfWidth > 0 && FT_IS_SCALABLE(face)) rf->aveCharWidth = lf.lfWidth;
        // A UTF-8 character takes up to two cells.
        rf->maxCharWidth = rf->charSet == UTF8_CHARSET ? 2 * rf->aveCharWidth : rf->aveCharWidth;
    } else {
        int x = PixelAdvance(face, 'x', loadFlags);
        rf->aveCharWidth = x > 0 ? x : std::max(1, rf->height / 2);
        rf->maxCharWidth = 0;  // measured when first asked for
    }
    return rf;
}

}  // namespace

namespace {

std::map<std::string, std::shared_ptr<RealFont>>& Realized() {
    static std::map<std::string, std::shared_ptr<RealFont>> cache;
    return cache;
}

}  // namespace

void DropUnusedFonts() {
    auto& cache = Realized();
    for (auto i = cache.begin(); i != cache.end();) i = i->second.use_count() == 1 ? cache.erase(i) : std::next(i);
}

std::shared_ptr<RealFont> Realize(const LOGFONT& lf) {
    auto& cache = Realized();
    std::string key = KeyOf(lf);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    // Fonts no longer used by any object are dropped once the cache grows.
    if (cache.size() >= 64) DropUnusedFonts();
    auto rf = Build(lf);
    cache[key] = rf;
    return rf;
}

}  // namespace plat::gdi

void plat::ForgetUnusedFonts() { plat::gdi::DropUnusedFonts(); }

#if defined(__SANITIZE_ADDRESS__)
// fontconfig's configuration parser keeps a few hundred bytes it never frees, once per process;
// the leak checker of sanitizer builds is told to ignore leaks from inside that library.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
