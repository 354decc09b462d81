// The edit control and an input method: the composed text shows at the caret, underlined,
// without entering the text; the commit enters it; a cancel leaves nothing. The events come
// as the sdl back end reports what ibus sends for Hangul typed in the 2-set layout
// (ㅎ, 하, 한, then the preedit cleared and 한 committed).
#include <vector>

#include "controls_fixture.h"

using namespace ctltest;

namespace {

using Pixels = std::vector<uint32_t>;

Pixels Shot(HWND wnd) {
    const plat::Surface* s = headless::ClientSurface(wnd);
    Pixels out;
    if (!s) return out;
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x) out.push_back(s->at(x, y));
    return out;
}

// The rows in which two shots of one control differ.
std::vector<int> RowsDiffering(HWND wnd, const Pixels& a, const Pixels& b) {
    std::vector<int> rows;
    const plat::Surface* s = headless::ClientSurface(wnd);
    if (!s || a.size() != b.size()) return {-1};
    for (int y = 0; y < s->height; ++y)
        for (int x = 0; x < s->width; ++x)
            if (a[static_cast<size_t>(y * s->width + x)] != b[static_cast<size_t>(y * s->width + x)]) {
                rows.push_back(y);
                break;
            }
    return rows;
}

class EditCompositionTest : public EditControlTest {
protected:
    void TearDown() override {
        if (utf8_) DeleteObject(utf8_);
        EditControlTest::TearDown();
    }
    HFONT Utf8Font() {
        if (!utf8_) {
            LOGFONT lf{};
            GetObject(GetStockObject(SYSTEM_FONT), sizeof lf, &lf);
            lf.lfCharSet = UTF8_CHARSET;
            utf8_ = CreateFontIndirect(&lf);
        }
        return utf8_;
    }
    // An edit control holding `text` with the caret at its end, in the UTF-8 set or not.
    HWND EditAtEnd(const char* text, bool utf8) {
        const HWND e = Edit("");
        if (utf8) SendMessage(e, WM_SETFONT, Utf8Font(), 1);
        SetWindowText(e, text);
        SendMessage(e, EM_SETSEL, 0, MAKELONG(0xFFFF, 0xFFFF));
        headless::Pump();
        return e;
    }
    // What a control shows of `text` with the caret at its end.
    Pixels Reference(const char* text, bool utf8) {
        const HWND e = EditAtEnd(text, utf8);
        const Pixels shot = Shot(e);
        DestroyWindow(host_);
        headless::Pump();
        return shot;
    }
    static void Compose(const char* text, int start, int length) {
        headless::Compose(text, start, length);
        headless::Pump();
    }
    static void Commit(const char* text) {
        Compose("", 0, -1);
        headless::TypeUtf8(text);
        headless::Pump();
    }
    HFONT utf8_ = 0;
};

// The last rows of the text: where the composition is underlined.
bool OnlyUnderlineRows(const std::vector<int>& rows) {
    if (rows.empty()) return false;
    for (int y : rows)
        if (y < 16) return false;  // the text's own rows are drawn as the committed text's
    return true;
}

TEST_F(EditCompositionTest, ComposedTextShowsAtTheCaretUntilCommitted) {
    const Pixels committed = Reference("echo \xED\x95\x9C", true);  // echo 한
    const HWND e = EditAtEnd("echo ", true);
    const Pixels before = Shot(e);
    RECT caretBefore{};
    ASSERT_TRUE(headless::TextInputRect(host_, &caretBefore));
    // Enter makes a character of its own; the commit after it is still taken.
    headless::KeyPress(VK_RETURN);
    headless::Pump();

    Compose("\xE3\x85\x8E", 0, 1);  // ㅎ
    Compose("\xED\x95\x98", 0, 1);  // 하
    Compose("\xED\x95\x9C", 0, 1);  // 한
    // Shown as the committed text would be, and underlined; the text is as it was.
    EXPECT_EQ(Text(e), "echo ");
    EXPECT_TRUE(OnlyUnderlineRows(RowsDiffering(e, Shot(e), committed)));
    // The candidates open at the caret, past the composed syllable.
    RECT caret{};
    ASSERT_TRUE(headless::TextInputRect(host_, &caret));
    EXPECT_GT(caret.left, caretBefore.left);
    EXPECT_EQ(caret.top, caretBefore.top);

    Commit("\xED\x95\x9C");
    EXPECT_EQ(Text(e), "echo \xED\x95\x9C");
    EXPECT_TRUE(Shot(e) == committed);
    EXPECT_FALSE(Shot(e) == before);
}

TEST_F(EditCompositionTest, CancelledCompositionLeavesNothing) {
    const HWND e = EditAtEnd("dir ", true);
    const Pixels before = Shot(e);
    Compose("\xE6\x97\xA5\xE6\x9C\xAC", -1, -1);  // 日本
    EXPECT_FALSE(Shot(e) == before);
    Compose("", 0, 0);
    EXPECT_EQ(Text(e), "dir ");
    EXPECT_TRUE(Shot(e) == before);
    // Losing the focus ends what shows of a composition, too.
    Compose("\xE6\x97\xA5", -1, -1);
    SetFocus(host_);
    headless::Pump();
    SetFocus(e);
    headless::Pump();
    EXPECT_TRUE(Shot(e) == before);
    EXPECT_EQ(Text(e), "dir ");
}

// In a control of the Windows-1252 set the composition shows in that set, "?" for what it
// lacks, as the committed characters would: é as é, 日 as "?".
TEST_F(EditCompositionTest, OutsideUtf8TheCompositionShowsInTheControlsSet) {
    const Pixels shown = Reference("a\xE9?", false);
    const HWND e = EditAtEnd("a", false);
    Compose("\xC3\xA9\xE6\x97\xA5", -1, -1);  // é日
    EXPECT_TRUE(OnlyUnderlineRows(RowsDiffering(e, Shot(e), shown)));
    EXPECT_EQ(Text(e), "a");
}

// The composition takes the selection's place, and the commit replaces the selection.
TEST_F(EditCompositionTest, CompositionStandsInPlaceOfTheSelection) {
    const Pixels committed = Reference("type \xEA\xB0\x80.txt", true);  // type 가.txt
    const HWND e = EditAtEnd("type old.txt", true);
    SendMessage(e, EM_SETSEL, 0, MAKELONG(5, 8));
    Compose("\xEA\xB0\x80", 0, 1);
    EXPECT_EQ(Text(e), "type old.txt");
    Commit("\xEA\xB0\x80");
    EXPECT_EQ(Text(e), "type \xEA\xB0\x80.txt");
    SendMessage(e, EM_SETSEL, 0, MAKELONG(0xFFFF, 0xFFFF));
    headless::Pump();
    EXPECT_TRUE(Shot(e) == committed);
}

}  // namespace
