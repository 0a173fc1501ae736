#pragma once
// The DC record and the targets every drawing call goes through, inside the layer only.
// A DC's device coordinates have (0, 0) at the top left of what it draws on: a window's
// client area, a bitmap, a printer page. Drawing code maps, clips and journals here, then
// hands device-level work to the DC's DrawTarget; a metafile DC has no target and a
// MetaRecorder instead, which gets the calls with their logical arguments.
#include <cairo.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "win16/fonts/realize.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/journal.h"
#include "win16/gdi/objects_internal.h"
#include "win16/types.h"

namespace win16::gdi {

struct DC;

enum class DcKind : uint8_t {
    Window,   // GetDC, GetWindowDC and a CS_OWNDC window's own DC
    Paint,    // BeginPaint
    Memory,   // CreateCompatibleDC
    Info,     // CreateIC: metrics and fonts, drawing refused
    Display,  // CreateDC("DISPLAY"): the whole screen
    Printer,  // CreateDC for a printer
    Metafile, // CreateMetaFile
};

// What GetDeviceCaps answers, and how fonts are realised for the device.
struct DeviceInfo {
    int driverVersion = 0x030A;
    int technology = DT_RASDISPLAY;
    int horzSize = 0; // millimetres
    int vertSize = 0;
    int horzRes = 0; // pixels
    int vertRes = 0;
    int logPixelsX = 96;
    int logPixelsY = 96;
    int bitsPixel = 24;
    int planes = 1;
    int numColors = -1;
    int numPens = -1;
    int numBrushes = -1;
    int numFonts = 0;
    int numMarkers = 0;
    int curveCaps = 0;
    int lineCaps = 0;
    int polygonalCaps = 0;
    int textCaps = 0;
    int clipCaps = CP_RECTANGLE;
    int rasterCaps = 0;
    int aspectX = 36;
    int aspectY = 36;
    int aspectXY = 51;
    int sizePalette = 0;
    int numReserved = 0;
    int colorRes = 24;
    int pdeviceSize = 0;
    fonts::FontDevice fontDevice = fonts::kDisplayDevice;
};
const DeviceInfo& DisplayDevice();
int DeviceCap(const DeviceInfo& dev, int index); // 0 for an unknown index

// A brush resolved for one DC: the pixel at device (x, y) is BrushPixel(spec, x, y).
struct BrushSpec {
    UINT style = BS_SOLID;
    uint32_t pixel = 0;      // solid colour, hatch lines
    uint32_t background = 0; // hatch gaps and 1 bits of mono patterns (the DC's background colour)
    uint32_t foreground = 0; // 0 bits of mono patterns (the DC's text colour)
    int hatch = 0;
    const BrushObj* pattern = nullptr;
    Point32 origin; // brush origin, device units
    bool Null() const { return style == BS_NULL; }
};
uint32_t BrushPixel(const BrushSpec& b, int32_t x, int32_t y);

struct PenSpec {
    UINT style = PS_SOLID;
    int width = 1; // device pixels, at least 1
    uint32_t pixel = 0;
    // PS_INSIDEFRAME: a closed shape's outline lies inside its box; otherwise it is centred on it.
    bool insideFrame = false;
    bool opaqueGaps = false; // styled pens in OPAQUE mode fill their gaps
    uint32_t gapPixel = 0;
    bool Null() const { return style == PS_NULL; }
    // How far a closed shape's outline reaches past the box it is drawn around.
    int Overhang() const { return insideFrame ? 0 : width / 2 + 1; }
};

// A path for cairo in device coordinates; each figure is closed unless `open`.
struct ShapePath {
    std::vector<std::vector<Point32>> figures;
    bool ellipse = false; // one figure of two points: the bounding box
    Rect32 box;           // bounds of the shape
    int cornerW = 0;      // RoundRect corner ellipse
    int cornerH = 0;
};

struct TextRun {
    const fonts::RealizedFont* font = nullptr;
    const uint8_t* bytes = nullptr;
    int count = 0;
    const int* x = nullptr; // device x of each glyph origin
    int baseline = 0;
    uint32_t pixel = 0;
    // Underline and strike-out span [lineLeft, lineRight).
    bool underline = false;
    bool strikeOut = false;
    int lineLeft = 0;
    int lineRight = 0;
};

// Device-level drawing. `clip` is in device units and already the DC's whole clip (visible
// area, paint region, clip region); targets draw nothing outside it.
class DrawTarget {
public:
    virtual ~DrawTarget() = default;
    virtual Rect32 Bounds() const = 0;
    virtual bool Mono() const { return false; }
    // The ternary raster operation on each pixel of `dst`. `src` has dst.Width() x
    // dst.Height() pixels, already stretched and converted to this target's colours, when
    // the operation reads a source, else nullptr.
    virtual void Blt(const Rect32& dst, const RegionData& clip, uint32_t rop3, const uint32_t* src,
                     const BrushSpec& brush) = 0;
    // Pixel-exact line segments through the points, the last pixel of the last one left out.
    virtual void Polyline(const Point32* pts, int count, const PenSpec& pen, int rop2,
                          const RegionData& clip) = 0;
    // Fills with `fill` (if any), then outlines with `pen` (if any); cairo, no antialiasing.
    virtual void Shape(const ShapePath& path, const BrushSpec* fill, const PenSpec* pen, int rop2,
                       int fillMode, const RegionData& clip) = 0;
    virtual void Text(const TextRun& run, const RegionData& clip) = 0;
    virtual void SetPixel(int32_t x, int32_t y, uint32_t pixel, const RegionData& clip) = 0;
    // Pixels of `r` (inside Bounds) into `out`, row by row; false when the target has none.
    virtual bool ReadPixels(const Rect32& r, uint32_t* out) const = 0;
    // Moves the pixels of `area` by (dx, dy), inside `clip`; false when the target cannot.
    virtual bool Scroll(const Rect32& area, int32_t dx, int32_t dy, const RegionData& clip) = 0;
};

// Draws into `image` with device (0, 0) at `origin` of the image (a window's client area
// inside its surface). The image must outlive the target.
std::unique_ptr<DrawTarget> NewImageTarget(Image* image, Point32 origin = {}, bool mono = false);
// Draws into the cairo context of a page (`cr` not owned; device units are cr's user units).
// Raster operations reading the destination are applied against white paper where a source
// is involved and left out otherwise.
std::unique_ptr<DrawTarget> NewVectorTarget(cairo_t* cr, int width, int height);

// Evaluates a ternary raster operation (its index byte, bits 16..23 of the code) on
// pixels: bit n of the index is the result where P, S and D bits make n = 4P + 2S + D.
constexpr uint32_t Rop3(uint32_t rop, uint32_t p, uint32_t s, uint32_t d) {
    const uint32_t index = (rop >> 16) & 0xFF;
    uint32_t out = 0;
    for (uint32_t sel = 0; sel < 8; ++sel)
        if ((index >> sel) & 1) out |= ((sel & 4) ? p : ~p) & ((sel & 2) ? s : ~s) & ((sel & 1) ? d : ~d);
    return out & 0x00FFFFFF;
}
constexpr bool RopUsesSource(uint32_t rop) {
    return ((((rop >> 16) >> 2) ^ (rop >> 16)) & 0x33) != 0;
}
constexpr bool RopUsesPattern(uint32_t rop) {
    return ((((rop >> 16) >> 4) ^ (rop >> 16)) & 0x0F) != 0;
}
constexpr bool RopUsesDest(uint32_t rop) {
    return ((((rop >> 16) >> 1) ^ (rop >> 16)) & 0x55) != 0;
}
// The same for ROP2 codes 1..16 on pen and destination pixels.
uint32_t Rop2(int rop2, uint32_t pen, uint32_t d);

// What a device driver adds to a DC (the printer).
class DcDriver {
public:
    virtual ~DcDriver() = default;
    virtual int Escape(DC& dc, int escape, int inCount, const void* in, void* out) = 0;
    // Before the DC goes away, with the DC still whole.
    virtual void Deleting(DC& dc) { (void)dc; }
};

// A metafile DC's recorder. Calls on the DC arrive here with their logical arguments
// instead of drawing; the DC still keeps its state so Get... calls answer.
class MetaRecorder : public DcDriver {
public:
    // One record of parameter words, in record order: the reverse of the call's
    // arguments, a DWORD argument as low word then high word.
    virtual void Record(uint16_t function, std::initializer_list<uint16_t> params) = 0;
    // Creates the object's record the first time the metafile uses it, then selects it.
    virtual void SelectObject(HGDIOBJ obj) = 0;
    // An object the metafile used is being deleted by the caller.
    virtual void ObjectDeleted(HGDIOBJ obj) = 0;
    virtual void Poly(uint16_t function, const POINT* pts, int count) = 0; // META_POLYGON, META_POLYLINE
    virtual void TextOut(int x, int y, const char* text, int count) = 0;
    virtual void ExtTextOut(int x, int y, UINT options, const RECT* rect, const char* text, int count,
                            const int16_t* dx) = 0;
    // BitBlt and StretchBlt; `src` null for a blit that reads no source.
    virtual void StretchBlt(int x, int y, int w, int h, DC* src, int sx, int sy, int sw, int sh,
                            DWORD rop) = 0;
    int Escape(DC&, int, int, const void*, void*) override { return 0; }
};

struct DcState {
    int mapMode = MM_TEXT;
    Point32 windowOrg;
    Point32 windowExt{1, 1};
    Point32 viewportOrg;
    Point32 viewportExt{1, 1};
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    HBITMAP bitmap = 0; // memory DCs
    HPALETTE palette = 0;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    int stretchMode = BLACKONWHITE;
    int polyFillMode = ALTERNATE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int textCharExtra = 0;
    Point32 pos;      // current position, logical
    Point32 brushOrg; // device
    bool hasClip = false;
    RegionData clip; // device units; meaningful when hasClip
};

struct DC {
    HDC handle = 0;
    DcKind kind = DcKind::Window;
    HWND hwnd = 0;            // window and paint DCs
    bool ownDC = false;       // a CS_OWNDC window's DC: ReleaseDC keeps it
    bool wholeWindow = false; // GetWindowDC: device (0, 0) is the window's top left, not the client's
    bool released = false;
    DcState s;
    std::vector<DcState> saved; // SaveDC stack
    DeviceInfo device = DisplayDevice();
    // What drawing may touch before the clip region, device units: the client area, the
    // paint region, the bitmap. Printers and ICs: the page.
    RegionData vis;
    std::unique_ptr<DrawTarget> target; // null: nothing is drawn (IC, metafile)
    Journal* journal = nullptr;         // where entries go; may point at ownJournal
    std::unique_ptr<Journal> ownJournal;
    std::unique_ptr<DcDriver> driver;
    MetaRecorder* meta = nullptr; // the driver, when this is a metafile DC
    // The realised font for the LOGFONT it was asked for, heights already scaled.
    std::shared_ptr<const fonts::RealizedFont> realized;
    LOGFONT realizedFor{};
};

// A new DC with the default state (stock black pen, white brush, system font) and its own
// journal; nullptr when the handle table is full. `kind` decides nothing else; callers set
// the device, target, vis and journal.
DC* NewDC(DcKind kind);
// Deselects everything, tells the driver, frees the handle and the record.
void DestroyDC(DC* dc);
DC* LookupDC(HDC hdc); // nullptr for a dead handle (no misuse report)
// The DC of an entry point's argument; a dead handle is reported as misuse of `call`.
DC* CheckDC(HDC hdc, const char* call);
// A coordinate as a metafile record's parameter word.
inline uint16_t MetaWord(int v) {
    return static_cast<uint16_t>(clamp16(v));
}
// Every live DC, for the reset and leak checks.
std::vector<DC*> AllDCs();
bool AnyMetafileDC();

// The DC's clip in device units: vis, cut by the clip region.
RegionData EffectiveClip(const DC& dc);

// Mapping with Win16 rounding (MulDiv, halves away from zero).
Point32 LpToDp(const DC& dc, int32_t x, int32_t y);
Point32 DpToLp(const DC& dc, int32_t x, int32_t y);
Rect32 LpToDpRect(const DC& dc, int32_t l, int32_t t, int32_t r, int32_t b); // normalised
// Lengths (pen widths, font heights): magnitudes scaled, sign kept.
int32_t ScaleLengthX(const DC& dc, int32_t v);
int32_t ScaleLengthY(const DC& dc, int32_t v);
// Device lengths back to logical ones, the same way.
int32_t UnscaleLengthX(const DC& dc, int32_t v);
int32_t UnscaleLengthY(const DC& dc, int32_t v);
int32_t MulDiv32(int32_t a, int32_t b, int32_t c); // rounded half away from zero; c == 0 gives -1

// The realised font of the DC's selected font, heights through its y scale.
const fonts::RealizedFont& CurrentFont(DC& dc);
// Fills `r` (device units) with a solid colour inside `clip`, without a journal entry.
void FillSolid(DC& dc, const Rect32& r, COLORREF color, const RegionData& clip);
// How the journal names a realised font.
JournalFont Describe(const fonts::RealizedFont& f);

// Resolved objects of a DC for its target (mono targets see black or white).
BrushSpec ResolveBrush(const DC& dc, HBRUSH brush);
PenSpec ResolvePen(const DC& dc, HPEN pen);
uint32_t DevicePixel(const DC& dc, COLORREF c); // a colour as the DC's target stores it

// CreateDC and CreateIC for anything but "DISPLAY" go to the printer code through this
// slot (driver names resolve only against the layer's own drivers there). 0 refuses.
struct DeviceSlots {
    HDC(*createDevice)
    (const char* driver, const char* device, const char* output, const void* devMode,
     bool infoOnly) = nullptr;
};
DeviceSlots& Devices();

// The ternary operation that does what a ROP2 code does to a pattern and a destination.
uint32_t Rop3FromRop2(int rop2);
// The colour of a system colour brush (a system colour index plus one that is no brush handle).
bool SysColorBrush(HBRUSH brush, COLORREF* color);
// Device-level work that the drawing calls share; each clips, draws and journals one entry.
// `brush` may be a brush handle or a system colour index plus one (1..COLOR_ENDCOLORS + 1).
void PatDevice(DC& dc, const Rect32& r, HBRUSH brush, uint32_t rop, JournalOp op = JournalOp::PatBlt);
// A source DC's pixels of `src` (its device units) stretched to `dst`, for the part `part`
// of `dst` only, and converted for `dc` (mono to colour through dc's text and background
// colours, colour to mono through the source's background colour). Source pixels outside
// its surface read as 0; flipX/flipY mirror it. False when the source has no pixels.
bool SourcePixels(const DC& dc, const DC& srcDc, const Rect32& src, const Rect32& dst, const Rect32& part,
                  std::vector<uint32_t>& out, bool flipX = false, bool flipY = false);

// A journal entry with the DC's colours, objects, rop2 and clip box filled in.
JournalEntry NewEntry(const DC& dc, JournalOp op);

} // namespace win16::gdi
