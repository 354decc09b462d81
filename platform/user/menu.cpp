// Menus: the records behind HMENU handles and the calls that build and change them.
#include <cctype>
#include <unordered_map>

#include "platform/user/menu_internal.h"
#include "platform/user/nonclient.h"
#include "platform/user/user_internal.h"
#include "platform/win16/constants.h"
#include "platform/win16/user.h"

namespace plat::menu {
namespace {

// Holds the menus in one table keyed by handle and carries out the calls that build, query, change
// and destroy them. A popup item keeps the popup's handle in its id, so menus form a tree that
// Locate and Contains walk through Find. A call that alters an item finds it with Locate, edits
// the record and hands the menu that really holds it to Changed, which repaints the windows whose
// bars reach that menu. Destroying a menu removes its record, tells menu mode, then destroys the
// popups below it.
struct Table {
    std::unordered_map<HMENU, Menu> menus;
    HMENU next = 0x2000;
};
Table& T() {
    static Table table;
    return table;
}

HMENU NewMenu(bool isPopup) {
    Table& t = T();
    // Handles run from 0x2000 to 0xFFFE, and the loop has enough tries to pass over all of them
    // once before giving up with 0.
    for (int tries = 0; tries < 0x10000; ++tries) {
        const HMENU h = t.next;
        t.next = static_cast<HMENU>(t.next + 1);
        // A handle that wraps past the top of its type starts again at 0x2000, which keeps 0 free
        // to mean no menu.
        if (t.next < 0x2000) t.next = 0x2000;
        if (h != 0xFFFF && !t.menus.count(h)) {
            t.menus[h].isPopup = isPopup;
            return h;
        }
    }
    return 0;
}

// The menu holding an item and its index: by position in `menu`, or by command in `menu` and
// the popups below it.
bool Locate(HMENU menu, UINT item, UINT flags, Menu** owner, size_t* index, HMENU* ownerHandle, int depth = 0) {
    Menu* m = Find(menu);
    if (!m || depth > 16) return false;
    // A position counts only in `menu` itself; popups below it are not entered. The outputs are
    // written only on success.
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        *owner = m;
        *index = item;
        if (ownerHandle) *ownerHandle = menu;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.separator()) continue;
        // A popup item's id is a handle, so it must not be compared with a command id.
        if (!it.popup() && it.id == item) {
            *owner = m;
            *index = i;
            if (ownerHandle) *ownerHandle = menu;
            return true;
        }
    }
    // The popups are searched after this menu's own items, so a command here wins over the same id
    // deeper down.
    for (const Item& it : m->items)
        if (it.popup() && Locate(static_cast<HMENU>(it.id), item, flags, owner, index, ownerHandle, depth + 1))
            return true;
    return false;
}

bool Contains(HMENU outer, HMENU inner, int depth = 0) {
    // Compared before the lookup, so a menu contains itself; AppendMenu relies on this to refuse
    // adding a menu to itself.
    if (outer == inner) return true;
    const Menu* m = Find(outer);
    if (!m || depth > 16) return false;
    for (const Item& it : m->items)
        if (it.popup() && Contains(static_cast<HMENU>(it.id), inner, depth + 1)) return true;
    return false;
}

}  // namespace

bool Item::separator() const { return (flags & MF_SEPARATOR) != 0; }
bool Item::popup() const { return (flags & MF_POPUP) != 0; }
bool Item::choosable() const { return !separator() && !(flags & (MF_GRAYED | MF_DISABLED)); }

// The pointer stays good while other menus are added, since an unordered_map does not move its
// elements, but it dies when this menu is destroyed.
Menu* Find(HMENU menu) {
    auto it = T().menus.find(menu);
    return it == T().menus.end() ? nullptr : &it->second;
}

void Changed(HMENU menu) {
    for (HWND h : user::AllWindows()) {
        const HMENU bar = nc::WindowMenu(h);
        if (bar && Contains(bar, menu)) nc::InvalidateNonClient(h);
    }
}

// "Save &As\tF12" gives text "Save As", mnemonic 5 and right "F12". "&&" yields a plain & and no
// mnemonic, the first marker wins, and a lone & at the end stays as text.
Label ParseLabel(const std::string& text) {
    Label l;
    size_t i = 0;
    for (; i < text.size() && text[i] != '\t'; ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != '&' && l.mnemonic < 0) l.mnemonic = static_cast<int>(l.text.size());
        }
        l.text += text[i];
    }
    if (i < text.size()) l.right = text.substr(i + 1);
    return l;
}

int MnemonicOf(const std::string& text) {
    const Label l = ParseLabel(text);
    if (l.mnemonic < 0) return 0;
    // The cast keeps characters above 0x7F from reaching toupper as negative values, which it does
    // not accept.
    return std::toupper(static_cast<unsigned char>(l.text[static_cast<size_t>(l.mnemonic)]));
}

}  // namespace plat::menu

using plat::menu::Item;
using plat::menu::Menu;

HMENU CreateMenu() {
    plat::user::EnsureStarted();
    return plat::menu::NewMenu(false);
}

HMENU CreatePopupMenu() {
    plat::user::EnsureStarted();
    return plat::menu::NewMenu(true);
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT idOrPopup, LPCSTR text) {
    Menu* m = plat::menu::Find(menu);
    if (!m) return FALSE;
    Item item;
    // Bits that only steer a call, such as MF_BYPOSITION, are not stored.
    item.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK |
                          MF_MENUBARBREAK);
    if (item.separator()) {
        // A separator keeps no other state, id or text, whatever the caller passed.
        item.flags = MF_SEPARATOR;
    } else {
        if (item.popup()) {
            // A popup is held by one menu, and never by itself or a menu below it.
            const HMENU sub = static_cast<HMENU>(idOrPopup);
            if (!plat::menu::Find(sub) || plat::menu::Contains(sub, menu)) return FALSE;
        }
        item.id = idOrPopup;
        item.text = text ? text : "";
    }
    m->items.push_back(std::move(item));
    plat::menu::Changed(menu);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    HMENU ownerHandle = 0;
    if (!plat::menu::Locate(menu, item, flags, &owner, &index, &ownerHandle)) return FALSE;
    // Copied before the erase, because the popup's handle is still needed once the item has left
    // its owner.
    const Item removed = owner->items[index];
    owner->items.erase(owner->items.begin() + static_cast<long>(index));
    plat::menu::Changed(ownerHandle);
    if (removed.popup()) DestroyMenu(static_cast<HMENU>(removed.id));
    return TRUE;
}

namespace {

// Sets the state bits `mask` of an item to those of `flags`, redrawing when they changed.
// Returns the previous bits, or -1 when there is no such item.
BOOL SetItemState(HMENU menu, UINT item, UINT flags, UINT mask) {
    Menu* owner = nullptr;
    size_t index = 0;
    HMENU ownerHandle = 0;
    if (!plat::menu::Locate(menu, item, flags, &owner, &index, &ownerHandle)) return -1;
    // `flags` serves twice: MF_BYPOSITION steers Locate, and the bits under `mask` are the new
    // state. Checking an unchecked item returns 0 and repaints; checking it again returns
    // MF_CHECKED and repaints nothing.
    UINT& f = owner->items[index].flags;
    const UINT previous = f & mask;
    f = static_cast<UINT>((f & ~mask) | (flags & mask));
    if (previous != (f & mask)) plat::menu::Changed(ownerHandle);
    return static_cast<BOOL>(previous);
}

}  // namespace

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    return SetItemState(menu, item, flags, MF_GRAYED | MF_DISABLED);
}

BOOL CheckMenuItem(HMENU menu, UINT item, UINT flags) { return SetItemState(menu, item, flags, MF_CHECKED); }

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    Menu* owner = nullptr;
    size_t index = 0;
    if (!plat::menu::Locate(menu, item, flags, &owner, &index, nullptr)) return 0xFFFF;
    const Item& it = owner->items[index];
    UINT state = it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR | MF_MENUBREAK |
                             MF_MENUBARBREAK);
    if (it.popup()) {
        // A popup's item count is in the high byte.
        const Menu* sub = plat::menu::Find(static_cast<HMENU>(it.id));
        const size_t count = sub ? std::min<size_t>(sub->items.size(), 0xFF) : 0;
        // A popup (0x10) with 5 items gives 0x0510; the count stops at 255 so that it fits the
        // byte.
        state = static_cast<UINT>((state & 0xFF) | (count << 8));
    }
    return state;
}

BOOL DestroyMenu(HMENU menu) {
    Menu* m = plat::menu::Find(menu);
    if (!m) return FALSE;
    // The items are moved out first because erasing the record frees it. With the record gone
    // before the recursion, a handle met again is simply not found.
    const std::vector<Item> items = std::move(m->items);
    plat::menu::T().menus.erase(menu);
    // Called after the erase, since MenuGone looks handles up to learn which menus are gone.
    plat::menu::MenuGone(menu);
    for (const Item& it : items)
        if (it.popup()) DestroyMenu(static_cast<HMENU>(it.id));
    return TRUE;
}

HMENU GetMenu(HWND wnd) {
    const HMENU menu = plat::nc::WindowMenu(wnd);
    // A window may carry a handle whose menu no longer exists; that reads as no menu.
    return plat::menu::Find(menu) ? menu : 0;
}

BOOL SetMenu(HWND wnd, HMENU menu) {
    plat::user::Window* w = plat::user::Find(wnd);
    if (!w || !plat::user::IsTopLevel(*w)) return FALSE;
    // A handle of 0 is accepted and leaves the window without a bar.
    if (menu && !plat::menu::Find(menu)) return FALSE;
    plat::menu::EndMenuMode(wnd);  // an open menu of the old bar closes
    plat::nc::SetWindowMenu(wnd, menu);
    return TRUE;
}

void DrawMenuBar(HWND wnd) {
    if (plat::user::Find(wnd)) plat::nc::InvalidateNonClient(wnd);
}
