/*
 * Ties the input fields of a document to the columns and computes of a gridform and shows one
 * row's data in them. RtcBindGridformColumns finds or adds the fields and notes the links in the
 * record's input-field table; RtcSyncRow and its neighbours later walk that table to refresh the
 * texts. They share the record's currentRow, which counts from 1 and is 0 for no row. Longer
 * updates switch the engine's drawing off first, and in gridform mode row changes are also raised
 * as events.
 */
#include "richtext/control/binding.h"

#include <algorithm>
#include <string>

#include "richtext/control/input_fields.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

int32_t RowCount(HWND gridform) {
    return static_cast<int32_t>(SendMessage(gridform, kGfeRowCount, 0, 0));
}

void Redraw(HWND engine, bool on) {
    SendMessage(engine, WM_SETREDRAW, on ? 1 : 0, 0);
}

void SetData(HWND engine, uint16_t id, const char* text) {
    // A null text is sent as an empty one, so a getter that answers null clears the field.
    SendMessage(engine, VXM_SETFIELDDATA, id, reinterpret_cast<LPARAM>(text ? text : ""));
}

// Every occurrence of the field in the colour; the caret ends at the start, nothing selected.
void ColourField(HWND engine, uint16_t id, uint32_t colour) {
    // The list is a count followed by the ids. The loop goes on while the engine answers with this
    // id, narrowed to 16 bits for the comparison.
    uint16_t list[2] = {1, id};
    while (static_cast<uint16_t>(
               SendMessage(engine, VXM_LOCATEFIELD, 0x2100, reinterpret_cast<LPARAM>(list))) == id) {
        SendMessage(engine, VXM_SELECTWORD, 0, 0);
        SendMessage(engine, VXM_SETCHARFORMAT, 0xFF, static_cast<LPARAM>(colour));
    }
    SendMessage(engine, VXM_SETCARETPOS, 0, 0);
    SendMessage(engine, VXM_SELECTRANGE, 0, 0);
}

// A report column's text for the 0-based row, coloured when the report says so.
void ShowColumnText(const RtcControlRecord* rec, const RtcInputFieldEntry& e, int32_t row0) {
    // Stays 0 when the report asks for no colour, and the occurrences are then left as they are.
    uint32_t colour = 0;
    const char* text = gfe_get_column_text(rec->gridformWindow, e.item, e.column, row0, &colour);
    SetData(rec->engineWindow, e.id, text);
    if (colour) ColourField(rec->engineWindow, e.id, colour);
}

// Sets a field's name in every part and, unless asked not to, nothing else.
void NameField(HWND engine, uint16_t id, const char* braced) {
    SendMessage(engine, VXM_SETFIELDNAME, id, reinterpret_cast<LPARAM>(braced));
}

void SetOptions(HWND engine, uint16_t id, uint16_t options, uint16_t fixedWidth) {
    uint16_t list[2] = {1, id};
    SendMessage(engine, VXM_SETFIELDSOPTIONS, options, reinterpret_cast<LPARAM>(list));
    // The width counts only with bit 0x80 set in the options; otherwise fixedWidth is ignored.
    if (options & 0x80) SendMessage(engine, VXM_SETFIELDSWIDTH, fixedWidth, reinterpret_cast<LPARAM>(list));
}

// The options of one field in every part of the document, the body last.
void FormatField(const RtcControlRecord* rec, uint16_t id, uint16_t options, uint16_t fixedWidth) {
    const HWND engine = rec->engineWindow;
    // Part 0 is left active at the end, so a caller that needs the former part has to save it, as
    // RtcApplyFieldFormats does.
    if (rec->headerFooter) {
        for (WPARAM part : {1, 2}) {
            SendMessage(engine, VXM_SETACTIVEPART, part, 0);
            SetOptions(engine, id, options, fixedWidth);
        }
    }
    SendMessage(engine, VXM_SETACTIVEPART, 0, 0);
    SetOptions(engine, id, options, fixedWidth);
}

} // namespace

void RtcRowEvent(HWND control, RtcControlRecord* rec, int32_t row) {
    if (!rec->gridformMode) return;
    // The row is stored as argument 0 before the trigger, so that a handler finds it there.
    gfe_set_event_arg(control, 0, row);
    gfe_trigger_event(control, RTCE_ROWFOCUSCHANGED);
}

int16_t RtcBindGridformColumns(HWND control, HWND gridform, RtcControlRecord* rec, int16_t noData) {
    // Stored even when null: such a call drops the former gridform and then answers -1.
    rec->gridformWindow = gridform;
    if (!gridform) return -1;
    const HWND engine = rec->engineWindow;
    Redraw(engine, false);
    rec->bindingActive = 1;
    const int32_t rows = RowCount(gridform);
    const bool report = rec->gridformMode != 0;
    // A negative count still binds names, but the row stays 0 and the loop below puts in no column
    // text.
    if (rows < 0) {
        rec->currentRow = 0;
    } else {
        rec->currentRow = 1;
        // Raised before the columns are read, so a handler runs while the fields are still
        // unfilled and drawing is off.
        if (report && !noData) RtcRowEvent(control, rec, 1);
    }
    const int16_t n = vm_str_to_int(gfe_describe(gridform, "gridform.column.count"));
    rec->columnCount = n;
    // Drawing is off by now, so a failing exit has to switch it on again. Fields bound up to that
    // point stay bound.
    auto fail = [&] {
        Redraw(engine, true);
        return int16_t{-1};
    };
    for (int16_t i = 1; i <= n; ++i) {
        // Columns count from 1; for i = 3 the query becomes "#3.name".
        std::string query = "#";
        query += std::to_string(i);
        query += ".name";
        char* braced = RtcBracedName(rec, gfe_describe(gridform, query.c_str()));
        // A name too long for the scratch buffer cannot be a field's name.
        if (!braced) continue;
        const int16_t type = gfe_get_column_type(gridform, i);
        // In gridform mode a column without a field is not given one and is passed over. Otherwise
        // a missing field is added, so id 0 means that adding failed and the bind is given up.
        const int16_t id = RtcFindOrAddInputField(rec, braced, report ? 0 : 1);
        if (id == 0) {
            if (report) continue;
            return fail();
        }
        RtcSetFieldColumn(rec, static_cast<uint16_t>(id), i, type);
        NameField(engine, static_cast<uint16_t>(id), braced);
        if (rows < 0 || noData) continue;
        if (report) {
            // A temporary entry is enough, as ShowColumnText reads just its id, item and column.
            // Its row counts from 0, so 0 here is the same first row that RtcShowItemText is given
            // as 1.
            RtcInputFieldEntry e{static_cast<uint16_t>(id),  nullptr, i,
                                 RtcInputFieldItem(rec, id), nullptr, type};
            ShowColumnText(rec, e, 0);
        } else {
            RtcShowItemText(engine, gridform, i, 1, static_cast<uint16_t>(id));
        }
    }
    if (!rec->sharedData) {
        // Item 0 starts the walk and an answer of 0 ends it.
        for (uint32_t item = gfe_next_compute(rec->computeList, 0); item;
             item = gfe_next_compute(rec->computeList, item)) {
            // Allocated from the record's pool because the field's entry goes on using it after
            // this loop; RtcSyncRow reads the item from it. It is freed here only when no field
            // came of it.
            auto* d = static_cast<RtcComputeDescription*>(
                vm_mem_alloc(rec->pool, sizeof(RtcComputeDescription), rec->group));
            if (!d) return fail();
            gfe_get_compute_info(gridform, item, d);
            char* braced = RtcBracedName(rec, d->name);
            const int16_t id = braced ? RtcFindOrAddInputField(rec, braced, 1) : 0;
            if (id == 0) {
                RtcPoolFree(rec, d);
                if (!braced) continue;
                return fail();
            }
            RtcSetFieldCompute(rec, static_cast<uint16_t>(id), d);
            NameField(engine, static_cast<uint16_t>(id), braced);
            if (!noData) SetData(engine, static_cast<uint16_t>(id), gfe_get_compute_text(gridform, item, 0));
        }
    }
    Redraw(engine, true);
    return 1;
}

int16_t RtcShareDataWorker(HWND control, HWND gridform) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    rec->gridformWindow = gridform;
    // Must be set before the bind, which reads it to leave the computes out.
    rec->sharedData = 1;
    return RtcBindGridformColumns(control, gridform, rec, 0);
}

LRESULT RtcSyncRow(HWND control, int16_t redraw) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !rec->inputFields) return -1;
    const HWND engine = rec->engineWindow;
    // With redraw 0 drawing is still off on return, also when there are no rows, and the caller
    // has to switch it on.
    Redraw(engine, false);
    int32_t rows = RowCount(rec->gridformWindow);
    if (rows <= 0) {
        rec->currentRow = 0;
        if (redraw) Redraw(engine, true);
        return -1;
    }
    if (rec->currentRow < 1) rec->currentRow = 1;
    if (rec->currentRow > rows) {
        // A row past the end may just not be loaded yet, so with gridformOptions set the rows are
        // refreshed and counted again before the clamp. At row 12 of 10, a recount of 15 keeps 12,
        // while one of 10 gives 10. The lower bound of 1 covers a recount of 0.
        if (rec->gridformOptions) {
            gfe_refresh_rows(control);
            rows = RowCount(rec->gridformWindow);
        }
        rec->currentRow = std::max(1, std::min(rec->currentRow, rows));
    }
    const RtcInputFieldTable* t = rec->inputFields;
    for (uint16_t i = 0; i < t->count; ++i) {
        const RtcInputFieldEntry& e = t->entries[i];
        // A column below 1 means no column is linked: the field shows its compute, or keeps its
        // text when it has none.
        if (e.column < 1) {
            if (e.compute)
                SetData(engine, e.id,
                        gfe_get_compute_text(rec->gridformWindow, e.compute->item, rec->currentRow - 1));
        } else if (rec->gridformMode) {
            // The two calls count rows differently: at current row 5 this one gets 4, while
            // RtcShowItemText gets 5.
            ShowColumnText(rec, e, rec->currentRow - 1);
        } else {
            RtcShowItemText(engine, rec->gridformWindow, e.column, rec->currentRow, e.id);
        }
    }
    if (redraw) return SendMessage(engine, WM_SETREDRAW, 1, 0);
    return t->count;
}

int16_t RtcFillComputedFields(HWND control) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !rec->inputFields) return 0;
    // Takes currentRow as it stands, without the range checks of RtcSyncRow, and does not touch
    // drawing.
    const RtcInputFieldTable* t = rec->inputFields;
    for (uint16_t i = 0; i < t->count; ++i) {
        const RtcInputFieldEntry& e = t->entries[i];
        if (e.compute)
            SetData(rec->engineWindow, e.id,
                    gfe_get_compute_text(rec->gridformWindow, e.compute->item, rec->currentRow - 1));
    }
    // Answers the size of the whole table, not the number of computes filled.
    return static_cast<int16_t>(t->count);
}

int16_t RtcShowItemText(HWND engine, HWND gridform, int16_t column, int32_t row, uint16_t id) {
    const int16_t length = gfe_get_item_text_length(gridform, row, column, 0, 0);
    // The field is cleared rather than skipped, or the text of the row shown before would stay in
    // it.
    if (length <= 0) {
        SetData(engine, id, "");
        return 1;
    }
    // Never below 257 bytes: a length of 10 gives 256 + 1 = 257, one of 300 gives 301.
    const auto size = static_cast<int16_t>(std::max<int16_t>(length, 256) + 1);
    const HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, static_cast<DWORD>(size));
    if (!block) return 1;
    auto* buffer = static_cast<char*>(GlobalLock(block));
    gfe_get_item_text(gridform, row, column, buffer, size, 0, 0);
    // Ends the text even if the getter filled the whole buffer.
    buffer[size - 1] = 0;
    SetData(engine, id, buffer);
    GlobalUnlock(block);
    GlobalFree(block);
    return 1;
}

int16_t RtcWriteColumnData(HWND control, RtcControlRecord* rec, int16_t column, uint16_t, const char* text,
                           int16_t flagA, int16_t flagB) {
    const int16_t stored = gfe_set_item_text(rec->gridformWindow, rec->currentRow, column, text,
                                             rec->gridformObject, flagA, flagB);
    // Reapplying the formats can add fields and move the table, so callers must not hold pointers
    // into it across this call.
    if (stored) RtcApplyFieldFormats(control, rec);
    return stored;
}

void RtcApplyFieldFormats(HWND control, RtcControlRecord* rec) {
    const HWND engine = rec->engineWindow;
    // FormatField leaves the body active, so the part in use is noted here and put back after both
    // loops, also when they stop early.
    const LRESULT part = SendMessage(engine, VXM_GETACTIVEPART, 0, 0);
    bool stopped = false;
    for (uint32_t item = gfe_next_column(rec->gridformObject, 0); item && !stopped;
         item = gfe_next_column(rec->gridformObject, item)) {
        GfeColumnInfo info{};
        gfe_get_column_info(control, item, &info);
        char* braced = RtcBracedName(rec, info.name);
        const int16_t id = braced ? RtcFindOrAddInputField(rec, braced, 1) : 0;
        if (id == 0) {
            // A name without a braced form skips just this column. A field that could not be added
            // ends this loop and keeps the compute loop from starting.
            stopped = braced != nullptr;
            continue;
        }
        FormatField(rec, static_cast<uint16_t>(id), info.options, info.fixedWidth);
        RtcSetFieldItem(rec, static_cast<uint16_t>(id), info.item);
    }
    for (uint32_t item = gfe_next_compute(rec->computeList, 0); item && !stopped;
         item = gfe_next_compute(rec->computeList, item)) {
        GfeComputeInfo info{};
        gfe_get_compute_info(control, item, &info);
        char* braced = RtcBracedName(rec, info.name);
        const int16_t id = braced ? RtcFindOrAddInputField(rec, braced, 1) : 0;
        if (id == 0) {
            stopped = braced != nullptr;
            continue;
        }
        FormatField(rec, static_cast<uint16_t>(id), info.options, info.fixedWidth);
        RtcSetFieldItem(rec, static_cast<uint16_t>(id), info.item);
    }
    SendMessage(engine, VXM_SETACTIVEPART, static_cast<WPARAM>(part), 0);
}

int16_t RtcGoToRow(HWND control, RtcControlRecord* rec, int32_t row) {
    const int32_t rows = static_cast<int32_t>(SendMessage(control, kGfeRowCount, 0, 0));
    if (rows == 0) return -1;
    // Row 0 stands for the current row; otherwise the row must lie within 1 to rows, so of 10 rows
    // both 11 and -1 are refused.
    if (row == 0) {
        row = rec->currentRow;
    } else if (row < 0 || row > rows) {
        return -1;
    }
    // Nothing has been changed yet, so a refusal leaves the current row and the shown texts alone.
    if (gfe_check_row(rec->gridformWindow, row) < 0) return -1;
    rec->currentRow = row - 1 == 0 ? 1 : row - 1;
    RtcSyncRow(control, 1);
    // Comes after the sync, so a handler finds the fields filled and gets the row as RtcSyncRow
    // may have clamped it.
    RtcRowEvent(control, rec, rec->currentRow);
    return 1;
}

int32_t RtcSetRowFromGridform(HWND control, RtcControlRecord* rec, LPARAM value) {
    // On first use the control is bound as its own gridform, without data because the loop below
    // fills the fields.
    if (!rec->gridformWindow) RtcBindGridformColumns(control, control, rec, 1);
    const int32_t row = gfe_set_row(control, static_cast<int32_t>(value));
    if (row < 0) return -1;
    // Set before the loop, because RtcWriteColumnData stores into the record's current row.
    rec->currentRow = row;
    const HWND engine = rec->engineWindow;
    Redraw(engine, false);
    // Writing back may add fields and move the table: it is read afresh for every entry.
    for (uint16_t i = 0; rec->inputFields && i < rec->inputFields->count; ++i) {
        // Held by value: the id is still needed after the write, when a reference might point into
        // the old table.
        const RtcInputFieldEntry e = rec->inputFields->entries[i];
        const char* v = e.column > 0 ? gfe_get_column_value(rec->gridformWindow, e.column) : nullptr;
        if (v) {
            RtcWriteColumnData(control, rec, e.column, e.id, v, 0, 1);
            SetData(engine, e.id, v);
        } else {
            SetData(engine, e.id, kNoValueText);
        }
    }
    // Drawing is still off, so what a handler changes appears together with the new texts.
    RtcRowEvent(control, rec, rec->currentRow);
    Redraw(engine, true);
    return row;
}

void RtcClearInputFields(HWND control, RtcControlRecord* rec) {
    // The links stay in the table, so a later RtcSyncRow starts again at row 1 if there are rows.
    rec->currentRow = 0;
    const HWND engine = rec->engineWindow;
    Redraw(engine, false);
    const RtcInputFieldTable* t = rec->inputFields;
    for (uint16_t i = 0; t && i < t->count; ++i) SetData(engine, t->entries[i].id, kNoValueText);
    RtcRowEvent(control, rec, 0);
    Redraw(engine, true);
}

int16_t RtcTestColumnItems(HWND, RtcControlRecord* rec) {
    // Stops at the first column whose flag is set; without columns the answer is 0.
    for (uint32_t item = gfe_next_column(rec->gridformObject, 0); item;
         item = gfe_next_column(rec->gridformObject, item))
        if (gfe_item_flag(item)) return 1;
    return 0;
}

} // namespace kw::rtc
