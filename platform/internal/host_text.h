// Clipboard text on its way to the host (user/clipboard_host_text.cpp), shared by the
// clipboard and the display back ends. The text stays in the bytes of the block it was set
// in; the host's form of it (UTF-8 with LF line ends, or ISO 8859-1 for requestors that ask
// for that) is made piece by piece as it is served, so a large text is never held twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

struct HostText {
    // The character set the bytes are in: that of the clipboard format they were set as.
    enum class Set : uint8_t { ANSI, OEM, UTF8 };
    std::shared_ptr<const char> bytes;  // kept alive for as long as the text is held
    size_t length = 0;                  // up to the terminating NUL
    Set set = Set::UTF8;
};

using HostTextRef = std::shared_ptr<const HostText>;

enum class HostForm : uint8_t { UTF8, Latin1 };

// The least room a piece needs: the longest form of one character.
constexpr size_t kHostPieceMinimum = 4;

// The host's form of the text from source offset *from, written into `out` (`room` bytes, at
// least kHostPieceMinimum) as whole characters; *from moves past what was converted. Returns
// the bytes written: 0 only when *from is at the end.
size_t HostTextPiece(const HostText& text, HostForm form, size_t* from, char* out, size_t room);
// The length of the whole host form, counted without making it.
size_t HostTextSize(const HostText& text, HostForm form);
// The whole host form, made at once (for displays that take a text only whole).
std::string HostTextString(const HostText& text, HostForm form = HostForm::UTF8);
// Whether `utf8` is the text's UTF-8 form, compared piece by piece.
bool HostTextEquals(const HostText& text, const std::string& utf8);
// A text that is UTF-8 with LF line ends already, held in a string of its own.
HostTextRef HostTextOfUtf8(std::string utf8);

}  // namespace plat
