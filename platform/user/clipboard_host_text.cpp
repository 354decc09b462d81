// The host's form of clipboard text, made from the block's bytes as it is served: CR LF
// becomes LF; code page 437 and Windows-1252 bytes become their characters (the control bytes
// of code page 437 the graphic characters the OEM fonts draw for them, tab and line ends
// excepted); UTF-8 text goes as it is, a byte that is not valid UTF-8 as its ANSI character.
// The ISO 8859-1 form has each of those characters as its byte, "?" where the set lacks it.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/internal/bridge.h"
#include "platform/internal/host_text.h"
#include "platform/win16/utf8.h"

namespace plat {

namespace {

// The host's forms of one byte of a byte set.
struct ByteForm {
    uint8_t utf8Length = 0;
    char utf8[3] = {};
    char latin1 = 0;
};
using ByteForms = std::array<ByteForm, 256>;

// The code point a byte of code page 437 (oem) or Windows-1252 stands for.
uint32_t CodePointOf(uint8_t byte, bool oem) {
    if (byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f') return byte;
    if (oem) return Cp437ToUnicode(byte);
    const uint32_t cp = Cp1252ToUnicode(byte);
    return cp ? cp : '?';
}

char Latin1Of(uint32_t cp) { return cp < 0x100 ? static_cast<char>(cp) : '?'; }

ByteForm FormOf(uint32_t cp) {
    ByteForm form;
    char utf8[4];
    const int n = EncodeCodePoint(cp, utf8);
    form.utf8Length = static_cast<uint8_t>(std::min(n, 3));  // the byte sets stay inside the BMP
    std::memcpy(form.utf8, utf8, form.utf8Length);
    form.latin1 = Latin1Of(cp);
    return form;
}

// Tables made on first use; plain arrays, so the server's thread may use them while the
// program ends.
const ByteForms& FormsOf(HostText::Set set) {
    static const ByteForms oem = [] {
        ByteForms t;
        for (int b = 0; b < 256; ++b) t[b] = FormOf(CodePointOf(static_cast<uint8_t>(b), true));
        return t;
    }();
    static const ByteForms ansi = [] {
        ByteForms t;
        for (int b = 0; b < 256; ++b) t[b] = FormOf(CodePointOf(static_cast<uint8_t>(b), false));
        return t;
    }();
    return set == HostText::Set::OEM ? oem : ansi;
}

bool CrOfCrLf(const char* text, size_t length, size_t i) {
    return text[i] == '\r' && i + 1 < length && text[i + 1] == '\n';
}

// Converts from *from while at least kHostPieceMinimum bytes of room are left (a null `out`
// only counts).
size_t Convert(const HostText& text, HostForm form, size_t* from, char* out, size_t room) {
    const char* src = text.bytes.get();
    const size_t length = text.length;
    size_t i = *from, w = 0;
    const bool latin1 = form == HostForm::Latin1;
    if (text.set != HostText::Set::UTF8) {
        const ByteForms& forms = FormsOf(text.set);
        while (i < length && room - w >= kHostPieceMinimum) {
            if (CrOfCrLf(src, length, i)) {
                ++i;
                continue;
            }
            const ByteForm& f = forms[static_cast<uint8_t>(src[i++])];
            if (latin1) {
                if (out) out[w] = f.latin1;
                ++w;
            } else {
                if (out) std::memcpy(out + w, f.utf8, f.utf8Length);
                w += f.utf8Length;
            }
        }
    } else {
        while (i < length && room - w >= kHostPieceMinimum) {
            const uint8_t byte = static_cast<uint8_t>(src[i]);
            if (byte < 0x80) {
                if (!CrOfCrLf(src, length, i)) {
                    if (out) out[w] = static_cast<char>(byte);
                    ++w;
                }
                ++i;
                continue;
            }
            DWORD cp = 0;
            BOOL invalid = FALSE;
            const LONG n = NextCodePoint(src + i, static_cast<LONG>(std::min<size_t>(length - i, 4)), &cp, &invalid);
            if (!cp) cp = '?';  // a byte the ANSI set leaves unassigned
            if (latin1) {
                if (out) out[w] = Latin1Of(cp);
                ++w;
            } else if (!invalid) {
                if (out) std::memcpy(out + w, src + i, static_cast<size_t>(n));
                w += static_cast<size_t>(n);
            } else {
                char utf8[4];
                const int k = EncodeCodePoint(cp, utf8);
                if (out) std::memcpy(out + w, utf8, static_cast<size_t>(k));
                w += static_cast<size_t>(k);
            }
            i += static_cast<size_t>(n);
        }
    }
    *from = i;
    return w;
}

}  // namespace

size_t HostTextPiece(const HostText& text, HostForm form, size_t* from, char* out, size_t room) {
    if (room < kHostPieceMinimum || !text.bytes) return 0;
    return Convert(text, form, from, out, room);
}

size_t HostTextSize(const HostText& text, HostForm form) {
    if (!text.bytes) return 0;
    size_t from = 0;
    return Convert(text, form, &from, nullptr, SIZE_MAX);
}

std::string HostTextString(const HostText& text, HostForm form) {
    std::string whole(HostTextSize(text, form), '\0');
    size_t from = 0;
    // The counted size holds the whole text; the last character needs no spare room.
    const size_t n = Convert(text, form, &from, whole.data(), whole.size() + kHostPieceMinimum);
    whole.resize(n);
    return whole;
}

bool HostTextEquals(const HostText& text, const std::string& utf8) {
    char piece[4096];
    size_t from = 0, at = 0;
    for (;;) {
        const size_t n = HostTextPiece(text, HostForm::UTF8, &from, piece, sizeof piece);
        if (n == 0) return at == utf8.size();
        if (utf8.size() - at < n || std::memcmp(utf8.data() + at, piece, n) != 0) return false;
        at += n;
    }
}

HostTextRef HostTextOfUtf8(std::string utf8) {
    auto held = std::make_shared<const std::string>(std::move(utf8));
    auto text = std::make_shared<HostText>();
    text->bytes = std::shared_ptr<const char>(held, held->data());
    text->length = held->size();
    text->set = HostText::Set::UTF8;
    return text;
}

}  // namespace plat
