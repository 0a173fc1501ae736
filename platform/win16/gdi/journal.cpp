/*
 * Turns journal entries into one line of text each, with the operation name looked up by its enum
 * value, so the name table must keep the order of JournalOp.
 */
#include "win16/gdi/journal.h"

#include <cstdio>

namespace win16::gdi {

const char* JournalOpName(JournalOp op) {
    static const char* const kNames[] = {"PatBlt", "BitBlt",     "StretchBlt", "DibBlt",  "SetPixel",
                                         "Line",   "Rectangle",  "RoundRect",  "Ellipse", "Polygon",
                                         "Text",   "GrayString", "ScrollDC",   "Escape",  "PlayMetaFile"};
    const auto i = static_cast<size_t>(op);
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "?";
}

std::string Describe(const JournalEntry& e) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "%s (%d,%d)-(%d,%d) rop %06X", JournalOpName(e.op), e.rect.left,
                  e.rect.top, e.rect.right, e.rect.bottom, e.rop);
    std::string s = buf;
    if (e.op == JournalOp::Text || e.op == JournalOp::GrayString) {
        // The second part reuses the buffer, so a long text is cut at 159 characters and can push
        // out the face and height.
        std::snprintf(buf, sizeof buf, " at (%d,%d) '%s' %s %d", e.origin.x, e.origin.y, e.text.c_str(),
                      e.font.face.c_str(), e.font.height);
        s += buf;
    }
    return s;
}

} // namespace win16::gdi
