/*
 * Holds the printers the driver offers and turns their settings into page geometry. Lookups go
 * through a live copy of the built-in table, whose paper and bin lists can be replaced and which a
 * reset restores. Settings begin in DefaultDevMode, take a caller's accepted values in
 * MergeDevMode and end as pixel sizes in GeometryOf.
 */
#include "win16/printer/profiles.h"

#include <algorithm>
#include <cstring>

#include "win16/kernel/strings.h"
#include "win16/layer.h"

namespace win16::printer {
namespace {

// Width and length are portrait, in tenths of a millimetre: 8 1/2 inches times 254 is 2159.
constexpr PaperInfo kOfficePapers[] = {
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in", 2159, 2794},
    {DMPAPER_LEGAL, "Legal 8 1/2 x 14 in", 2159, 3556},
    {DMPAPER_EXECUTIVE, "Executive 7 1/4 x 10 1/2 in", 1842, 2667},
    {DMPAPER_A4, "A4 210 x 297 mm", 2100, 2970},
    {DMPAPER_A5, "A5 148 x 210 mm", 1480, 2100},
    {DMPAPER_ENV_10, "Envelope #10 4 1/8 x 9 1/2", 1048, 2413},
    {DMPAPER_ENV_DL, "Envelope DL 110 x 220 mm", 1100, 2200},
};
constexpr BinInfo kOfficeBins[] = {
    {DMBIN_UPPER, "Upper Tray"},       {DMBIN_LOWER, "Lower Tray"}, {DMBIN_MANUAL, "Manual Feed"},
    {DMBIN_ENVELOPE, "Envelope Feed"}, {DMBIN_AUTO, "Auto Select"},
};

// The second device: other papers, and a bin with a code of the driver's own.
constexpr PaperInfo kWidePapers[] = {
    {DMPAPER_A4, "A4 210 x 297 mm", 2100, 2970},
    {DMPAPER_A3, "A3 297 x 420 mm", 2970, 4200},
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in", 2159, 2794},
};
constexpr BinInfo kWideBins[] = {
    {DMBIN_AUTO, "Auto Select"},
    {DMBIN_USER + 1, "Tray 3"},
};

// The third: a dot-matrix printer with raster faces of its own and no free text scaling.
constexpr PaperInfo kFanfoldPapers[] = {
    {DMPAPER_LETTER, "Letter 8 1/2 x 11 in", 2159, 2794},
    {DMPAPER_FANFOLD_US, "US Std Fanfold 14 7/8 x 11 in", 3778, 2794},
};
constexpr BinInfo kTractorBins[] = {
    {DMBIN_TRACTOR, "Tractor"},
    {DMBIN_MANUAL, "Manual Feed"},
};

// Each default paper and bin also appears in that printer's own lists; DefaultDevMode needs this
// to find the paper's size.
constexpr PrinterProfile kProfiles[] = {
    {"Test Printer", 300, 600, false, DMPAPER_LETTER, DMBIN_AUTO, kOfficePapers, kOfficeBins},
    {"Test Printer 2", 600, 600, true, DMPAPER_A4, DMBIN_AUTO, kWidePapers, kWideBins},
    {"Test Dot Matrix", 180, 180, false, DMPAPER_LETTER, DMBIN_TRACTOR, kFanfoldPapers, kTractorBins, false,
     true},
};

// The profiles as the driver sees them: the built-in ones, with lists a test set.
struct LiveProfiles {
    std::vector<PrinterProfile> profiles{std::begin(kProfiles), std::end(kProfiles)};
    // Owns the strings that the names in `papers` point into, so the two must be replaced
    // together. Each of these lists has one slot per profile.
    std::vector<std::vector<ext::PaperEntry>> paperTexts{std::size(kProfiles)};
    std::vector<std::vector<PaperInfo>> papers{std::size(kProfiles)};
    std::vector<std::vector<ext::BinEntry>> binTexts{std::size(kProfiles)};
    std::vector<std::vector<BinInfo>> bins{std::size(kProfiles)};
};

LiveProfiles& Live() {
    static LiveProfiles live;
    return live;
}

// Replaces the whole table, so pointers from FindProfile do not outlast a reset.
const ext::ResetHook kReset(ext::ResetOrder::Gdi, [] { Live() = LiveProfiles{}; });

// Ignores blanks around the name asked for and answers -1 when no profile matches.
int IndexOf(std::string_view device) {
    auto& v = Live().profiles;
    for (size_t i = 0; i < v.size(); ++i)
        if (ext::FoldEqual(v[i].device, TrimBlanks(device))) return static_cast<int>(i);
    return -1;
}

// There are 254 tenths of a millimetre to the inch; adding 127 rounds to the nearest pixel. 2159
// at 300 dpi gives 647827 / 254 = 2550.
int TenthMmToPixels(int tenthMm, int dpi) {
    return (tenthMm * dpi + 127) / 254;
}

} // namespace

// Narrows the view without copying, so the result lives only as long as the caller's text. A name
// of nothing but blanks becomes empty.
std::string_view TrimBlanks(std::string_view name) {
    while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
    return name;
}

std::span<const PrinterProfile> Profiles() {
    return Live().profiles;
}

// The pointer leads into the live table, so later changes to the paper or bin lists show through
// it.
const PrinterProfile* FindProfile(std::string_view device) {
    int i = IndexOf(device);
    return i < 0 ? nullptr : &Live().profiles[static_cast<size_t>(i)];
}

const PaperInfo* FindPaper(const PrinterProfile& p, int16_t code) {
    for (const PaperInfo& paper : p.papers)
        if (paper.code == code) return &paper;
    return nullptr;
}

DEVMODE DefaultDevMode(const PrinterProfile& p) {
    DEVMODE dm{};
    // The record starts zeroed and at most 31 characters are copied, so the name keeps its NUL.
    std::strncpy(dm.dmDeviceName, p.device, CCHDEVICENAME - 1);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmDriverVersion = kDriverVersion;
    dm.dmSize = sizeof(DEVMODE);
    dm.dmDriverExtra = 0;
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_SCALE | DM_COPIES |
                  DM_DEFAULTSOURCE | DM_PRINTQUALITY | DM_YRESOLUTION | DM_TTOPTION |
                  (p.color ? DM_COLOR : 0);
    // Null when a replaced paper list lacks the default paper; the size is then 0, and GeometryOf
    // falls back to Letter.
    const PaperInfo* paper = FindPaper(p, p.defaultPaper);
    dm.dmOrientation = DMORIENT_PORTRAIT;
    dm.dmPaperSize = p.defaultPaper;
    dm.dmPaperLength = paper ? paper->length : 0;
    dm.dmPaperWidth = paper ? paper->width : 0;
    dm.dmScale = 100;
    dm.dmCopies = 1;
    dm.dmDefaultSource = p.defaultBin;
    dm.dmPrintQuality = static_cast<int16_t>(p.dpi);
    dm.dmColor = p.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    dm.dmDuplex = DMDUP_SIMPLEX;
    dm.dmYResolution = static_cast<int16_t>(p.dpi);
    dm.dmTTOption = DMTT_DOWNLOAD;
    return dm;
}

// Takes over field by field what `in` marks and the device accepts. A wrong version or size
// returns false and leaves dm alone; a single unacceptable value is skipped and the result is
// still true. dmFields itself is not merged.
bool MergeDevMode(const PrinterProfile& p, DEVMODE& dm, const DEVMODE& in) {
    if (in.dmSpecVersion != DM_SPECVERSION || in.dmSize != sizeof(DEVMODE)) return false;
    DEVMODE out = dm;
    const DWORD f = in.dmFields;
    if ((f & DM_ORIENTATION) &&
        (in.dmOrientation == DMORIENT_PORTRAIT || in.dmOrientation == DMORIENT_LANDSCAPE))
        out.dmOrientation = in.dmOrientation;
    // A paper of the device gives its own size; otherwise an explicit length and width do.
    const PaperInfo* paper = (f & DM_PAPERSIZE) ? FindPaper(p, in.dmPaperSize) : nullptr;
    // A listed paper wins over explicit sizes: A4 marked together with a length of 5000 still
    // gives 2970.
    if (paper) {
        out.dmPaperSize = paper->code;
        out.dmPaperWidth = paper->width;
        out.dmPaperLength = paper->length;
    } else {
        // An unknown paper code leaves dmPaperSize as it was, yet a marked length or width still
        // applies, each on its own.
        if ((f & DM_PAPERSIZE) && in.dmPaperSize == DMPAPER_USER) out.dmPaperSize = DMPAPER_USER;
        if ((f & DM_PAPERLENGTH) && in.dmPaperLength > 0) out.dmPaperLength = in.dmPaperLength;
        if ((f & DM_PAPERWIDTH) && in.dmPaperWidth > 0) out.dmPaperWidth = in.dmPaperWidth;
    }
    if ((f & DM_SCALE) && in.dmScale >= 10 && in.dmScale <= 400) out.dmScale = in.dmScale;
    // Large counts are capped rather than refused: 1500 becomes 999, while 0 or less is ignored.
    if ((f & DM_COPIES) && in.dmCopies >= 1) out.dmCopies = std::min<int16_t>(in.dmCopies, 999);
    if (f & DM_DEFAULTSOURCE) {
        // A bin the device does not list leaves the source unchanged.
        for (const BinInfo& bin : p.bins)
            if (bin.code == in.dmDefaultSource) out.dmDefaultSource = bin.code;
    }
    if (f & DM_PRINTQUALITY) {
        // Covers -1 to -4. On "Test Printer" DMRES_HIGH gives 600 dpi and the other three 300.
        // Quality sets both axes.
        if (in.dmPrintQuality < 0 && in.dmPrintQuality >= DMRES_HIGH) {
            out.dmPrintQuality = static_cast<int16_t>(in.dmPrintQuality == DMRES_HIGH ? p.maxDpi : p.dpi);
            out.dmYResolution = out.dmPrintQuality;
        } else if (in.dmPrintQuality == p.dpi || in.dmPrintQuality == p.maxDpi) {
            out.dmPrintQuality = in.dmPrintQuality;
            out.dmYResolution = in.dmPrintQuality;
        }
    }
    // Comes after the quality so that it can override the vertical axis: DMRES_HIGH with a Y
    // resolution of 300 gives 600 by 300 on "Test Printer".
    if ((f & DM_YRESOLUTION) && (in.dmYResolution == p.dpi || in.dmYResolution == p.maxDpi))
        out.dmYResolution = in.dmYResolution;
    // A monochrome device ignores the request and keeps its setting.
    if ((f & DM_COLOR) && p.color && (in.dmColor == DMCOLOR_COLOR || in.dmColor == DMCOLOR_MONOCHROME))
        out.dmColor = in.dmColor;
    if ((f & DM_TTOPTION) && in.dmTTOption >= DMTT_BITMAP && in.dmTTOption <= DMTT_SUBDEV)
        out.dmTTOption = in.dmTTOption;
    dm = out;
    return true;
}

// Letter in portrait at 300 dpi is 2550 by 3300 pixels; offsets of 75 leave 2400 by 3150
// printable.
PageGeometry GeometryOf(const PrinterProfile& p, const DEVMODE& dm) {
    PageGeometry g;
    g.dpiX = dm.dmPrintQuality > 0 ? dm.dmPrintQuality : p.dpi;
    g.dpiY = dm.dmYResolution > 0 ? dm.dmYResolution : g.dpiX;
    // Letter's size stands in for a missing or non-positive one.
    int width = dm.dmPaperWidth > 0 ? dm.dmPaperWidth : 2159;
    int length = dm.dmPaperLength > 0 ? dm.dmPaperLength : 2794;
    // Swapped before the conversion, so each side is scaled by the resolution of the axis it ends
    // up on.
    if (dm.dmOrientation == DMORIENT_LANDSCAPE) std::swap(width, length);
    g.physWidth = TenthMmToPixels(width, g.dpiX);
    g.physHeight = TenthMmToPixels(length, g.dpiY);
    // A quarter inch all round cannot be printed.
    g.offsetX = g.dpiX / 4;
    g.offsetY = g.dpiY / 4;
    // Paper narrower than its two margins gives 0, not a negative width.
    g.width = std::max(0, g.physWidth - 2 * g.offsetX);
    g.height = std::max(0, g.physHeight - 2 * g.offsetY);
    g.color = p.color && dm.dmColor == DMCOLOR_COLOR;
    g.scalesText = p.scalesText;
    g.deviceRasterFaces = p.deviceRasterFaces;
    return g;
}

} // namespace win16::printer

namespace win16::ext {
using namespace win16::printer;

// An unknown device returns false and changes nothing. An empty list is accepted and leaves the
// printer without papers.
bool SetPrinterPapers(std::string_view device, std::vector<PaperEntry> papers) {
    int i = IndexOf(device);
    if (i < 0) return false;
    LiveProfiles& l = Live();
    auto k = static_cast<size_t>(i);
    // Stored first, because the PaperInfo names below point into these strings; taking them from
    // the argument would leave them dangling.
    l.paperTexts[k] = std::move(papers);
    l.papers[k].clear();
    for (const PaperEntry& e : l.paperTexts[k])
        l.papers[k].push_back(PaperInfo{e.code, e.name.c_str(), e.width, e.length});
    // The profile only views the list, and refilling it may have moved the elements, so the view
    // is set again.
    l.profiles[k].papers = l.papers[k];
    return true;
}

// Follows the same order as SetPrinterPapers: own the strings, rebuild the records that point into
// them, then renew the profile's view.
bool SetPrinterBins(std::string_view device, std::vector<BinEntry> bins) {
    int i = IndexOf(device);
    if (i < 0) return false;
    LiveProfiles& l = Live();
    auto k = static_cast<size_t>(i);
    l.binTexts[k] = std::move(bins);
    l.bins[k].clear();
    for (const BinEntry& e : l.binTexts[k]) l.bins[k].push_back(BinInfo{e.code, e.name.c_str()});
    l.profiles[k].bins = l.bins[k];
    return true;
}

} // namespace win16::ext
