// The search through the stored lines: a byte search over the store's text chunks for the
// places where two chosen bytes of the text stand (both cases of a letter when case is
// ignored), compared from there, on several threads when the store is large; see find_scan.h
// for the order kept.
#include "frontend/window/find.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frontend/host/linestore.h"
#include "frontend/window/find_filter.h"
#include "frontend/window/find_scan.h"
#include "frontend/window/utf8_text.h"

namespace {

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text to look for, folded to lower case when case is ignored. Candidates are the places
// where two of its bytes stand at their distance: the one least often met in the store (a
// letter with case ignored counts both its cases), and the one least often met beside it.
struct Needle {
    std::string folded;  // the text as compared
    const unsigned char* text = nullptr;  // its bytes
    std::size_t length = 0;
    bool matchCase = false;
    PairFilter filter{};
};

unsigned char FoldMask(const unsigned char* text, bool matchCase, std::size_t at) {
    return !matchCase && IsLetter(text[at]) ? 0x20 : 0;
}

// The distances in the text tried as the second byte: every one of a short text, an even
// spread of a long one (with its last byte).
std::vector<std::size_t> SecondCandidates(std::size_t length) {
    constexpr std::size_t kMost = 64;
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < std::min(length, kMost); ++i)
        at.push_back(length <= kMost ? i : i * (length - 1) / (kMost - 1));
    return at;
}

// The pair of bytes of `length` bytes of `text` (folded when case is ignored) to look for.
PairFilter ChoosePair(const unsigned char* text, std::size_t length, bool matchCase) {
    std::vector<TextSample> samples;
    SampleStore(&samples);
    uint32_t counts[256];
    SampleByteCounts(samples, counts);
    std::size_t anchor = 0;
    uint64_t best = UINT64_MAX;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        uint64_t cost = counts[c];
        if (!matchCase && IsLetter(c)) cost += counts[c - 32];
        if (cost < best) {
            best = cost;
            anchor = i;
        }
    }
    // How often each other byte of the text stands at its place where the anchor is met.
    const std::vector<std::size_t> seconds = SecondCandidates(length);
    std::vector<uint32_t> beside(seconds.size(), 0);
    const unsigned char anchorByte = text[anchor], anchorFold = FoldMask(text, matchCase, anchor);
    constexpr uint32_t kMostAnchors = 4096;
    uint32_t anchors = 0;
    for (const TextSample& s : samples) {
        const auto* p = reinterpret_cast<const unsigned char*>(s.text);
        for (std::size_t x = 0; x + length <= s.length && anchors < kMostAnchors; ++x) {
            if ((p[x + anchor] | anchorFold) != anchorByte) continue;
            ++anchors;
            for (std::size_t k = 0; k < seconds.size(); ++k) {
                const std::size_t j = seconds[k];
                if ((p[x + j] | FoldMask(text, matchCase, j)) == text[j]) ++beside[k];
            }
        }
    }
    std::size_t second = anchor;
    uint64_t fewest = UINT64_MAX;
    for (std::size_t k = 0; k < seconds.size(); ++k) {
        if (seconds[k] == anchor || beside[k] >= fewest) continue;
        fewest = beside[k];
        second = seconds[k];
    }
    return {anchor, second, anchorByte, text[second], anchorFold, FoldMask(text, matchCase, second)};
}

bool MatchesAt(const unsigned char* at, const Needle& n) {
    if (n.matchCase) return std::memcmp(at, n.text, n.length) == 0;
    for (std::size_t i = 0; i < n.length; ++i)
        if (Fold(at[i]) != n.text[i]) return false;
    return true;
}

bool SearchBytes(const void* context, uint32_t chunk, const char* begin, const char* end, const char* chunkEnd,
                 bool last, FindMatch* match) {
    const Needle& n = *static_cast<const Needle*>(context);
    const auto* from = reinterpret_cast<const unsigned char*>(begin);
    const auto* bound = reinterpret_cast<const unsigned char*>(chunkEnd);
    if (static_cast<std::size_t>(bound - from) < n.length) return false;
    // Starts in [from, stop].
    const unsigned char* stop = std::min(reinterpret_cast<const unsigned char*>(end) - 1, bound - n.length);
    if (from > stop) return false;
    bool found = false;
    for (const unsigned char* at = from; at <= stop;) {
        const unsigned char* candidate = NextPairCandidate(at, stop, n.filter);
        if (candidate > stop) break;
        FindMatch m{};
        if (MatchesAt(candidate, n) && LineOfMatch(chunk, reinterpret_cast<const char*>(candidate), n.length, &m)) {
            *match = m;
            if (!last) return true;
            found = true;
        }
        at = candidate + 1;
    }
    return found;
}

// ---- UTF-8 text, case ignored: compared character by character, each folded to lower case.

// The characters of `length` bytes of `text`, each folded, and where each begins (with the end
// last) when `starts` is given.
void Folded(const char* text, std::size_t length, std::u32string* out, std::vector<std::size_t>* starts) {
    out->clear();
    if (starts) starts->clear();
    for (std::size_t at = 0; at < length;) {
        DWORD cp = 0;
        const LONG n = NextCodePoint(text + at, static_cast<LONG>(std::min<std::size_t>(length - at, 0x7FFFFFFF)), &cp,
                                     nullptr);
        out->push_back(static_cast<char32_t>(LowerCodePoint(cp)));
        if (starts) starts->push_back(at);
        at += static_cast<std::size_t>(n);
    }
    if (starts) starts->push_back(length);
}

// Every character that folds to another than itself, with the one it folds to; made once. No
// character past the first two planes has a case.
const std::vector<std::pair<char32_t, char32_t>>& FoldedPairs() {
    static const std::vector<std::pair<char32_t, char32_t>> pairs = [] {
        std::vector<std::pair<char32_t, char32_t>> made;
        for (DWORD cp = 0; cp <= 0x1FFFF; ++cp) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            const DWORD lower = LowerCodePoint(cp);
            if (lower != cp) made.emplace_back(static_cast<char32_t>(lower), static_cast<char32_t>(cp));
        }
        return made;
    }();
    return pairs;
}

// The text, folded, and the byte forms in which its anchor character (the one at `anchor`)
// can appear in a line: its own UTF-8 bytes, those of each character that folds to it, and
// each byte that is not UTF-8 and is shown as one of them. A match holds one of these forms
// where its anchor character lies.
struct FoldedNeedle {
    std::u32string text;
    std::size_t anchor = 0;
    std::vector<std::string> forms;
    // Or, when the text holds characters that only ever stand as themselves (or their ASCII
    // capitals), the longest run of them: it stands as those bytes, ASCII case ignored, in
    // every match, with the anchor its first character, and is looked for by a pair of them.
    std::string run;
    PairFilter filter{};
};

void AddForms(char32_t c, std::vector<std::string>* forms) {
    std::vector<DWORD> all{c};
    for (const auto& [lower, cp] : FoldedPairs())
        if (lower == c) all.push_back(cp);
    for (const DWORD cp : all) {
        char bytes[8];
        const int n = EncodeCodePoint(cp, bytes);
        if (n > 0) forms->emplace_back(bytes, static_cast<std::size_t>(n));
    }
    for (int b = 0x80; b <= 0xFF; ++b) {
        const char raw[2] = {static_cast<char>(b), 'a'};  // alone, as a byte that is not UTF-8
        DWORD cp = 0;
        BOOL invalid = FALSE;
        NextCodePoint(raw, 2, &cp, &invalid);
        if (invalid && LowerCodePoint(cp) == c) forms->emplace_back(1, static_cast<char>(b));
    }
}

// Whether every character of the folded text is ASCII and is met in a line only as itself or
// as its capital: then the places where the text stands, character for character folded, are
// those where its bytes stand with ASCII case ignored, and the byte search finds them.
bool StandsAsAscii(char32_t c) {
    if (c >= 0x80) return false;
    std::vector<std::string> forms;
    AddForms(c, &forms);
    const char lower = static_cast<char>(c);
    const char upper = IsLetter(static_cast<unsigned char>(c)) ? static_cast<char>(c - 32) : lower;
    for (const std::string& f : forms)
        if (f.size() != 1 || (f[0] != lower && f[0] != upper)) return false;
    return true;
}

bool FoldsAsAscii(const std::u32string& text) {
    return std::all_of(text.begin(), text.end(), StandsAsAscii);
}

// The anchor: the first character of the longest run of characters that stand as ASCII, or
// else the character whose forms' first bytes are met least often in the store.
void ChooseFoldedAnchor(FoldedNeedle* n) {
    std::size_t runAt = 0, runLength = 0;
    for (std::size_t i = 0; i < n->text.size();) {
        std::size_t j = i;
        while (j < n->text.size() && StandsAsAscii(n->text[j])) ++j;
        if (j - i > runLength) {
            runAt = i;
            runLength = j - i;
        }
        i = j + 1;
    }
    if (runLength > 0) {
        n->anchor = runAt;
        n->run.assign(n->text.begin() + static_cast<std::ptrdiff_t>(runAt),
                      n->text.begin() + static_cast<std::ptrdiff_t>(runAt + runLength));
        n->filter = ChoosePair(reinterpret_cast<const unsigned char*>(n->run.data()), runLength, false);
        return;
    }
    std::vector<TextSample> samples;
    SampleStore(&samples);
    uint32_t counts[256];
    SampleByteCounts(samples, counts);
    uint64_t best = UINT64_MAX;
    for (std::size_t i = 0; i < n->text.size(); ++i) {
        std::vector<std::string> forms;
        AddForms(n->text[i], &forms);
        if (forms.empty()) continue;
        uint64_t cost = 0;
        for (const std::string& f : forms) cost += counts[static_cast<unsigned char>(f[0])];
        if (cost < best) {
            best = cost;
            n->anchor = i;
            n->forms.swap(forms);
        }
    }
}

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// Whether byte `at` begins a character as the line is read from its start: a character is
// UTF-8 where its bytes are, else one byte. Only a continuation byte that a character before
// it takes in does not. Bytes from `floor` to `bound` may be looked at.
bool BeginsCharacter(const char* at, const char* floor, const char* bound) {
    if (!IsContinuation(static_cast<unsigned char>(*at))) return true;
    for (int back = 1; back <= 3 && at - back >= floor; ++back) {
        const auto b = static_cast<unsigned char>(at[-back]);
        if (IsContinuation(b)) continue;
        BOOL invalid = TRUE;
        DWORD cp = 0;
        const LONG n = NextCodePoint(at - back, static_cast<LONG>(std::min<std::ptrdiff_t>(bound - (at - back), 8)), &cp,
                                     &invalid);
        return invalid || n <= back;
    }
    return true;
}

// The beginning of the character before the one that begins at `at`.
const char* PreviousCharacter(const char* at, const char* floor) {
    for (int back = 1; back <= 4 && at - back >= floor; ++back) {
        const auto b = static_cast<unsigned char>(at[-back]);
        if (back > 1 && !IsContinuation(b)) {
            BOOL invalid = TRUE;
            DWORD cp = 0;
            const LONG n = NextCodePoint(at - back, back, &cp, &invalid);
            return !invalid && n == back ? at - back : at - 1;
        }
        if (!IsContinuation(b)) return at - 1;
    }
    return at - 1;
}

// The length of the match of the folded text that begins at `at`; 0 when there is none.
std::size_t FoldedMatchAt(const char* at, const char* bound, const std::u32string& text) {
    const char* p = at;
    for (const char32_t want : text) {
        if (p >= bound) return 0;
        DWORD cp = 0;
        const LONG n = NextCodePoint(p, static_cast<LONG>(std::min<std::ptrdiff_t>(bound - p, 8)), &cp, nullptr);
        if (LowerCodePoint(cp) != want) return 0;
        p += n;
    }
    return static_cast<std::size_t>(p - at);
}

// The next place in [at, bound) of `form`; bound when none.
const char* NextForm(const char* at, const char* bound, const std::string& form) {
    while (at < bound) {
        const void* p = std::memchr(at, form[0], static_cast<std::size_t>(bound - at));
        if (!p) return bound;
        const char* q = static_cast<const char*>(p);
        if (static_cast<std::size_t>(bound - q) >= form.size() && std::memcmp(q, form.data(), form.size()) == 0)
            return q;
        at = q + 1;
    }
    return bound;
}

// Whether the run's bytes stand at `at`, ASCII case ignored.
bool RunStandsAt(const unsigned char* at, const std::string& run) {
    for (std::size_t i = 0; i < run.size(); ++i)
        if (Fold(at[i]) != static_cast<unsigned char>(run[i])) return false;
    return true;
}

bool SearchFolded(const void* context, uint32_t chunk, const char* begin, const char* end, const char* chunkEnd,
                  bool last, FindMatch* match) {
    const FoldedNeedle& n = *static_cast<const FoldedNeedle*>(context);
    const char* floor = ChunkStart(chunk);
    // A match that starts in the piece has its anchor character at most 4 bytes a character
    // further on.
    const char* bound = std::min<const char*>(chunkEnd, end + 4 * (n.anchor + 1));
    std::vector<const char*> next(n.forms.size(), nullptr);
    // With a run: the last place where it may stand and still fit in the chunk.
    const unsigned char* runStop = nullptr;
    if (!n.run.empty()) {
        if (static_cast<std::size_t>(chunkEnd - begin) < n.run.size()) return false;
        runStop = reinterpret_cast<const unsigned char*>(std::min(bound - 1, chunkEnd - n.run.size()));
    }
    bool found = false;
    for (const char* at = begin; at < bound;) {
        const char* candidate = bound;
        if (!n.run.empty()) {
            const auto* from = reinterpret_cast<const unsigned char*>(at);
            if (from > runStop) break;
            const auto* c = NextPairCandidate(from, runStop, n.filter);
            if (c > runStop) break;
            candidate = reinterpret_cast<const char*>(c);
            at = candidate + 1;
            if (!RunStandsAt(c, n.run)) continue;
        } else {
            for (std::size_t f = 0; f < n.forms.size(); ++f) {
                if (!next[f] || next[f] < at) next[f] = NextForm(at, bound, n.forms[f]);
                candidate = std::min(candidate, next[f]);
            }
            if (candidate >= bound) break;
            at = candidate + 1;
        }
        if (!BeginsCharacter(candidate, floor, chunkEnd)) continue;
        const char* start = candidate;
        for (std::size_t i = 0; i < n.anchor && start > floor; ++i) start = PreviousCharacter(start, floor);
        if (start < begin) continue;
        if (start >= end) break;
        const std::size_t length = FoldedMatchAt(start, chunkEnd, n.text);
        FindMatch m{};
        if (length == 0 || !LineOfMatch(chunk, start, length, &m)) continue;
        *match = m;
        if (!last) return true;
        found = true;
    }
    return found;
}

}  // namespace

BOOL FindHeedsCase(const char* text, std::size_t length) {
    if (PaneShowsUtf8()) {
        // A capital of any script.
        for (std::size_t at = 0; at < length;) {
            DWORD cp = 0;
            const LONG n = NextCodePoint(text + at, static_cast<LONG>(length - at), &cp, nullptr);
            if (IsUpperCodePoint(cp)) return TRUE;
            at += static_cast<std::size_t>(n);
        }
        return FALSE;
    }
    for (std::size_t i = 0; i < length; ++i)
        if (text[i] >= 'A' && text[i] <= 'Z') return TRUE;
    return FALSE;
}

BOOL FindInStore(const char* text, std::size_t length, BOOL matchCase, uint32_t line, std::size_t from, BOOL down,
                 FindMatch* match) {
    const uint32_t count = sOutput.count;
    if (!text || length == 0 || count == 0 || line >= count) return FALSE;
    // The text as compared: folded when case is ignored.
    auto n = std::make_shared<Needle>();
    n->folded.assign(text, length);
    if (!matchCase && PaneShowsUtf8()) {
        auto f = std::make_shared<FoldedNeedle>();
        Folded(text, length, &f->text, nullptr);
        if (!FoldsAsAscii(f->text)) {
            ChooseFoldedAnchor(f.get());
            return ScanStore(line, from, down != FALSE, PieceSearch{f, SearchFolded}, match) ? TRUE : FALSE;
        }
        n->folded.assign(f->text.begin(), f->text.end());  // ASCII: the byte search finds the same
    }
    if (!matchCase)
        for (char& c : n->folded) c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    n->text = reinterpret_cast<const unsigned char*>(n->folded.data());
    n->length = length;
    n->matchCase = matchCase != 0;
    n->filter = ChoosePair(n->text, n->length, n->matchCase);
    return ScanStore(line, from, down != FALSE, PieceSearch{n, SearchBytes}, match) ? TRUE : FALSE;
}
