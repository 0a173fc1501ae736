// The control's private messages (3000 to 3122) and the property ids of its two property
// messages: one row per message.
#include <algorithm>
#include <cstring>

#include "richtext/control/attributes.h"
#include "richtext/control/binding.h"
#include "richtext/control/control_messages.h"
#include "richtext/control/documents.h"
#include "richtext/control/field_workers.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/preview_mode.h"
#include "richtext/control/print_document.h"
#include "richtext/control/property_sheets.h"
#include "richtext/control/scrolling.h"
#include "richtext/control/selection.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/font_table.h"
#include "richtext/store/utilities.h"

namespace kw::rtc {

using namespace win16;

namespace {

constexpr int16_t kPictureKind = 6;
constexpr UINT kRowCountMessage = 1320;

struct RtcPositionRequest {
    uint16_t count;
    int32_t* line1;
    int32_t* column1;
    int32_t* line2;
    int32_t* column2;
};

struct RtcFontInfo {
    uint16_t size;
    uint16_t unwritten;
    uint32_t style;
    int32_t height;
    uint32_t colour;
    uint8_t charSet;
    uint8_t pitchAndFamily;
    char faceName[32];
};
constexpr uint16_t kFontInfoMinimum = 52;
static_assert(sizeof(RtcFontInfo) == kFontInfoMinimum);

LRESULT ToEngine(const RtcCall& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(c.rec->engineWindow, msg, wParam, lParam);
}

template <UINT Msg> LRESULT Forward(RtcCall& c) {
    return ToEngine(c, Msg, c.wParam, c.lParam);
}

template <UINT Msg> LRESULT ForwardThenZero(RtcCall& c) {
    ToEngine(c, Msg, c.wParam, c.lParam);
    return 0;
}

template <UINT Part> LRESULT SetPart(RtcCall& c) {
    ToEngine(c, VXM_SETACTIVEPART, Part, 0);
    return 0;
}

LRESULT ClearRow(RtcCall& c) {
    if (!RtcCaretField(c.rec)) return ToEngine(c, WM_CLEAR);
    const RtcMessageRow* clear = RtcPopupCommands().Find(kCommandClear);
    return clear ? clear->handler(c) : 0;
}

LRESULT SetFieldDataRow(RtcCall& c) {
    const uint16_t id = RtcCaretField(c.rec);
    if (!id || !ToEngine(c, VXM_SETFIELDDATA, id, c.lParam) || !c.Refresh()) return -1;
    ToEngine(c, WM_SETREDRAW, 1, 0);
    return 1;
}

LRESULT PositionRow(RtcCall& c) {
    const auto* request = reinterpret_cast<const RtcPositionRequest*>(c.lParam);
    if (!request) return 0;
    RtcPositions out;
    RtcPositionWorker(c.hwnd, request->count, &out);
    auto put = [](int32_t* to, int32_t value) {
        if (to) *to = value;
    };
    put(request->line1, out.line1);
    put(request->column1, out.column1);
    if (request->count == 4) {
        put(request->line2, out.line2);
        put(request->column2, out.column2);
    }
    return 0;
}

LRESULT SelectTextRow(RtcCall& c) {
    if (!c.rec) return -1;
    SetFocus(c.rec->engineWindow);
    if (!c.Refresh()) return 0;
    ToEngine(c, VXM_SELECTRANGE, c.wParam, c.lParam);
    return c.Refresh() ? RtcSelectedLength(c.hwnd) : 0;
}

// Runs a selection step, then tells the painter what is selected.
template <void (*Step)(RtcCall&)> LRESULT WithStatus(RtcCall& c) {
    Step(c);
    if (c.Refresh()) RtcSelectionStatusText(c.hwnd, c.rec);
    return 0;
}

void SelectLineStep(RtcCall& c) {
    RtcSelectLineWorker(c.hwnd);
}
void SelectWordStep(RtcCall& c) {
    ToEngine(c, VXM_SELECTWORD);
}
void SelectFromStartStep(RtcCall& c) {
    ToEngine(c, VXM_SETCARETPOS, 0, 0);
    ToEngine(c, VXM_SELECTRANGE, c.wParam, c.lParam);
}
void SelectToEndStep(RtcCall& c) {
    ToEngine(c, VXM_CARETTOEND);
    const auto* caret = reinterpret_cast<const TextPos*>(ToEngine(c, VXM_GETCARETPOS));
    const WPARAM column = caret ? caret->wColumn : 0;
    const int32_t line = caret ? static_cast<int32_t>(caret->dwLine) : 0;
    ToEngine(c, VXM_SETCARETPOS, c.wParam, c.lParam);
    ToEngine(c, VXM_SELECTRANGE, column, line - static_cast<int32_t>(c.lParam));
}
void SelectToLineEndStep(RtcCall& c) {
    const int32_t length = RtcLineLengthWorker(c.hwnd);
    ToEngine(c, VXM_SELECTRANGE, static_cast<WPARAM>(length - static_cast<int32_t>(c.wParam)), 0);
}
void SelectLineStartStep(RtcCall& c) {
    ToEngine(c, VXM_SETCARETPOS, 0, c.lParam);
    ToEngine(c, VXM_SELECTRANGE, c.wParam, 0);
}

LRESULT SelectAllRow(RtcCall& c) {
    ToEngine(c, VXM_SELECTALL);
    if (c.Refresh()) RtcPainterStatus(c.hwnd, c.rec, 535);
    return 0;
}

// The whole document's RTF: its size, or the block copied into the caller's buffer of that size.
// DisplayOnly is as it was afterwards on every path.
LRESULT WholeRtf(RtcCall& c, bool copy) {
    const bool displayOnly = c.rec->displayOnly != 0;
    if (displayOnly) RtcSetAttribute(c.hwnd, RTCA_DISPLAYONLY, 0);
    ToEngine(c, WM_SETREDRAW, 0, 0);
    RtcSelectAllWorker(c.hwnd);
    LRESULT size = 0;
    if (c.Refresh() && RtcSelectedLength(c.hwnd) > 0) {
        if (const auto block = static_cast<HGLOBAL>(ToEngine(c, VXM_GETRTF))) {
            size = static_cast<LRESULT>(GlobalSize(block));
            if (copy && c.lParam) {
                vm_mem_copy(reinterpret_cast<void*>(c.lParam), GlobalLock(block), static_cast<uint32_t>(size));
                GlobalUnlock(block);
            }
            GlobalFree(block);
        }
        if (c.Refresh()) ToEngine(c, VXM_SELECTRANGE, 0, 0);
    }
    if (!c.Refresh()) return 0;
    ToEngine(c, WM_SETREDRAW, 1, 0);
    if (displayOnly && c.Refresh()) RtcSetAttribute(c.hwnd, RTCA_DISPLAYONLY, 1);
    if (size == 0 || !copy) c.direct = true;
    return copy ? 0 : size;
}

// The bands count from 1 (0 standing for 1): body, header, footer.
LRESULT PasteRtfRow(RtcCall& c) {
    const int16_t band = c.wParam == 0 ? 1 : static_cast<int16_t>(c.wParam);
    return RtcPasteRtfWorker(c.hwnd, reinterpret_cast<const char*>(c.lParam), static_cast<int16_t>(band - 1));
}

// The property ids this control answers; a colour travels in 32 bits, the rest in 16.
const uint16_t kPropertyIds[] = {
    RTCP_WORDWRAP,     RTCP_RETURNSVISIBLE,         RTCP_SPACESVISIBLE, RTCP_TABSVISIBLE, RTCP_HEADERFOOTER,
    RTCP_INPUTFIELDSVISIBLE, RTCP_PICTUREFRAME, RTCP_INPUTFIELDNAMESVISIBLE, RTCP_POPMENU, RTCP_UNIT,
    RTCP_BACKCOLOR,    RTCP_INPUTFIELDBACKCOLOR,    RTCP_TABBAR,        RTCP_RULERBAR,    RTCP_TOOLBAR,
    RTCP_DISPLAYONLY};

const AttributeRow* PropertyRow(WPARAM id) {
    if (std::find(std::begin(kPropertyIds), std::end(kPropertyIds), id) == std::end(kPropertyIds)) return nullptr;
    return FindAttributeByProperty(static_cast<uint16_t>(id));
}

bool IsColour(WPARAM id) {
    return id == RTCP_BACKCOLOR || id == RTCP_INPUTFIELDBACKCOLOR;
}

LRESULT GetPropertyRow(RtcCall& c) {
    const AttributeRow* row = PropertyRow(c.wParam);
    if (!row) return 0;
    AttrValue v;
    if (row->worker(c.hwnd, &v, 0) != 0) return 0;
    return IsColour(c.wParam) ? static_cast<LRESULT>(static_cast<uint32_t>(v.value))
                              : static_cast<LRESULT>(static_cast<int16_t>(v.value));
}

LRESULT SetPropertyRow(RtcCall& c) {
    const AttributeRow* row = PropertyRow(c.wParam);
    if (!row) return 0;
    AttrValue v;
    v.value = IsColour(c.wParam) ? static_cast<int32_t>(RtcMapSysColor(static_cast<uint32_t>(c.lParam)))
                                 : static_cast<int16_t>(c.lParam);
    // A refused value (a unit other than 1000 or 2540) changes nothing.
    if (row->worker(c.hwnd, &v, 1) != 0) return -1;
    if (!c.Refresh()) return 0;
    return GetPropertyRow(c);
}

// At most capacity - 1 bytes of the selection's RTF, always terminated.
LRESULT RtfTextRow(RtcCall& c) {
    const auto* request = reinterpret_cast<const RtcRtfRequest*>(c.lParam);
    if (request) RtcCopySelectionRtf(c.hwnd, request->buffer, request->capacity);
    return 0;
}

LRESULT SetFontRow(RtcCall& c) {
    const auto* lf = reinterpret_cast<const LOGFONT*>(c.lParam);
    if (!lf) return 0;
    FontRecord record{};
    record.nSize = static_cast<int16_t>(std::abs(lf->lfHeight) * 4);
    record.lf = *lf;
    ToEngine(c, VXM_SETFONT, 0x00C1, reinterpret_cast<LPARAM>(&record));
    return 0;
}

LRESULT SetComputeRow(RtcCall& c) {
    const auto* request = reinterpret_cast<const RtcComputeFieldRequest*>(c.lParam);
    if (!request || !request->name) return 0;
    RtcControlRecord* rec = c.rec;
    char* braced = RtcBracedName(rec, request->name);
    const int16_t id = braced ? RtcFindOrAddInputField(rec, braced, 0) : 0;
    if (id <= 0) return 0;
    auto* description =
        static_cast<RtcComputeDescription*>(vm_mem_alloc(rec->pool, sizeof(RtcComputeDescription), rec->group));
    if (!description) return 0;
    *description = {};
    description->name = RtcPoolText(rec, request->name);
    description->expression = RtcPoolText(rec, request->expression);
    RtcSetFieldCompute(rec, static_cast<uint16_t>(id), description);
    return 0;
}

LRESULT FieldNameRow(RtcCall& c) {
    if (char* name = RtcCaretFieldName(c.rec)) return reinterpret_cast<LRESULT>(name);
    const bool picture = static_cast<int16_t>(ToEngine(c, VXM_GETCARETOBJECTKIND)) == kPictureKind;
    auto* text = static_cast<char*>(vm_mem_alloc(c.rec->pool, 30, c.rec->group));
    if (text) std::strcpy(text, picture ? "bitmap" : "rte text");
    return reinterpret_cast<LRESULT>(text);
}

// The caret field's data text as a new pool text ("" without data or outside a field); null when
// the pool is out of memory.
char* CaretFieldData(RtcCall& c) {
    const uint16_t id = RtcCaretField(c.rec);
    const char* data = id ? reinterpret_cast<const char*>(ToEngine(c, VXM_LOCKFIELDTEXT, id, 0)) : nullptr;
    char* copy = RtcPoolText(c.rec, data ? data : "");
    if (id) ToEngine(c, VXM_UNLOCKFIELDTEXT, id, 0);
    return copy;
}

LRESULT FieldLengthRow(RtcCall& c) {
    if (c.rec->currentRow <= 0) return -1;
    char* data = CaretFieldData(c);
    if (!data) return 0;
    const auto length = static_cast<LRESULT>(std::strlen(data));
    RtcPoolFree(c.rec, data);
    return length;
}

LRESULT SetColumnDataRow(RtcCall& c) {
    const auto id = static_cast<uint16_t>(c.wParam);
    const int16_t column = RtcInputFieldColumn(c.rec, id);
    if (column > 0) RtcWriteColumnData(c.hwnd, c.rec, column, id, reinterpret_cast<const char*>(c.lParam), 0, 0);
    return 0;
}

LRESULT ForwardRowCountRow(RtcCall& c) {
    const auto rows = static_cast<int32_t>(SendMessage(c.hwnd, kRowCountMessage, 0, 0));
    if (!c.Refresh()) return 0;
    const int32_t count = c.rec->currentRow - rows;
    return count > 0 ? count : 1;
}

LRESULT ShowRowRow(RtcCall& c) {
    const auto rows = static_cast<int32_t>(SendMessage(c.hwnd, kRowCountMessage, 0, 0));
    if (!c.Refresh()) return 0;
    if (rows == 0) {
        RtcClearInputFields(c.hwnd, c.rec);
        return 0;
    }
    return RtcScrollToRowWorker(c.hwnd, static_cast<int32_t>(c.lParam));
}

LRESULT RefreshRowRow(RtcCall& c) {
    RtcApplyFieldFormats(c.hwnd, c.rec);
    if (c.Refresh() && c.report && c.rec->currentRow) RtcScrollToRowWorker(c.hwnd, c.rec->currentRow);
    return 0;
}

// Negative: the first of the columns 1 to -wParam that takes the caret.
LRESULT LocateColumnRow(RtcCall& c) {
    const auto wanted = static_cast<int16_t>(c.wParam);
    int16_t column = 0;
    if (wanted >= 0) {
        if (gfe_column_click_flag(c.rec->gridformObject, wanted)) column = wanted;
    } else {
        for (int16_t k = 1; k <= -wanted && !column; ++k)
            if (gfe_column_click_flag(c.rec->gridformObject, k)) column = k;
    }
    if (!column) {
        c.direct = true;
        return -1;
    }
    c.rec->currentColumn = column;
    c.rec->currentRow = static_cast<int32_t>(c.lParam);
    RtcScrollToRowWorker(c.hwnd, c.rec->currentRow);
    if (!c.Refresh()) return 0;
    const char* name = gfe_column_field_name(c.rec->gridformObject, column);
    if (char* moved = RtcLocateFieldWorker(c.hwnd, static_cast<int16_t>(RtcFieldLocation::Prior), name,
                                           c.rec->pool, c.rec->group)) {
        if (c.Refresh()) RtcPoolFree(c.rec, moved);
    }
    return 0;
}

template <int32_t (*W)(HWND)> LRESULT ControlWorker(RtcCall& c) {
    return W(c.hwnd);
}

LRESULT FontInfoRow(RtcCall& c) {
    FontRecord font{};
    const LRESULT answered = ToEngine(c, VXM_GETPRINTERFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&font));
    auto* info = reinterpret_cast<RtcFontInfo*>(c.lParam);
    if (!info || !answered || info->size < kFontInfoMinimum || !c.Refresh()) return -1;
    info->style = static_cast<uint32_t>(ToEngine(c, VXM_GETCHARSTYLE));
    info->height = font.lf.lfHeight;
    info->colour = font.crColor;
    info->charSet = font.lf.lfCharSet;
    info->pitchAndFamily = font.lf.lfPitchAndFamily;
    std::memcpy(info->faceName, font.lf.lfFaceName, sizeof info->faceName);
    info->faceName[sizeof info->faceName - 1] = 0;
    return 1;
}

// The set-up keeps a pool copy of the request's range text: the caller's may not outlive the call.
LRESULT PrintRow(RtcCall& c) {
    RtcPrintSetup& ps = c.rec->printSetup;
    if (const auto* req = reinterpret_cast<const RtcPrintSetup*>(c.lParam)) {
        // Copied first: the request may carry the set-up's own text, which the default drops.
        char* ranges = RtcPoolText(c.rec, req->pageRanges);
        RtcDefaultPrinter(c.rec);
        ps.pageRanges = ranges;
        ps.copies = req->copies;
        ps.collate = req->collate;
        ps.noDialog = req->noDialog;
    }
    return RtcPrintDocument(c.hwnd, 0, &ps, ps.noDialog);
}

const RtcMessageRow kPrivateRows[] = {
    {RTCM_PRINT, "RTCM_PRINT", PrintRow, true},
    {RTCM_INSERTDOCUMENT, "RTCM_INSERTDOCUMENT",
     [](RtcCall& c) -> LRESULT {
         RtcInsertDocument(c.hwnd, reinterpret_cast<const char*>(c.lParam), 0, static_cast<int16_t>(c.wParam));
         return 0;
     },
     true},
    {RTCM_CLEAR, "RTCM_CLEAR", ClearRow, true},
    {RTCM_INSERTINPUTFIELD, "RTCM_INSERTINPUTFIELD",
     [](RtcCall& c) -> LRESULT {
         RtcInsertFieldWorker(c.hwnd, reinterpret_cast<const char*>(c.lParam));
         return 0;
     },
     true},
    {RTCM_INSERTPICTURE, "RTCM_INSERTPICTURE",
     [](RtcCall& c) -> LRESULT {
         RtcInsertPictureWorker(c.hwnd, reinterpret_cast<const char*>(c.lParam));
         return 0;
     },
     true},
    {RTCM_PREVIEW, "RTCM_PREVIEW",
     [](RtcCall& c) -> LRESULT { return RtcSetPreview(c.hwnd, static_cast<int16_t>(c.wParam)); }, true},
    {RTCM_SAVEDOCUMENT, "RTCM_SAVEDOCUMENT",
     [](RtcCall& c) -> LRESULT { return RtcSaveDocumentWorker(c.hwnd, reinterpret_cast<const char*>(c.lParam), true); },
     true},
    {RTCM_SHOWHEADFOOT, "RTCM_SHOWHEADFOOT",
     [](RtcCall& c) -> LRESULT { return RtcShowHeadFootWorker(c.hwnd, static_cast<int16_t>(c.wParam)); }, true},
    {RTCM_SCROLLNEXTPAGE, "RTCM_SCROLLNEXTPAGE", ControlWorker<RtcScrollNextPageWorker>, true},
    {RTCM_SCROLLPRIORPAGE, "RTCM_SCROLLPRIORPAGE", ControlWorker<RtcScrollPriorPageWorker>, true},
    {RTCM_SCROLLNEXTROW, "RTCM_SCROLLNEXTROW", ControlWorker<RtcScrollNextRowWorker>, true},
    {RTCM_SCROLLPRIORROW, "RTCM_SCROLLPRIORROW", ControlWorker<RtcScrollPriorRowWorker>, true},
    {RTCM_SCROLLTOROW, "RTCM_SCROLLTOROW", ShowRowRow, true},
    {RTCM_REFRESHROW, "RTCM_REFRESHROW", RefreshRowRow, true},
    {RTCM_LOCATECOLUMN, "RTCM_LOCATECOLUMN", LocateColumnRow, true},
    {RTCM_COPY, "RTCM_COPY", ForwardThenZero<WM_COPY>, true},
    {RTCM_CUT, "RTCM_CUT", ForwardThenZero<WM_CUT>, true},
    {RTCM_SETINPUTFIELDDATA, "RTCM_SETINPUTFIELDDATA", SetFieldDataRow, true},
    {RTCM_GETLINECOUNT, "RTCM_GETLINECOUNT",
     [](RtcCall& c) -> LRESULT { return static_cast<int16_t>(ToEngine(c, VXM_GETLINECOUNT)); }, true},
    {RTCM_GETLINELENGTH, "RTCM_GETLINELENGTH",
     [](RtcCall& c) { return ToEngine(c, VXM_GETLINELENGTH, 0, c.lParam - 1); }, true},
    {RTCM_GETPAGECOUNT, "RTCM_GETPAGECOUNT", [](RtcCall& c) -> LRESULT { return RtcPageCountWorker(c.hwnd); },
     true},
    {RTCM_PASTE, "RTCM_PASTE", ForwardThenZero<WM_PASTE>, true},
    {RTCM_GETPOSITION, "RTCM_GETPOSITION", PositionRow, true},
    {RTCM_SELECTTEXT, "RTCM_SELECTTEXT", SelectTextRow, false},
    {RTCM_SELECTALL, "RTCM_SELECTALL", SelectAllRow, true},
    {RTCM_SELECTLINE, "RTCM_SELECTLINE", WithStatus<SelectLineStep>, true},
    {RTCM_SELECTWORD, "RTCM_SELECTWORD", WithStatus<SelectWordStep>, true},
    {RTCM_GETLINETEXT, "RTCM_GETLINETEXT", Forward<VXM_GETLINETEXT>, true},
    {RTCM_CANUNDO, "RTCM_CANUNDO", [](RtcCall& c) { return ToEngine(c, VXM_CANUNDO); }, true},
    {RTCM_GETUNDOKIND, "RTCM_GETUNDOKIND",
     [](RtcCall& c) -> LRESULT { return static_cast<int32_t>(ToEngine(c, VXM_GETUNDOKIND, 0, 0)) + 1; }, true},
    {RTCM_UNDO, "RTCM_UNDO",
     [](RtcCall& c) -> LRESULT {
         ToEngine(c, VXM_UNDO, 0, 0);
         return 0;
     },
     true},
    {RTCM_GETRTF, "RTCM_GETRTF", [](RtcCall& c) { return WholeRtf(c, true); }, true},
    {RTCM_GETRTFSIZE, "RTCM_GETRTFSIZE", [](RtcCall& c) { return WholeRtf(c, false); }, true},
    {RTCM_PASTERTF, "RTCM_PASTERTF", PasteRtfRow, true},
    {RTCM_REBINDCOLUMNS, "RTCM_REBINDCOLUMNS",
     [](RtcCall& c) -> LRESULT { return RtcBindGridformColumns(c.hwnd, c.hwnd, c.rec, 0); }, true},
    {RTCM_ISHEADFOOTSHOWN, "RTCM_ISHEADFOOTSHOWN", [](RtcCall& c) { return ToEngine(c, VXM_ISHEADERFOOTERSHOWN); },
     true},
    {RTCM_CANCOPY, "RTCM_CANCOPY", [](RtcCall& c) { return ToEngine(c, VXM_CANCOPY); }, true},
    {RTCM_CANPASTE, "RTCM_CANPASTE", [](RtcCall& c) { return ToEngine(c, VXM_CANPASTE); }, true},
    {RTCM_GETCURRENTPAGE, "RTCM_GETCURRENTPAGE",
     [](RtcCall& c) -> LRESULT { return c.rec->printing ? c.rec->printPage : RtcCurrentPageWorker(c.hwnd); },
     true},
    {RTCM_SETCARETPOS, "RTCM_SETCARETPOS",
     [](RtcCall& c) -> LRESULT {
         ToEngine(c, VXM_SETCARETPOS, c.wParam - 1, c.lParam - 1);
         return 0;
     },
     true},
    {RTCM_EDITHEADER, "RTCM_EDITHEADER", SetPart<1>, true},
    {RTCM_EDITFOOTER, "RTCM_EDITFOOTER", SetPart<2>, true},
    {RTCM_EDITBODY, "RTCM_EDITBODY", SetPart<0>, true},
    {RTCM_NEWCOMPUTEFIELD, "RTCM_NEWCOMPUTEFIELD",
     [](RtcCall& c) -> LRESULT { return RtcShowComputeSheet(c.hwnd, 0); }, true},
    {RTCM_SELECTIONPROPERTIES, "RTCM_SELECTIONPROPERTIES",
     [](RtcCall& c) -> LRESULT { return RtcShowSelectionSheet(c.hwnd); }, true},
    {RTCM_CONTROLPROPERTIES, "RTCM_CONTROLPROPERTIES",
     [](RtcCall& c) -> LRESULT { return RtcShowControlSheet(c.hwnd); }, true},
    {RTCM_SETPROPERTY, "RTCM_SETPROPERTY", SetPropertyRow, true},
    {RTCM_GETPROPERTY, "RTCM_GETPROPERTY", GetPropertyRow, true},
    {RTCM_SETCHARATTRIBUTES, "RTCM_SETCHARATTRIBUTES", ForwardThenZero<VXM_SETCHARFORMAT>, true},
    {RTCM_RESETVIEW, "RTCM_RESETVIEW",
     [](RtcCall& c) -> LRESULT {
         ToEngine(c, VXM_RESETVIEW);
         return 0;
     },
     true},
    {RTCM_SETFONT, "RTCM_SETFONT", SetFontRow, true},
    {RTCM_SETALIGNMENT, "RTCM_SETALIGNMENT",
     [](RtcCall& c) -> LRESULT {
         ToEngine(c, VXM_SETALIGNMENT, c.wParam);
         return 0;
     },
     true},
    {RTCM_SETPOINTER, "RTCM_SETPOINTER",
     [](RtcCall& c) -> LRESULT {
         RtcSetPointer(c.hwnd, reinterpret_cast<char*>(c.lParam));
         return 0;
     },
     true},
    {RTCM_SETCOMPUTEFIELD, "RTCM_SETCOMPUTEFIELD", SetComputeRow, true},
    {RTCM_GETROW, "RTCM_GETROW", [](RtcCall& c) -> LRESULT { return c.rec->currentRow; }, true},
    {RTCM_GETEVENTARGS, "RTCM_GETEVENTARGS",
     [](RtcCall& c) -> LRESULT { return reinterpret_cast<LRESULT>(c.rec->eventArgs); }, true},
    {RTCM_GETINPUTFIELDNAME, "RTCM_GETINPUTFIELDNAME", FieldNameRow, true},
    {RTCM_GETINPUTFIELDDATA, "RTCM_GETINPUTFIELDDATA",
     [](RtcCall& c) -> LRESULT { return reinterpret_cast<LRESULT>(CaretFieldData(c)); }, true},
    {RTCM_GETINPUTFIELDLENGTH, "RTCM_GETINPUTFIELDLENGTH", FieldLengthRow, true},
    {RTCM_SYNCROW, "RTCM_SYNCROW",
     [](RtcCall& c) -> LRESULT {
         if (c.lParam == c.rec->currentRow) RtcSyncRow(c.hwnd, 1);
         return 0;
     },
     true},
    {RTCM_SETCOLUMNDATA, "RTCM_SETCOLUMNDATA", SetColumnDataRow, true},
    {RTCM_SETTEXTWIDTH, "RTCM_SETTEXTWIDTH", ForwardThenZero<VXM_SETTEXTWIDTH>, true},
    {RTCM_SETFIELDOPTIONS, "RTCM_SETFIELDOPTIONS", ForwardThenZero<VXM_SETFIELDOPTIONS>, true},
    {RTCM_SELECTFROMSTART, "RTCM_SELECTFROMSTART", WithStatus<SelectFromStartStep>, true},
    {RTCM_SELECTTOEND, "RTCM_SELECTTOEND", WithStatus<SelectToEndStep>, true},
    {RTCM_SELECTTOLINEEND, "RTCM_SELECTTOLINEEND", WithStatus<SelectToLineEndStep>, true},
    {RTCM_SELECTLINESTART, "RTCM_SELECTLINESTART", WithStatus<SelectLineStartStep>, true},
    {RTCM_GETRTFTEXT, "RTCM_GETRTFTEXT", RtfTextRow, true},
    {RTCM_GETRTFLENGTH, "RTCM_GETRTFLENGTH", [](RtcCall& c) -> LRESULT { return RtcSelectionRtfSize(c.hwnd); },
     true},
    {RTCM_GETACTIVEPANEINFO, "RTCM_GETACTIVEPANEINFO",
     [](RtcCall& c) -> LRESULT {
         const LRESULT part = ToEngine(c, VXM_GETACTIVEPART);
         return part >= 0 && part <= 2 ? part + 1 : part;
     },
     true},
    {RTCM_FORWARDGF1320, "RTCM_FORWARDGF1320", ForwardRowCountRow, true},
    {RTCM_DELETEINPUTFIELDBYNAME, "RTCM_DELETEINPUTFIELDBYNAME",
     [](RtcCall& c) -> LRESULT {
         RtcDeleteFieldByName(c.hwnd, reinterpret_cast<char*>(c.lParam));
         return 0;
     },
     true},
    {RTCM_GETCHARSTYLE, "RTCM_GETCHARSTYLE", [](RtcCall& c) { return ToEngine(c, VXM_GETCHARSTYLE); }, true},
    {RTCM_GETACTIVEPANE, "RTCM_GETACTIVEPANE", [](RtcCall& c) { return ToEngine(c, VXM_GETACTIVEPART); }, true},
    {RTCM_GETFONTINFO, "RTCM_GETFONTINFO", FontInfoRow, true},
    {RTCM_SHOWSELECTION, "RTCM_SHOWSELECTION",
     [](RtcCall& c) -> LRESULT {
         ToEngine(c, VXM_SELECTRANGE, 0, 0);
         return 0;
     },
     true},
};

const RtcMessageTable kPrivateTable{kPrivateRows, static_cast<int>(std::size(kPrivateRows))};

} // namespace

const RtcMessageTable& RtcPrivateMessages() {
    return kPrivateTable;
}

} // namespace kw::rtc
