/*
 * Places dialogs, sets their fonts, converts their numbers and keeps the record each one works on.
 * Numbers travel as an integer part and a fraction of the same sign; thousandths are split and
 * joined on top of that pair. A record enters through RtcRunDialog, is stored by the dialog
 * procedure when it starts, and has to be removed when the window is destroyed.
 */
#include "richtext/control/dialogs/dialog_shared.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "richtext/store/module_data.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc {

using namespace win16;

char RtcDecimalSeparator() {
    char text[8] = {};
    GetProfileString("intl", "sDecimal", ",", text, sizeof text);
    // The default covers only a missing entry; one that is present but empty leaves the text
    // empty.
    return text[0] ? text[0] : ',';
}

void RtcCentreDialog(HWND reference, HWND dialog) {
    RECT own{};
    GetWindowRect(dialog, &own);
    const int halfWidth = (own.right - own.left) / 2, halfHeight = (own.bottom - own.top) / 2;
    const HDC screenDc = GetDC(0);
    const int screenWidth = GetDeviceCaps(screenDc, HORZRES), screenHeight = GetDeviceCaps(screenDc, VERTRES);
    ReleaseDC(0, screenDc);
    RECT ref{};
    if (reference) GetWindowRect(reference, &ref);
    if (IsRectEmpty(&ref)) ref = {0, 0, static_cast<int16_t>(screenWidth), static_cast<int16_t>(screenHeight)};
    int centreX = (ref.left + ref.right) / 2, centreY = (ref.top + ref.bottom) / 2;
    // The right and bottom limits come first and zero last, so a dialog larger than the screen
    // still shows its top left corner. With a screen of 640, a width of 400 and a centre at 560,
    // the centre moves to 440 and the left edge to 240.
    if (centreX + halfWidth > screenWidth) centreX = screenWidth - halfWidth;
    if (centreY + halfHeight > screenHeight) centreY = screenHeight - halfHeight;
    const int left = std::max(0, centreX - halfWidth), top = std::max(0, centreY - halfHeight);
    MoveWindow(dialog, left, top, own.right - own.left, own.bottom - own.top, FALSE);
    ShowWindow(dialog, SW_SHOW);
    UpdateWindow(dialog);
}

// Answers 0 and changes nothing when there is no child, no font to copy or no new font. The
// controls go on using the new font, so it must outlive them.
HFONT RtcSetDialogControlFont(HWND dialog) {
    const HWND first = GetWindow(dialog, GW_CHILD);
    if (!first) return 0;
    const auto dialogFont = static_cast<HFONT>(SendMessage(first, WM_GETFONT, 0, 0));
    LOGFONT lf{};
    if (!dialogFont || !GetObject(dialogFont, sizeof lf, &lf)) return 0;
    lf.lfWeight = 400;
    const HFONT font = vm_font_create_indirect(&lf);
    if (!font) return 0;
    for (HWND child = first; child; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[40] = {};
        GetClassName(child, name, 40);
        if (!lstrcmpi(name, "Edit") || !lstrcmpi(name, "Listbox") || !lstrcmpi(name, "Combobox"))
            SendMessage(child, WM_SETFONT, font, 0);
    }
    return font;
}

// Compares the whole text with case, where CB_FINDSTRING would accept a prefix in either case.
int RtcFindComboString(HWND combo, const char* text) {
    const int count = static_cast<int>(SendMessage(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const auto length = SendMessage(combo, CB_GETLBTEXTLEN, i, 0);
        if (length < 0) continue;
        std::string item(static_cast<size_t>(length) + 1, '\0');
        SendMessage(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()));
        if (!lstrcmp(item.c_str(), text)) return i;
    }
    return -1;
}

int32_t RtcParseInt(const char* text) {
    while (*text == ' ' || *text == '\t' || *text == '\n') ++text;
    bool negative = false;
    if (*text == '-') {
        negative = true;
        ++text;
    }
    // Unsigned arithmetic makes too long a number wrap instead of overflowing, and lets
    // -2147483648 come out exactly.
    uint32_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
    return static_cast<int32_t>(negative ? 0u - value : value);
}

// Characters other than digits, minus and separator are skipped. Reading stops once the wanted
// fraction digits are in, so further ones are cut off, not rounded.
int32_t RtcParseDecimal(const char* text, int digits, int32_t* fraction) {
    const char separator = RtcDecimalSeparator();
    std::string number;
    bool negative = false, separated = false;
    int32_t fractionValue = 0;
    int fractionDigits = 0;
    for (const char* p = text; *p && !(separated && fractionDigits >= digits); ++p) {
        if (*p == '-') {
            negative = true;
            if (!separated) number += '-';
        } else if (*p >= '0' && *p <= '9') {
            if (separated) {
                fractionValue = fractionValue * 10 + (*p - '0');
                ++fractionDigits;
            } else {
                number += *p;
            }
        } else if (digits > 0 && !separated && *p == separator) {
            separated = true;
        }
    }
    const int32_t integer = vm_str_to_long(number.c_str());
    if (separated) {
        // Missing digits count as zeros: with a comma as separator and three digits wanted,
        // "-1,25" gives 25, then 250, then -250 beside an integer part of -1.
        for (int i = fractionDigits; i < digits; ++i) fractionValue *= 10;
        if (negative) fractionValue = -fractionValue;
    } else {
        fractionValue = 0;
    }
    if (fraction) *fraction = fractionValue;
    return integer;
}

char* RtcFormatDecimal(char* out, int32_t integer, int32_t fraction, int digits) {
    if (fraction == 0 && digits == 0) {
        std::snprintf(out, kRtcNumberTextSize, "%ld", static_cast<long>(integer));
        return out;
    }
    int64_t magnitude = fraction;
    const char* sign = "";
    // The integer part shows its own minus unless it is zero: with three digits, 0 and -250 give
    // "-0,250", while -1 and -250 give "-1,250".
    if (magnitude < 0) {
        if (integer == 0) sign = "-";
        magnitude = -magnitude;
    }
    std::snprintf(out, kRtcNumberTextSize, "%s%ld%c%0*lld", sign, static_cast<long>(integer), RtcDecimalSeparator(),
                  digits, static_cast<long long>(magnitude));
    return out;
}

void RtcShowThousandthsText(HWND dialog, int id, int32_t thousandths) {
    char text[kRtcNumberTextSize];
    // Division truncates towards zero, so both parts keep the sign: -1250 splits into -1 and -250.
    SetDlgItemText(dialog, id, RtcFormatDecimal(text, thousandths / 1000, thousandths % 1000, 3));
}

int32_t RtcReadThousandthsText(HWND dialog, int id) {
    char text[30] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    int32_t fraction = 0;
    const int32_t integer = RtcParseDecimal(text, 3, &fraction);
    return static_cast<int32_t>(static_cast<uint32_t>(integer) * 1000u + static_cast<uint32_t>(fraction));
}

int32_t RtcParseQuarterPoints(const char* text) {
    int32_t hundredths = 0;
    const int32_t points = RtcParseDecimal(text, 2, &hundredths);
    // Rounds to the nearest quarter, and 88 or more carries into the next point: 12,30 gives 12 *
    // 4 + 1 = 49 and 12,90 gives 52.
    const int32_t step = hundredths < 13 ? 0 : hundredths < 38 ? 1 : hundredths < 63 ? 2 : hundredths < 88 ? 3 : 4;
    return static_cast<int32_t>(static_cast<uint32_t>(points) * 4u + static_cast<uint32_t>(step));
}

char* RtcFormatQuarterPoints(char* out, int32_t quarterPoints) {
    // Whole points are written bare and others with two decimals: 48 gives "12", 49 gives "12,25".
    if (quarterPoints % 4 == 0)
        std::snprintf(out, kRtcNumberTextSize, "%ld", static_cast<long>(quarterPoints / 4));
    else
        std::snprintf(out, kRtcNumberTextSize, "%ld%c%ld", static_cast<long>(quarterPoints / 4), RtcDecimalSeparator(),
                      static_cast<long>(std::labs(quarterPoints % 4) * 25));
    return out;
}

// The record reaches `proc` as the lParam of WM_INITDIALOG and has to live until the dialog ends.
int16_t RtcRunDialog(HWND owner, uint16_t templateId, DLGPROC proc, void* record) {
    return static_cast<int16_t>(DialogBoxParam(EngineModule().hInstance, MAKEINTRESOURCE(templateId), owner, proc,
                                               reinterpret_cast<LPARAM>(record)));
}

namespace {

std::map<HWND, void*>& Records() {
    static std::map<HWND, void*> records;
    return records;
}

} // namespace

void RtcSetDialogRecord(HWND dialog, void* record) {
    const auto address = reinterpret_cast<uintptr_t>(record);
    Records()[dialog] = record;
    SetProp(dialog, "LOPARAM", static_cast<HANDLE>(address & 0xFFFF));
    SetProp(dialog, "HIPARAM", static_cast<HANDLE>((address >> 16) & 0xFFFF));
}

// Null until a record is stored, so messages ahead of WM_INITDIALOG get none.
void* RtcDialogRecord(HWND dialog) {
    const auto found = Records().find(dialog);
    return found == Records().end() ? nullptr : found->second;
}

// Has to run while the window still exists, as in WM_DESTROY: its properties must go before it
// does, and a reused handle would otherwise find the old record.
void RtcRemoveDialogRecord(HWND dialog) {
    Records().erase(dialog);
    RemoveProp(dialog, "LOPARAM");
    RemoveProp(dialog, "HIPARAM");
}

bool RtcGreyDialogMessage(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam, unsigned kinds, BOOL* result) {
    const auto grey = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    if (msg == WM_ERASEBKGND) {
        RECT client{};
        GetClientRect(dialog, &client);
        FillRect(static_cast<HDC>(wParam), &client, grey);
        *result = TRUE;
        return true;
    }
    if (msg == WM_CTLCOLOR && HIWORD(lParam) < 16 && (kinds & (1u << HIWORD(lParam)))) {
        // Text is painted on this background colour, so it must match the brush that fills the
        // rest of the control.
        SetBkColor(static_cast<HDC>(wParam), 0xC0C0C0);
        *result = static_cast<BOOL>(grey);
        return true;
    }
    return false;
}

} // namespace kw::rtc
