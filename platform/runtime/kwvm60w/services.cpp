// The runtime's services to the control's dialogs: printers, libraries, fonts, colour combos,
// dialog placement and the file dialog.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "runtime/kwvm60w/vm_internal.h"
#include "win16/handles.h"
#include "win16/layer.h"
#include "win16/win16.h"

using namespace win16;

namespace kw::vm {
namespace {

// State that outlives a single call. Handles in fonts stay there after the font is deleted, so the
// set's size is not the number of live fonts; LiveFonts filters it.
struct ServiceState {
    std::set<HFONT> fonts;
    OpenFileHook openFile;
    HINSTANCE instance = 0;
};

ServiceState& S() {
    static ServiceState s;
    return s;
}

// Assigning a fresh state drops the dialog hook, the recorded handles and the cached instance in
// one step. It forgets the font handles without deleting the fonts.
ext::ResetHook reset(ext::ResetOrder::Testkit, [] { S() = ServiceState{}; });

// Adds a line only when the count is not zero, so a run that deleted its fonts leaves the report
// untouched.
ext::LeakCheck fontLeaks([](std::vector<std::string>& out) {
    int n = LiveFonts();
    if (n) out.push_back("runtime: " + std::to_string(n) + " font(s) from vm_font_create not deleted");
});

// A failed creation gives 0 and is passed on unrecorded. As fonts is a set, a handle value that
// comes up twice is counted once.
HFONT Track(HFONT font) {
    if (font) S().fonts.insert(font);
    return font;
}

constexpr COLORREF kColours[] = {
    RGB(0, 0, 0),     RGB(255, 255, 255), RGB(255, 0, 0),     RGB(0, 255, 0),
    RGB(0, 0, 255),   RGB(255, 255, 0),   RGB(255, 0, 255),   RGB(0, 255, 255),
    RGB(128, 0, 0),   RGB(0, 128, 0),     RGB(0, 0, 128),     RGB(128, 128, 0),
    RGB(128, 0, 128), RGB(0, 128, 128),   RGB(128, 128, 128), RGB(192, 192, 192)};
constexpr UINT kColourItemHeight = 16;

} // namespace

// Asks the handle table about each recorded handle, so deleting a font needs no call back into the
// runtime: a handle that no longer names a font simply stops counting.
int LiveFonts() {
    int n = 0;
    for (HFONT f : S().fonts) n += ext::KindOf(f) == ext::HandleKind::Font;
    return n;
}

void SetOpenFileHook(OpenFileHook hook) {
    S().openFile = std::move(hook);
}

// The reference h writes straight into the state. A cached handle is used again only while its
// module descriptor can still be found; otherwise the library is loaded anew. LoadLibrary reports
// failure with values below 32, which are stored and returned as 0.
HINSTANCE RuntimeInstance() {
    HINSTANCE& h = S().instance;
    if (h >= 32 && ext::ModuleDescriptor(h)) return h;
    h = LoadLibrary("KWVM60W.DLL");
    if (h < 32) h = 0;
    return h;
}

} // namespace kw::vm

using namespace kw::vm;

// Splits the "device" entry of the [windows] profile section, whose order is device, driver, port,
// unlike the parameters. "Laser,PSCRIPT,LPT1:" gives device Laser, driver PSCRIPT and port LPT1:.
// Each output pointer may be null.
int16_t vm_printer_get(char* driver, char* device, char* port, HGLOBAL* setup) {
    if (setup) *setup = 0;
    char line[256] = "";
    GetProfileString("windows", "device", "", line, sizeof line);
    std::string parts[3];
    std::string all = line;
    for (int i = 0, start = 0; i < 3; ++i) {
        size_t comma = all.find(',', static_cast<size_t>(start));
        std::string part =
            all.substr(static_cast<size_t>(start),
                       comma == std::string::npos ? std::string::npos : comma - static_cast<size_t>(start));
        size_t b = part.find_first_not_of(' '), e = part.find_last_not_of(' ');
        // Blanks around a part are dropped, and a part of blanks alone becomes empty.
        parts[i] = b == std::string::npos ? std::string() : part.substr(b, e - b + 1);
        // With no further comma this was the last part; the parts after it stay empty.
        if (comma == std::string::npos) break;
        start = static_cast<int>(comma + 1);
    }
    // A missing port is accepted, but without a device or a driver all three texts come back
    // empty, so no half-filled answer reaches the caller.
    bool ok = !parts[0].empty() && !parts[1].empty();
    if (device) ext::CopyBounded(ok ? parts[0] : "", device, kVmPrinterNameSize);
    if (driver) ext::CopyBounded(ok ? parts[1] : "", driver, kVmPrinterNameSize);
    if (port) ext::CopyBounded(ok ? parts[2] : "", port, kVmPrinterNameSize);
    return ok ? 1 : 0;
}

// Finds out by really loading the library, then releases it at once so that the module's use count
// is left as it was.
int16_t vm_library_exists(const char* file) {
    if (!file || !*file) return 0;
    HINSTANCE h = LoadLibrary(file);
    if (h < 32) return 0;
    FreeLibrary(h);
    return 1;
}

HFONT vm_font_create_indirect(const LOGFONT* font) {
    return font ? Track(CreateFontIndirect(font)) : 0;
}

HFONT vm_font_create(int16_t height, int16_t width, int16_t escapement, int16_t orientation, int16_t weight,
                     uint8_t italic, uint8_t underline, uint8_t strikeOut, uint8_t charSet,
                     uint8_t outPrecision, uint8_t clipPrecision, uint8_t quality, uint8_t pitchAndFamily,
                     const char* face) {
    return Track(CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut,
                            charSet, outPrecision, clipPrecision, quality, pitchAndFamily, face ? face : ""));
}

HINSTANCE vm_runtime_instance() {
    return RuntimeInstance();
}

// Refills the combo and selects the entry for the colour, returning its index, or -1 when combo is
// not a window.
int16_t vm_colour_combo_fill(uint32_t, HWND combo, uint32_t colour, int16_t) {
    if (!IsWindow(combo)) return -1;
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    LRESULT selected = -1;
    for (COLORREF c : kColours) {
        // The colour value itself travels in the string parameter. The combo must be owner-drawn
        // without stored strings, so that this value becomes the item data vm_colour_combo_draw
        // paints from.
        LRESULT i = SendMessage(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(c));
        // The mask drops the top byte, so 0x020000FF matches red, 0x0000FF.
        if (c == (colour & 0xFFFFFF) && selected < 0) selected = i;
    }
    // A colour outside the table gets an entry of its own after the sixteen fixed ones have been
    // added.
    if (selected < 0) selected = SendMessage(combo, CB_ADDSTRING, 0, static_cast<LPARAM>(colour & 0xFFFFFF));
    SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(selected), 0);
    return static_cast<int16_t>(selected);
}

void vm_colour_combo_measure(HWND, void* measureItem) {
    if (auto* mi = static_cast<MEASUREITEMSTRUCT*>(measureItem)) mi->itemHeight = kColourItemHeight;
}

void vm_colour_combo_draw(const void* drawItem) {
    const auto* di = static_cast<const DRAWITEMSTRUCT*>(drawItem);
    if (!di || !di->hDC) return;
    RECT rc = di->rcItem;
    FillRect(di->hDC, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    // An item number of 0xFFFF means there is no item to show, so only the white background is
    // painted.
    if (di->itemID != 0xFFFF) {
        RECT swatch = rc;
        InflateRect(&swatch, -2, -2);
        HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(di->itemData));
        if (brush) {
            FillRect(di->hDC, &swatch, brush);
            // The solid brush belongs to this function and is deleted after use; the stock brushes
            // must not be.
            DeleteObject(brush);
        }
        FrameRect(di->hDC, &swatch, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (di->itemState & ODS_SELECTED) DrawFocusRect(di->hDC, &rc);
}

// Centres the dialog over its owner, or over the screen when it has none. An owner from 100 to 500
// and a dialog 200 wide give x = (600 - 200) / 2 = 200. Negative positions become 0, which keeps
// the top left corner on the screen.
void vm_dialog_init(HWND dialog) {
    if (!IsWindow(dialog)) return;
    RECT dlg, over{0, 0, static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN)),
                   static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN))};
    GetWindowRect(dialog, &dlg);
    HWND owner = GetWindow(dialog, GW_OWNER);
    if (owner) GetWindowRect(owner, &over);
    int w = dlg.right - dlg.left, h = dlg.bottom - dlg.top;
    int x = std::max(0, (over.left + over.right - w) / 2), y = std::max(0, (over.top + over.bottom - h) / 2);
    // The flags make the call ignore the zero size and the zero insert-after window.
    SetWindowPos(dialog, 0, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL vm_open_file_dialog(OPENFILENAME* ofn) {
    if (!ofn || !ofn->lpstrFile || ofn->nMaxFile == 0) return FALSE;
    if (!S().openFile) {
        ext::ReportMisuse(std::string("the file dialog \"") + (ofn->lpstrTitle ? ofn->lpstrTitle : "") +
                          "\" came up with no test hook to answer it");
        return FALSE;
    }
    // Calling a copy keeps the function alive even if the hook itself sets another hook or causes
    // a reset.
    auto hook = S().openFile;
    std::optional<std::string> chosen = hook(*ofn);
    // A path must fit with its terminator or the call counts as cancelled; it is not shortened,
    // and the caller's record stays unwritten.
    if (!chosen || chosen->empty() || chosen->size() + 1 > ofn->nMaxFile) return FALSE;
    const std::string& path = *chosen;
    std::memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    size_t slash = path.find_last_of("\\/:");
    size_t name = slash == std::string::npos ? 0 : slash + 1;
    // The search starts at the file name, so dots in directory names do not count. "C:\A.B\X.TXT"
    // gives file offset 7 and extension offset 9; without a dot the extension offset points at the
    // terminator.
    size_t dot = path.find('.', name);
    ofn->nFileOffset = static_cast<UINT>(name);
    ofn->nFileExtension = static_cast<UINT>(dot == std::string::npos ? path.size() : dot + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
        ext::CopyBounded(path.substr(name), ofn->lpstrFileTitle,
                         static_cast<int>(std::min<DWORD>(ofn->nMaxFileTitle, 0x7FFF)));
    return TRUE;
}
