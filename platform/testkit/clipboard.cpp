/*
 * Reads the clipboard the way another program would, and plays the part of a viewer that sends
 * owner-display messages to the clipboard's owner. Reading the data copies it out while the
 * clipboard is open. Painting and sizing pass a record in a global block that lives only for the
 * length of one SendMessage.
 */
#include "testkit/clipboard.h"

#include <cstring>

#include <gtest/gtest.h>

namespace kw::test {
using namespace win16;

namespace {

// A global block holding `value`, as viewers hand records to the owner.
template <class T> HGLOBAL Block(const T& value) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(T));
    if (void* p = GlobalLock(h)) {
        std::memcpy(p, &value, sizeof(T));
        GlobalUnlock(h);
    }
    return h;
}

} // namespace

std::vector<UINT> ClipboardView::formats() const {
    std::vector<UINT> out;
    for (const ext::ClipboardEntry& e : ext::ClipboardContents()) out.push_back(e.format);
    return out;
}

std::string ClipboardView::bytes(UINT format) const {
    if (!OpenClipboard(0)) {
        ADD_FAILURE() << "the clipboard is open";
        return {};
    }
    std::string out;
    if (HANDLE h = GetClipboardData(format)) {
        if (const void* p = GlobalLock(h)) {
            // GlobalSize can exceed the size asked for, so extra bytes may follow the data; text()
            // cuts at the first NUL.
            out.assign(static_cast<const char*>(p), GlobalSize(h));
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return out;
}

std::string ClipboardView::text(UINT format) const {
    std::string b = bytes(format);
    return b.substr(0, b.find('\0'));
}

void ClipboardView::clear() const {
    if (OpenClipboard(0)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

LRESULT ClipboardView::paint(HWND viewer, const RECT& rc) const {
    PAINTSTRUCT ps{};
    ps.rcPaint = rc;
    HGLOBAL h = Block(ps);
    // The handle travels in the low word of lParam. SendMessage returns after the owner has
    // handled the message, so the block can be freed right after it.
    LRESULT r = SendMessage(owner(), WM_PAINTCLIPBOARD, viewer, MAKELPARAM(h, 0));
    GlobalFree(h);
    return r;
}

LRESULT ClipboardView::size(HWND viewer, const RECT& rc) const {
    HGLOBAL h = Block(rc);
    LRESULT r = SendMessage(owner(), WM_SIZECLIPBOARD, viewer, MAKELPARAM(h, 0));
    GlobalFree(h);
    return r;
}

LRESULT ClipboardView::scroll(HWND viewer, bool vertical, WPARAM code, int pos) const {
    // The position goes into the high word as 16 bits, so -1 arrives as 65535.
    return SendMessage(owner(), vertical ? WM_VSCROLLCLIPBOARD : WM_HSCROLLCLIPBOARD, viewer,
                       MAKELPARAM(code, static_cast<WORD>(pos)));
}

std::string ClipboardView::formatName(int bufferSize) const {
    std::string buf(static_cast<size_t>(bufferSize), '\0');
    SendMessage(owner(), WM_ASKCBFORMATNAME, static_cast<WPARAM>(bufferSize),
                reinterpret_cast<LPARAM>(buf.data()));
    return buf.substr(0, buf.find('\0'));
}

const ClipboardView& clipboard() {
    static ClipboardView view;
    return view;
}

} // namespace kw::test
