/*
 * Fixes the binary contract between a printing program and the driver: packed records, the bits
 * and codes their fields take, and the numbers passed to the driver's entry points. A caller fills
 * a DEVMODE and marks the members it means in dmFields; the driver takes over those it accepts.
 * Nothing here runs, but the size asserts stop the build when a change alters a record's size.
 */
#pragma once
// Printer records in their Windows 3.1 byte layouts, the printer driver's entry points and
// the printing escapes.
#include <cstdint>

#include "win16/types.h"

namespace win16 {

constexpr int CCHDEVICENAME = 32;
// High byte 3, low byte 10, for Windows 3.10. MergeDevMode ignores a whole block that carries
// another value.
constexpr WORD DM_SPECVERSION = 0x030A;

#pragma pack(push, 1)
// Packed size: 32 name bytes, four WORDs (8), one DWORD (4) and twelve 16-bit fields (24) make 68.
struct DEVMODE {
    char dmDeviceName[CCHDEVICENAME];
    WORD dmSpecVersion;
    WORD dmDriverVersion;
    // Must equal sizeof(DEVMODE), or MergeDevMode rejects the block.
    WORD dmSize;
    WORD dmDriverExtra;
    // A member whose bit is clear is ignored on input, whatever it holds.
    DWORD dmFields;
    int16_t dmOrientation;
    int16_t dmPaperSize;
    int16_t dmPaperLength; // tenths of a millimetre
    int16_t dmPaperWidth;
    // Percent; the driver accepts 10 to 400 and starts from 100.
    int16_t dmScale;
    int16_t dmCopies;
    int16_t dmDefaultSource;
    // Positive values are dots per inch, negative ones a DMRES code.
    int16_t dmPrintQuality;
    int16_t dmColor;
    int16_t dmDuplex;
    int16_t dmYResolution;
    int16_t dmTTOption;
};

// The offsets count from the start of the block; the strings follow the head.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
#pragma pack(pop)
static_assert(sizeof(DEVMODE) == 68);
static_assert(sizeof(DEVNAMES) == 8);

constexpr WORD DN_DEFAULTPRN = 0x0001;

// dmFields
constexpr DWORD DM_ORIENTATION = 0x00000001;
constexpr DWORD DM_PAPERSIZE = 0x00000002;
// Length and width count only when DM_PAPERSIZE is clear or names no paper of the device.
constexpr DWORD DM_PAPERLENGTH = 0x00000004;
constexpr DWORD DM_PAPERWIDTH = 0x00000008;
constexpr DWORD DM_SCALE = 0x00000010;
constexpr DWORD DM_COPIES = 0x00000100;
constexpr DWORD DM_DEFAULTSOURCE = 0x00000200;
constexpr DWORD DM_PRINTQUALITY = 0x00000400;
constexpr DWORD DM_COLOR = 0x00000800;
// Not among the fields the driver offers: dmDuplex stays at DMDUP_SIMPLEX.
constexpr DWORD DM_DUPLEX = 0x00001000;
constexpr DWORD DM_YRESOLUTION = 0x00002000;
constexpr DWORD DM_TTOPTION = 0x00004000;

constexpr int16_t DMORIENT_PORTRAIT = 1;
constexpr int16_t DMORIENT_LANDSCAPE = 2;

constexpr int16_t DMPAPER_LETTER = 1;
constexpr int16_t DMPAPER_LEGAL = 5;
constexpr int16_t DMPAPER_EXECUTIVE = 7;
constexpr int16_t DMPAPER_A3 = 8;
constexpr int16_t DMPAPER_A4 = 9;
constexpr int16_t DMPAPER_A5 = 11;
constexpr int16_t DMPAPER_ENV_10 = 20;
constexpr int16_t DMPAPER_ENV_DL = 27;
constexpr int16_t DMPAPER_FANFOLD_US = 39;
// Stands for a custom sheet, sized by dmPaperLength and dmPaperWidth.
constexpr int16_t DMPAPER_USER = 256;

constexpr int16_t DMBIN_UPPER = 1;
constexpr int16_t DMBIN_LOWER = 2;
constexpr int16_t DMBIN_MIDDLE = 3;
constexpr int16_t DMBIN_MANUAL = 4;
constexpr int16_t DMBIN_ENVELOPE = 5;
constexpr int16_t DMBIN_ENVMANUAL = 6;
constexpr int16_t DMBIN_AUTO = 7;
constexpr int16_t DMBIN_TRACTOR = 8;
// Codes above this are the driver's own; the second device's "Tray 3" is 257.
constexpr int16_t DMBIN_USER = 256;

// Negative, so they cannot be taken for a resolution. DMRES_HIGH selects the profile's highest
// dpi, the other three its normal one.
constexpr int16_t DMRES_DRAFT = -1;
constexpr int16_t DMRES_LOW = -2;
constexpr int16_t DMRES_MEDIUM = -3;
constexpr int16_t DMRES_HIGH = -4;

constexpr int16_t DMCOLOR_MONOCHROME = 1;
constexpr int16_t DMCOLOR_COLOR = 2;
constexpr int16_t DMDUP_SIMPLEX = 1;
constexpr int16_t DMTT_BITMAP = 1;
constexpr int16_t DMTT_DOWNLOAD = 2;
constexpr int16_t DMTT_SUBDEV = 3;

// ExtDeviceMode modes; 0 asks for the size of the driver's DEVMODE.
constexpr UINT DM_UPDATE = 1;
constexpr UINT DM_COPY = 2;
constexpr UINT DM_PROMPT = 4;
constexpr UINT DM_MODIFY = 8;
// The DM_OUT and DM_IN names are the same bits as those above and can be combined: DM_IN_BUFFER |
// DM_OUT_BUFFER is 10, which merges the input and copies the result out.
constexpr UINT DM_OUT_DEFAULT = DM_UPDATE;
constexpr UINT DM_OUT_BUFFER = DM_COPY;
constexpr UINT DM_IN_PROMPT = DM_PROMPT;
constexpr UINT DM_IN_BUFFER = DM_MODIFY;

// DeviceCapabilities indices.
constexpr UINT DC_FIELDS = 1;
constexpr UINT DC_PAPERS = 2;
constexpr UINT DC_PAPERSIZE = 3;
constexpr UINT DC_MINEXTENT = 4;
constexpr UINT DC_MAXEXTENT = 5;
constexpr UINT DC_BINS = 6;
constexpr UINT DC_DUPLEX = 7;
constexpr UINT DC_SIZE = 8;
constexpr UINT DC_EXTRA = 9;
constexpr UINT DC_VERSION = 10;
constexpr UINT DC_DRIVER = 11;
constexpr UINT DC_BINNAMES = 12;
constexpr UINT DC_ENUMRESOLUTIONS = 13;
constexpr UINT DC_PAPERNAMES = 16;
constexpr UINT DC_ORIENTATION = 17;
constexpr UINT DC_COPIES = 18;

// Includes the terminating NUL, so a bin name keeps at most 23 characters.
constexpr int kBinNameLength = 24;   // DC_BINNAMES entries
constexpr int kPaperNameLength = 64; // DC_PAPERNAMES entries

// The driver's exports: "EXTDEVICEMODE" by name, DeviceCapabilities as ordinal 91.
using EXTDEVICEMODEPROC = int (*)(HWND hwnd, HMODULE driver, DEVMODE* out, const char* device,
                                  const char* port, const DEVMODE* in, const char* profile, UINT mode);
using DEVICECAPABILITIESPROC = DWORD (*)(const char* device, const char* port, UINT index, char* output,
                                         const DEVMODE* devMode);
constexpr WORD kDeviceCapabilitiesOrdinal = 91;

// Printing escapes.
constexpr int NEWFRAME = 1;
constexpr int ABORTDOC = 2;
// QUERYESCSUPPORT answers 0 for this one: the driver does no banding.
constexpr int NEXTBAND = 3;
constexpr int QUERYESCSUPPORT = 8;
constexpr int SETABORTPROC = 9;
constexpr int STARTDOC = 10;
constexpr int ENDDOC = 11;
constexpr int GETPHYSPAGESIZE = 12;
constexpr int GETPRINTINGOFFSET = 13;

// Escape failures.
constexpr int SP_ERROR = -1;
// NEWFRAME's answer when the abort procedure returns zero.
constexpr int SP_APPABORT = -2;
constexpr int SP_USERABORT = -3;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;

// Installed with SETABORTPROC (the procedure itself is the input pointer); non-zero goes on.
using ABORTPROC = BOOL (*)(HDC hdc, int code);

} // namespace win16
