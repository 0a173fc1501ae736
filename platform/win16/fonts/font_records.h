/*
 * Lays out the two font records byte for byte and names the values their fields take. A LOGFONT
 * carries a request in, and a TEXTMETRIC carries the measured result out. Packing is switched on
 * for the records alone and their sizes are checked at compile time.
 */
#pragma once
// Font records in their Windows 3.1 byte layouts, and the values their fields take.
#include <cstdint>

#include "win16/types.h"

namespace win16 {

constexpr int LF_FACESIZE = 32;

#pragma pack(push, 1)
struct LOGFONT {
    // Realization reads the sign: negative is an em height in pixels, positive a cell height, and
    // zero asks for 12 points.
    int16_t lfHeight;
    // Zero keeps the natural width; otherwise the magnitude is the average width wanted, which
    // faces of fixed sizes ignore.
    int16_t lfWidth;
    int16_t lfEscapement;
    int16_t lfOrientation;
    int16_t lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // May be full with no terminator, so readers must stop at LF_FACESIZE.
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRIC {
    int16_t tmHeight;
    int16_t tmAscent;
    int16_t tmDescent;
    int16_t tmInternalLeading;
    int16_t tmExternalLeading;
    int16_t tmAveCharWidth;
    int16_t tmMaxCharWidth;
    int16_t tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    // Starts at the odd offset 25 (eight 16-bit fields and nine bytes), which is why the record
    // must be packed.
    int16_t tmOverhang;
    int16_t tmDigitizedAspectX;
    int16_t tmDigitizedAspectY;
};
#pragma pack(pop)
static_assert(sizeof(LOGFONT) == 50);
// Natural alignment would put a byte before tmOverhang and make this 32.
static_assert(sizeof(TEXTMETRIC) == 31);

// lfWeight, tmWeight
constexpr int16_t FW_DONTCARE = 0;
constexpr int16_t FW_THIN = 100;
constexpr int16_t FW_EXTRALIGHT = 200;
constexpr int16_t FW_LIGHT = 300;
constexpr int16_t FW_NORMAL = 400;
constexpr int16_t FW_MEDIUM = 500;
// The lowest requested weight that realizes as bold, unless the face has a weight of its own.
constexpr int16_t FW_SEMIBOLD = 600;
constexpr int16_t FW_BOLD = 700;
constexpr int16_t FW_EXTRABOLD = 800;
constexpr int16_t FW_HEAVY = 900;

// lfCharSet, tmCharSet
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE OEM_CHARSET = 255;

// lfOutPrecision
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_STRING_PRECIS = 1;
constexpr BYTE OUT_CHARACTER_PRECIS = 2;
constexpr BYTE OUT_STROKE_PRECIS = 3;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_DEVICE_PRECIS = 5;
constexpr BYTE OUT_RASTER_PRECIS = 6;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;

// lfClipPrecision
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_CHARACTER_PRECIS = 1;
constexpr BYTE CLIP_STROKE_PRECIS = 2;
constexpr BYTE CLIP_MASK = 0x0F;
constexpr BYTE CLIP_LH_ANGLES = 0x10;
constexpr BYTE CLIP_TT_ALWAYS = 0x20;
constexpr BYTE CLIP_EMBEDDED = 0x80;

// lfQuality
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;

// lfPitchAndFamily: pitch in the low two bits, family in the high nibble.
constexpr BYTE DEFAULT_PITCH = 0;
// In this field 1 means fixed, while the same bit in tmPitchAndFamily means variable, so the two
// bytes cannot be copied across.
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

// tmPitchAndFamily: bit 0 set means variable pitch, whatever the name says.
constexpr BYTE TMPF_FIXED_PITCH = 0x01;
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;
constexpr BYTE TMPF_DEVICE = 0x08;

// Font type bits handed to EnumFonts callbacks.
constexpr int RASTER_FONTTYPE = 0x0001;
// Combines with RASTER_FONTTYPE to 0x0003 for a printer face that comes in listed sizes.
constexpr int DEVICE_FONTTYPE = 0x0002;
constexpr int TRUETYPE_FONTTYPE = 0x0004;

} // namespace win16
