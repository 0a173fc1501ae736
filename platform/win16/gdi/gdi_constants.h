/*
 * Named numbers for the calls and records of this layer: raster operations, modes, styles, stock
 * object indices, capability indices and the bits of their answers. They are typed constants
 * inside the namespace, so a header that defines the same names as macros must not come before
 * this one. Groups reuse the same small numbers, so a value has a meaning only together with the
 * call or field it goes to. Some groups are bit sets to be joined with |, others are plain numbers
 * that exclude each other.
 */
#pragma once
// GDI constants with their Windows values.
#include <cstdint>

#include "win16/types.h"

namespace win16 {

// Ternary raster operations.
constexpr DWORD SRCCOPY = 0x00CC0020;
// Bits 16 to 23 are the truth table of the operation, worked out from pattern 0xF0, source 0xCC
// and destination 0xAA. SRCPAINT is 0xCC | 0xAA = 0xEE, SRCAND is 0xCC & 0xAA = 0x88 and SRCINVERT
// is 0xCC ^ 0xAA = 0x66. The low word is part of the code too, so the whole DWORD must be passed
// on.
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
// Pattern, inverted source and destination joined: 0xF0 | 0x33 | 0xAA = 0xFB.
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Binary raster operations (ROP2).
constexpr int R2_BLACK = 1;
// Each value is a four-bit truth table plus 1, with the pen as 0xC and the destination as 0xA.
// R2_XORPEN is (0xC ^ 0xA) + 1 = 7 and R2_COPYPEN is 0xC + 1 = 13, so 0 is not a valid mode.
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Mapping modes.
constexpr int MM_TEXT = 1;
// The metric, English and twips modes have fixed units and a y axis that grows upwards, unlike
// MM_TEXT. Window and viewport extents can be set only in the last two modes.
constexpr int MM_LOMETRIC = 2;
constexpr int MM_HIMETRIC = 3;
constexpr int MM_LOENGLISH = 4;
constexpr int MM_HIENGLISH = 5;
constexpr int MM_TWIPS = 6;
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Stretch modes.
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

// Text alignment.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
// This holds the TA_RIGHT bit as well (6 = 4 | 2), so test with (align & TA_CENTER) == TA_RIGHT
// and not with a single bit.
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
// Holds the TA_BOTTOM bit too (24 = 16 | 8), so mask with TA_BASELINE before comparing.
constexpr UINT TA_BASELINE = 24;

// ExtTextOut options.
constexpr UINT ETO_GRAYED = 1;
constexpr UINT ETO_OPAQUE = 2;
constexpr UINT ETO_CLIPPED = 4;

// DrawText formats.
constexpr UINT DT_TOP = 0x0000;
constexpr UINT DT_LEFT = 0x0000;
// Top and left are 0 and cannot be tested with &; they apply when the other bits of their
// direction are absent.
constexpr UINT DT_CENTER = 0x0001;
constexpr UINT DT_RIGHT = 0x0002;
constexpr UINT DT_VCENTER = 0x0004;
constexpr UINT DT_BOTTOM = 0x0008;
constexpr UINT DT_WORDBREAK = 0x0010;
constexpr UINT DT_SINGLELINE = 0x0020;
constexpr UINT DT_EXPANDTABS = 0x0040;
constexpr UINT DT_TABSTOP = 0x0080;
constexpr UINT DT_NOCLIP = 0x0100;
constexpr UINT DT_EXTERNALLEADING = 0x0200;
constexpr UINT DT_CALCRECT = 0x0400;
constexpr UINT DT_NOPREFIX = 0x0800;

// Pen styles.
constexpr UINT PS_SOLID = 0;
constexpr UINT PS_DASH = 1;
constexpr UINT PS_DOT = 2;
constexpr UINT PS_DASHDOT = 3;
constexpr UINT PS_DASHDOTDOT = 4;
constexpr UINT PS_NULL = 5;
constexpr UINT PS_INSIDEFRAME = 6;

// Brush styles and hatches.
constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
// With this style the hatch field of the brush record takes one of the HS_ values below.
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
// Index 9 is unused, so a loop over the stock indices has to allow for a gap.
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;

// GetObject / GetObjectType answers.
constexpr int OBJ_PEN = 1;
constexpr int OBJ_BRUSH = 2;
constexpr int OBJ_DC = 3;
constexpr int OBJ_METADC = 4;
constexpr int OBJ_PAL = 5;
constexpr int OBJ_FONT = 6;
constexpr int OBJ_BITMAP = 7;
constexpr int OBJ_REGION = 8;
constexpr int OBJ_METAFILE = 9;
constexpr int OBJ_MEMDC = 10;

// Region results and CombineRgn modes.
constexpr int ERROR = 0;
// The results grow with complexity and 0 is the failure, so a plain truth test accepts an empty
// region as success.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
// These modes share the numbers 1 to 3 with the results above; the two sets must not be mixed.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// GetDeviceCaps indices.
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMBRUSHES = 16;
constexpr int NUMPENS = 18;
constexpr int NUMMARKERS = 20;
constexpr int NUMFONTS = 22;
constexpr int NUMCOLORS = 24;
constexpr int PDEVICESIZE = 26;
constexpr int CURVECAPS = 28;
constexpr int LINECAPS = 30;
constexpr int POLYGONALCAPS = 32;
constexpr int TEXTCAPS = 34;
constexpr int CLIPCAPS = 36;
constexpr int RASTERCAPS = 38;
constexpr int ASPECTX = 40;
constexpr int ASPECTY = 42;
constexpr int ASPECTXY = 44;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int SIZEPALETTE = 104;
constexpr int NUMRESERVED = 106;
constexpr int COLORRES = 108;

// TECHNOLOGY answers.
constexpr int DT_PLOTTER = 0;
// The prefix is the same as that of the DrawText formats, but the numbers are separate: 1 is
// DT_RASDISPLAY here and DT_CENTER there.
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_RASCAMERA = 3;
constexpr int DT_CHARSTREAM = 4;
constexpr int DT_METAFILE = 5;
constexpr int DT_DISPFILE = 6;

// RASTERCAPS bits.
constexpr int RC_BITBLT = 0x0001;
// One bit for each ability, so an answer is tested with & and can hold several.
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_GDI20_OUTPUT = 0x0010;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_PALETTE = 0x0100;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_BIGFONT = 0x0400;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_FLOODFILL = 0x1000;
constexpr int RC_STRETCHDIB = 0x2000;

// TEXTCAPS bits.
constexpr int TC_OP_CHARACTER = 0x0001;
constexpr int TC_OP_STROKE = 0x0002;
constexpr int TC_CP_STROKE = 0x0004;
constexpr int TC_CR_90 = 0x0008;
constexpr int TC_CR_ANY = 0x0010;
constexpr int TC_SF_X_YINDEP = 0x0020;
constexpr int TC_SA_DOUBLE = 0x0040;
constexpr int TC_SA_INTEGER = 0x0080;
constexpr int TC_SA_CONTIN = 0x0100;
constexpr int TC_EA_DOUBLE = 0x0200;
constexpr int TC_IA_ABLE = 0x0400;
constexpr int TC_UA_ABLE = 0x0800;
constexpr int TC_SO_ABLE = 0x1000;
constexpr int TC_RA_ABLE = 0x2000;
constexpr int TC_VA_ABLE = 0x4000;

// CLIPCAPS.
constexpr int CP_NONE = 0;
constexpr int CP_RECTANGLE = 1;

// Palettes.
constexpr BYTE PC_RESERVED = 0x01;
// The PC_ values go into peFlags of a palette entry.
constexpr BYTE PC_EXPLICIT = 0x02;
constexpr BYTE PC_NOCOLLAPSE = 0x04;

// Window-scroll and redraw flags used by ScrollDC callers are USER's.

// A CLR_INVALID colour answer.
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

} // namespace win16
