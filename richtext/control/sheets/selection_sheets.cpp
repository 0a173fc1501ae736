// The Selected Text and Bitmap sheets, and the choice of sheet for what is at the caret.
#include "richtext/control/input_fields.h"
#include "richtext/control/property_sheets.h"
#include "richtext/control/sheets/sheet_data.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Builds the property sheets for selected text and for a bitmap, and chooses which sheet suits the
// caret position. A builder reads the engine's current values into an RtcSheetData on its stack,
// adds pages and runs the sheet. RtcPageProc then drives each page through its step table: fill
// copies the data block to the controls, read copies them back, and the update callback sends the
// block to the engine. The update callbacks use only the data block and not the controls, so read
// has to run before them.
constexpr int kAlignment = 2006;
constexpr int kOriginal = 2012, kResizable = 2013, kKeepRatio = 2014, kWidth = 2016, kHeight = 2017,
              kX = 2018, kY = 2019;
constexpr int16_t kPictureKind = 6;

// List positions in the order they are added, and the engine's alignment each stands for.
const uint16_t kAlignmentItems[] = {kCentreString, kJustifyString, kLeftString, kRightString};
// Runs parallel to kAlignmentItems, so both arrays must be reordered together. Alignment 2 is
// found at position 0, which shows the centre string.
const uint16_t kAlignmentOfItem[] = {2, 3, 0, 1};

void FillSelectedText(HWND page, RtcSheetData* d) {
    EnableWindow(GetDlgItem(page, kAlignment), TRUE);
    for (uint16_t id : kAlignmentItems) RtcAddStringItem(page, kAlignment, d, id);
    // An alignment outside 0 to 3 matches no entry and leaves the list without a selection.
    for (int i = 0; i < 4; ++i)
        if (kAlignmentOfItem[i] == d->alignment) SendDlgItemMessage(page, kAlignment, CB_SETCURSEL, i, 0);
}

bool ReadSelectedText(HWND page, RtcSheetData* d) {
    const LRESULT position = SendDlgItemMessage(page, kAlignment, CB_GETCURSEL, 0, 0);
    // With nothing selected CB_GETCURSEL answers a negative value, and the alignment read from the
    // engine is kept.
    if (position >= 0 && position < 4) d->alignment = kAlignmentOfItem[position];
    RtcPainterNeedSave(d);
    return true;
}

const RtcPageSteps kSelectedTextSteps = {
    246, FillSelectedText, ReadSelectedText, &RtcSheetData::selectedTextUpdate, nullptr, nullptr};

// Size and offset are mutually exclusive: enabling one pair of edits greys the other.
void EnableSize(HWND page, bool size) {
    for (int id : {kWidth, kHeight}) EnableWindow(GetDlgItem(page, id), size);
    for (int id : {kX, kY}) EnableWindow(GetDlgItem(page, id), !size);
}

void FillBitmap(HWND page, RtcSheetData* d) {
    // The casts drop the sign before the unsigned display, so -1 appears as 65535 and ReadNumber
    // turns it back into -1.
    SetDlgItemInt(page, kWidth, static_cast<uint16_t>(d->pictureWidth), FALSE);
    SetDlgItemInt(page, kHeight, static_cast<uint16_t>(d->pictureHeight), FALSE);
    SetDlgItemInt(page, kX, static_cast<uint16_t>(d->pictureX), FALSE);
    SetDlgItemInt(page, kY, static_cast<uint16_t>(d->pictureY), FALSE);
    // Any option other than 0 and 1 selects the keep-ratio button, and ReadBitmap then stores it
    // as 2.
    const int radio = d->sizeOption == 0 ? kOriginal : d->sizeOption == 1 ? kResizable : kKeepRatio;
    CheckRadioButton(page, kOriginal, kKeepRatio, radio);
}

int16_t ReadNumber(HWND page, int id) {
    BOOL ok = FALSE;
    const UINT value = GetDlgItemInt(page, id, &ok, FALSE);
    // Text that is not a number, or an empty edit, counts as 0 and does not hold the user on the
    // page.
    return static_cast<int16_t>(ok ? value : 0);
}

bool ReadBitmap(HWND page, RtcSheetData* d) {
    d->pictureWidth = ReadNumber(page, kWidth);
    d->pictureHeight = ReadNumber(page, kHeight);
    d->pictureX = ReadNumber(page, kX);
    d->pictureY = ReadNumber(page, kY);
    d->sizeOption = IsDlgButtonChecked(page, kOriginal) ? 0 : IsDlgButtonChecked(page, kResizable) ? 1 : 2;
    return true;
}

BOOL BitmapCommand(HWND page, RtcSheetData*, WPARAM wParam, LPARAM) {
    // The whole of wParam is compared as the control id, so any notification from these buttons
    // switches the edits, not just a click.
    if (wParam == kOriginal) {
        EnableSize(page, false);
        return TRUE;
    }
    if (wParam == kResizable || wParam == kKeepRatio) {
        EnableSize(page, true);
        return TRUE;
    }
    return FALSE;
}

const RtcPageSteps kBitmapSteps = {245,           FillBitmap, ReadBitmap, &RtcSheetData::bitmapUpdate,
                                   BitmapCommand, nullptr};

LPARAM Pair(int16_t low, int16_t high) {
    // Going through uint16_t keeps a negative low half from spilling into the high one: Pair(-1,
    // 2) gives 0x0002FFFF.
    return static_cast<LPARAM>(MAKELONG(static_cast<uint16_t>(low), static_cast<uint16_t>(high)));
}

} // namespace

BOOL RTC_DLGSELECTEDTEXTPROC(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RtcPageProc(kSelectedTextSteps, page, msg, wParam, lParam);
}

BOOL RTC_DLGBITMAPPROC(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    return RtcPageProc(kBitmapSteps, page, msg, wParam, lParam);
}

int RTC_SELECTEDTEXTUPDATE(RtcSheetData* d) {
    SendMessage(d->engineWindow, VXM_SETALIGNMENT, d->alignment, 0);
    // Makes RtcRunSheet report success even if the sheet is cancelled afterwards. The need-save
    // call was already made in ReadSelectedText.
    d->applied = 1;
    return 1;
}

int RTC_BITMAPUPDATE(RtcSheetData* d) {
    SendMessage(d->engineWindow, VXM_SETPICTURESIZING, d->sizeOption, 0);
    // Horizontal values travel in the low word and vertical ones in the high word, the same layout
    // RtcShowBitmapSheet unpacks.
    SendMessage(d->engineWindow, VXM_SETPICTUREOFFSET, 0, Pair(d->pictureX, d->pictureY));
    SendMessage(d->engineWindow, VXM_SETPICTURESIZE, 0, Pair(d->pictureWidth, d->pictureHeight));
    RtcPainterNeedSave(d);
    d->applied = 1;
    return 1;
}

int16_t RtcShowSelectedTextSheet(HWND control) {
    RtcSheetBuild b;
    // The template passed here is also what makes the Font page work on the general background
    // colour instead of the input field one.
    if (!RtcBeginSheet(b, control, kSelectedTextPage)) return 0;
    b.data.selectedTextUpdate = RTC_SELECTEDTEXTUPDATE;
    b.data.alignment = static_cast<uint16_t>(SendMessage(b.data.engineWindow, VXM_GETALIGNMENT, 0, 0));
    RtcAddOwnPage(b, kSelectedTextPage, RTC_DLGSELECTEDTEXTPROC);
    RtcAddFontPage(b);
    return RtcRunSheet(b, kSelectedTextCaption);
}

int16_t RtcShowBitmapSheet(HWND control) {
    RtcSheetBuild b;
    if (!RtcBeginSheet(b, control, kBitmapPage)) return 0;
    RtcSheetData& d = b.data;
    d.bitmapUpdate = RTC_BITMAPUPDATE;
    d.sizeOption = static_cast<uint16_t>(SendMessage(d.engineWindow, VXM_GETPICTURESIZING, 0, 0));
    const auto size = static_cast<uint32_t>(SendMessage(d.engineWindow, VXM_GETPICTURESIZE, 0, 0));
    // The int16_t cast restores the sign of each half, so a word of 0xFFFF becomes -1.
    d.pictureWidth = static_cast<int16_t>(LOWORD(size));
    d.pictureHeight = static_cast<int16_t>(HIWORD(size));
    const auto offset = static_cast<uint32_t>(SendMessage(d.engineWindow, VXM_GETPICTUREOFFSET, 0, 0));
    d.pictureX = static_cast<int16_t>(LOWORD(offset));
    d.pictureY = static_cast<int16_t>(HIWORD(offset));
    RtcAddOwnPage(b, kBitmapPage, RTC_DLGBITMAPPROC);
    return RtcRunSheet(b, kBitmapCaption);
}

int16_t RtcShowSelectionSheet(HWND control) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return 0;
    const auto kind = static_cast<int16_t>(SendMessage(rec->engineWindow, VXM_GETCARETOBJECTKIND, 0, 0));
    // The record is looked up again because handling the message could have removed it; the
    // earlier pointer is not relied on.
    if (!(rec = RtcGetControlRecord(control))) return 0;
    // Kinds from kFirstInputFieldId upwards are themselves the field's number. This test comes
    // first, so a caret in a field opens the field's sheet even when text is selected.
    if (kind >= static_cast<int16_t>(kFirstInputFieldId)) {
        const RtcComputeDescription* compute = RtcInputFieldCompute(rec, static_cast<uint16_t>(kind));
        return compute && compute->expression ? RtcShowComputeSheet(control, kind)
                                              : RtcShowInputFieldSheet(control, kind);
    }
    // A selection outranks a picture, so the bitmap sheet opens only when the selection extent is
    // zero.
    if (SendMessage(rec->engineWindow, VXM_GETSELEXTENT, 0, 0)) return RtcShowSelectedTextSheet(control);
    if (kind == kPictureKind) return RtcShowBitmapSheet(control);
    return RtcShowControlSheet(control);
}

} // namespace kw::rtc
