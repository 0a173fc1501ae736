/*
 * Creates the icon bar window's seven tool button bars, keeps their values and passes them between
 * the buttons and the parent window. WM_CREATE allocates an IconBarState in local memory and
 * stores its handle in window word 0, where Locked finds it for the later handlers. The control
 * sets and reads values with ICBM_ messages, handled in OnMessage; a user's click arrives as
 * WM_COMMAND, updates the state in OnBarClick and then goes to the parent through Notify. Locks
 * are released before such a call, since the bar may be gone when it returns. LibrarySegment
 * switches to the library's data segment around each call to the window procedure.
 */
#include "richtext/control/iconbar/icon_bar.h"

#include <cstring>

#include "richtext/control/dialogs/colour_dialog.h"
#include "richtext/control/iconbar/icon_bar_internal.h"
#include "richtext/print/preview/tool_button_setup.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace iconbar {

// A dead window, or one whose word 0 is still zero, gives an empty view, so callers test the view
// before they use it.
Locked::Locked(HWND hwnd) : h_(IsWindow(hwnd) ? static_cast<HLOCAL>(GetWindowWord(hwnd, 0)) : 0) {
    if (h_) s_ = static_cast<IconBarState*>(LocalLock(h_));
}

// Clearing s_ makes a second call do nothing, so the destructor can follow an explicit release()
// without unlocking twice.
void Locked::release() {
    if (s_) LocalUnlock(h_);
    s_ = nullptr;
}

// A zero handle or a failed lock leaves the view empty, as with Locked.
ContextView::ContextView(HLOCAL handle) : handle_(handle) {
    if (handle_) ctx_ = static_cast<RtcFontEnumContext*>(LocalLock(handle_));
}

void ContextView::release() {
    if (ctx_) LocalUnlock(handle_);
    ctx_ = nullptr;
}

namespace {

// Holds the caller's segment while gLibraryDepth is above zero; Caller() ignores it otherwise.
UINT gCallerSegment = 0;
int gLibraryDepth = 0;

// Runs before the scope switches: the outermost entry notes where the call came from.
UINT NoteCaller() {
    // A nested entry, such as a message the parent sends back while it is being notified, keeps
    // the segment noted by the outermost one.
    if (gLibraryDepth == 0) gCallerSegment = ext::CurrentDataSegment();
    return gCallerSegment;
}

} // namespace

// The members are initialised in the order the class declares them, so the caller's segment is
// noted and the depth raised before scope_ switches segments. Declaring scope_ first would make
// NoteCaller record the library's own segment.
LibrarySegment::LibrarySegment()
    : savedCaller_(NoteCaller()), savedDepth_(gLibraryDepth++), scope_(EngineModule().hInstance) {}

// The body runs before scope_ is destroyed, so the two globals are put back first and the segment
// after them.
LibrarySegment::~LibrarySegment() {
    gLibraryDepth = savedDepth_;
    gCallerSegment = savedCaller_;
}

UINT LibrarySegment::Caller() {
    return gLibraryDepth ? gCallerSegment : ext::CurrentDataSegment();
}

// SendMessage returns after the parent has dealt with the code, and the parent may read values
// back or destroy the bar meanwhile. Callers therefore store the new value and release their locks
// first.
void Notify(HWND hwnd, WORD code) {
    if (!IsWindow(hwnd)) return;
    ext::DataSegmentScope caller(LibrarySegment::Caller());
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), MAKELPARAM(hwnd, code));
}

} // namespace iconbar

namespace {

using iconbar::IconBarState;
using iconbar::Locked;

// The seven bars from left to right. A bar's parts are its reference bitmap's w x h plus 3; its
// window is `widthParts` columns of w + 6 less `widthLess`, and h + 10 high or `heightRows` rows
// of h + 6.
struct BarRow {
    // Member of the state that receives the bar's window handle.
    HWND IconBarState::*field;
    uint16_t id;
    uint8_t parts;
    uint8_t firstBitmap; // the parts show this bitmap and the ones after it
    uint16_t style;
    // Part 0 starts pressed. This has to agree with the zeroed state, because ShowChoice sends
    // nothing when the new value equals the stored one.
    bool firstDown;
    int widthParts, widthLess, heightRows;
    int y;
    uint16_t placement;
    // Space in pixels before the next bar.
    int gap;
};

constexpr uint16_t kCentred = kButtonPlaceHCenter | kButtonPlaceVCenter;
constexpr uint16_t kTopCentred = kButtonPlaceHCenter | kButtonPlaceTop;
constexpr uint16_t kGridToggle = kButtonGrid | kButtonToggle | kButtonNoFocusRect;
constexpr uint16_t kGridRadio = kButtonGrid | kButtonRadio | kButtonNoFocusRect;
constexpr uint16_t kGridRelease = kButtonGrid | kButtonRadioRelease | kButtonNoFocusRect;
constexpr uint16_t kGridPush = kButtonGrid | kButtonPush | kButtonNoFocusRect;

// The row order sets the screen order, because CreateBars adds up x as it goes. The bitmap numbers
// used here run from 1 to 19, and parts must equal the number of bitmaps meant for the bar.
const BarRow kBars[] = {
    {&IconBarState::styleBar, kIconStyleBarId, 4, 5, kGridToggle, false, 4, 2, 0, 3, kCentred, 6},
    {&IconBarState::alignmentBar, kIconAlignmentBarId, 4, 1, kGridRadio, true, 4, 2, 0, 3, kCentred, 6},
    {&IconBarState::spacingBar, kIconSpacingBarId, 3, 9, kGridRadio, true, 3, 1, 0, 3, kCentred, 6},
    {&IconBarState::scriptBar, kIconScriptBarId, 2, 12, kGridRelease, false, 1, 0, 2, 1, kTopCentred, 6},
    {&IconBarState::tabKindBar, kIconTabKindBarId, 4, 14, kGridRadio, true, 2, 0, 2, 1, kTopCentred, 6},
    {&IconBarState::marksBar, kIconMarksBarId, 1, 18, kGridToggle, false, 1, 0, 0, 3, kCentred, 2},
    {&IconBarState::colourBar, kIconColourBarId, 1, 19, kGridPush, false, 1, 0, 0, 3, kCentred, 0},
};

constexpr int kFirstBarX = 198;
constexpr size_t kSetupBlockSize = 168;
// Four is the largest part count in kBars; a bar with more parts needs a larger block and a new
// check here.
static_assert(ToolButtonSetupSize(4) <= kSetupBlockSize);

// Alignment parts show left, centred, right and justified; the engine counts left, right,
// centred, justified.
constexpr uint8_t kAlignmentOfPart[] = {0, 2, 1, 3};
// The inverse of kAlignmentOfPart: the centred part 1 gives code 2, and code 2 leads back to part
// 1. Both tables must change together.
constexpr int kPartOfAlignment[] = {0, 2, 1, 3};
// Style parts in order and the bits they stand for.
constexpr uint8_t kStyleOfPart[] = {kIconBold, kIconItalic, kIconUnderline, kIconStrikeOut};

// One zeroed block serves the seven bars in turn. If it can't be allocated or locked, the bar
// handles stay zero, which IsDown, SetDown and Clicked accept, and the window still comes up
// without its buttons.
void CreateBars(HWND hwnd, IconBarState* s) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kSetupBlockSize);
    auto* setup = block ? static_cast<ToolButtonSetup*>(GlobalLock(block)) : nullptr;
    if (!setup) {
        if (block) GlobalFree(block);
        return;
    }
    int x = kFirstBarX;
    for (const BarRow& row : kBars) {
        // Stays zero when the bitmap did not load, so the sizes below then come from the fixed
        // margins alone.
        BITMAP info{};
        if (const HBITMAP reference = iconbar::Bitmap(row.firstBitmap)) GetObject(reference, sizeof info, &info);
        const int w = info.bmWidth, h = info.bmHeight;
        // Clears what the previous bar left in its parts, as a later bar may have fewer.
        std::memset(setup, 0, kSetupBlockSize);
        setup->count = row.parts;
        setup->style = row.style;
        setup->partWidth = static_cast<uint16_t>(w + 3);
        setup->partHeight = static_cast<uint16_t>(h + 3);
        ToolButtonPartSetup* parts = ToolButtonSetupParts(setup);
        for (int i = 0; i < row.parts; ++i) {
            parts[i].flags = kButtonPartEnabled | (row.firstDown && i == 0 ? kButtonPartDown : 0);
            parts[i].enabledBitmap = iconbar::Bitmap(row.firstBitmap + i);
            parts[i].bitmapPlacement = row.placement;
            parts[i].textPlacement = kCentred;
        }
        // With a bitmap 16 wide the style bar gets (16 + 6) * 4 - 2 = 86, and the next bar starts
        // at 198 + 86 + 6 = 290.
        const int width = (w + 6) * row.widthParts - row.widthLess;
        const int height = row.heightRows ? (h + 6) * row.heightRows : h + 10;
        // The bar receives setup as its creation parameter while the block is still locked, so the
        // block can't be unlocked before the loop ends.
        s->*row.field = CreateWindow(kToolsButtonClass, "", WS_CHILD | WS_VISIBLE, x, row.y, width, height, hwnd,
                                     row.id, EngineModule().hInstance, setup);
        x += width + row.gap;
    }
    GlobalUnlock(block);
    GlobalFree(block);
}

// Returning -1 makes CreateWindow fail. The bitmaps are counted before that can happen, and
// OnNcDestroy gives the count back whether or not a state was stored.
LRESULT OnCreate(HWND hwnd) {
    iconbar::AcquireBitmaps();
    const HLOCAL h = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(IconBarState));
    if (!h) return -1;
    // Locked reads the handle from this word, so it is stored before any child window is created.
    SetWindowWord(hwnd, 0, h);
    iconbar::CreateFontBoxes(hwnd);
    Locked s(hwnd);
    if (s) CreateBars(hwnd, s.get());
    return 0;
}

// Frees what OnCreate set up. The state is unlocked before it is freed, and the word is cleared so
// that a later Locked finds nothing instead of a freed handle.
void OnNcDestroy(HWND hwnd) {
    const HLOCAL h = static_cast<HLOCAL>(GetWindowWord(hwnd, 0));
    if (h) {
        if (auto* s = static_cast<IconBarState*>(LocalLock(h))) {
            iconbar::FreeFontBoxes(s);
            LocalUnlock(h);
        }
        LocalFree(h);
        SetWindowWord(hwnd, 0, 0);
    }
    iconbar::ReleaseBitmaps();
}

bool IsDown(HWND bar, int part) {
    return bar && SendMessage(bar, BTM_ISDOWN, static_cast<WPARAM>(part), 0) != 0;
}

void SetDown(HWND bar, int part, bool down) {
    if (bar) SendMessage(bar, BTM_SETDOWN, static_cast<WPARAM>(part), down ? 1 : 0);
}

// The cast to 16 bits keeps the sign, so a result of 0xFFFF reads as -1, the same value as for a
// bar that does not exist.
int Clicked(HWND bar) {
    return bar ? static_cast<int16_t>(SendMessage(bar, BTM_GETCLICKED, 0, 0)) : -1;
}

// Takes its own locks, so the caller must have released its view. The colour is written back
// whatever the dialog returned; a result of -1 just holds back the notification.
void OnColourBar(HWND hwnd) {
    Locked s(hwnd);
    if (!s) return;
    // The dialog runs a loop of its own, in which the bar may go: it writes into a copy.
    uint32_t colour = s->colour;
    s.release();
    const int16_t chosen = COLORDIALOGBOX(GetActiveWindow(), &colour);
    // The window is looked up afresh, as the earlier state pointer can't be relied on after the
    // dialog's loop.
    Locked again(hwnd);
    if (!again) return;
    again->colour = colour;
    again.release();
    if (chosen != -1) iconbar::Notify(hwnd, ICBN_COLOR);
}

void OnBarClick(HWND hwnd, WORD id) {
    Locked s(hwnd);
    if (!s) return;
    WORD code = 0;
    switch (id) {
    case kIconStyleBarId:
    case kIconScriptBarId: {
        // Style and script bars share one style byte, so a click on either rebuilds it from both.
        // With the bold part and script part 1 down, it becomes kIconBold | kIconSubscript.
        uint8_t bits = IsDown(s->scriptBar, 0) ? kIconSuperscript : IsDown(s->scriptBar, 1) ? kIconSubscript : 0;
        for (int part = 0; part < 4; ++part)
            if (IsDown(s->styleBar, part)) bits |= kStyleOfPart[part];
        s->style = bits;
        code = ICBN_STYLE;
        break;
    }
    case kIconAlignmentBarId: {
        const int part = Clicked(s->alignmentBar);
        // A part outside the table leaves the stored alignment alone, though the parent is still
        // told.
        if (part >= 0 && part < 4) s->alignment = kAlignmentOfPart[part];
        code = ICBN_ALIGNMENT;
        break;
    }
    case kIconSpacingBarId: {
        const int part = Clicked(s->spacingBar);
        if (part >= 0 && part < 3) s->spacing = static_cast<uint8_t>(part);
        code = ICBN_SPACING;
        break;
    }
    case kIconMarksBarId:
        s->marks = IsDown(s->marksBar, 0) ? 1 : 0;
        code = ICBN_MARKS;
        break;
    case kIconTabKindBarId:
        s->tabKind = static_cast<uint8_t>(Clicked(s->tabKindBar) & 0xFF);
        code = ICBN_TABKIND;
        break;
    case kIconColourBarId:
        // OnColourBar locks the state itself and sends its own notification, hence the return.
        s.release();
        OnColourBar(hwnd);
        return;
    default: return;
    }
    // The value is already stored here, so a parent that asks for it during the notification gets
    // the new one.
    s.release();
    iconbar::Notify(hwnd, code);
}

// Sends messages just for the bits that differ: going from bold to bold and italic touches part 1
// alone.
void ShowStyle(IconBarState* s, uint8_t bits) {
    const uint8_t changed = bits ^ s->style;
    if (!changed) return;
    for (int part = 0; part < 4; ++part)
        if (changed & kStyleOfPart[part]) SetDown(s->styleBar, part, (bits & kStyleOfPart[part]) != 0);
    if (changed & (kIconSubscript | kIconSuperscript)) {
        if (bits & kIconSubscript) SetDown(s->scriptBar, 1, true);
        else if (bits & kIconSuperscript) SetDown(s->scriptBar, 0, true);
        else SetDown(s->scriptBar, (s->style & kIconSubscript) ? 1 : 0, false); // the part shown goes up
    }
    // Stored last, because the script branch above reads the old style to find which part to
    // raise.
    s->style = bits;
}

// A radio bar's value: the part that stands for it goes down and raises the others.
void ShowChoice(HWND bar, uint8_t* stored, uint8_t value, int part) {
    // With part -1, used for values that have no button, the value is stored and the buttons stay
    // as they are.
    if (value == *stored) return;
    if (part >= 0) SetDown(bar, part, true);
    *stored = value;
}

// A click on the bar in a window that is not active is taken without activating the window, and
// the click is posted again so that the bar still hears of it.
LRESULT OnMouseActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    // wParam is the top-level window above the bar; if it is active already, default handling will
    // do.
    if (static_cast<HWND>(wParam) == GetActiveWindow()) return DefWindowProc(hwnd, WM_MOUSEACTIVATE, wParam, lParam);
    if (static_cast<int16_t>(LOWORD(lParam)) == HTCLIENT) {
        MSG queued{};
        // Takes a waiting double click out of the queue, which would otherwise be handled besides
        // the message posted below.
        PeekMessage(&queued, hwnd, WM_LBUTTONDBLCLK, WM_LBUTTONDBLCLK, PM_REMOVE);
        PeekMessage(&queued, hwnd, WM_RBUTTONDBLCLK, WM_RBUTTONDBLCLK, PM_REMOVE);
        POINT pt{};
        GetCursorPos(&pt);
        // Mouse messages carry client coordinates, while GetCursorPos gives screen ones.
        ScreenToClient(hwnd, &pt);
        const WPARAM keys = GetKeyState(VK_MBUTTON) < 0   ? MK_MBUTTON
                            : GetKeyState(VK_RBUTTON) < 0 ? MK_RBUTTON
                                                          : MK_LBUTTON;
        // The high word of lParam is the mouse message that caused the activation request.
        PostMessage(hwnd, HIWORD(lParam), keys, MAKELPARAM(pt.x, pt.y));
    }
    return MA_NOACTIVATE;
}

LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Locked s(hwnd);
    if (!s) return 0;
    switch (msg) {
    case ICBM_SETSTYLE: ShowStyle(s.get(), static_cast<uint8_t>(wParam & 0xFF)); return 0;
    case ICBM_GETSTYLE: return s->style;
    case ICBM_SETALIGNMENT: {
        const uint8_t code = static_cast<uint8_t>(wParam & 0xFF);
        ShowChoice(s->alignmentBar, &s->alignment, code, code < 4 ? kPartOfAlignment[code] : -1);
        return 0;
    }
    case ICBM_GETALIGNMENT: return s->alignment;
    case ICBM_SETSPACING: {
        const uint8_t spacing = static_cast<uint8_t>(wParam & 0xFF);
        ShowChoice(s->spacingBar, &s->spacing, spacing, spacing < 3 ? spacing : -1);
        return 0;
    }
    case ICBM_GETSPACING: return s->spacing;
    case ICBM_SETTABKIND: {
        const uint8_t kind = static_cast<uint8_t>(wParam & 0xFF);
        ShowChoice(s->tabKindBar, &s->tabKind, kind, kind < 4 ? kind : -1);
        return 0;
    }
    case ICBM_GETTABKIND: return s->tabKind;
    case ICBM_SETMARKS:
        // Compares on or off alone, while the full value is stored: going from 1 to 2 sends the
        // button nothing, but ICBM_GETMARKS then returns 2.
        if ((wParam != 0) != (s->marks != 0)) SetDown(s->marksBar, 0, wParam != 0);
        s->marks = static_cast<uint16_t>(wParam);
        return 0;
    case ICBM_GETMARKS: return s->marks;
    case ICBM_GETCOLOR: return static_cast<LRESULT>(s->colour);
    case ICBM_SETCOLOR: s->colour = static_cast<uint32_t>(lParam); return 0;
    case ICBM_GETFONTSOURCE: return s->fontSource;
    case ICBM_GETFONT: {
        if (!lParam) return 0;
        auto* out = reinterpret_cast<FontRecord*>(lParam);
        // Without both boxes there is no description to give, so the caller's record is zeroed.
        if (s->nameBox && s->sizeBox) *out = s->font;
        else std::memset(out, 0, sizeof *out);
        return 0;
    }
    case ICBM_CLOSELISTS: {
        // Closing a list can send notifications back to the bar, so the handles are copied and the
        // lock dropped first. The size box is checked again because the first call may have ended
        // it.
        const HWND name = s->nameBox, size = s->sizeBox;
        s.release();
        if (name) SendMessage(name, CB_SHOWDROPDOWN, FALSE, 0);
        if (size && IsWindow(size)) SendMessage(size, CB_SHOWDROPDOWN, FALSE, 0);
        return 0;
    }
    case ICBM_SETFONT:
        s.release();
        if (lParam) iconbar::ShowFont(hwnd, wParam != 0, reinterpret_cast<const FontRecord*>(lParam));
        return 0;
    case ICBM_SETSIZETEXT:
        s.release();
        iconbar::ShowSizeText(hwnd, static_cast<int16_t>(wParam));
        return 0;
    case ICBM_RELOADFONTS:
        s.release();
        iconbar::RebuildLists(hwnd);
        return 0;
    case ICBM_NAMEKEY: s.release(); return iconbar::OnNameKey(hwnd, HIWORD(lParam));
    case ICBM_SIZEKEY: s.release(); return iconbar::OnSizeKey(hwnd, HIWORD(lParam));
    default: return 0;
    }
}

} // namespace

LRESULT VXICONBARWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    iconbar::LibrarySegment segment;
    // Numbers in this range that have no case end in OnMessage with 0 and don't reach
    // DefWindowProc.
    if (msg >= ICBM_SETSTYLE && msg <= ICBM_SETCOLOR) return OnMessage(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_CREATE: return OnCreate(hwnd);
    case WM_DESTROY: {
        Locked s(hwnd);
        // WM_DESTROY comes while the child windows still exist, so just the printer context goes
        // here; the state stays until WM_NCDESTROY, when the children are gone.
        if (s && s->printerIC) {
            DeleteDC(s->printerIC);
            s->printerIC = 0;
        }
        return 0;
    }
    case WM_NCDESTROY:
        OnNcDestroy(hwnd);
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: iconbar::PaintIconBar(hwnd); return 0;
    case WM_COMMAND:
        if (wParam == kIconNameBoxId) iconbar::OnNameBoxCommand(hwnd, HIWORD(lParam));
        else if (wParam == kIconSizeBoxId) iconbar::OnSizeBoxCommand(hwnd, HIWORD(lParam));
        else OnBarClick(hwnd, wParam);
        return 0;
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
        // The temporary view is destroyed at the end of the condition, so the state is unlocked
        // before Notify runs.
        if (Locked(hwnd)) iconbar::Notify(hwnd, ICBN_DBLCLK);
        return 0;
    case WM_MOUSEACTIVATE: return OnMouseActivate(hwnd, wParam, lParam);
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_MEASUREITEM: {
        auto* item = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item && item->CtlID == kIconNameBoxId) iconbar::MeasureNameItem(item);
        return 1;
    }
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->CtlID == kIconNameBoxId) iconbar::DrawNameItem(hwnd, item);
        return 1;
    }
    case WM_CTLCOLOR:
        if (HIWORD(lParam) != CTLCOLOR_LISTBOX) return 0;
        // The text background must match the brush returned, or the text would stand on blocks of
        // another colour. The brush is a stock object and needs no deleting.
        SetBkColor(static_cast<HDC>(wParam), RGB(255, 255, 255));
        return static_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_WININICHANGE: iconbar::OnWinIniChange(hwnd, reinterpret_cast<const char*>(lParam)); return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kw::rtc
