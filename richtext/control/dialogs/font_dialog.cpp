/*
 * Shows the font dialog for the caller's record and edits that record in place while the dialog is
 * open. OnInit attaches the record to the window, allocates the enumeration context and lists the
 * faces, and OnDestroy releases what OnInit acquired. Picking or typing a face finds its source,
 * lists the sizes for the matching device and takes one of them. The size, style and colour
 * controls write straight into the record, and DrawSample then repaints the sample from it. The
 * list handlers share one enumeration context, locked anew for each message, and use list
 * positions as indexes into its face array.
 */
#include "richtext/control/dialogs/font_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "richtext/control/dialogs/colour_dialog.h"
#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/dialogs/font_units.h"
#include "richtext/store/module_data.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc {
namespace {

using namespace win16;

constexpr int kBold = 601, kColours = 602, kFaces = 603, kItalic = 604, kSample = 605, kSizes = 606;
constexpr int kStrikeOut = 607, kUnderline = 608, kScreenFonts = 609;
constexpr int kFirstBitmap = 20, kSampleText = 51;
// The limit itself is refused, so the largest size that can be typed is 507 quarter points, or
// 126.75 points.
constexpr int kMaxTypedQuarterPoints = 508; // 127 points

// The enumeration context, locked for one message.
class Context {
public:
    // A null record or a zero handle gives an empty context, so test it before using the arrow.
    // Locks nest: DrawSample takes its own while its caller still holds one, and each destructor
    // undoes only its own lock.
    explicit Context(const RtcFontDialogData* data)
        : handle_(data ? data->enumContext : 0),
          ctx_(handle_ ? static_cast<RtcFontEnumContext*>(LocalLock(handle_)) : nullptr) {}
    ~Context() {
        if (ctx_) LocalUnlock(handle_);
    }
    // A copy would unlock the block a second time when it was destroyed.
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    RtcFontEnumContext* operator->() const { return ctx_; }
    explicit operator bool() const { return ctx_ != nullptr; }
    RtcFontEnumContext* get() const { return ctx_; }

private:
    HLOCAL handle_;
    RtcFontEnumContext* ctx_;
};

// Both information contexts for the span of one message.
struct Devices {
    HDC display = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
    HDC printer = RtcPrinterIC();
    ~Devices() {
        if (printer) DeleteDC(printer);
        if (display) DeleteDC(display);
    }
    // Source 1 means the screen, and other values mean the printer. Without a printer context the
    // display stands in: source 0 gives the printer if there is one and the display if not.
    HDC For(uint16_t source) const { return source == 1 || !printer ? display : printer; }
};

// Items go in array order because FaceAt later takes the list position as the array index. A
// sorted list would pair names with the wrong source.
void FillFaceList(HWND hDlg, const RtcFontEnumContext* ctx) {
    const HWND combo = GetDlgItem(hDlg, kFaces);
    const bool visible = IsWindowVisible(hDlg);
    // Redrawing is held back only when the dialog is on screen. The list then has to be
    // invalidated at the end, because nothing was painted while it was being filled.
    if (visible) SendMessage(combo, WM_SETREDRAW, 0, 0);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    if (const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList))) {
        for (int i = 0; i < ctx->faceCount; ++i)
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(faces[i].name));
        GlobalUnlock(ctx->faceList);
    }
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    if (visible) {
        SendMessage(combo, WM_SETREDRAW, 1, 0);
        InvalidateRect(combo, nullptr, TRUE);
    }
}

// Keeps the selected position, not the selected size, across the refill. With position 5
// remembered and only four sizes now listed, the selection falls back to 0, as it does when
// nothing was selected. With no faces the list stays empty.
void FillSizeList(HWND hDlg, const RtcFontEnumContext* ctx) {
    const HWND combo = GetDlgItem(hDlg, kSizes);
    // Read before the reset, which clears the selection.
    const auto remembered = SendMessage(combo, CB_GETCURSEL, 0, 0);
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    if (!ctx->faceCount) return;
    RtcAddSizeItems(combo, ctx, RtcStandardSizes(ctx));
    const auto count = SendMessage(combo, CB_GETCOUNT, 0, 0);
    SendMessage(combo, CB_SETCURSEL, remembered >= 0 && remembered < count ? remembered : 0, 0);
}

void TakeFontSize(const RtcFontEnumContext* ctx, int position, FontRecord* record) {
    RtcTakeFontSize(ctx, position, record, RtcStandardSizes(ctx));
}

// Gives -1 when the field holds typed text that is not a selected item.
int SizePosition(HWND hDlg) {
    return static_cast<int>(SendDlgItemMessage(hDlg, kSizes, CB_GETCURSEL, 0, 0));
}

void DrawSample(HWND hDlg, const RtcFontDialogData* data) {
    const HWND sample = GetDlgItem(hDlg, kSample);
    // While the dialog is still hidden nothing is drawn; its WM_PAINT draws the sample later.
    if (!sample || !IsWindowVisible(hDlg)) return;
    // The field paints itself first, so that the sample lies over it.
    UpdateWindow(sample);
    Context ctx(data);
    LOGFONT lf = data->font.lf;
    if (ctx && data->source != 1) {
        // A height taken for the printer is in printer pixels and would look far too large on the
        // screen. The sign is dropped for the conversion and put back as negative, which asks for
        // character height without internal leading. Width 0 lets GDI choose one that suits the
        // new height.
        lf.lfHeight = static_cast<int16_t>(-RtcPixelsBetweenDevices(std::abs(lf.lfHeight), ctx->printerDpi, ctx->displayDpi));
        lf.lfWidth = 0;
    }
    const HFONT font = vm_font_create_indirect(&lf);
    const HDC dc = GetDC(sample);
    RECT r{};
    GetClientRect(sample, &r);
    // Leaves the control's one-pixel edge untouched when the white fill wipes out the previous
    // sample.
    InflateRect(&r, -1, -1);
    const HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    PatBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, PATCOPY);
    const HGDIOBJ oldFont = font ? SelectObject(dc, font) : 0;
    SetTextColor(dc, data->font.crColor);
    SetBkMode(dc, TRANSPARENT);
    char text[96] = {};
    LoadString(EngineModule().hInstance, kSampleText, text, sizeof text);
    DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_VCENTER);
    // The font must be out of the device context before it can be deleted, so the old objects go
    // back first.
    if (oldFont) SelectObject(dc, oldFont);
    SelectObject(dc, oldBrush);
    ReleaseDC(sample, dc);
    if (font) DeleteObject(font);
}

// Sizes of the face now in the record, listed, with the one at the list's selection taken.
void ShowSizesOf(HWND hDlg, RtcFontDialogData* data, RtcFontEnumContext* ctx, const char* face, bool takeSize) {
    Devices devices;
    // The context must know the source before the sizes are enumerated for it.
    ctx->source = data->source;
    RtcEnumSizes(hDlg, devices.For(data->source), ctx, face);
    FillSizeList(hDlg, ctx);
    // The position is read after the refill, which may have moved it to 0. OnInit passes false
    // when it shows a stored size, so that the list does not overwrite it.
    if (takeSize) TakeFontSize(ctx, SizePosition(hDlg), &data->font);
}

// Turns a failed search (-1), a failed lock or a position past the end into null. The result is
// valid only while the face list stays locked.
const RtcFaceEntry* FaceAt(const RtcFontEnumContext* ctx, const RtcFaceEntry* faces, int i) {
    return faces && i >= 0 && i < ctx->faceCount ? faces + i : nullptr;
}

// While typing, the list keeps its last selection; the typed text counts as a listed face only when
// it names one.
void OnFaceChange(HWND hDlg, RtcFontDialogData* data, WORD code) {
    Context ctx(data);
    if (!ctx) return;
    char face[33] = {};
    GetDlgItemText(hDlg, kFaces, face, sizeof face);
    // At CBN_SELCHANGE the edit field still holds the old text, so the list position decides.
    // While typing, the text itself is looked up.
    const int selected = code == CBN_SELCHANGE
                             ? static_cast<int>(SendDlgItemMessage(hDlg, kFaces, CB_GETCURSEL, 0, 0))
                             : RtcFindComboString(GetDlgItem(hDlg, kFaces), face);
    const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
    if (const RtcFaceEntry* entry = FaceAt(ctx.get(), faces, selected)) {
        std::memcpy(face, entry->name, sizeof entry->name);
        data->source = entry->source;
        SetDlgItemText(hDlg, kFaces, face);
    } else {
        // An unlisted name goes into the record as typed and the source stays as it was. Clearing
        // first and copying one byte less than the field holds keeps the name terminated, even
        // when 32 characters were typed.
        std::memset(data->font.lf.lfFaceName, 0, sizeof data->font.lf.lfFaceName);
        std::memcpy(data->font.lf.lfFaceName, face, std::min(std::strlen(face), sizeof data->font.lf.lfFaceName - 1));
    }
    // The entry is not used after this; the local copy of the name serves the size enumeration.
    if (faces) GlobalUnlock(ctx->faceList);
    ShowSizesOf(hDlg, data, ctx.get(), face, true);
    DrawSample(hDlg, data);
}

void OnSizeChange(HWND hDlg, RtcFontDialogData* data, WORD code) {
    Context ctx(data);
    if (!ctx) return;
    if (code == CBN_SELCHANGE && SizePosition(hDlg) >= 0) {
        TakeFontSize(ctx.get(), SizePosition(hDlg), &data->font);
    } else {
        char text[256] = {};
        GetDlgItemText(hDlg, kSizes, text, sizeof text);
        const int32_t q = RtcParseQuarterPoints(text);
        // Empty, unreadable or out-of-range text leaves the record and the sample alone, which
        // also covers a number that is only half typed.
        if (q <= 0 || q >= kMaxTypedQuarterPoints) return;
        // Comes before the two assignments below, so that the typed size and height have the last
        // word over the listed ones.
        TakeFontSize(ctx.get(), 0, &data->font);
        data->font.nSize = static_cast<int16_t>(q);
        Devices devices;
        if (data->source == 1 || !devices.printer) {
            data->font.lf.lfHeight = static_cast<int16_t>(RtcQuarterPointsToPixels(q, ctx->displayDpi));
        } else {
            data->font.lf.lfHeight = static_cast<int16_t>(RtcQuarterPointsToPixels(q, ctx->printerDpi));
            // The printer's real font decides the height. If its cell is 58 pixels high with 8 of
            // internal leading, -50 is stored. If the font cannot be created, the computed height
            // stays.
            if (const HFONT font = CreateFontIndirect(&data->font.lf)) {
                const HGDIOBJ old = SelectObject(devices.printer, font);
                TEXTMETRIC tm{};
                GetTextMetrics(devices.printer, &tm);
                SelectObject(devices.printer, old);
                DeleteObject(font);
                data->font.lf.lfHeight = static_cast<int16_t>(-(tm.tmHeight - tm.tmInternalLeading));
            }
        }
    }
    DrawSample(hDlg, data);
}

void OnScreenFonts(HWND hDlg, RtcFontDialogData* data) {
    // The handler flips the flag and sets the check mark from it, so the flag in the record is
    // what counts.
    data->screenFonts = data->screenFonts ? 0 : 1;
    CheckDlgButton(hDlg, kScreenFonts, data->screenFonts);
    Context ctx(data);
    if (!ctx) return;
    char face[33] = {};
    // The name is saved before the list is rebuilt, so that the same face can be found again at
    // its new position.
    GetDlgItemText(hDlg, kFaces, face, sizeof face);
    {
        // The inner block releases both device contexts before ShowSizesOf opens its own pair.
        Devices devices;
        RtcEnumFaces(hDlg, devices.display, devices.printer, ctx.get(), data->screenFonts != 0);
    }
    FillFaceList(hDlg, ctx.get());
    const int found = RtcFindComboString(GetDlgItem(hDlg, kFaces), face);
    const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
    if (const RtcFaceEntry* entry = FaceAt(ctx.get(), faces, found)) {
        SendDlgItemMessage(hDlg, kFaces, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        data->source = entry->source;
    } else if (const RtcFaceEntry* first = FaceAt(ctx.get(), faces, 0)) {
        data->source = 0;
        std::memcpy(face, first->name, sizeof first->name);
        SendDlgItemMessage(hDlg, kFaces, CB_SETCURSEL, 0, 0);
    }
    if (faces) GlobalUnlock(ctx->faceList);
    ShowSizesOf(hDlg, data, ctx.get(), face, false);
    TakeFontSize(ctx.get(), 0, &data->font);
    DrawSample(hDlg, data);
}

BOOL OnInit(HWND hDlg, RtcFontDialogData* data) {
    // Has to come first: later messages find the record only through the window.
    RtcSetDialogRecord(hDlg, data);
    data->controlFont = RtcSetDialogControlFont(hDlg);
    for (int i = 0; i < 6; ++i) data->bitmaps[i] = LoadBitmap(EngineModule().hInstance, MAKEINTRESOURCE(kFirstBitmap + i));
    // Zeroed memory leaves both list handles at 0 until they are filled, which is what OnDestroy
    // tests. If the allocation fails, the dialog still opens, with empty lists.
    data->enumContext = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(RtcFontEnumContext));
    Context ctx(data);
    const HWND colours = GetDlgItem(hDlg, kColours);
    if (ctx) {
        Devices devices;
        RtcEnumFaces(hDlg, devices.display, devices.printer, ctx.get(), data->screenFonts != 0);
    }
    if (ctx) FillFaceList(hDlg, ctx.get());
    CheckDlgButton(hDlg, kScreenFonts, data->screenFonts ? 1 : 0);
    const int colourPosition = RtcFillColourList(hDlg, colours, data->font.crColor);
    // These limits match the 256-byte and 33-byte buffers that the handlers read the text into.
    SendDlgItemMessage(hDlg, kSizes, CB_LIMITTEXT, 255, 0);
    SendDlgItemMessage(hDlg, kFaces, CB_LIMITTEXT, 32, 0);
    char face[33] = {};
    // The length search is bounded, so a face name that fills its field without a terminator is
    // still read correctly.
    std::memcpy(face, data->font.lf.lfFaceName, std::min(sizeof face - 1, strnlen(data->font.lf.lfFaceName, sizeof data->font.lf.lfFaceName)));
    if (ctx && data->font.nSize > 0 && face[0]) {
        const int found = RtcFindComboString(GetDlgItem(hDlg, kFaces), face);
        // Selecting an item replaces the edit text, so the stored name is written after it. An
        // unlisted face thus still shows its name, with nothing selected.
        SendDlgItemMessage(hDlg, kFaces, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
        if (const RtcFaceEntry* entry = FaceAt(ctx.get(), faces, found)) data->source = entry->source;
        if (faces) GlobalUnlock(ctx->faceList);
        SetDlgItemText(hDlg, kFaces, face);
        ShowSizesOf(hDlg, data, ctx.get(), face, false);
        char size[kRtcNumberTextSize];
        RtcFormatQuarterPoints(size, data->font.nSize);
        // The same order as for the face: the list selection first, then the text, so a stored
        // size missing from the list still appears in the field.
        const int listed = RtcFindComboString(GetDlgItem(hDlg, kSizes), size);
        SendDlgItemMessage(hDlg, kSizes, CB_SETCURSEL, static_cast<WPARAM>(listed), 0);
        SetDlgItemText(hDlg, kSizes, size);
        CheckDlgButton(hDlg, kStrikeOut, data->font.lf.lfStrikeOut ? 1 : 0);
        CheckDlgButton(hDlg, kItalic, data->font.lf.lfItalic ? 1 : 0);
        CheckDlgButton(hDlg, kUnderline, data->font.lf.lfUnderline ? 1 : 0);
        // Only a weight of exactly 700 counts as bold here; the bold button itself writes just 400
        // or 700.
        CheckDlgButton(hDlg, kBold, data->font.lf.lfWeight == 700 ? 1 : 0);
        RtcCentreDialog(GetParent(hDlg), hDlg);
        SendMessage(colours, LB_SETCURSEL, static_cast<WPARAM>(colourPosition), 0);
    } else {
        // Without a face the record stays as it was.
        if (ctx && ctx->faceCount) {
            const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
            if (const RtcFaceEntry* first = FaceAt(ctx.get(), faces, 0)) data->source = first->source;
            if (faces) GlobalUnlock(ctx->faceList);
            GetDlgItemText(hDlg, kFaces, face, sizeof face);
            std::memset(data->font.lf.lfFaceName, 0, sizeof data->font.lf.lfFaceName);
            std::memcpy(data->font.lf.lfFaceName, face, std::min(std::strlen(face), sizeof data->font.lf.lfFaceName - 1));
            ShowSizesOf(hDlg, data, ctx.get(), face, true);
        }
        RtcCentreDialog(GetParent(hDlg), hDlg);
        SendMessage(colours, LB_SETCURSEL, kRtcPaletteSize - 1, 0);
    }
    // Selecting a colour may have scrolled the list, so it is brought back to its first entry.
    SendMessage(colours, LB_SETTOPINDEX, 0, 0);
    InvalidateRect(colours, nullptr, TRUE);
    DrawSample(hDlg, data);
    return TRUE;
}

void OnDestroy(HWND hDlg, RtcFontDialogData* data) {
    if (data) {
        if (data->enumContext) {
            // The lock ends with this statement, before LocalFree, which cannot free a locked
            // block. The two lists are separate global blocks and must go while their handles can
            // still be read.
            if (Context ctx(data); ctx) {
                if (ctx->faceList) GlobalFree(ctx->faceList);
                if (ctx->sizeList) GlobalFree(ctx->sizeList);
            }
            LocalFree(data->enumContext);
            data->enumContext = 0;
        }
        if (data->controlFont) DeleteObject(data->controlFont);
        // The record belongs to the caller and outlives the dialog, so freed handles are zeroed in
        // it.
        data->controlFont = 0;
        for (uint16_t& bitmap : data->bitmaps) {
            if (bitmap) DeleteObject(bitmap);
            bitmap = 0;
        }
    }
    RtcRemoveDialogRecord(hDlg);
}

void DrawFace(const DRAWITEMSTRUCT* di, RtcFontDialogData* data) {
    if (di->itemID == 0xFFFF) return;
    Context ctx(data);
    if (!ctx) return;
    const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
    if (const RtcFaceEntry* entry = FaceAt(ctx.get(), faces, static_cast<int>(di->itemID))) {
        // Drawing has a side effect: painting the selected item also sets the record's source.
        if (di->itemState & ODS_SELECTED) data->source = entry->source;
        RtcDrawFaceItem(di, *entry, data->bitmaps);
    }
    if (faces) GlobalUnlock(ctx->faceList);
}

void ToggleByte(HWND hDlg, int id, uint8_t* byte, RtcFontDialogData* data) {
    *byte = *byte ? 0 : 1;
    CheckDlgButton(hDlg, id, *byte);
    DrawSample(hDlg, data);
}

BOOL OnCommand(HWND hDlg, RtcFontDialogData* data, WORD id, WORD code) {
    switch (id) {
    case IDOK:
        // The record is already up to date, so the result is all that tells OK from Cancel.
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        EndDialog(hDlg, 0);
        return TRUE;
    case kFaces:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) OnFaceChange(hDlg, data, code);
        return TRUE;
    case kSizes:
        if (code == CBN_SELCHANGE || code == CBN_EDITCHANGE) {
            OnSizeChange(hDlg, data, code);
        } else if (code == CBN_KILLFOCUS) {
            // Leaving the field rewrites the text in the standard number form. The record is not
            // touched, as it followed each edit.
            char text[256] = {}, shown[kRtcNumberTextSize];
            GetDlgItemText(hDlg, kSizes, text, sizeof text);
            SetDlgItemText(hDlg, kSizes, RtcFormatQuarterPoints(shown, RtcParseQuarterPoints(text)));
        }
        return TRUE;
    case kBold: {
        // The state read is the one from before the click, so a checked button means bold is being
        // switched off. This relies on a button that does not check itself; an automatic one would
        // invert the weight.
        const bool checked = IsDlgButtonChecked(hDlg, kBold) != 0;
        data->font.lf.lfWeight = checked ? 400 : 700;
        CheckDlgButton(hDlg, kBold, checked ? 0 : 1);
        DrawSample(hDlg, data);
        return TRUE;
    }
    case kItalic:
        ToggleByte(hDlg, id, &data->font.lf.lfItalic, data);
        return TRUE;
    case kUnderline:
        ToggleByte(hDlg, id, &data->font.lf.lfUnderline, data);
        return TRUE;
    case kStrikeOut:
        ToggleByte(hDlg, id, &data->font.lf.lfStrikeOut, data);
        return TRUE;
    case kScreenFonts:
        OnScreenFonts(hDlg, data);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

int16_t FONTDIALOGBOX(HWND owner, RtcFontDialogData* data) {
    return RtcRunDialog(owner, kFontDialog, FONTDLGPROC, data);
}

BOOL FONTDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    ext::DataSegmentScope segment(EngineModule().hInstance);
    // Handled before the lookup below, because the record arrives in lParam and is not attached to
    // the window yet.
    if (msg == WM_INITDIALOG) return OnInit(hDlg, reinterpret_cast<RtcFontDialogData*>(lParam));
    auto* data = RtcDialogRecordOf<RtcFontDialogData>(hDlg);
    BOOL result = FALSE;
    constexpr unsigned kGreyKinds = kGreyStaticsAndButtons | (1u << CTLCOLOR_LISTBOX);
    // Of the list boxes, only the colour list takes the grey background; others keep their default
    // colours.
    if (msg == WM_CTLCOLOR && HIWORD(lParam) == CTLCOLOR_LISTBOX && LOWORD(lParam) != GetDlgItem(hDlg, kColours))
        return FALSE;
    if (RtcGreyDialogMessage(hDlg, msg, wParam, lParam, kGreyKinds, &result)) return result;
    // Messages sent before OnInit attaches the record or after OnDestroy removes it get default
    // handling.
    if (!data) return FALSE;
    switch (msg) {
    case WM_COMMAND:
        return OnCommand(hDlg, data, wParam, HIWORD(lParam));
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mi->CtlID == kColours) {
            RtcMeasureColourItem(GetDlgItem(hDlg, kColours), mi);
            return TRUE;
        }
        if (mi->CtlID != kFaces) return FALSE;
        // Item 0xFFFF is the combo's edit field, one pixel taller than a list row. With base units
        // 16 high, the field gets 14 and each row 13.
        mi->itemHeight = static_cast<UINT>(HIWORD(GetDialogBaseUnits()) - (mi->itemID == 0xFFFF ? 2 : 3));
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (di->CtlID == kFaces) {
            DrawFace(di, data);
            return TRUE;
        }
        if (di->CtlID != kColours || di->itemID == 0xFFFF) return FALSE;
        // The colour is taken here, when its item is drawn as newly selected, and not in
        // OnCommand. The state is checked too, because the item losing the selection is also drawn
        // with ODA_SELECT.
        if ((di->itemAction & ODA_SELECT) && (di->itemState & ODS_SELECTED)) {
            data->font.crColor = static_cast<COLORREF>(di->itemData);
            RtcDrawColourItem(di);
            DrawSample(hDlg, data);
        } else if (di->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
            RtcDrawColourItem(di);
        }
        return TRUE;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps{};
        // The empty paint validates the window, without which WM_PAINT would keep coming. The
        // sample follows because it is drawn on a child control.
        BeginPaint(hDlg, &ps);
        EndPaint(hDlg, &ps);
        DrawSample(hDlg, data);
        return TRUE;
    }
    case WM_DESTROY:
        OnDestroy(hDlg, data);
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace kw::rtc
