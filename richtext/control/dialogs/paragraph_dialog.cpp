/*
 * Runs a dialog that edits the alignment, spacing, indents and tab stops of an engine window
 * through messages. On WM_INITDIALOG the resources are created and ReadEngine copies the engine's
 * state into the controls and a tab table in global memory. The commands then change just the
 * controls and that table; OK sends the result back through WriteEngine, while Cancel sends
 * nothing. Combo box item i belongs to table entry i and the combo box holds the sole count of
 * tabs, so both have to change together. WM_DESTROY releases the table, font and bitmaps.
 */
#include "richtext/control/dialogs/paragraph_dialog.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {
namespace {

using namespace win16;

constexpr int kLeft = 1801, kRight = 1802, kFirstLine = 1803;
constexpr int kAlignFirst = 1804, kAlignLast = 1807;
constexpr int kDelete = 1808, kAdd = 1809, kDeleteAll = 1810;
constexpr int kKindFirst = 1811, kKindLast = 1814;
constexpr int kStandardTab = 1815, kTabs = 1816;
constexpr int kSpacingFirst = 1817, kSpacingLast = 1819;
constexpr int kFirstTabBitmap = 26;
constexpr uint8_t kLeftIndent = 6, kRightIndent = 7, kFirstIndent = 9;
constexpr int kRulerEntry = 10, kRulerHead = 2;

// The tab kind of each tab-type button, from 1811 on.
constexpr uint8_t kButtonKinds[] = {0, 1, 3, 2};

// Maps a kind to its button by its place in kButtonKinds: kind 3 sits at index 2, so button 1813.
// An unlisted kind falls back to the first button.
int KindButton(uint8_t kind) {
    for (int i = 0; i < 4; ++i)
        if (kButtonKinds[i] == kind) return kKindFirst + i;
    return kKindFirst;
}

uint8_t CheckedKind(HWND hDlg) {
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(hDlg, kKindFirst + i)) return kButtonKinds[i];
    return 0;
}

// The offset doubles as the engine's value: with 1806 checked in the alignment group the result is
// 2. No checked button counts as 0.
int CheckedOffset(HWND hDlg, int first, int last) {
    for (int id = first; id <= last; ++id)
        if (IsDlgButtonChecked(hDlg, id)) return id - first;
    return 0;
}

// Assembles the bytes one by one, so `p` needs no alignment; the top byte is shifted as unsigned
// to stay clear of signed overflow.
int32_t ReadLe32(const uint8_t* p) {
    return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
}
void WriteLe32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// The tab table, locked for the span of one message.
class TabTable {
public:
    // Yields a null pointer when there is no record, no table or the lock fails, so get() has to
    // be tested before use. Locks nest: AddTab still holds its own while OnTabEdit takes another
    // on the same block.
    explicit TabTable(const RtcParagraphDialogData* data)
        : handle_(data ? data->tabTable : 0),
          entries_(handle_ ? static_cast<RtcTabEntry*>(GlobalLock(handle_)) : nullptr) {}
    ~TabTable() {
        if (entries_) GlobalUnlock(handle_);
    }
    TabTable(const TabTable&) = delete;
    TabTable& operator=(const TabTable&) = delete;
    RtcTabEntry* get() const { return entries_; }

private:
    HGLOBAL handle_;
    RtcTabEntry* entries_;
};

int TabCount(HWND hDlg) {
    const auto count = SendDlgItemMessage(hDlg, kTabs, CB_GETCOUNT, 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

// Turns text into thousandths: integer part 1 and fraction 250 give 1250. The unsigned arithmetic
// wraps on huge input instead of overflowing a signed value. `formatted` may be null; otherwise
// callers provide kRtcNumberTextSize characters.
int32_t ParsePosition(const char* text, char* formatted) {
    int32_t fraction = 0;
    const int32_t integer = RtcParseDecimal(text, 3, &fraction);
    if (formatted) RtcFormatDecimal(formatted, integer, fraction, 3);
    return static_cast<int32_t>(static_cast<uint32_t>(integer) * 1000u + static_cast<uint32_t>(fraction));
}

// Compares thousandths rather than text, so two spellings of one position match.
int FindTab(HWND hDlg, RtcTabEntry* entries, int32_t position) {
    if (!entries) return -1;
    const int count = TabCount(hDlg);
    for (int i = 0; i < count; ++i)
        if (entries[i].position == position) return i;
    return -1;
}

// Delete is enabled for a position already in the table, Add for a non-empty text that names a new
// one.
void OnTabEdit(HWND hDlg, RtcParagraphDialogData* data) {
    char text[20] = {};
    GetDlgItemText(hDlg, kTabs, text, sizeof text);
    TabTable table(data);
    const bool exists = FindTab(hDlg, table.get(), ParsePosition(text, nullptr)) >= 0;
    EnableWindow(GetDlgItem(hDlg, kDelete), exists);
    EnableWindow(GetDlgItem(hDlg, kAdd), !exists && text[0] != 0);
}

void AfterListChange(HWND hDlg, RtcParagraphDialogData* data) {
    EnableWindow(GetDlgItem(hDlg, kDeleteAll), TabCount(hDlg) > 0);
    // The focus moves to the combo box before OnTabEdit can disable the Add or Delete button just
    // pressed; a disabled button would otherwise keep the focus and the keyboard would go dead.
    SetFocus(GetDlgItem(hDlg, kTabs));
    OnTabEdit(hDlg, data);
}

void AddTab(HWND hDlg, RtcParagraphDialogData* data) {
    char text[20] = {}, formatted[kRtcNumberTextSize] = {};
    GetDlgItemText(hDlg, kTabs, text, sizeof text);
    const int32_t position = ParsePosition(text, formatted);
    TabTable table(data);
    RtcTabEntry* entries = table.get();
    const int count = TabCount(hDlg);
    // Checked before anything changes. The shift below moves entries one slot up, so the table
    // needs room for at least kRtcMaxTabStops entries, and the text must leave space for its
    // terminator.
    if (!entries || count >= kRtcMaxTabStops || std::strlen(formatted) >= sizeof entries->text) {
        MessageBeep(0);
        return;
    }
    // Finds the slot behind the last position not greater than the new one: among 500, 1000 and
    // 1500, a 1200 goes to index 2. This relies on the entries being in ascending order.
    int at = 0;
    while (at < count && entries[at].position <= position) ++at;
    // The combo box is asked first, so a refusal leaves the table untouched; `count` still holds
    // the number before the insertion.
    if (SendDlgItemMessage(hDlg, kTabs, CB_INSERTSTRING, at, 0) < 0) {
        MessageBeep(0);
        return;
    }
    std::memmove(entries + at + 1, entries + at, sizeof *entries * static_cast<size_t>(count - at));
    RtcTabEntry& entry = entries[at];
    entry = {};
    entry.position = position;
    std::strcpy(entry.text, formatted);
    entry.kind = CheckedKind(hDlg);
    AfterListChange(hDlg, data);
}

void DeleteTab(HWND hDlg, RtcParagraphDialogData* data) {
    TabTable table(data);
    RtcTabEntry* entries = table.get();
    auto at = static_cast<int>(SendDlgItemMessage(hDlg, kTabs, CB_GETCURSEL, 0, 0));
    // With no list selection the typed position picks the tab.
    if (at < 0) {
        char text[20] = {};
        GetDlgItemText(hDlg, kTabs, text, sizeof text);
        at = FindTab(hDlg, entries, ParsePosition(text, nullptr));
    }
    const int count = TabCount(hDlg);
    // With 5 tabs and index 1, the 3 entries behind it move down. A miss removes nothing but still
    // refreshes the buttons.
    if (at >= 0 && at < count) {
        if (entries)
            std::memmove(entries + at, entries + at + 1, sizeof *entries * static_cast<size_t>(count - at - 1));
        SendDlgItemMessage(hDlg, kTabs, CB_DELETESTRING, at, 0);
    }
    AfterListChange(hDlg, data);
}

// Reads the field and writes it back in its standard form; `positive` drops the sign, so -500
// becomes 500.
void RewriteThousandths(HWND hDlg, int id, bool positive) {
    int32_t value = RtcReadThousandthsText(hDlg, id);
    if (positive && value < 0) value = -value;
    RtcShowThousandthsText(hDlg, id, value);
}

void ReadEngine(HWND hDlg, RtcParagraphDialogData* data) {
    const HWND engine = data->engineWindow;
    const auto textWidth = LOWORD(SendMessage(engine, VXM_GETTEXTAREA, 0, 0));
    const auto standardTab = static_cast<int32_t>(SendMessage(engine, VXM_GETDEFAULTTAB, 0, 0));
    const auto alignment = SendMessage(engine, VXM_GETALIGNMENT, 0, 0);
    const auto spacing = SendMessage(engine, VXM_GETSPACING, 0, 0);
    CheckRadioButton(hDlg, kAlignFirst, kAlignLast,
                     alignment >= 1 && alignment <= 3 ? kAlignFirst + static_cast<int>(alignment) : kAlignFirst);
    CheckRadioButton(hDlg, kSpacingFirst, kSpacingLast,
                     spacing >= 1 && spacing <= 2 ? kSpacingFirst + static_cast<int>(spacing) : kSpacingFirst);
    CheckRadioButton(hDlg, kKindFirst, kKindLast, kKindFirst);

    TabTable table(data);
    HGLOBAL ruler = 0;
    // The engine hands over a ruler block that is freed here. Byte 0 is the entry count; entries
    // of 10 bytes start at byte 2, with the position at offset 4 and the kind at offset 8.
    if (table.get() && SendMessage(engine, VXM_GETRULER, 0, reinterpret_cast<LPARAM>(&ruler)) && ruler) {
        if (const auto* block = static_cast<const uint8_t*>(GlobalLock(ruler))) {
            const int count = block[0];
            bool leftSeen = false;
            int32_t left = 0;
            int tabs = 0;
            for (int i = 0; i < count; ++i) {
                const uint8_t* e = block + kRulerHead + i * kRulerEntry;
                const int32_t position = ReadLe32(e + 4);
                const uint8_t kind = e[8];
                if (kind <= 3) {
                    // Skips instead of leaving the loop, because indent entries behind the surplus
                    // tabs still have to be read.
                    if (tabs >= kRtcTabTableEntries) continue;
                    RtcTabEntry& entry = table.get()[tabs];
                    entry = {};
                    entry.position = position;
                    char text[kRtcNumberTextSize];
                    RtcFormatDecimal(text, position / 1000, position % 1000, 3);
                    std::memcpy(entry.text, text, std::min(std::strlen(text), sizeof entry.text - 1));
                    entry.kind = kind;
                    // The item carries no string, as DrawTab paints the text from the table. A
                    // refused item does not advance `tabs`, so its slot is reused and the indexes
                    // stay paired.
                    if (SendDlgItemMessage(hDlg, kTabs, CB_ADDSTRING, 0, 0) >= 0) ++tabs;
                } else if (kind == kLeftIndent) {
                    leftSeen = true;
                    left = position;
                    RtcShowThousandthsText(hDlg, kLeft, left);
                } else if (kind == kRightIndent) {
                    // Stored from the left edge, shown from the right: width 6000 and position
                    // 5500 show 500.
                    RtcShowThousandthsText(hDlg, kRight, static_cast<int32_t>(textWidth) - position);
                } else if (kind == kFirstIndent) {
                    // The first line is shown relative to the left indent, which may come later in
                    // the ruler and is then looked up ahead. Position 500 with left 1000 shows
                    // -500; with no left indent 0 is subtracted.
                    if (!leftSeen) {
                        for (int j = i + 1; j < count; ++j) {
                            const uint8_t* later = block + kRulerHead + j * kRulerEntry;
                            if (later[8] == kLeftIndent) {
                                left = ReadLe32(later + 4);
                                break;
                            }
                        }
                    }
                    RtcShowThousandthsText(hDlg, kFirstLine, position - left);
                }
            }
            GlobalUnlock(ruler);
        }
        GlobalFree(ruler);
    }
    RtcShowThousandthsText(hDlg, kStandardTab, standardTab);
    EnableWindow(GetDlgItem(hDlg, kDeleteAll), TabCount(hDlg) > 0);
    EnableWindow(GetDlgItem(hDlg, kDelete), FALSE);
    EnableWindow(GetDlgItem(hDlg, kAdd), FALSE);
}

void WriteEngine(HWND hDlg, RtcParagraphDialogData* data) {
    const HWND engine = data->engineWindow;
    const auto wordWrap = static_cast<WPARAM>(SendMessage(engine, VXM_GETWORDWRAP, 0, 0));
    const int tabs = TabCount(hDlg);
    const int32_t left = RtcReadThousandthsText(hDlg, kLeft), right = RtcReadThousandthsText(hDlg, kRight),
                  firstLine = RtcReadThousandthsText(hDlg, kFirstLine);
    const bool indents = left || right || firstLine;
    // Redraw stays off until the end, so the layouts in between are not painted.
    SendMessage(engine, WM_SETREDRAW, 0, 0);
    // Word wrap is off while the three settings change and is restored afterwards, which is why
    // its old value is read first.
    SendMessage(engine, VXM_SETWORDWRAP, 0, 0);
    const int32_t standardTab = RtcReadThousandthsText(hDlg, kStandardTab);
    const auto wanted = static_cast<WPARAM>(standardTab);
    // A full reformat is requested only when the default tab differs from the engine's and word
    // wrap was on.
    const bool reformat =
        static_cast<WPARAM>(SendMessage(engine, VXM_GETDEFAULTTAB, wanted, 0)) != wanted && wordWrap;
    SendMessage(engine, VXM_SETDEFAULTTAB, wanted, 0);
    SendMessage(engine, VXM_SETALIGNMENT, static_cast<WPARAM>(CheckedOffset(hDlg, kAlignFirst, kAlignLast)), 0);
    SendMessage(engine, VXM_SETSPACING, static_cast<WPARAM>(CheckedOffset(hDlg, kSpacingFirst, kSpacingLast)), 0);
    SendMessage(engine, VXM_SETWORDWRAP, wordWrap, 0);

    // The three indents are written together or not at all. With them and 2 tabs the block takes 2
    // + 10 * 5 = 52 bytes.
    const int entries = (indents ? 3 : 0) + tabs;
    if (const HGLOBAL ruler = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kRulerHead + kRulerEntry * entries)) {
        if (auto* block = static_cast<uint8_t*>(GlobalLock(ruler))) {
            TabTable table(data);
            int n = 0;
            auto put = [&](int32_t position, uint8_t kind) {
                uint8_t* e = block + kRulerHead + n++ * kRulerEntry;
                WriteLe32(e + 4, position);
                e[8] = kind;
            };
            if (indents) {
                const auto textWidth = static_cast<int32_t>(LOWORD(SendMessage(engine, VXM_GETTEXTAREA, 0, 0)));
                put(left, kLeftIndent);
                // Undoes the relative forms of ReadEngine: left 1000 and first line -500 store
                // 500, and a right indent of 500 in a width of 6000 stores 5500.
                put(left + firstLine, kFirstIndent);
                put(textWidth - right, kRightIndent);
            }
            for (int i = 0; table.get() && i < tabs; ++i) put(table.get()[i].position, table.get()[i].kind);
            block[0] = static_cast<uint8_t>(n);
            // The engine reads the ruler through lParam as an address, so the block stays locked.
            SendMessage(engine, VXM_SETRULER, 0, reinterpret_cast<LPARAM>(block));
            GlobalUnlock(ruler);
        }
        GlobalFree(ruler);
    }
    if (reformat) SendMessage(engine, VXM_REFORMATALL, 0, 0);
    SendMessage(engine, WM_SETREDRAW, 1, 0);
}

void DrawTab(const DRAWITEMSTRUCT* di, RtcParagraphDialogData* data) {
    TabTable table(data);
    // Item 0xFFFF stands for no item, as in an empty list, and has no table entry.
    if (di->itemID == 0xFFFF || !table.get() || static_cast<int>(di->itemID) >= kRtcTabTableEntries) return;
    const RtcTabEntry& entry = table.get()[di->itemID];
    const HDC dc = di->hDC;
    const int saved = SaveDC(dc);
    const bool selected = (di->itemState & ODS_SELECTED) != 0;
    const COLORREF back = selected ? GetSysColor(COLOR_HIGHLIGHT) : GetBkColor(dc);
    SetBkColor(dc, back);
    if (selected) SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    ExtTextOut(dc, 0, 0, ETO_OPAQUE, &di->rcItem, nullptr, 0, nullptr);
    const int bitmapIndex = entry.kind <= 3 ? entry.kind : 0;
    if (const HBITMAP bitmap = data->bitmaps[bitmapIndex]) {
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        const HDC memory = CreateCompatibleDC(dc);
        const HGDIOBJ old = SelectObject(memory, bitmap);
        const int top = di->rcItem.top + (di->rcItem.bottom - di->rcItem.top - info.bmHeight) / 2;
        BitBlt(dc, di->rcItem.left + 4, top, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ExtTextOut(dc, di->rcItem.left + 20, di->rcItem.top, 0, nullptr, entry.text,
               static_cast<UINT>(std::strlen(entry.text)), nullptr);
    RestoreDC(dc, saved);
}

BOOL OnInit(HWND hDlg, RtcParagraphDialogData* data) {
    RtcSetDialogRecord(hDlg, data);
    data->font = RtcSetDialogControlFont(hDlg);
    // Comes before ReadEngine, which fills this table; if the allocation fails, the ruler is
    // skipped and the list gets no tabs.
    data->tabTable = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(RtcTabEntry) * kRtcTabTableEntries);
    for (int i = 0; i < 4; ++i)
        data->bitmaps[i] = LoadBitmap(EngineModule().hInstance, MAKEINTRESOURCE(kFirstTabBitmap + i));
    ReadEngine(hDlg, data);
    RtcCentreDialog(GetParent(hDlg), hDlg);
    return TRUE;
}

void OnDestroy(HWND hDlg, RtcParagraphDialogData* data) {
    if (data) {
        if (data->font) DeleteObject(data->font);
        if (data->tabTable) GlobalFree(data->tabTable);
        for (uint16_t& bitmap : data->bitmaps)
            if (bitmap) DeleteObject(bitmap);
        // The record belongs to the caller and outlives the window, so the freed handles are
        // cleared in it.
        data->font = data->tabTable = 0;
        std::memset(data->bitmaps, 0, sizeof data->bitmaps);
    }
    RtcRemoveDialogRecord(hDlg);
}

BOOL OnCommand(HWND hDlg, RtcParagraphDialogData* data, WORD id, WORD code) {
    switch (id) {
    case IDOK:
        WriteEngine(hDlg, data);
        EndDialog(hDlg, 1);
        return TRUE;
    case IDCANCEL:
        EndDialog(hDlg, 0);
        return TRUE;
    case kAdd:
        AddTab(hDlg, data);
        return TRUE;
    case kDelete:
        DeleteTab(hDlg, data);
        return TRUE;
    case kDeleteAll:
        // The table counts as many entries as the list has items, so it empties with the list.
        SendDlgItemMessage(hDlg, kTabs, CB_RESETCONTENT, 0, 0);
        EnableWindow(GetDlgItem(hDlg, kDeleteAll), FALSE);
        OnTabEdit(hDlg, data);
        return TRUE;
    case kTabs: {
        if (code == CBN_SELCHANGE) {
            const auto at = static_cast<int>(SendDlgItemMessage(hDlg, kTabs, CB_GETCURSEL, 0, 0));
            TabTable table(data);
            // The items have no text of their own, so the edit field is filled from the table.
            if (at >= 0 && table.get() && at < kRtcTabTableEntries) {
                SetDlgItemText(hDlg, kTabs, table.get()[at].text);
                CheckRadioButton(hDlg, kKindFirst, kKindLast, KindButton(table.get()[at].kind));
            }
            EnableWindow(GetDlgItem(hDlg, kDelete), at >= 0);
        } else if (code == CBN_KILLFOCUS) {
            char text[20] = {}, formatted[kRtcNumberTextSize] = {};
            GetDlgItemText(hDlg, kTabs, text, sizeof text);
            if (text[0]) {
                ParsePosition(text, formatted);
                SetDlgItemText(hDlg, kTabs, formatted);
            }
        } else if (code == CBN_EDITCHANGE) {
            OnTabEdit(hDlg, data);
        }
        return TRUE;
    }
    default:
        break;
    }
    if (id >= kKindFirst && id <= kKindLast) {
        // The button is set first, as CheckedKind reads it back. With a selected tab its kind
        // changes and the list repaints; without one the choice waits for the next Add.
        CheckRadioButton(hDlg, kKindFirst, kKindLast, id);
        const auto at = static_cast<int>(SendDlgItemMessage(hDlg, kTabs, CB_GETCURSEL, 0, 0));
        TabTable table(data);
        if (at >= 0 && table.get() && at < kRtcTabTableEntries) {
            table.get()[at].kind = CheckedKind(hDlg);
            SendDlgItemMessage(hDlg, kTabs, CB_SETCURSEL, at, 0);
            InvalidateRect(GetDlgItem(hDlg, kTabs), nullptr, TRUE);
        }
        SetFocus(GetDlgItem(hDlg, kTabs));
        return TRUE;
    }
    if ((id >= kAlignFirst && id <= kAlignLast) || (id >= kSpacingFirst && id <= kSpacingLast)) {
        CheckRadioButton(hDlg, id <= kAlignLast ? kAlignFirst : kSpacingFirst,
                         id <= kAlignLast ? kAlignLast : kSpacingLast, id);
        return TRUE;
    }
    // Leaving a number field rewrites it; the standard tab alone is made positive.
    if (code == EN_KILLFOCUS && (id == kLeft || id == kRight || id == kFirstLine || id == kStandardTab)) {
        RewriteThousandths(hDlg, id, id == kStandardTab);
        return TRUE;
    }
    return FALSE;
}

} // namespace

// `data` must name the engine window beforehand and outlive the dialog, because OnDestroy writes
// to it.
int16_t PARAGRAPHDIALOGBOX(HWND owner, RtcParagraphDialogData* data) {
    return RtcRunDialog(owner, kParagraphDialog, PARAGRAPHDLGPROC, data);
}

BOOL PARAGRAPHDLGPROC(HWND hDlg, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Handled before the record lookup, since OnInit is what attaches the record.
    if (msg == WM_INITDIALOG) return OnInit(hDlg, reinterpret_cast<RtcParagraphDialogData*>(lParam));
    auto* data = RtcDialogRecordOf<RtcParagraphDialogData>(hDlg);
    BOOL result = FALSE;
    if (RtcGreyDialogMessage(hDlg, msg, wParam, lParam, kGreyStaticsAndButtons, &result)) return result;
    switch (msg) {
    case WM_COMMAND:
        return data ? OnCommand(hDlg, data, wParam, HIWORD(lParam)) : FALSE;
    // Windows sends this for owner-drawn combo boxes before WM_INITDIALOG, so it has to work
    // without `data`. With a base height of 16 the selection field gets 14 and a list row 13.
    case WM_MEASUREITEM: {
        auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (mi->CtlID != kTabs) return FALSE;
        const int base = HIWORD(GetDialogBaseUnits());
        mi->itemHeight = static_cast<UINT>(base - (mi->itemID == 0xFFFF ? 2 : 3));
        RECT r{};
        GetWindowRect(GetDlgItem(hDlg, kTabs), &r);
        mi->itemWidth = static_cast<UINT>(r.right - r.left);
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* di = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (di->CtlID != kTabs || !data) return FALSE;
        DrawTab(di, data);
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
