// The preview panel: paper size and margins as decimal numbers, the page field and the page button,
// and its edit fields, which apply on Enter, restore on Escape and close the preview on Ctrl+F2.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/pages/pagination.h"
#include "richtext/print/preview/preview.h"
#include "richtext/print/preview/tool_button_setup.h"
#include "richtext/print/printer/line_metrics.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"

namespace kw::rtc {

using namespace win16;
using win16::ext::DialogItemTemplate;
using win16::ext::DialogTemplate;

namespace {

// Runs the dialog beside the previewed page: edits typed there become messages to the engine, and
// the monitor is repainted with the result. The subclassed edit fields turn Enter into the same
// EN_KILLFOCUS command that loss of focus sends, and Escape into PNN_CANCEL, so PanelCommand is
// the one way in for all of them. It finds the engine and preview blocks through two window
// properties set by InitPanel and locks them for the length of the command. A call into the engine
// can end with its window gone, so StillHasBlock is asked before the blocks or the monitor are
// used again.
constexpr WPARAM kKeyF2 = VK_F1 + 1;
constexpr DWORD kField = WS_VISIBLE | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
constexpr DWORD kLabel = WS_VISIBLE | SS_LEFT;
constexpr DWORD kGroup = WS_VISIBLE | BS_GROUPBOX;
// The order here is also the Tab order of the fields. InitPanel gathers at most three group boxes,
// so a fourth would not be sunk below its fields.
constexpr DialogItemTemplate kPanelItems[] = {
    {"Button", "Paper size:", static_cast<WORD>(-1), 4, 2, 80, 40, kGroup},
    {"Static", "Width", static_cast<WORD>(-1), 10, 16, 30, 8, kLabel},
    {"Edit", "", kPanelWidth, 10, 26, 32, 12, kField},
    {"Static", "Height", static_cast<WORD>(-1), 46, 16, 30, 8, kLabel},
    {"Edit", "", kPanelHeight, 46, 26, 32, 12, kField},
    {"Button", "Margins:", static_cast<WORD>(-1), 4, 44, 80, 66, kGroup},
    {"Static", "Left", static_cast<WORD>(-1), 10, 58, 24, 8, kLabel},
    {"Edit", "", kPanelLeft, 10, 68, 32, 12, kField},
    {"Static", "Right", static_cast<WORD>(-1), 46, 58, 30, 8, kLabel},
    {"Edit", "", kPanelRight, 46, 68, 32, 12, kField},
    {"Static", "Top", static_cast<WORD>(-1), 10, 84, 20, 8, kLabel},
    {"Edit", "", kPanelTop, 10, 94, 32, 12, kField},
    {"Static", "Bottom", static_cast<WORD>(-1), 46, 84, 32, 8, kLabel},
    {"Edit", "", kPanelBottom, 46, 94, 32, 12, kField},
    {"Button", "Page:", static_cast<WORD>(-1), 4, 112, 80, 55, kGroup},
    {"Edit", "", kPanelPage, 10, 126, 32, 12, kField},
    {"Static", "For current document", static_cast<WORD>(-1), 8, 145, 73, 8, kLabel},
    {"Static", "instance.", static_cast<WORD>(-1), 8, 153, 73, 8, kLabel},
    {kToolsButtonClass, "", kPanelButton, 44, 122, 38, 20, WS_VISIBLE | WS_TABSTOP | 0x16},
};

// The edit procedure that was in place before subclassing; VXPREVIEWEDITWNDFN passes on to it
// whatever it does not handle itself.
WNDPROC PanelEditProc = nullptr;

// Keeps a global block locked for a scope. With a null handle or a failed lock, as() gives null
// and the destructor unlocks nothing; copying is barred because two copies would unlock the same
// lock twice.
class Held {
public:
    explicit Held(HGLOBAL h) : h_(h), p_(h ? GlobalLock(h) : nullptr) {}
    ~Held() {
        if (p_) UnlockHeldBlock(h_);
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    template <class T> T* as() const { return static_cast<T*>(p_); }

private:
    HGLOBAL h_;
    void* p_;
};

// The first character of the user's sDecimal setting, read again on each call; a comma when the
// setting is missing or empty.
char DecimalSeparator() {
    char text[4] = {};
    GetProfileString("intl", "sDecimal", ",", text, sizeof text);
    return text[0] ? text[0] : ',';
}

bool ClassIs(HWND hwnd, const char* name) {
    char cls[32] = {};
    GetClassName(hwnd, cls, sizeof cls);
    return strcasecmp(cls, name) == 0;
}

// Clones the font of the first control at normal weight for the entry controls, while labels and
// frames keep the dialog's own font. The result is 0 when that control uses the system font, for
// which WM_GETFONT answers 0. The clone must outlive the controls, so it is deleted only at
// WM_NCDESTROY.
HFONT CreatePanelFont(HWND dlg) {
    const HWND first = GetWindow(dlg, GW_CHILD);
    if (!first) return 0;
    const auto font = static_cast<HFONT>(SendMessage(first, WM_GETFONT, 0, 0));
    LOGFONT lf{};
    if (!font || !GetObject(font, sizeof lf, &lf)) return 0;
    lf.lfWeight = FW_NORMAL;
    const HFONT normal = CreateFontIndirect(&lf);
    for (HWND child = first; child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassIs(child, "Edit") || ClassIs(child, "Listbox") || ClassIs(child, "Combobox"))
            SendMessage(child, WM_SETFONT, normal, 0);
    return normal;
}

// Returns the procedure replaced last. One value serves all the fields because they are of the
// same window class and so start with the same procedure.
WNDPROC SubclassPanelEdits(HWND dlg, WNDPROC proc) {
    WNDPROC previous = nullptr;
    for (HWND child = GetWindow(dlg, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassIs(child, "Edit"))
            previous = reinterpret_cast<WNDPROC>(SetWindowLong(child, GWL_WNDPROC, reinterpret_cast<LRESULT>(proc)));
    return previous;
}

// Part 0 steps back and part 1 forward, the numbers PageButton switches on. The bitmaps must be
// loaded before this runs, since the part size is that of the first bitmap plus 6 pixels each way.
void SetUpButton(HWND dlg, PreviewBlock* pb) {
    BITMAP bm{};
    GetObject(pb->hbmButtons[0], sizeof bm, &bm);
    const HGLOBAL h = GlobalAlloc(GHND, ToolButtonSetupSize(2));
    auto* setup = static_cast<ToolButtonSetup*>(GlobalLock(h));
    if (!setup) return;
    setup->count = 2;
    setup->style = 0x121;
    setup->partWidth = static_cast<uint16_t>(bm.bmWidth + 6);
    setup->partHeight = static_cast<uint16_t>(bm.bmHeight + 6);
    ToolButtonPartSetup* parts = ToolButtonSetupParts(setup);
    for (int i = 0; i < 2; ++i) {
        // Bitmaps come in pairs, enabled then disabled: part 1 takes numbers 2 and 3.
        parts[i].enabledBitmap = pb->hbmButtons[2 * i];
        parts[i].disabledBitmap = pb->hbmButtons[2 * i + 1];
        parts[i].bitmapPlacement = kButtonPlaceHCenter | kButtonPlaceVCenter;
        parts[i].textPlacement = kButtonPlaceHCenter | kButtonPlaceVCenter;
    }
    SendMessage(GetDlgItem(dlg, kPanelButton), BTM_SETUP, 0, reinterpret_cast<LPARAM>(setup));
    GlobalUnlock(h);
    GlobalFree(h);
}

BOOL InitPanel(HWND dlg, const PreviewPanelParams* params) {
    // The properties hold handles, not pointers, so each later message locks the blocks afresh.
    SetProp(dlg, "LOPARAM", params->hEngineBlock);
    SetProp(dlg, "HIPARAM", params->hPreviewBlock);
    Held engine(params->hEngineBlock), preview(params->hPreviewBlock);
    auto* pb = preview.as<PreviewBlock>();
    if (!engine.as<EngineBlock>() || !pb) return 1;
    pb->hfontPanel = CreatePanelFont(dlg);
    PanelEditProc = SubclassPanelEdits(dlg, VXPREVIEWEDITWNDFN);
    for (int i = 0; i < 4; ++i)
        pb->hbmButtons[i] = LoadBitmap(EngineModule().hInstance, MAKEINTRESOURCE(kPreviewBitmapFirst + i));
    SetUpButton(dlg, pb);
    RECT r{};
    GetWindowRect(dlg, &r);
    // The lower right corner in the preview's client coordinates, plus 1: a corner at screen (240,
    // 300) with the client origin at (100, 50) stores 141 and 251.
    POINT corner{r.right, r.bottom};
    ScreenToClient(GetParent(dlg), &corner);
    pb->panelRight = static_cast<int16_t>(corner.x + 1);
    pb->panelBottom = static_cast<int16_t>(corner.y + 1);
    // The group frames lie under the fields they hold.
    HWND groups[3] = {};
    int found = 0;
    // The frames are gathered first and moved afterwards, because sinking a window changes the
    // very sibling chain this loop follows. The low four style bits hold the button type.
    for (HWND child = GetWindow(dlg, GW_CHILD); child && found < 3; child = GetWindow(child, GW_HWNDNEXT))
        if (ClassIs(child, "Button") && (GetWindowLong(child, GWL_STYLE) & 0x0F) == BS_GROUPBOX)
            groups[found++] = child;
    for (int i = 0; i < found; ++i)
        SetWindowPos(groups[i], HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // Disabled fields take no input, so the paper size is shown here without being typed.
    EnableWindow(GetDlgItem(dlg, kPanelWidth), FALSE);
    EnableWindow(GetDlgItem(dlg, kPanelHeight), FALSE);
    return 1;
}

// UpdateWindow paints at once instead of when the queue is empty, so the page is drawn while the
// wait cursor still shows.
void Refresh(HWND monitor) {
    InvalidateRect(monitor, nullptr, TRUE);
    UpdateWindow(monitor);
}

void PageButton(HWND dlg, HWND engine, EngineBlock* b, PreviewBlock* pb) {
    EditState* es = &b->edit;
    switch (SendMessage(GetDlgItem(dlg, kPanelButton), BTM_GETCLICKED, 0, 0)) {
    case 0:
        if (es->wPage > 0) {
            StepBackOnePage(&b->doc, es, es->lpHeap);
            InvalidateRect(pb->hwndMonitor, nullptr, TRUE);
        }
        break;
    case 1:
        // wPage counts from 0: with three pages, wPage 2 is the last, and 2 + 1 < 3 stops the
        // step.
        if (es->wPage + 1u < es->wPageCount) {
            NextPage(engine, &b->doc, es, es->lpHeap, nullptr);
            // The monitor's handle is read from the preview block only if the engine survived the
            // page change.
            if (StillHasBlock(engine)) InvalidateRect(pb->hwndMonitor, nullptr, TRUE);
        }
        break;
    default: break;
    }
}

// The field shows page numbers from 1, while wPage counts from 0.
void PageField(HWND dlg, HWND engine, EngineBlock* b, PreviewBlock* pb, uint16_t code) {
    EditState* es = &b->edit;
    if (code == PNN_CANCEL) {
        SetDlgItemInt(dlg, kPanelPage, es->wPage + 1u, FALSE);
        return;
    }
    if (code != EN_KILLFOCUS) return;
    BOOL number = FALSE;
    // An empty field or one without a number reads as 0, which the backward loop takes to the
    // first page. From wPage 4, typing 3 steps back twice and ends at wPage 2.
    const UINT n = GetDlgItemInt(dlg, kPanelPage, &number, FALSE);
    // Enter followed by leaving the field sends the command twice; the second finds the page
    // already shown and stops here.
    if (n == es->wPage + 1u) return;
    const HCURSOR old = SetCursor(LoadCursor(0, IDC_WAIT));
    while (es->wPage + 1u > n && es->wPage > 0 && es->dwCaretLine > 0) StepBackOnePage(&b->doc, es, es->lpHeap);
    // Ends early when NextPage gives 0 or the engine is gone; the window is checked before the
    // condition reads the edit state again.
    while (es->wPage + 1u < n)
        if (!NextPage(engine, &b->doc, es, es->lpHeap, nullptr) || !StillHasBlock(engine)) break;
    if (StillHasBlock(engine)) Refresh(pb->hwndMonitor);
    SetCursor(old);
}

// The default stands for the bottom margin, so only ids from kPanelWidth to kPanelBottom may be
// passed; PanelCommand checks that range.
uint16_t PreviewBlock::*StoredOf(int item) {
    switch (item) {
    case kPanelWidth: return &PreviewBlock::paperWidth;
    case kPanelHeight: return &PreviewBlock::paperHeight;
    case kPanelLeft: return &PreviewBlock::leftMargin;
    case kPanelRight: return &PreviewBlock::rightMargin;
    case kPanelTop: return &PreviewBlock::topMargin;
    default: return &PreviewBlock::bottomMargin;
    }
}

// The messages that put an accepted value into the engine; false when it is refused.
bool ApplyMeasure(HWND engine, PreviewBlock* pb, int item, uint16_t v, HCURSOR* old) {
    // Copies keep the second message of a pair based on the values from before the first, even if
    // a paint in between refreshes the block.
    const uint16_t W = pb->paperWidth, H = pb->paperHeight, L = pb->leftMargin, T = pb->topMargin,
                   R = pb->rightMargin, B = pb->bottomMargin;
    const auto u16 = [](int value) { return static_cast<WPARAM>(static_cast<uint16_t>(value)); };
    // Runs only for an accepted value and before any message goes out, so a paint caused by the
    // messages already finds the values marked stale.
    const auto accept = [&] {
        *old = SetCursor(LoadCursor(0, IDC_WAIT));
        pb->fStale = 1;
    };
    switch (item) {
    case kPanelWidth:
        // An unchanged value is refused in every case, which spares a needless repagination. A new
        // paper width keeps both margins and alters the text: 9000 with margins of 1000 gives a
        // text width of 7000.
        if (v == W) return false;
        accept();
        SendMessage(engine, VXM_SETTEXTWIDTH, u16(v - L - R), 0);
        return true;
    case kPanelHeight:
        if (v == H) return false;
        accept();
        SendMessage(engine, VXM_SETTEXTHEIGHT, u16(v - T - B), 0);
        return true;
    case kPanelLeft:
        // The margin must leave some text width. With paper 8500 and right margin 1000 the limit
        // is 7500; a left margin of 1250 is sent together with text width 6250, so paper and right
        // margin stay as they are.
        if (v == L || v >= static_cast<uint16_t>(W - R)) return false;
        accept();
        SendMessage(engine, VXM_SETLEFTMARGIN, v, 0);
        SendMessage(engine, VXM_SETTEXTWIDTH, u16(W - R - v), 0);
        return true;
    case kPanelRight:
        // No message carries the right margin itself: it is what the paper has left after left
        // margin and text. Paper 8500, left 1000 and right 1500 send text width 6000.
        if (v == R || v >= static_cast<uint16_t>(W - L)) return false;
        accept();
        SendMessage(engine, VXM_SETTEXTWIDTH, u16(W - L - v), 0);
        return true;
    case kPanelTop:
        // Works as the left margin does, on the height: paper 11000, bottom 1000 and top 1500 give
        // a text height of 8500.
        if (v == T || v >= static_cast<uint16_t>(H - B)) return false;
        accept();
        SendMessage(engine, VXM_SETTOPMARGIN, v, 0);
        SendMessage(engine, VXM_SETTEXTHEIGHT, u16(H - B - v), 0);
        return true;
    default:
        // Like the right margin, the bottom one is expressed only through the text height.
        if (v == B || v >= static_cast<uint16_t>(H - T)) return false;
        accept();
        SendMessage(engine, VXM_SETTEXTHEIGHT, u16(H - T - v), 0);
        return true;
    }
}

void MeasureField(HWND dlg, HWND engine, PreviewBlock* pb, int item, uint16_t code) {
    uint16_t& stored = pb->*StoredOf(item);
    if (code == PNN_CANCEL) {
        SetMeasureText(dlg, item, stored);
        return;
    }
    if (code != EN_KILLFOCUS) return;
    HCURSOR old = 0;
    const uint32_t typed = GetMeasureText(dlg, item);
    uint16_t v = stored;
    // Values over 65535 and a zero paper size fall back to the stored value, while a zero margin
    // is allowed. Typing 65,5 gives 65500 and passes; 66 gives 66000 and does not.
    if (typed <= 0xFFFF && (typed != 0 || (item != kPanelWidth && item != kPanelHeight)))
        v = static_cast<uint16_t>(typed);
    if (!ApplyMeasure(engine, pb, item, v, &old)) v = stored;
    if (!StillHasBlock(engine)) return;
    // Written back after a refusal too, so the field shows the value in force in its two-decimal
    // form.
    SetMeasureText(dlg, item, v);
    if (pb->fStale) {
        // Pagination comes before the repaint, so the monitor draws the new page breaks.
        SendMessage(engine, VXM_PAGINATE, 0, 0);
        if (StillHasBlock(engine)) Refresh(pb->hwndMonitor);
    }
    if (old) SetCursor(old);
}

// Answers 1 in every case. The page button acts on any notification, while the fields look at the
// code.
BOOL PanelCommand(HWND dlg, WPARAM id, uint16_t code) {
    Held engineHeld(GetProp(dlg, "LOPARAM")), previewHeld(GetProp(dlg, "HIPARAM"));
    auto* b = engineHeld.as<EngineBlock>();
    auto* pb = previewHeld.as<PreviewBlock>();
    const HWND preview = GetParent(dlg);
    // A preview on its way out takes no more edits.
    if (!b || !pb || b->edit.hwndPreview != preview) return 1;
    const HWND engine = GetParent(preview);
    if (id == kPanelButton)
        PageButton(dlg, engine, b, pb);
    else if (id == kPanelPage)
        PageField(dlg, engine, b, pb, code);
    else if (id >= kPanelWidth && id <= kPanelBottom)
        MeasureField(dlg, engine, pb, static_cast<int>(id), code);
    return 1;
}

} // namespace

const DialogTemplate kPreviewPanelTemplate = {
    WS_CHILD | WS_VISIBLE | DS_SETFONT, 0, 0, 89, 180, nullptr, {8, "MS Sans Serif"},
    kPanelItems, sizeof kPanelItems / sizeof kPanelItems[0],
};

void StepBackOnePage(DocContext* doc, EditState* es, MemoryManager* heap) {
    LineRecord line;
    const uint32_t caret = PackPos(es->wCaretLineBlock, es->wCaretLineOffset);
    if (es->dwCaretLine == 0 || !ReadLineRecord(doc, heap, caret, &line)) return;
    const NumberedLine start = FindPageStart(doc, heap, {PackPos(line.wPrevBlock, line.wPrevOffset), es->dwCaretLine - 1});
    es->wCaretLineBlock = PosBlock(start.pos);
    es->wCaretLineOffset = PosOffset(start.pos);
    es->dwCaretLine = start.number;
    if (es->wPage > 0) --es->wPage;
}

// The fraction is in thousandths: 8 and 500 with two decimals give 8.50, then the point becomes
// the user's separator. The buffer's size is not checked, so the caller must provide room.
void FormatMeasure(char* buffer, uint16_t whole, uint16_t fraction, int decimals) {
    if (fraction == 0 && decimals == 0) {
        std::sprintf(buffer, "%d", whole);
    } else {
        const float value = static_cast<float>(whole) + static_cast<float>(fraction) / 1000.0f;
        std::sprintf(buffer, "%.*f", decimals, static_cast<double>(value));
    }
    if (char* dot = std::strchr(buffer, '.')) *dot = DecimalSeparator();
}

// Takes comma or point as separator, whatever the user's setting, and skips other characters, a
// minus sign included. The fraction is scaled to the given number of digits, and further digits
// are dropped: with 3 digits, 1,2567 gives 1 and 256. More than 4 digits could exceed the 16-bit
// fraction.
uint16_t ParseMeasure(const char* text, int digits, uint16_t* fraction) {
    uint32_t whole = 0, part = 0;
    int kept = 0;
    bool separated = false;
    for (const char* c = text; *c; ++c) {
        if (!separated && digits > 0 && (*c == ',' || *c == '.')) {
            separated = true;
        } else if (std::isdigit(static_cast<unsigned char>(*c))) {
            if (!separated) {
                // Capped at each digit, so a long number cannot wrap round to a small one.
                whole = std::min<uint32_t>(whole * 10 + static_cast<uint32_t>(*c - '0'), 0x10000);
            } else {
                part = part * 10 + static_cast<uint32_t>(*c - '0');
                if (++kept == digits) break;
            }
        }
    }
    // Short fractions are filled up: 1,5 with 3 digits turns 5 into 500.
    for (int i = kept; separated && i < digits; ++i) part *= 10;
    *fraction = separated ? static_cast<uint16_t>(part) : 0;
    return static_cast<uint16_t>(std::min<uint32_t>(whole, 0xFFFF));
}

void SetMeasureText(HWND dlg, int item, uint16_t value) {
    char text[32];
    FormatMeasure(text, static_cast<uint16_t>(value / 1000), static_cast<uint16_t>(value % 1000), 2);
    SetDlgItemText(dlg, item, text);
}

// At most 65535999, which fits in 32 bits, so an oversized entry stays recognisable to
// MeasureField. An empty field gives 0.
uint32_t GetMeasureText(HWND dlg, int item) {
    char text[30] = {};
    GetDlgItemText(dlg, item, text, sizeof text);
    uint16_t fraction = 0;
    const uint16_t whole = ParseMeasure(text, 3, &fraction);
    return static_cast<uint32_t>(whole) * 1000 + fraction;
}

BOOL VXPREVIEWPANELWNDFN(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: return InitPanel(dlg, reinterpret_cast<const PreviewPanelParams*>(lParam));
    case WM_COMMAND: return PanelCommand(dlg, wParam, HIWORD(lParam));
    case WM_ERASEBKGND: {
        RECT r{};
        GetClientRect(dlg, &r);
        FillRect(static_cast<HDC>(wParam), &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
        return 1;
    }
    case WM_CTLCOLOR: {
        const uint16_t kind = HIWORD(lParam);
        // Edit fields keep their default colours; labels and frames get the grey of the panel. The
        // brush is a stock object and is not deleted.
        if (kind != CTLCOLOR_STATIC && kind != CTLCOLOR_BTN) return 0;
        SetBkColor(static_cast<HDC>(wParam), RGB(192, 192, 192));
        return static_cast<BOOL>(GetStockObject(LTGRAY_BRUSH));
    }
    // The child controls are destroyed before this message arrives, so none still uses the font.
    // Properties have to be removed before the window ends.
    case WM_NCDESTROY: {
        Held preview(GetProp(dlg, "HIPARAM"));
        if (auto* pb = preview.as<PreviewBlock>()) {
            if (pb->hfontPanel) DeleteObject(pb->hfontPanel);
            pb->hfontPanel = 0;
        }
        RemoveProp(dlg, "LOPARAM");
        RemoveProp(dlg, "HIPARAM");
        return 0;
    }
    default: return 0;
    }
}

LRESULT VXPREVIEWEDITWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // Posted, not sent, so that it runs after the edit has dealt with the focus or click, which
    // would otherwise undo the selection.
    case WM_SETFOCUS: PostMessage(hwnd, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF)); break;
    // Keeps the dialog manager from taking Tab, Enter and Escape; in return Tab has to be moved by
    // hand below.
    case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
    case WM_KEYDOWN: {
        const HWND panel = GetParent(hwnd);
        if (wParam == kKeyF2 && GetKeyState(VK_CONTROL) < 0) {
            // The preview and this field are gone when ShowPreview answers.
            const HWND engine = GetParent(GetParent(panel));
            const HGLOBAL handle = GetWindowWord(engine, 0);
            if (auto* b = handle ? static_cast<EngineBlock*>(GlobalLock(handle)) : nullptr) {
                uint16_t result = 0;
                ShowPreview(engine, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, &result, 0);
                GlobalUnlock(handle);
            }
            // Returns without passing the key on, since the field's window no longer exists.
            return 0;
        }
        const auto id = static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID));
        switch (wParam) {
        // Moving the focus makes the edit send EN_KILLFOCUS, so Tab applies the value as well.
        case VK_TAB: SetFocus(GetNextDlgTabItem(panel, hwnd, GetKeyState(VK_SHIFT) < 0)); return 0;
        case VK_RETURN:
        case VK_ESCAPE:
            SendMessage(panel, WM_COMMAND, id, MAKELPARAM(hwnd, wParam == VK_RETURN ? EN_KILLFOCUS : PNN_CANCEL));
            // Applying a value can destroy the field, hence the test before its text is selected
            // again.
            if (IsWindow(hwnd)) SendMessage(hwnd, EM_SETSEL, 0, MAKELPARAM(0, 0xFFFF));
            return 0;
        default: break;
        }
        break;
    }
    case WM_CHAR:
        // The handled keys also arrive as characters, at which a single-line edit would beep.
        if (wParam == VK_ESCAPE || wParam == VK_TAB || wParam == VK_RETURN) return 0;
        break;
    default: break;
    }
    return CallWindowProc(PanelEditProc, hwnd, msg, wParam, lParam);
}

} // namespace kw::rtc
