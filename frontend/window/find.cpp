// The search through the stored lines: a byte search over the store's text chunks for the
// rarest byte of the text (both cases of it when case is ignored), compared from there, on
// several threads when the store is large; see find_scan.h for the order kept.
#include "frontend/window/find.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/host/linestore.h"
#include "frontend/window/find_scan.h"
#include "frontend/window/utf8_text.h"

namespace {

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The text to look for, folded to lower case when case is ignored. Candidates are found with
// memchr for one byte of it, the anchor: the one least often met in the store (a letter with
// case ignored counts both its cases).
struct Needle {
    const unsigned char* text;
    std::size_t length;
    bool matchCase;
    std::size_t anchor;        // the anchor's place in the text
    unsigned char anchorByte;  // the anchor, and its capital when case is ignored (else the same)
    unsigned char anchorOther;
};

void ChooseAnchor(Needle* n) {
    uint32_t counts[256];
    SampleByteCounts(counts);
    uint64_t best = UINT64_MAX;
    for (std::size_t i = 0; i < n->length; ++i) {
        const unsigned char c = n->text[i];
        uint64_t cost = counts[c];
        if (!n->matchCase && IsLetter(c)) cost += counts[c - 32];
        if (cost < best) {
            best = cost;
            n->anchor = i;
        }
    }
    n->anchorByte = n->anchorOther = n->text[n->anchor];
    if (!n->matchCase && IsLetter(n->anchorByte)) n->anchorOther = static_cast<unsigned char>(n->anchorByte - 32);
}

bool MatchesAt(const unsigned char* at, const Needle& n) {
    if (n.matchCase) return std::memcmp(at, n.text, n.length) == 0;
    for (std::size_t i = 0; i < n.length; ++i)
        if (Fold(at[i]) != n.text[i]) return false;
    return true;
}

// The next place in [at, stop] whose anchor byte is `byte`; stop + 1 when none.
const unsigned char* NextAnchor(const unsigned char* at, const unsigned char* stop, unsigned char byte,
                                std::size_t anchor) {
    const void* a = std::memchr(at + anchor, byte, static_cast<std::size_t>(stop - at) + 1);
    return a ? static_cast<const unsigned char*>(a) - anchor : stop + 1;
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
    // The next place of each case of the anchor, found again only once passed, so a case met
    // rarely is not looked for again at every place of the other.
    const bool twoCases = n.anchorOther != n.anchorByte;
    const unsigned char* nextA = NextAnchor(from, stop, n.anchorByte, n.anchor);
    const unsigned char* nextB = twoCases ? NextAnchor(from, stop, n.anchorOther, n.anchor) : stop + 1;
    bool found = false;
    for (const unsigned char* at = from; at <= stop;) {
        if (nextA < at) nextA = NextAnchor(at, stop, n.anchorByte, n.anchor);
        if (twoCases && nextB < at) nextB = NextAnchor(at, stop, n.anchorOther, n.anchor);
        const unsigned char* candidate = std::min(nextA, nextB);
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

// The anchor: the character whose forms' first bytes are met least often in the store.
void ChooseFoldedAnchor(FoldedNeedle* n) {
    uint32_t counts[256];
    SampleByteCounts(counts);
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

bool SearchFolded(const void* context, uint32_t chunk, const char* begin, const char* end, const char* chunkEnd,
                  bool last, FindMatch* match) {
    const FoldedNeedle& n = *static_cast<const FoldedNeedle*>(context);
    const char* floor = sOutput.chunks[chunk].data;
    // A match that starts in the piece has its anchor character at most 4 bytes a character
    // further on.
    const char* bound = std::min<const char*>(chunkEnd, end + 4 * (n.anchor + 1));
    std::vector<const char*> next(n.forms.size(), nullptr);
    bool found = false;
    for (const char* at = begin; at < bound;) {
        const char* candidate = bound;
        for (std::size_t f = 0; f < n.forms.size(); ++f) {
            if (!next[f] || next[f] < at) next[f] = NextForm(at, bound, n.forms[f]);
            candidate = std::min(candidate, next[f]);
        }
        if (candidate >= bound) break;
        at = candidate + 1;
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
    if (!matchCase && PaneShowsUtf8()) {
        FoldedNeedle n;
        Folded(text, length, &n.text, nullptr);
        ChooseFoldedAnchor(&n);
        return ScanStore(line, from, down != FALSE, PieceSearch{&n, SearchFolded}, match) ? TRUE : FALSE;
    }

    // The text as compared: folded when case is ignored.
    std::string folded(text, length);
    if (!matchCase)
        for (char& c : folded) c = static_cast<char>(Fold(static_cast<unsigned char>(c)));
    Needle n{reinterpret_cast<const unsigned char*>(folded.data()), length, matchCase != 0, 0, 0, 0};
    ChooseAnchor(&n);
    return ScanStore(line, from, down != FALSE, PieceSearch{&n, SearchBytes}, match) ? TRUE : FALSE;
}
