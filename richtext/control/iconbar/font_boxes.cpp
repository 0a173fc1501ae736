// The icon bar's font-name and font-size boxes and the font description they build.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/font_units.h"
#include "richtext/control/iconbar/font_box_procs.h"
#include "richtext/control/iconbar/icon_bar_internal.h"
#include "richtext/store/module_data.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc::iconbar {

using namespace win16;

namespace {

// The size box starts 6 pixels after the name box: 6 + 120 + 6 = 132.
constexpr int kNameBoxX = 6, kNameBoxWidth = 120, kSizeBoxX = 132, kSizeBoxWidth = 60;
// 256 characters and their NUL.
constexpr int kTextRoom = 257;
constexpr int kFaceTextLimit = 32;
constexpr int16_t kMaxTypedQuarterPoints = 512; // below 128 points
constexpr int kDroppedNameWidth = 160, kDroppedNameHeight = 100;

struct Text {
    char text[kTextRoom] = {};
};

// `room` counts the NUL. A null window gives an empty text.
Text WindowText(HWND hwnd, int room = kTextRoom) {
    Text t;
    if (hwnd) GetWindowText(hwnd, t.text, std::min(room, kTextRoom));
    return t;
}

Text QuarterPointText(int32_t quarterPoints) {
    Text t;
    RtcFormatQuarterPoints(t.text, quarterPoints);
    return t;
}

// Raster sizes are the face's own; anything else offers the standard sizes, also when the face
// has no size at all.
bool Standard(const RtcFontEnumContext* ctx) {
    return !ctx->sizeCount || RtcStandardSizes(ctx);
}

// The first face whose whole name matches, case included, or -1 when there is none or the list
// cannot be locked.
int FindFace(const RtcFontEnumContext* ctx, const char* name) {
    const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
    if (!faces) return -1;
    int found = -1;
    for (int i = 0; i < ctx->faceCount && found < 0; ++i)
        if (!lstrcmp(faces[i].name, name)) found = i;
    GlobalUnlock(ctx->faceList);
    return found;
}

// Face `index`'s name and source flag; false when there is no such face.
bool FaceAt(const RtcFontEnumContext* ctx, int index, Text* name, uint16_t* source) {
    // Lets callers pass FindFace's -1 or a failed combo selection straight in. On false neither
    // output is written, so the caller's earlier values stand.
    if (index < 0 || index >= ctx->faceCount) return false;
    const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList));
    if (!faces) return false;
    if (name) {
        *name = Text{};
        std::memcpy(name->text, faces[index].name, strnlen(faces[index].name, sizeof faces[index].name));
    }
    if (source) *source = faces[index].source;
    GlobalUnlock(ctx->faceList);
    return true;
}

// Within one message, with its view locked; the box's redrawing is off while it changes when
// the bar is visible.
class Redraw {
public:
    Redraw(HWND bar, HWND box) : box_(IsWindowVisible(bar) ? box : 0) {
        if (!box_) return;
        // What is already waiting to be painted is drawn before redrawing goes off.
        UpdateWindow(box_);
        SendMessage(box_, WM_SETREDRAW, FALSE, 0);
    }
    ~Redraw() {
        // The box may have been destroyed in the meantime.
        if (!box_ || !IsWindow(box_)) return;
        SendMessage(box_, WM_SETREDRAW, TRUE, 0);
        // Nothing was painted while redrawing was off, so the whole box is drawn anew.
        InvalidateRect(box_, nullptr, TRUE);
    }
    Redraw(const Redraw&) = delete;
    Redraw& operator=(const Redraw&) = delete;

private:
    HWND box_;
};

void FillSizeBox(HWND hwnd, IconBarState* s, const RtcFontEnumContext* ctx) {
    // Read before the reset, which empties the edit field along with the list. The text then
    // selects its entry if the new face offers that size, and otherwise goes back as typed text.
    const Text remembered = WindowText(s->sizeBox);
    {
        Redraw redraw(hwnd, s->sizeBox);
        SendMessage(s->sizeBox, CB_RESETCONTENT, 0, 0);
        if (ctx->faceCount) RtcAddSizeItems(s->sizeBox, ctx, Standard(ctx));
    }
    const int found = RtcFindComboString(s->sizeBox, remembered.text);
    if (found >= 0) SendMessage(s->sizeBox, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    else SetWindowText(s->sizeBox, remembered.text);
}

void TakeSize(IconBarState* s, const RtcFontEnumContext* ctx, int position) {
    RtcTakeFontSize(ctx, position, &s->font, Standard(ctx));
}

// A size the list does not hold: the first entry's font at that size, in pixels of the face's
// device.
void TakeTypedSize(IconBarState* s, const RtcFontEnumContext* ctx, int16_t quarterPoints) {
    // Fills the whole description first; size and height are then overwritten, so this order must
    // stay.
    TakeSize(s, ctx, 0);
    s->font.nSize = quarterPoints;
    const int dpi = s->fontSource == 1 ? ctx->displayDpi : ctx->printerDpi;
    s->font.lf.lfHeight = static_cast<int16_t>(RtcQuarterPointsToPixels(quarterPoints, dpi));
}

// 511, which is 127.75 points, is the largest size accepted. 0, the reading of a text without
// digits, is refused.
bool InSizeRange(int16_t quarterPoints) {
    return quarterPoints > 0 && quarterPoints < kMaxTypedQuarterPoints;
}

// The sizes of `name` on the device of the face shown, into the size box.
void ListSizesOf(HWND hwnd, IconBarState* s, RtcFontEnumContext* ctx, const char* name) {
    ctx->source = s->fontSource;
    // Made only for a display face and deleted once the box is filled. The printer's context
    // belongs to the bar's state and is kept for later calls.
    const HDC display = s->fontSource == 1 ? CreateIC("DISPLAY", nullptr, nullptr, nullptr) : 0;
    RtcEnumSizes(hwnd, s->fontSource == 1 ? display : s->printerIC, ctx, name);
    FillSizeBox(hwnd, s, ctx);
    if (display) DeleteDC(display);
}

// The face named becomes the description's, with the size at the size box's selection.
void TakeFace(HWND hwnd, IconBarState* s, RtcFontEnumContext* ctx, const char* name) {
    // The size list must be that of the new face before TakeSize picks a position from it. With
    // nothing selected, the first entry is taken.
    ListSizesOf(hwnd, s, ctx, name);
    const auto position = SendMessage(s->sizeBox, CB_GETCURSEL, 0, 0);
    TakeSize(s, ctx, position < 0 ? 0 : static_cast<int>(position));
}

// y of a box of window height `height`, centred on the bars' first row.
int BoxTop(int height) {
    // With a bitmap 24 high and a box 20 high the top is (24 + 16) / 2 - 20 / 2 = 10. Without the
    // bitmap its height counts as 0.
    BITMAP info{};
    if (const HBITMAP first = Bitmap(1)) GetObject(first, sizeof info, &info);
    return (info.bmHeight + 16) / 2 - height / 2;
}

void PlaceBox(HWND box, int x, int width) {
    RECT window{}, client{};
    GetWindowRect(box, &window);
    GetClientRect(box, &client);
    MoveWindow(box, x, BoxTop(window.bottom - window.top), width, client.bottom, FALSE);
}

// Position and width are provisional: PlaceBox can centre the box only once its real height is
// known.
HWND MakeBox(HWND hwnd, DWORD style, int x, int width, uint16_t id) {
    return CreateWindow("ComboBox", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | style, x, 3, width, 100,
                        hwnd, id, EngineModule().hInstance, nullptr);
}

} // namespace

// The old context goes first, so the handle is 0 rather than stale when there is no printer or the
// new one cannot be made. It must run before the faces are listed, as they are enumerated on it.
void RenewPrinterIC(IconBarState* s) {
    if (s->printerIC) DeleteDC(s->printerIC);
    s->printerIC = 0;
    char driver[kVmPrinterNameSize] = {}, device[kVmPrinterNameSize] = {}, port[kVmPrinterNameSize] = {};
    HGLOBAL setup = 0;
    if (vm_printer_get(driver, device, port, &setup)) s->printerIC = CreateIC(driver, device, port, nullptr);
}

void CreateFontBoxes(HWND hwnd) {
    Locked s(hwnd);
    if (!s) return;
    s->boxFont = CreateFont(-10, 0, 0, 0, 100, 0, 0, 0, 0, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            FF_SWISS, "MS Sans Serif");
    s->nameBox = MakeBox(hwnd, CBS_OWNERDRAWFIXED | CBS_AUTOHSCROLL | CBS_HASSTRINGS, kNameBoxX, 0, kIconNameBoxId);
    if (s->nameBox) {
        SubclassBoxEdit(s->nameBox, VXICONNAMECOMBOWNDFN);
        SendMessage(s->nameBox, WM_SETFONT, s->boxFont, 0);
        // The dropped list is a window of its own, found while it shows.
        SendMessage(s->nameBox, CB_SHOWDROPDOWN, TRUE, 0);
        s->nameList = FindWindow("ComboLBox", nullptr);
        SendMessage(s->nameBox, CB_SHOWDROPDOWN, FALSE, 0);
        if (s->nameList) SubclassNameList(s->nameList);
        PlaceBox(s->nameBox, kNameBoxX, kNameBoxWidth);
    }
    RenewPrinterIC(s.get());
    s->sizeBox = MakeBox(hwnd, CBS_AUTOHSCROLL, kSizeBoxX, kSizeBoxWidth, kIconSizeBoxId);
    if (s->sizeBox) {
        SubclassBoxEdit(s->sizeBox, VXICONSIZECOMBOWNDFN);
        SendMessage(s->sizeBox, WM_SETFONT, s->boxFont, 0);
        RECT client{};
        GetClientRect(s->sizeBox, &client);
        PlaceBox(s->sizeBox, kSizeBoxX, client.right);
    }
    // Without both boxes there is no enumeration context, and the handlers that need one return
    // early.
    if (!s->nameBox || !s->sizeBox) return;
    // Zeroed, so the face count and the list handles start at 0 and the list procedure and
    // FreeFontBoxes can test them before the first enumeration.
    s->enumContext = LocalAlloc(LMEM_MOVEABLE | LMEM_ZEROINIT, sizeof(RtcFontEnumContext));
    if (!s->enumContext) return;
    // The list answers for the faces from the start, so that the box shows the first one.
    if (s->nameList) SetProp(s->nameList, "LOPARAM", s->enumContext);
    // RebuildLists takes its own lock on the state, so this one is given up first.
    s.release();
    RebuildLists(hwnd);
}

// Lists the faces again for display and printer, then the sizes of the first one. Runs at creation
// and after a change of the Windows settings.
void RebuildLists(HWND hwnd) {
    Locked s(hwnd);
    if (!s || !s->nameBox || !s->sizeBox) return;
    ContextView ctx(s->enumContext);
    if (!ctx) return;
    // An index into the old face list means nothing in the new one.
    ctx->selectedFace = -1;
    const HDC display = GetDC(hwnd);
    RtcEnumFaces(hwnd, display, s->printerIC, ctx.get(), true);
    ReleaseDC(hwnd, display);
    {
        Redraw redraw(hwnd, s->nameBox);
        SendMessage(s->nameBox, CB_RESETCONTENT, 0, 0);
        if (const auto* faces = static_cast<const RtcFaceEntry*>(GlobalLock(ctx->faceList))) {
            for (int i = 0; i < ctx->faceCount; ++i) {
                // The zeroed copy supplies the terminator that a name filling its whole array
                // lacks.
                Text name;
                std::memcpy(name.text, faces[i].name, strnlen(faces[i].name, sizeof faces[i].name));
                // The box is created without sorting, so each name lands at its face's index. The
                // name list's procedure and the selection handling depend on that.
                SendMessage(s->nameBox, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.text));
            }
            GlobalUnlock(ctx->faceList);
        }
    }
    SendMessage(s->nameBox, CB_SETCURSEL, 0, 0);
    const Text name = WindowText(s->nameBox, 256);
    uint16_t source = 0;
    FaceAt(ctx.get(), 0, nullptr, &source);
    ctx->source = source;
    RtcEnumSizes(hwnd, s->printerIC, ctx.get(), name.text);
    FillSizeBox(hwnd, s.get(), ctx.get());
    SendMessage(s->nameBox, CB_LIMITTEXT, kFaceTextLimit, 0);
}

// Follows a choice or typing in the name box. The face named becomes the description's and the
// size box is refilled for it; the owner hears only of a choice made without the arrow keys.
void OnNameBoxCommand(HWND hwnd, WORD code) {
    Locked s(hwnd);
    if (!s) return;
    if (code == CBN_DROPDOWN) {
        // Wider than the box itself, 160 against 120.
        if (s->nameList) MoveWindow(s->nameList, 0, 0, kDroppedNameWidth, kDroppedNameHeight, TRUE);
        return;
    }
    if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE) return;
    ContextView ctx(s->enumContext);
    if (!ctx || !s->nameBox || !s->sizeBox) return;
    Text name;
    if (code == CBN_SELCHANGE && ctx->faceCount) {
        // A failed query becomes negative here; FaceAt then refuses it and the box's text is used
        // instead.
        const int chosen = static_cast<int16_t>(SendMessage(s->nameBox, CB_GETCURSEL, 0, 0));
        ctx->selectedFace = static_cast<int16_t>(chosen);
        // Also sets fontSource, which decides in TakeFace below whether sizes come from the
        // display or the printer.
        if (FaceAt(ctx.get(), chosen, &name, &s->fontSource)) SetWindowText(s->nameBox, name.text);
        else name = WindowText(s->nameBox);
    } else {
        name = WindowText(s->nameBox);
        // A half-typed name matches no face and leaves the selected face as it was.
        if (const int found = FindFace(ctx.get(), name.text); found >= 0) ctx->selectedFace = static_cast<int16_t>(found);
    }
    TakeFace(hwnd, s.get(), ctx.get(), name.text);
    // Worked out now, because the state cannot be read after its release. Views and locks end
    // before Notify, since the owner may call back into functions that lock the state themselves.
    const bool tell = code == CBN_SELCHANGE && !s->arrowKey;
    ctx.release();
    s.release();
    if (tell) Notify(hwnd, ICBN_FACE);
}

void OnSizeBoxCommand(HWND hwnd, WORD code) {
    Locked s(hwnd);
    if (!s || !s->sizeBox) return;
    if (code == CBN_KILLFOCUS) {
        // Rewrites whatever was typed in the form the size list uses.
        SetWindowText(s->sizeBox, QuarterPointText(RtcParseSizeText(WindowText(s->sizeBox).text)).text);
        return;
    }
    if (code != CBN_SELCHANGE && code != CBN_EDITCHANGE) return;
    ContextView ctx(s->enumContext);
    if (!ctx || !s->nameBox) return;
    Text text;
    if (code == CBN_SELCHANGE) {
        const auto position = SendMessage(s->sizeBox, CB_GETCURSEL, 0, 0);
        // Entries of up to 256 characters fit with their NUL; a longer one is not fetched.
        if (position >= 0 && SendMessage(s->sizeBox, CB_GETLBTEXTLEN, static_cast<WPARAM>(position), 0) < kTextRoom)
            SendMessage(s->sizeBox, CB_GETLBTEXT, static_cast<WPARAM>(position), reinterpret_cast<LPARAM>(text.text));
        // At CBN_SELCHANGE the edit field still shows the previous text, and the parsing below
        // reads that field.
        SetWindowText(s->sizeBox, text.text);
    } else {
        // Normalised only for the comparison; the box is not rewritten while the user types.
        text = QuarterPointText(RtcParseSizeText(WindowText(s->sizeBox).text));
    }
    // A listed size takes its entry from the context. Any other is taken as typed if it is in
    // range, and otherwise the description keeps its size.
    const int listed = RtcFindComboString(s->sizeBox, text.text);
    if (listed >= 0) {
        TakeSize(s.get(), ctx.get(), listed);
    } else if (const int16_t q = RtcParseSizeText(WindowText(s->sizeBox).text); InSizeRange(q)) {
        TakeTypedSize(s.get(), ctx.get(), q);
    }
    const bool tell = code == CBN_SELCHANGE && !s->arrowKey;
    ctx.release();
    s.release();
    if (tell) Notify(hwnd, ICBN_SIZE);
}

// Tab and Return commit the name in the box and report it, and Tab then moves on to the size box.
// Any other key reported here, such as Escape, just ends the arrow-key state.
LRESULT OnNameKey(HWND hwnd, int key) {
    Locked s(hwnd);
    if (!s) return 0;
    s->arrowKey = 0;
    if (key != VK_TAB && key != VK_RETURN) return 0;
    ContextView ctx(s->enumContext);
    if (!ctx || !s->nameBox || !s->sizeBox) return 0;
    const Text name = WindowText(s->nameBox);
    // -1 for a name the list lacks. fontSource then stays as it was, and the sizes are asked for
    // under the typed name.
    const int found = FindFace(ctx.get(), name.text);
    ctx->selectedFace = static_cast<int16_t>(found);
    FaceAt(ctx.get(), found, nullptr, &s->fontSource);
    SendMessage(s->nameBox, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
    TakeFace(hwnd, s.get(), ctx.get(), name.text);
    // Copied because the state is released before the focus moves.
    const HWND sizeBox = s->sizeBox;
    ctx.release();
    s.release();
    Notify(hwnd, ICBN_FACE);
    // The notification may have destroyed the bar and its boxes.
    if (key == VK_TAB && IsWindow(sizeBox)) SetFocus(sizeBox);
    return 0;
}

// Tab goes back to the name box without taking the size; Return commits it.
LRESULT OnSizeKey(HWND hwnd, int key) {
    Locked s(hwnd);
    if (!s) return 0;
    s->arrowKey = 0;
    if (key == VK_TAB) {
        const HWND nameBox = s->nameBox;
        s.release();
        if (nameBox) SetFocus(nameBox);
        return 0;
    }
    if (key != VK_RETURN) return 0;
    ContextView ctx(s->enumContext);
    if (!ctx || !s->nameBox || !s->sizeBox) return 0;
    const HWND sizeBox = s->sizeBox;
    const Text typed = WindowText(sizeBox);
    const int16_t q = RtcParseSizeText(typed.text);
    const Text shown = QuarterPointText(q);
    const int listed = RtcFindComboString(sizeBox, shown.text);
    if (listed >= 0) {
        TakeSize(s.get(), ctx.get(), listed);
        ctx.release();
        s.release();
        Notify(hwnd, ICBN_SIZE);
        return 0;
    }
    // Too large, zero or unreadable: the user hears a beep and stays in the box, with the text and
    // the description unchanged.
    if (!InSizeRange(q)) {
        ctx.release();
        s.release();
        MessageBeep(0);
        SetFocus(sizeBox);
        return 0;
    }
    // Redrawing stays off across the notification, so that the box is painted once at the end if
    // it still exists.
    SendMessage(sizeBox, WM_SETREDRAW, FALSE, 0);
    SetWindowText(sizeBox, shown.text);
    TakeTypedSize(s.get(), ctx.get(), q);
    ctx.release();
    s.release();
    Notify(hwnd, ICBN_SIZE);
    if (IsWindow(sizeBox)) {
        SendMessage(sizeBox, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(sizeBox, nullptr, TRUE);
    }
    return 0;
}

// Shows a given font in both boxes and makes it the description. Nothing is notified, as the font
// comes from outside the bar.
void ShowFont(HWND hwnd, bool printerFont, const FontRecord* record) {
    Locked s(hwnd);
    if (!s || !s->nameBox || !s->sizeBox) return;
    ContextView ctx(s->enumContext);
    if (!ctx) return;
    s->font = *record;
    // A record without a size gets one from its pixel height at the device's resolution. lfHeight
    // can be negative, hence the absolute value.
    if (s->font.nSize == 0)
        s->font.nSize = static_cast<int16_t>(
            RtcPixelsToQuarterPoints(std::abs(s->font.lf.lfHeight), printerFont ? ctx->printerDpi : ctx->displayDpi));
    Text face;
    std::memcpy(face.text, s->font.lf.lfFaceName, strnlen(s->font.lf.lfFaceName, sizeof s->font.lf.lfFaceName - 1));
    if (ctx->faceCount) {
        const int found = FindFace(ctx.get(), face.text);
        ctx->selectedFace = static_cast<int16_t>(found);
        // A face the list lacks counts as one of the device the caller named.
        if (!FaceAt(ctx.get(), found, nullptr, &s->fontSource)) s->fontSource = printerFont ? 0 : 1;
        SendMessage(s->nameBox, CB_SETCURSEL, static_cast<WPARAM>(found), 0);
        // Selecting -1 empties the edit field, so the name is written after the selection and an
        // unlisted face still shows.
        SetWindowText(s->nameBox, face.text);
    }
    ListSizesOf(hwnd, s.get(), ctx.get(), face.text);
    const Text size = QuarterPointText(s->font.nSize);
    const int listed = RtcFindComboString(s->sizeBox, size.text);
    if (listed >= 0) SendMessage(s->sizeBox, CB_SETCURSEL, static_cast<WPARAM>(listed), 0);
    // Written whether or not the size is listed, so that an odd size shows as well.
    SetWindowText(s->sizeBox, size.text);
}

// Changes the shown text alone; the list's selection and the font description stay.
void ShowSizeText(HWND hwnd, int16_t quarterPoints) {
    Locked s(hwnd);
    if (s && s->sizeBox) SetWindowText(s->sizeBox, QuarterPointText(quarterPoints).text);
}

void OnWinIniChange(HWND hwnd, const char* section) {
    // The default printer is kept in the "windows" section of win.ini, so changes to other
    // sections do not matter here.
    if (!section || lstrcmpi(section, "windows") != 0) return;
    Locked s(hwnd);
    if (!s) return;
    RenewPrinterIC(s.get());
    // As in CreateFontBoxes, the lock ends before RebuildLists takes its own.
    s.release();
    RebuildLists(hwnd);
}

// Handles are zeroed as they are freed, so a second call finds nothing to do. The windows
// themselves are not destroyed here.
void FreeFontBoxes(IconBarState* s) {
    if (s->boxFont) DeleteObject(s->boxFont);
    s->boxFont = 0;
    if (s->printerIC) DeleteDC(s->printerIC);
    s->printerIC = 0;
    if (!s->enumContext) return;
    {
        // Lives in its own block so that the view has ended before the context's memory is freed
        // below.
        ContextView ctx(s->enumContext);
        if (ctx && ctx->faceList) GlobalFree(ctx->faceList);
        if (ctx && ctx->sizeList) GlobalFree(ctx->sizeList);
    }
    LocalFree(s->enumContext);
    s->enumContext = 0;
}

} // namespace kw::rtc::iconbar
