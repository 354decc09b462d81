// The search over the store's chunks against a search line by line (what it replaced), on a
// store large enough to be searched on several threads, with lines grown piece by piece and
// moved to chunks of their own, and the oldest lines dropped; in the system's sets and in the
// UTF-8 mode. Every search from every kind of starting place must give the same match.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "frontend/host/linestore.h"
#include "frontend/host/state.h"
#include "frontend/window/find.h"
#include "platform/win16.h"

namespace {

// The fold of either search: ASCII letters, or every character in the UTF-8 mode.
std::vector<std::pair<std::size_t, DWORD>> Characters(const std::string& s, bool utf8, bool matchCase) {
    std::vector<std::pair<std::size_t, DWORD>> out;
    for (std::size_t at = 0; at < s.size();) {
        DWORD cp = static_cast<unsigned char>(s[at]);
        LONG n = 1;
        if (utf8) n = NextCodePoint(s.data() + at, static_cast<LONG>(s.size() - at), &cp, nullptr);
        if (!matchCase) cp = utf8 ? LowerCodePoint(cp) : (cp >= 'A' && cp <= 'Z' ? cp + 32 : cp);
        out.emplace_back(at, cp);
        at += static_cast<std::size_t>(n);
    }
    return out;
}

// The matches of `needle` in `line`: (start, length) of each.
std::vector<std::pair<std::size_t, std::size_t>> LineMatches(const std::string& line, const std::string& needle,
                                                            bool utf8, bool matchCase) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (!utf8) {
        std::string hay = line, want = needle;
        if (!matchCase)
            for (std::string* t : {&hay, &want})
                for (char& c : *t) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        for (std::size_t at = hay.find(want); at != std::string::npos; at = hay.find(want, at + 1))
            out.emplace_back(at, want.size());
        return out;
    }
    const auto hay = Characters(line, utf8, matchCase);
    const auto want = Characters(needle, utf8, matchCase);
    for (std::size_t i = 0; i + want.size() <= hay.size(); ++i) {
        bool same = true;
        for (std::size_t j = 0; same && j < want.size(); ++j) same = hay[i + j].second == want[j].second;
        if (!same) continue;
        const std::size_t end = i + want.size() < hay.size() ? hay[i + want.size()].first : line.size();
        out.emplace_back(hay[i].first, end - hay[i].first);
    }
    return out;
}

// The search line by line, round the store once, as FindInStore documents it.
bool Reference(const std::vector<std::string>& lines, const std::string& needle, bool utf8, bool matchCase,
               uint32_t line, std::size_t from, bool down, FindMatch* m) {
    const auto n = static_cast<uint32_t>(lines.size());
    auto inLine = [&](uint32_t i, bool limited) {
        auto all = LineMatches(lines[i], needle, utf8, matchCase);
        if (down) {
            for (const auto& [s, len] : all)
                if (!limited || s >= from) return *m = {i, s, len}, true;
        } else {
            for (auto it = all.rbegin(); it != all.rend(); ++it)
                if (!limited || it->first < from) return *m = {i, it->first, it->second}, true;
        }
        return false;
    };
    if (inLine(line, true)) return true;
    if (down) {
        for (uint32_t i = line + 1; i < n; ++i) if (inLine(i, false)) return true;
        for (uint32_t i = 0; i <= line; ++i) if (inLine(i, false)) return true;
    } else {
        for (uint32_t i = line; i > 0; --i) if (inLine(i - 1, false)) return true;
        for (uint32_t i = n; i > line; --i) if (inLine(i - 1, false)) return true;
    }
    return false;
}

class FindScanTest : public ::testing::Test {
protected:
    void TearDown() override {
        sOutput.Clear();
        sOutput.keptLines = LINESTORE_KEPT_LINES;
        toggles().sCharSetMode = 0;
    }
    // Stores the lines, some in several pieces, after a first run whose oldest lines the
    // store's limit lets go; returns the lines as stored.
    std::vector<std::string> Fill(const std::vector<std::string>& words, std::size_t count) {
        sOutput.Clear();
        std::mt19937 random(7);
        const auto store = [&](const std::string& line) {
            // A long line comes in pieces, so it grows where it lies and moves to a chunk.
            const std::size_t step = line.size() > 1000 ? 700 : line.size() + 1;
            for (std::size_t at = 0; at < line.size(); at += step) {
                const std::string piece = line.substr(at, step);
                CaptureOutput(piece.data(), static_cast<WORD>(piece.size()), PIECE_TEXT);
            }
            CaptureOutput("", 0, PIECE_NEWLINE);
        };
        const auto make = [&] {
            std::string line;
            const std::size_t n = random() % 9;
            for (std::size_t i = 0; i < n; ++i) line += words[random() % words.size()] + " ";
            if (random() % 5000 == 0) line += std::string(100000 + random() % 70000, 'z');
            return line;
        };
        const int16_t busy = sOutput.busy;
        sOutput.busy = 0;
        for (std::size_t i = 0; i < 3000; ++i) store(make());
        sOutput.keptLines = static_cast<uint32_t>(count);
        sOutput.BeginRun("heading");
        for (std::size_t i = 0; i < count + 2000; ++i) store(make());
        sOutput.busy = busy;
        std::vector<std::string> lines;
        for (uint32_t i = 0; i < sOutput.count; ++i) lines.emplace_back(sOutput.lines[i], sOutput.LineLength(i));
        return lines;
    }
    void Compare(const std::vector<std::string>& lines, const std::vector<std::string>& needles, bool utf8) {
        std::mt19937 random(11);
        const auto n = static_cast<uint32_t>(lines.size());
        for (const std::string& needle : needles) {
            for (int round = 0; round < 4; ++round) {
                const uint32_t line = round == 0 ? 0 : round == 1 ? n - 1 : static_cast<uint32_t>(random() % n);
                const std::size_t from = round == 1 ? SIZE_MAX : random() % (lines[line].size() + 2);
                for (const bool down : {true, false}) {
                    const BOOL matchCase = FindHeedsCase(needle.data(), needle.size());
                    FindMatch want{}, got{};
                    const bool expected = Reference(lines, needle, utf8 && !matchCase, matchCase, line, from, down, &want);
                    const bool found =
                        FindInStore(needle.data(), needle.size(), matchCase, line, from, down, &got) != FALSE;
                    const std::string label = needle + (down ? " down" : " up") + " from " + std::to_string(line) +
                                              ":" + std::to_string(from);
                    ASSERT_EQ(found, expected) << label;
                    if (!found) continue;
                    EXPECT_EQ((std::vector<std::size_t>{got.line, got.start, got.length}),
                              (std::vector<std::size_t>{want.line, want.start, want.length}))
                        << label;
                }
            }
        }
    }
};

TEST_F(FindScanTest, TheChunksGiveTheMatchesOfTheLines) {
    const std::vector<std::string> words = {"alpha", "Beta", "GAMMA", "d3lta", "x", "needle", "0000", "a-b", "zz"};
    const auto lines = Fill(words, 250000);
    ASSERT_GT(sOutput.TotalLength(), 8u << 20);  // large enough for several threads
    ASSERT_GT(sOutput.chunkCount, 3u);
    // Texts longer than the bytes tried as the second of the pair, and ones whose second byte
    // lies far from the first.
    Compare(lines, {"needle", "NEEDLE", "Needle", "beta", "gamma a", "x x x", "zzzz", "a-", "0", "q", "heading", "lta z",
                    std::string(100, 'z'), "z " + std::string(90, 'z'), "x alpha x", "zz x"},
            false);
}

TEST_F(FindScanTest, TheUtf8ModeGivesTheMatchesOfTheLines) {
    toggles().sCharSetMode = IDM_UTF8;
    // Capitals of several scripts, a character two others fold to, and a byte that is not UTF-8.
    const std::vector<std::string> words = {"Stra\xC3\x9F" "e", "STRASSE", "\xC3\x84pfel", "\xC3\xA4pfel",
                                            "\xCE\x9B\xCE\xAC\xCE\xBC\xCE\xB4\xCE\xB1", "\xE2\x84\xAA" "elvin", "kelvin",
                                            "caf\xE9", "CAF\xC3\x89", "x", "zz"};
    const auto lines = Fill(words, 250000);
    ASSERT_GT(sOutput.TotalLength(), 8u << 20);
    // ASCII texts whose letters no other character folds to are searched as bytes; "kelvin" is not.
    Compare(lines, {"\xC3\xA4pfel", "stra\xC3\x9F" "e", "\xCE\xBB\xCE\xAC\xCE\xBC", "kelvin", "caf\xC3\xA9", "zzz", "x z", "q",
                    "pfel x", "e zz", std::string(80, 'z')},
            true);
}

}  // namespace
