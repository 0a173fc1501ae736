/*
 * Names the 16-bit function number that stands in each metafile record and tells a player which
 * GDI call to repeat. The values belong to the file format, so changing one would break reading
 * and writing of existing metafiles. They are listed in ascending order, and no two share a low
 * byte. The high byte often matches the number of parameter words, as in 0x0922 for the nine of
 * BitBlt, but not for every record, so a record's length has to come from its own size field.
 */
#pragma once
// Function numbers of metafile records.
#include <cstdint>

namespace win16 {

// Marks the end of the record list.
constexpr uint16_t META_EOF = 0x0000;
constexpr uint16_t META_SAVEDC = 0x001E;
constexpr uint16_t META_REALIZEPALETTE = 0x0035;
constexpr uint16_t META_SETPALENTRIES = 0x0037;
constexpr uint16_t META_CREATEPALETTE = 0x00F7;
constexpr uint16_t META_SETBKMODE = 0x0102;
constexpr uint16_t META_SETMAPMODE = 0x0103;
constexpr uint16_t META_SETROP2 = 0x0104;
constexpr uint16_t META_SETRELABS = 0x0105;
constexpr uint16_t META_SETPOLYFILLMODE = 0x0106;
constexpr uint16_t META_SETSTRETCHBLTMODE = 0x0107;
constexpr uint16_t META_SETTEXTCHAREXTRA = 0x0108;
constexpr uint16_t META_RESTOREDC = 0x0127;
constexpr uint16_t META_INVERTREGION = 0x012A;
constexpr uint16_t META_PAINTREGION = 0x012B;
constexpr uint16_t META_SELECTCLIPREGION = 0x012C;
// The operand is an index into the metafile's own object table, not a GDI handle.
constexpr uint16_t META_SELECTOBJECT = 0x012D;
constexpr uint16_t META_SETTEXTALIGN = 0x012E;
constexpr uint16_t META_RESIZEPALETTE = 0x0139;
constexpr uint16_t META_DIBCREATEPATTERNBRUSH = 0x0142;
// Empties an entry of that table, which a later create record can then take.
constexpr uint16_t META_DELETEOBJECT = 0x01F0;
constexpr uint16_t META_CREATEPATTERNBRUSH = 0x01F9;
constexpr uint16_t META_SETBKCOLOR = 0x0201;
constexpr uint16_t META_SETTEXTCOLOR = 0x0209;
constexpr uint16_t META_SETTEXTJUSTIFICATION = 0x020A;
constexpr uint16_t META_SETWINDOWORG = 0x020B;
// Parameters are stored last argument first, so the vertical extent precedes the horizontal one.
constexpr uint16_t META_SETWINDOWEXT = 0x020C;
constexpr uint16_t META_SETVIEWPORTORG = 0x020D;
constexpr uint16_t META_SETVIEWPORTEXT = 0x020E;
constexpr uint16_t META_OFFSETWINDOWORG = 0x020F;
constexpr uint16_t META_OFFSETVIEWPORTORG = 0x0211;
constexpr uint16_t META_LINETO = 0x0213;
constexpr uint16_t META_MOVETO = 0x0214;
constexpr uint16_t META_OFFSETCLIPRGN = 0x0220;
constexpr uint16_t META_FILLREGION = 0x0228;
constexpr uint16_t META_SETMAPPERFLAGS = 0x0231;
constexpr uint16_t META_SELECTPALETTE = 0x0234;
// Create records do not name their index: each object takes the lowest free entry, so a player
// must add and delete objects in exactly the recorded order.
constexpr uint16_t META_CREATEPENINDIRECT = 0x02FA;
constexpr uint16_t META_CREATEFONTINDIRECT = 0x02FB;
constexpr uint16_t META_CREATEBRUSHINDIRECT = 0x02FC;
constexpr uint16_t META_POLYGON = 0x0324;
constexpr uint16_t META_POLYLINE = 0x0325;
constexpr uint16_t META_SCALEWINDOWEXT = 0x0410;
constexpr uint16_t META_SCALEVIEWPORTEXT = 0x0412;
constexpr uint16_t META_EXCLUDECLIPRECT = 0x0415;
constexpr uint16_t META_INTERSECTCLIPRECT = 0x0416;
constexpr uint16_t META_ELLIPSE = 0x0418;
constexpr uint16_t META_FLOODFILL = 0x0419;
constexpr uint16_t META_RECTANGLE = 0x041B;
constexpr uint16_t META_SETPIXEL = 0x041F;
constexpr uint16_t META_FRAMEREGION = 0x0429;
constexpr uint16_t META_ANIMATEPALETTE = 0x0436;
constexpr uint16_t META_TEXTOUT = 0x0521;
constexpr uint16_t META_POLYPOLYGON = 0x0538;
constexpr uint16_t META_EXTFLOODFILL = 0x0548;
constexpr uint16_t META_ROUNDRECT = 0x061C;
constexpr uint16_t META_PATBLT = 0x061D;
constexpr uint16_t META_ESCAPE = 0x0626;
constexpr uint16_t META_CREATEREGION = 0x06FF;
constexpr uint16_t META_ARC = 0x0817;
constexpr uint16_t META_PIE = 0x081A;
constexpr uint16_t META_CHORD = 0x0830;
constexpr uint16_t META_BITBLT = 0x0922;
// The DIB forms carry a device-independent bitmap, where META_BITBLT and META_STRETCHBLT carry a
// device-dependent one.
constexpr uint16_t META_DIBBITBLT = 0x0940;
constexpr uint16_t META_EXTTEXTOUT = 0x0A32;
constexpr uint16_t META_STRETCHBLT = 0x0B23;
constexpr uint16_t META_DIBSTRETCHBLT = 0x0B41;
constexpr uint16_t META_SETDIBTODEV = 0x0D33;
constexpr uint16_t META_STRETCHDIB = 0x0F43;

} // namespace win16
