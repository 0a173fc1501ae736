/*
 * Gives the tests a memory DC to draw on, turns journal entries into text lines, and carries raw
 * bytes into and out of global memory blocks. The Canvas constructor empties the DC's journal
 * after whitening the bitmap, so Summaries of that journal tells what a test drew, not the setup.
 * Pictures can then be compared as vectors of strings, and a mismatch shows up as readable text.
 */
#pragma once
// Helpers of the DIB and metafile tests: a drawing surface, journals as text, byte builders.
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/gdi.h"
#include "win16/gdi/journal.h"
#include "win16/kernel/memory.h"

namespace kw::test {

// A memory DC on a colour bitmap, white to start with.
struct Canvas {
    win16::HDC dc = 0;
    win16::HBITMAP bitmap = 0;
    win16::HGDIOBJ old = 0;
    Canvas(int w, int h) {
        win16::HDC screen = win16::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = win16::CreateCompatibleDC(screen);
        bitmap = win16::CreateCompatibleBitmap(screen, w, h);
        // The bitmap was made from the screen DC because a new memory DC holds a monochrome
        // bitmap, and one compatible with it would be monochrome too.
        win16::DeleteDC(screen);
        old = win16::SelectObject(dc, bitmap);
        win16::PatBlt(dc, 0, 0, w, h, win16::WHITENESS);
        Journal().Clear();
    }
    ~Canvas() {
        // The bitmap has to leave the DC first: DeleteObject refuses an object that is still
        // selected.
        win16::SelectObject(dc, old);
        win16::DeleteObject(bitmap);
        win16::DeleteDC(dc);
    }
    win16::gdi::Journal& Journal() { return *win16::ext::DCJournal(dc); }
    uint32_t Pixel(int x, int y) { return win16::GetPixel(dc, x, y); }
};

// One line per entry with what a picture is made of (not the DC handle).
inline std::string Summary(const win16::gdi::JournalEntry& e) {
    std::ostringstream s;
    auto rect = [&](const win16::gdi::Rect32& r) {
        s << '(' << r.left << ',' << r.top << ',' << r.right << ',' << r.bottom << ')';
    };
    s << win16::gdi::JournalOpName(e.op) << ' ';
    rect(e.rect);
    s << " clip";
    rect(e.clip);
    for (const auto& p : e.points) s << ' ' << p.x << ':' << p.y;
    if (!e.text.empty()) s << " '" << e.text << "' at " << e.origin.x << ':' << e.origin.y;
    for (int d : e.dx) s << ' ' << d;
    // std::hex stays in force once set, so a pen width of 16 reads as 10 here, while the
    // coordinates, spacing and font height before it are decimal.
    s << " font " << e.font.face << '/' << e.font.height << " text " << std::hex << e.textColor << " bk "
      << e.bkColor << '/' << e.bkMode << " pen " << e.penColor << '/' << e.penStyle << '/' << e.penWidth
      << " brush " << e.brushColor << '/' << e.brushStyle << " rop " << e.rop << " flags " << e.flags;
    return s.str();
}

// Leaves out PlayMetaFile entries, so a replayed picture can give the same lines as the same calls
// made directly.
inline std::vector<std::string> Summaries(const win16::gdi::Journal& j) {
    std::vector<std::string> out;
    for (const auto& e : j.entries)
        if (e.op != win16::gdi::JournalOp::PlayMetaFile) out.push_back(Summary(e));
    return out;
}

// A global block holding exactly these bytes.
inline win16::HGLOBAL BlockOf(const std::vector<uint8_t>& bytes) {
    win16::HGLOBAL h = win16::GlobalAlloc(win16::GMEM_MOVEABLE, static_cast<win16::DWORD>(bytes.size()));
    // A failed allocation comes back as the null handle, and an empty vector, whose data() may be
    // null, is never copied from.
    if (h && !bytes.empty()) {
        std::memcpy(win16::GlobalLock(h), bytes.data(), bytes.size());
        win16::GlobalUnlock(h);
    }
    return h;
}

inline std::vector<uint8_t> BytesOf(win16::HGLOBAL h) {
    std::vector<uint8_t> out(win16::GlobalSize(h));
    if (!out.empty()) {
        std::memcpy(out.data(), win16::GlobalLock(h), out.size());
        win16::GlobalUnlock(h);
    }
    return out;
}

} // namespace kw::test
