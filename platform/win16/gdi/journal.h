#pragma once
// What a DC drew, as a list tests read instead of pixels (tests include this header). Coordinates are device
// units of the surface drawn on (window client, bitmap, printer page).
#include <cstdint>
#include <string>
#include <vector>

#include "win16/gdi/geometry.h"
#include "win16/types.h"

namespace win16::gdi {

enum class JournalOp : uint8_t {
    PatBlt, // also FillRect, InvertRect, FrameRect sides and erasing: rop, brush
    BitBlt, // rop, source rectangle in `src`
    StretchBlt,
    DibBlt, // SetDIBitsToDevice, StretchDIBits
    SetPixel,
    Line, // MoveTo/LineTo and Polyline: points, pen, rop2
    Rectangle,
    RoundRect,
    Ellipse,
    Polygon,
    Text,       // ExtTextOut and everything that ends in it
    GrayString, // the greyed result, rect and text (empty when a callback drew it)
    ScrollDC,
    Escape, // device escapes that shape the output (NEWFRAME, ...): `value`
    PlayMetaFile,
};
const char* JournalOpName(JournalOp op);

struct JournalFont {
    std::string face; // face used
    int height = 0;   // tmHeight
    int ppem = 0;
    int weight = 0;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const JournalFont&) const = default;
};

struct JournalEntry {
    JournalOp op{};
    HDC hdc = 0;
    Rect32 rect;                 // device rectangle touched (bounds of a line or shape, the opaque/text box)
    Rect32 clip;                 // clip box of the DC at the call, device units
    Rect32 src;                  // source rectangle of a blit, source device units
    std::vector<Point32> points; // lines and polygons, device units
    std::string text;            // bytes as given (cp1252)
    std::vector<int> dx;         // text: device x advance per byte used for placing
    Point32 origin;              // text: reference point after alignment (left, baseline)
    JournalFont font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0;
    int bkMode = 0;
    COLORREF penColor = 0;
    int penStyle = 0;
    int penWidth = 0;
    COLORREF brushColor = 0;
    int brushStyle = 0;
    uint32_t rop = 0;   // ternary rop of blits, ROP2 of lines and shapes
    uint32_t flags = 0; // ETO_ options of text
    int32_t value = 0;  // escape number, ScrollDC dx (dy in value2)
    int32_t value2 = 0;
};

// Window surfaces and printer pages keep one each; memory DCs and ICs their own.
struct Journal {
    bool enabled = true;
    std::vector<JournalEntry> entries;
    void Add(JournalEntry e) {
        if (enabled) entries.push_back(std::move(e));
    }
    void Clear() { entries.clear(); }
};

// One line per entry, for readable failures: "Text (10,20) 'abc' Arial 16".
std::string Describe(const JournalEntry& e);

// Whether surfaces, DCs and printer pages made from now on record. Off until a test asks (the
// test kit's fixture does, the reset turns it off again): a long-lived window would otherwise
// keep every call it ever drew.
void SetJournalDefault(bool on);
bool JournalDefault();

} // namespace win16::gdi
