// The clipboard. Blocks handed over with SetClipboardData belong to the clipboard and come
// back unchanged. Closing the clipboard after a change offers the text on the host clipboard
// as UTF-8 with LF line ends, made from the block's own bytes as the host reads it (the offer
// holds those bytes, so they outlast the block); text that another program put there is read
// back as a block in the asked-for character set with CR LF line ends. Asking for one text
// format when only another was set gives a converted copy (CF_TEXT, CF_OEMTEXT and
// CF_UTF8TEXT).
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "platform/internal/bridge.h"
#include "platform/internal/host_text.h"
#include "platform/kernel/kernel_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/kernel.h"
#include "platform/win16/user.h"
#include "platform/win16/utf8.h"

namespace {

struct Entry {
    HANDLE data = 0;
    bool derived = false;  // made by the clipboard itself, not set by a program
};

struct Clipboard {
    bool open = false;
    HWND owner = 0;
    bool changed = false;  // emptied or set since it was opened
    std::map<UINT, Entry> formats;
    std::string adopted;   // host text that the current derived blocks were made from
};

Clipboard sClip;

bool IsText(UINT format) { return format == CF_TEXT || format == CF_OEMTEXT || format == CF_UTF8TEXT; }

// The character sets of the text formats.
using Set = plat::HostText::Set;
Set SetOf(UINT format) { return format == CF_OEMTEXT ? Set::OEM : format == CF_UTF8TEXT ? Set::UTF8 : Set::ANSI; }

void Release(HANDLE data) { plat::kernel::GlobalDiscard(data); }

void DropAll() {
    for (auto& [format, entry] : sClip.formats) Release(entry.data);
    sClip.formats.clear();
    sClip.adopted.clear();
}

void DropDerived() {
    for (auto it = sClip.formats.begin(); it != sClip.formats.end();) {
        if (it->second.derived) {
            Release(it->second.data);
            it = sClip.formats.erase(it);
        } else {
            ++it;
        }
    }
}

// The text of a block up to its terminating NUL (or its end), in the set given. With `share`,
// the text holds the block's bytes so that they outlast the block (the host's offer); without,
// it only points at them, for a conversion done at once.
plat::HostText TextOfBlock(HANDLE data, Set set, bool share) {
    plat::HostText text;
    text.set = set;
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    if (!bytes) return text;
    text.length = strnlen(bytes, GlobalSize(data));
    GlobalUnlock(data);
    text.bytes = share ? plat::kernel::GlobalShareBytes(data) : std::shared_ptr<const char>(std::shared_ptr<void>(), bytes);
    if (!text.bytes) text.length = 0;
    return text;
}

// The text of a block as UTF-8 with LF line ends.
std::string BlockToUtf8(HANDLE data, Set set) {
    return plat::HostTextString(TextOfBlock(data, set, false));
}

HANDLE BytesToBlock(const std::string& bytes) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<DWORD>(bytes.size() + 1));
    if (!block) return 0;
    char* p = static_cast<char*>(GlobalLock(block));
    std::memcpy(p, bytes.data(), bytes.size());
    p[bytes.size()] = '\0';
    GlobalUnlock(block);
    return block;
}

HANDLE Utf8ToBlock(const std::string& utf8, Set set) {
    std::string bytes;
    bytes.reserve(utf8.size() + 16);
    size_t pos = 0;
    uint32_t previous = 0;
    while (pos < utf8.size()) {
        const size_t start = pos;
        const uint32_t cp = plat::kernel::NextUtf8(utf8, &pos);
        if (cp == 0) break;
        if (cp == '\n' && previous != '\r') bytes += '\r';  // LF -> CR LF
        if (set == Set::UTF8) bytes.append(utf8, start, pos - start);
        else bytes += static_cast<char>(plat::kernel::UnicodeToByte(cp, set == Set::OEM));
        previous = cp;
    }
    return BytesToBlock(bytes);
}

// The text of one text block converted to the other character set.
HANDLE ConvertBlock(HANDLE data, bool toOem) {
    const char* text = static_cast<const char*>(GlobalLock(data));
    if (!text) return 0;
    const DWORD size = GlobalSize(data);
    DWORD length = 0;
    while (length < size && text[length]) ++length;
    std::string bytes(text, length);
    GlobalUnlock(data);
    if (toOem)
        AnsiToOemBuff(bytes.data(), bytes.data(), static_cast<UINT>(bytes.size()));
    else
        OemToAnsiBuff(bytes.data(), bytes.data(), static_cast<UINT>(bytes.size()));
    return BytesToBlock(bytes);
}

// Host text that we did not put there, or empty. While the clipboard has been changed in
// this opening, what it holds is the program's and the host is not consulted.
std::string ForeignHostText() {
    std::string host;
    if (sClip.changed || !plat::ForeignHostClipboardText(&host)) return std::string();
    return host;
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
    if (sClip.open) return FALSE;
    sClip.open = true;
    sClip.owner = owner;
    sClip.changed = false;
    return TRUE;
}

BOOL EmptyClipboard() {
    if (!sClip.open) return FALSE;
    DropAll();
    sClip.changed = true;
    return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
    if (!sClip.open || data == 0 || !plat::kernel::GlobalValid(data)) return 0;
    DropDerived();
    Entry& entry = sClip.formats[format];
    if (entry.data && entry.data != data) Release(entry.data);
    entry.data = data;
    entry.derived = false;
    sClip.changed = true;
    return data;
}

HANDLE GetClipboardData(UINT format) {
    if (!sClip.open) return 0;
    if (IsText(format)) {
        const std::string host = ForeignHostText();
        if (!host.empty() && host != sClip.adopted) {
            // Another program owns the clipboard now: its text replaces ours.
            DropAll();
            sClip.adopted = host;
        }
        auto it = sClip.formats.find(format);
        if (it != sClip.formats.end()) return it->second.data;
        HANDLE made = 0;
        if (!sClip.adopted.empty()) {
            made = Utf8ToBlock(sClip.adopted, SetOf(format));
        } else if (format != CF_UTF8TEXT) {
            auto other = sClip.formats.find(format == CF_TEXT ? CF_OEMTEXT : CF_TEXT);
            auto utf8 = sClip.formats.find(CF_UTF8TEXT);
            if (other != sClip.formats.end() && !other->second.derived)
                made = ConvertBlock(other->second.data, format == CF_OEMTEXT);
            else if (utf8 != sClip.formats.end())
                made = Utf8ToBlock(BlockToUtf8(utf8->second.data, Set::UTF8), SetOf(format));
            else if (other != sClip.formats.end())
                made = ConvertBlock(other->second.data, format == CF_OEMTEXT);
        } else {
            // From the text as the program set it.
            auto ansi = sClip.formats.find(CF_TEXT);
            auto oem = sClip.formats.find(CF_OEMTEXT);
            if (ansi != sClip.formats.end() && (!ansi->second.derived || oem == sClip.formats.end()))
                made = Utf8ToBlock(BlockToUtf8(ansi->second.data, Set::ANSI), Set::UTF8);
            else if (oem != sClip.formats.end())
                made = Utf8ToBlock(BlockToUtf8(oem->second.data, Set::OEM), Set::UTF8);
        }
        if (made) sClip.formats[format] = Entry{made, true};
        return made;
    }
    auto it = sClip.formats.find(format);
    return it == sClip.formats.end() ? 0 : it->second.data;
}

BOOL IsClipboardFormatAvailable(UINT format) {
    if (sClip.formats.count(format)) return TRUE;
    if (!IsText(format)) return FALSE;
    if (sClip.formats.count(CF_TEXT) || sClip.formats.count(CF_OEMTEXT) || sClip.formats.count(CF_UTF8TEXT))
        return TRUE;
    return ForeignHostText().empty() ? FALSE : TRUE;
}

BOOL CloseClipboard() {
    if (!sClip.open) return FALSE;
    if (sClip.changed) {
        // The text as the program set it, in preference to a copy converted from it. The
        // host is offered the block's own bytes, converted as they are served.
        HANDLE data = 0;
        Set set = Set::UTF8;
        auto ansi = sClip.formats.find(CF_TEXT);
        auto oem = sClip.formats.find(CF_OEMTEXT);
        auto own = sClip.formats.find(CF_UTF8TEXT);
        const bool haveAnsi = ansi != sClip.formats.end();
        const bool haveOem = oem != sClip.formats.end();
        if (own != sClip.formats.end() && !own->second.derived)
            data = own->second.data;
        else if (haveAnsi && (!ansi->second.derived || !haveOem))
            data = ansi->second.data, set = Set::ANSI;
        else if (haveOem)
            data = oem->second.data, set = Set::OEM;
        plat::HostText text;
        if (data) text = TextOfBlock(data, set, true);
        // With no memory even for that, the host is offered no text rather than an older one.
        plat::HostTextRef offer;
        try {
            offer = std::make_shared<const plat::HostText>(std::move(text));
        } catch (const std::bad_alloc&) {
        }
        plat::SetHostClipboardText(offer);
    }
    sClip.open = false;
    sClip.owner = 0;
    sClip.changed = false;
    return TRUE;
}

void plat::SetPrimarySelection(UINT format, HANDLE data) {
    if (!IsText(format) || !data || GlobalSize(data) > plat::PrimarySelectionLimit() + 1) return;
    plat::SetHostPrimarySelectionText(BlockToUtf8(data, SetOf(format)));
}

DWORD plat::PrimarySelectionLimit() {
    const size_t limit = plat::HostPrimarySelectionLimit();
    return limit > UINT32_MAX - 1 ? UINT32_MAX - 1 : static_cast<DWORD>(limit);
}
