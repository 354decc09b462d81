// The search through the stored lines. A line is searched with memchr for the first byte of
// the text (both cases of it when case is ignored) and compared from there, so a search over
// millions of lines costs little more than reading them once.
#include "frontend/window/find.h"

#include <cstring>

#include "frontend/host/linestore.h"
#include "frontend/window/utf8_text.h"

#include <string>
#include <vector>

namespace {

unsigned char Fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// The text to look for, folded to lower case when case is ignored. Candidates are found with
// memchr for one byte of it, the anchor: a byte that is not a letter when there is one (a letter
// needs a search for each of its cases), and not a blank or a zero digit, which fill reports.
struct Needle {
    const unsigned char* text;
    std::size_t length;
    bool matchCase;
    std::size_t anchor;        // the anchor's place in the text
    unsigned char anchorByte;  // the anchor, and its capital when case is ignored (else the same)
    unsigned char anchorOther;
};

bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void ChooseAnchor(Needle* n) {
    int best = 0x7FFFFFFF;
    for (std::size_t i = 0; i < n->length; ++i) {
        const unsigned char c = n->text[i];
        const int cost = (!n->matchCase && IsLetter(c)) ? 2 : (c == ' ' || c == '0') ? 3 : 1;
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

// The first match in `hay` starting at `from` or later; SIZE_MAX when none.
std::size_t FirstMatch(const unsigned char* hay, std::size_t size, std::size_t from, const Needle& n) {
    if (size < n.length) return SIZE_MAX;
    const std::size_t lastStart = size - n.length;  // the last place a match can start
    std::size_t at = from;
    while (at <= lastStart) {
        // Anchors of the starts at .. lastStart.
        const unsigned char* base = hay + n.anchor;
        const std::size_t span = lastStart - at + 1;
        const void* a = std::memchr(base + at, n.anchorByte, span);
        std::size_t candidate = a ? static_cast<std::size_t>(static_cast<const unsigned char*>(a) - base) : SIZE_MAX;
        if (n.anchorOther != n.anchorByte) {
            const std::size_t limit = a ? candidate - at : span;
            if (const void* b = std::memchr(base + at, n.anchorOther, limit))
                candidate = static_cast<std::size_t>(static_cast<const unsigned char*>(b) - base);
        }
        if (candidate == SIZE_MAX) return SIZE_MAX;
        if (MatchesAt(hay + candidate, n)) return candidate;
        at = candidate + 1;
    }
    return SIZE_MAX;
}

// The last match in `hay` starting before `before`; SIZE_MAX when none.
std::size_t LastMatch(const unsigned char* hay, std::size_t size, std::size_t before, const Needle& n) {
    if (size < n.length || before == 0) return SIZE_MAX;
    std::size_t at = size - n.length;
    if (before - 1 < at) at = before - 1;
    for (;;) {
        const unsigned char c = n.matchCase ? hay[at] : Fold(hay[at]);
        if (c == n.text[0] && MatchesAt(hay + at, n)) return at;
        if (at == 0) return SIZE_MAX;
        --at;
    }
}

const unsigned char* Line(uint32_t index, std::size_t* size) {
    *size = sOutput.LineLength(index);
    return reinterpret_cast<const unsigned char*>(sOutput.lines[index]);
}

bool SearchLine(uint32_t index, std::size_t from, bool down, const Needle& n, FindMatch* match) {
    std::size_t size = 0;
    const unsigned char* text = Line(index, &size);
    const std::size_t at = down ? FirstMatch(text, size, from, n) : LastMatch(text, size, from, n);
    if (at == SIZE_MAX) return false;
    *match = {index, at, n.length};
    return true;
}

// ---- UTF-8 text, case ignored: compared character by character, each folded to lower case.

std::u32string Folded(const char* text, std::size_t length, std::vector<std::size_t>* starts) {
    std::u32string out;
    for (std::size_t at = 0; at < length;) {
        DWORD cp = 0;
        const LONG n = NextCodePoint(text + at, static_cast<LONG>(std::min<std::size_t>(length - at, 0x7FFFFFFF)), &cp,
                                     nullptr);
        out.push_back(static_cast<char32_t>(LowerCodePoint(cp)));
        if (starts) starts->push_back(at);
        at += static_cast<std::size_t>(n);
    }
    if (starts) starts->push_back(length);
    return out;
}

// The match in stored line `index` (downwards the first starting at byte `from` or later,
// upwards the last starting before it).
bool SearchFoldedLine(uint32_t index, std::size_t from, bool down, const std::u32string& needle, FindMatch* match) {
    std::size_t size = 0;
    const unsigned char* text = Line(index, &size);
    if (size == 0) return false;
    std::vector<std::size_t> starts;
    const std::u32string hay = Folded(reinterpret_cast<const char*>(text), size, &starts);
    if (hay.size() < needle.size()) return false;
    std::size_t found = SIZE_MAX;
    for (std::size_t i = 0; i + needle.size() <= hay.size(); ++i) {
        if (down ? starts[i] < from : starts[i] >= from) {
            if (!down) break;
            continue;
        }
        if (hay.compare(i, needle.size(), needle) == 0) {
            found = i;
            if (down) break;
        }
    }
    if (found == SIZE_MAX) return false;
    *match = {index, starts[found], starts[found + needle.size()] - starts[found]};
    return true;
}

BOOL FindFoldedUtf8(const char* text, std::size_t length, uint32_t line, std::size_t from, BOOL down,
                    FindMatch* match) {
    const uint32_t count = sOutput.count;
    const std::u32string needle = Folded(text, length, nullptr);
    bool found = false;
    if (down) {
        found = SearchFoldedLine(line, from, true, needle, match);
        for (uint32_t i = line + 1; !found && i < count; ++i) found = SearchFoldedLine(i, 0, true, needle, match);
        for (uint32_t i = 0; !found && i <= line; ++i) found = SearchFoldedLine(i, 0, true, needle, match);
    } else {
        found = SearchFoldedLine(line, from, false, needle, match);
        for (uint32_t i = line; !found && i > 0; --i) found = SearchFoldedLine(i - 1, SIZE_MAX, false, needle, match);
        for (uint32_t i = count; !found && i > line; --i)
            found = SearchFoldedLine(i - 1, SIZE_MAX, false, needle, match);
    }
    return found ? TRUE : FALSE;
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
    if (!matchCase && PaneShowsUtf8()) return FindFoldedUtf8(text, length, line, from, down, match);

    // The text as compared: folded when case is ignored. Short texts stay on the stack.
    unsigned char small[256];
    unsigned char* folded = length <= sizeof small ? small : new unsigned char[length];
    for (std::size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        folded[i] = matchCase ? c : Fold(c);
    }
    Needle n{folded, length, matchCase != 0, 0, 0, 0};
    ChooseAnchor(&n);

    bool found = false;
    if (down) {
        found = SearchLine(line, from, true, n, match);
        // On to the end, then round from the top to the starting line itself.
        for (uint32_t i = line + 1; !found && i < count; ++i) found = SearchLine(i, 0, true, n, match);
        for (uint32_t i = 0; !found && i <= line; ++i) found = SearchLine(i, 0, true, n, match);
    } else {
        found = SearchLine(line, from, false, n, match);
        for (uint32_t i = line; !found && i > 0; --i) found = SearchLine(i - 1, SIZE_MAX, false, n, match);
        for (uint32_t i = count; !found && i > line; --i) found = SearchLine(i - 1, SIZE_MAX, false, n, match);
    }
    if (folded != small) delete[] folded;
    return found ? TRUE : FALSE;
}
