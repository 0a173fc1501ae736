#pragma once
// The devices the built-in printer driver knows, and the page a DEVMODE gives on one.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "win16/printer/printer_records.h"

namespace win16::printer {

struct PaperInfo {
    int16_t code;
    const char* name;
    int16_t width; // tenths of a millimetre, portrait
    int16_t length;
};

struct BinInfo {
    int16_t code;
    const char* name;
};

struct PrinterProfile {
    const char* device;
    int dpi;    // default resolution, both axes
    int maxDpi; // the finest dmPrintQuality accepted
    bool color;
    int16_t defaultPaper;
    int16_t defaultBin;
    std::span<const PaperInfo> papers;
    std::span<const BinInfo> bins;
    bool scalesText = true;         // TEXTCAPS has TC_SA_CONTIN
    bool deviceRasterFaces = false; // the printer's own faces in fixed sizes
};

constexpr const char* kDriverName = "KWPRN";
constexpr WORD kDriverVersion = 0x0100;

// Names as WIN.INI entries give them: blanks around the parts of "device,driver,port" do
// not count.
std::string_view TrimBlanks(std::string_view name);

std::span<const PrinterProfile> Profiles();
const PrinterProfile* FindProfile(std::string_view device); // case ignored; null when unknown
const PaperInfo* FindPaper(const PrinterProfile& p, int16_t code);

// The profile's own settings as a DEVMODE.
DEVMODE DefaultDevMode(const PrinterProfile& p);
// Takes the fields `in` names and the driver accepts into `dm`; false (and `dm` untouched)
// when `in` is not a DEVMODE of this version and size.
bool MergeDevMode(const PrinterProfile& p, DEVMODE& dm, const DEVMODE& in);

// A page as the device prints it, in device pixels.
struct PageGeometry {
    int dpiX = 300;
    int dpiY = 300;
    int physWidth = 0; // GETPHYSPAGESIZE
    int physHeight = 0;
    int offsetX = 0; // GETPRINTINGOFFSET
    int offsetY = 0;
    int width = 0; // printable area: HORZRES, VERTRES and the clip box
    int height = 0;
    bool color = false;
    bool scalesText = true;
    bool deviceRasterFaces = false;
};
PageGeometry GeometryOf(const PrinterProfile& p, const DEVMODE& dm);

} // namespace win16::printer

namespace win16::ext {

// A profile's paper sizes or bins as the driver reports them (DeviceCapabilities, DEVMODE
// checks) until the layer resets; false for an unknown device.
struct PaperEntry {
    int16_t code;
    std::string name;
    int16_t width; // tenths of a millimetre, portrait
    int16_t length;
};
struct BinEntry {
    int16_t code;
    std::string name;
};
bool SetPrinterPapers(std::string_view device, std::vector<PaperEntry> papers);
bool SetPrinterBins(std::string_view device, std::vector<BinEntry> bins);

} // namespace win16::ext
