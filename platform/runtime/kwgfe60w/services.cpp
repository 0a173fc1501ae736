// The gfe_* services over the fake's report model. Each call is logged with its arguments.
#include <cstring>
#include <string>

#include "runtime/kwgfe60w/gfe_internal.h"
#include "win16/win16.h"

using namespace win16;
using namespace kw::gfe;

namespace {

// Answers the gfe_* services from the Report models in State, logging each call before its checks
// so that refused calls show up too. Services given a window find their report with FindReport,
// those given a script object with ByObject; the small helpers here then check ranges and yield
// null for whatever does not exist. Event arguments collect per window until gfe_trigger_event
// consumes them. Texts returned through Answer share one buffer, so a caller must copy one before
// asking for the next.
std::string Str(const char* s) {
    return s ? s : "(null)";
}

// Accepts a null report, so callers can pass a lookup result straight in. Columns count from 1:
// column 1 is index 0, and 0 or a negative number gives null.
Column* ColumnOf(Report* r, int16_t column) {
    return r && column >= 1 && column <= static_cast<int>(r->columns.size())
               ? &r->columns[static_cast<size_t>(column - 1)]
               : nullptr;
}

// The column is checked against the cells of that row, not against the report's column list,
// because rows may differ in length. Column 3 of the row {"a", "b"} gives null even when the
// report has three columns.
const std::string* Cell(Report* r, int32_t row, int16_t column) {
    if (!r || row < 1 || row > static_cast<int32_t>(r->rows.size()) || column < 1) return nullptr;
    const auto& cells = r->rows[static_cast<size_t>(row - 1)];
    return static_cast<size_t>(column) <= cells.size() ? &cells[static_cast<size_t>(column - 1)] : nullptr;
}

// The column or computed item of that handle, in any report.
template <class T> T* ItemIn(std::vector<T>& v, uint32_t item) {
    // Handle 0 never matches, not even an item whose handle is still at its default of 0.
    for (T& x : v)
        if (item && x.item == item) return &x;
    return nullptr;
}

// For handles 4, 5 and 6, passing 0 gives 4, 4 gives 5, and 6 gives 0. An unknown handle also
// gives 0, so a walk over the items ends there. Writing the bound as i + 1 keeps an empty vector
// from underflowing size() - 1.
template <class T> uint32_t NextItem(const std::vector<T>& v, uint32_t item) {
    if (item == 0) return v.empty() ? 0 : v.front().item;
    for (size_t i = 0; i + 1 < v.size(); ++i)
        if (v[i].item == item) return v[i + 1].item;
    return 0;
}

} // namespace

int16_t gfe_prefilter(HWND w, void*) {
    Log("gfe_prefilter", w, {});
    return S().prefilter;
}

int16_t gfe_postfilter(HWND w, void*) {
    Log("gfe_postfilter", w, {});
    return 0;
}

int16_t gfe_set_event_arg(HWND w, int16_t arg, int32_t value) {
    Log("gfe_set_event_arg", w, {std::to_string(arg), std::to_string(value)});
    // Event arguments have slots 0 to 3. A refused call creates no pending entry.
    if (arg < 0 || arg > 3 || !FindReport(w)) return 0;
    Event& e = S().pending[w];
    e.args[arg] = value;
    e.set[arg] = true;
    return 1;
}

int16_t gfe_set_event_column(HWND w, int16_t arg, void* object, int16_t column) {
    Log("gfe_set_event_column", w, {std::to_string(arg), std::to_string(column)});
    // The column is checked in the report of `object`, which need not be the report of window `w`;
    // the slot then receives the plain column number.
    if (arg < 0 || arg > 3 || !FindReport(w) || !ColumnOf(ByObject(object), column)) return 0;
    Event& e = S().pending[w];
    e.args[arg] = column;
    e.set[arg] = true;
    return 1;
}

int32_t gfe_trigger_event(HWND w, uint16_t event) {
    Log("gfe_trigger_event", w, {std::to_string(event)});
    // Indexing creates a blank Event when no argument was set, so a bare trigger works. Copying
    // and erasing before the answer runs keeps these arguments out of the next trigger, and lets
    // the answer set arguments for a nested one.
    Event e = S().pending[w];
    S().pending.erase(w);
    e.window = w;
    e.id = event;
    S().events.push_back(e);
    auto it = S().eventAnswers.find(event);
    if (it == S().eventAnswers.end()) return 0;
    // The function is copied because the answer may itself call AnswerEvent for this id, which
    // would replace the stored function while it runs.
    auto answer = it->second;
    return answer(e);
}

const char* gfe_describe(HWND r, const char* query) {
    Log("gfe_describe", r, {Str(query)});
    std::string q = query ? query : "";
    // Scripted answers come before the report lookup, so they also work for a window that has no
    // report.
    auto it = S().describeAnswers.find(q);
    if (it != S().describeAnswers.end()) return Answer(it->second);
    Report* rep = FindReport(r);
    if (!rep) return Answer("?");
    if (q == "gridform.column.count") return Answer(std::to_string(rep->columns.size()));
    if (q == "gridform.pointer") return Answer(rep->pointer);
    // Matches "#<n>.name". For "#12.name" the size is 8, so substr(1, 2) yields "12"; the size
    // test guarantees at least one character between '#' and ".name". Text that is not a number
    // becomes 0, which ColumnOf refuses, and the answer falls through to "?".
    if (q.size() > 6 && q[0] == '#' && q.compare(q.size() - 5, 5, ".name") == 0) {
        int n = std::atoi(q.substr(1, q.size() - 6).c_str());
        if (Column* c = ColumnOf(rep, static_cast<int16_t>(n))) return Answer(c->name);
    }
    return Answer("?");
}

int16_t gfe_get_column_type(HWND r, int16_t column) {
    Log("gfe_get_column_type", r, {std::to_string(column)});
    Column* c = ColumnOf(FindReport(r), column);
    return c ? static_cast<int16_t>(c->type) : 0;
}

int16_t gfe_get_column_info(HWND w, uint32_t item, GfeColumnInfo* info) {
    Log("gfe_get_column_info", w, {std::to_string(item)});
    // Handles are unique across reports, so the search covers them all and the window serves only
    // for the log.
    for (auto& rep : S().reports)
        if (Column* c = ItemIn(rep->columns, item)) {
            // The name points into the model rather than into the shared answer buffer, so later
            // calls to Answer do not disturb it, but changing the column's name or resetting the
            // fake does. A null info still returns 1, which makes the call a plain existence test.
            if (info) *info = GfeColumnInfo{c->name.c_str(), c->options, c->fixedWidth, 0, c->item};
            return 1;
        }
    return 0;
}

uint32_t gfe_next_column(void* object, uint32_t item) {
    Log("gfe_next_column", 0, {std::to_string(item)});
    Report* r = ByObject(object);
    return r ? NextItem(r->columns, item) : 0;
}

int16_t gfe_get_compute_info(HWND w, uint32_t item, GfeComputeInfo* info) {
    Log("gfe_get_compute_info", w, {std::to_string(item)});
    for (auto& rep : S().reports)
        if (Compute* c = ItemIn(rep->computes, item)) {
            if (info)
                *info = GfeComputeInfo{c->name.c_str(), c->expression.c_str(), c->options, c->fixedWidth, 0,
                                       c->item};
            return 1;
        }
    return 0;
}

uint32_t gfe_next_compute(void* object, uint32_t item) {
    Log("gfe_next_compute", 0, {std::to_string(item)});
    Report* r = ByObject(object);
    return r ? NextItem(r->computes, item) : 0;
}

const char* gfe_get_column_text(HWND r, uint32_t item, int16_t column, int32_t row0, uint32_t* colour) {
    Log("gfe_get_column_text", r, {std::to_string(item), std::to_string(column), std::to_string(row0)});
    Report* rep = FindReport(r);
    Column* c = ColumnOf(rep, column);
    // The colour is written before the cell is looked up, so the caller gets a defined value even
    // when the result is null.
    if (colour) *colour = c ? c->textColour : 0;
    // row0 counts from 0 while Cell counts from 1: row0 = 0 reads row 1, and row0 = -1 becomes row
    // 0 and is refused.
    const std::string* cell = Cell(rep, row0 + 1, column);
    return cell ? Answer(*cell) : nullptr;
}

const char* gfe_get_compute_text(HWND r, uint32_t item, int32_t row0) {
    Log("gfe_get_compute_text", r, {std::to_string(item), std::to_string(row0)});
    Report* rep = FindReport(r);
    Compute* c = rep ? ItemIn(rep->computes, item) : nullptr;
    // The limit is the number of texts this compute has, not the report's row count, so a row
    // without a text gives null.
    if (!c || row0 < 0 || row0 >= static_cast<int32_t>(c->texts.size())) return nullptr;
    return Answer(c->texts[static_cast<size_t>(row0)]);
}

int16_t gfe_get_item_text_length(HWND r, int32_t row, int16_t column, int16_t, int16_t) {
    Log("gfe_get_item_text_length", r, {std::to_string(row), std::to_string(column)});
    const std::string* cell = Cell(FindReport(r), row, column);
    // The cap keeps a long text from turning negative in 16 bits, where it could pass for the -1
    // of a missing cell: 40000 characters report as 32767.
    return cell ? static_cast<int16_t>(std::min<size_t>(cell->size(), 0x7FFF)) : -1;
}

int16_t gfe_get_item_text(HWND r, int32_t row, int16_t column, char* buffer, int16_t size, int16_t, int16_t) {
    Log("gfe_get_item_text", r, {std::to_string(row), std::to_string(column), std::to_string(size)});
    // Clearing the buffer first leaves the caller with an empty string when the cell does not
    // exist.
    if (buffer && size > 0) buffer[0] = '\0';
    const std::string* cell = Cell(FindReport(r), row, column);
    if (!cell || !buffer || size <= 0) return -1;
    return static_cast<int16_t>(ext::CopyBounded(*cell, buffer, size));
}

int16_t gfe_set_item_text(HWND r, int32_t row, int16_t column, const char* text, void*, int16_t flag1,
                          int16_t flag2) {
    Log("gfe_set_item_text", r,
        {std::to_string(row), std::to_string(column), Str(text), std::to_string(flag1),
         std::to_string(flag2)});
    Report* rep = FindReport(r);
    // Only an existing cell can be written; rows and columns never grow here. Null text is stored
    // as an empty string.
    if (!rep || !Cell(rep, row, column)) return 0;
    rep->rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)] = text ? text : "";
    return 1;
}

int16_t gfe_check_row(HWND r, int32_t row) {
    Log("gfe_check_row", r, {std::to_string(row)});
    Report* rep = FindReport(r);
    // Here 0 means the row exists and -1 that it does not, the reverse of the services that return
    // 1 for success.
    return rep && row >= 1 && row <= static_cast<int32_t>(rep->rows.size()) ? 0 : -1;
}

int32_t gfe_set_row(HWND w, int32_t row) {
    Log("gfe_set_row", w, {std::to_string(row)});
    Report* rep = FindReport(w);
    // Success returns the row itself and failure -1, unlike the kGfeSetRow message, which answers
    // 1 or 0. A refused row leaves the current one in place.
    if (!rep || row < 1 || row > static_cast<int32_t>(rep->rows.size())) return -1;
    rep->currentRow = row;
    return row;
}

const char* gfe_get_column_value(HWND r, int16_t column) {
    Log("gfe_get_column_value", r, {std::to_string(column)});
    Report* rep = FindReport(r);
    // In a report without rows currentRow is 0, which Cell refuses, so the result is null.
    const std::string* cell = rep ? Cell(rep, rep->currentRow, column) : nullptr;
    return cell ? Answer(*cell) : nullptr;
}

int16_t gfe_item_flag(uint32_t item) {
    Log("gfe_item_flag", 0, {std::to_string(item)});
    for (auto& rep : S().reports)
        if (Column* c = ItemIn(rep->columns, item)) return c->itemFlag ? 1 : 0;
    return 0;
}

int16_t gfe_column_click_flag(void* object, int16_t column) {
    Log("gfe_column_click_flag", 0, {std::to_string(column)});
    Column* c = ColumnOf(ByObject(object), column);
    return c && c->click ? 1 : 0;
}

const char* gfe_column_field_name(void* object, int16_t column) {
    Log("gfe_column_field_name", 0, {std::to_string(column)});
    Column* c = ColumnOf(ByObject(object), column);
    return c ? Answer(c->fieldName) : nullptr;
}

uint16_t gfe_get_options(HWND w) {
    Log("gfe_get_options", w, {});
    Report* rep = FindReport(w);
    return rep ? rep->options : 0;
}

void gfe_refresh_rows(HWND w) {
    Log("gfe_refresh_rows", w, {});
}

void gfe_print_done(HWND w) {
    Log("gfe_print_done", w, {});
}

void gfe_print_message_done(HWND w) {
    Log("gfe_print_message_done", w, {});
    auto it = S().printerDCs.find(w);
    if (it == S().printerDCs.end()) return;
    // The DC must be deleted before the erase, which invalidates the iterator holding its handle.
    // A window with no DC has already returned, so calling this twice does no harm.
    DeleteDC(it->second);
    S().printerDCs.erase(it);
}

int16_t gfe_get_print_info(HWND w, RtcPrintSetup* setup) {
    Log("gfe_get_print_info", w, {});
    Report* rep = FindReport(w);
    // The copy is shallow: the caller receives the same string pointers that the test placed in
    // printInfo.
    if (!rep || !setup) return 0;
    *setup = rep->printInfo;
    return 1;
}

int16_t gfe_set_print_spec(HWND w, const RtcPrintSetup* setup) {
    Log("gfe_set_print_spec", w, {});
    Report* rep = FindReport(w);
    if (!rep || !setup) return 0;
    // The document name is copied into a string of its own and printSpec keeps its pointers null,
    // so the caller's block need not outlive the call. Besides the name, only the four fields
    // below are kept.
    rep->specName = setup->documentName ? setup->documentName : "";
    rep->printSpec = RtcPrintSetup{};
    rep->printSpec.paperSize = setup->paperSize;
    rep->printSpec.paperSource = setup->paperSource;
    rep->printSpec.orientation = setup->orientation;
    rep->printSpec.prompt = setup->prompt;
    return 1;
}

int16_t gfe_set_margins(HWND w, const int32_t* margins) {
    // Null margins are logged as a call without arguments, since the values cannot be read.
    Log("gfe_set_margins", w,
        margins ? std::vector<std::string>{std::to_string(margins[0]), std::to_string(margins[1]),
                                           std::to_string(margins[2]), std::to_string(margins[3])}
                : std::vector<std::string>{});
    Report* rep = FindReport(w);
    if (!rep || !margins) return 0;
    std::memcpy(rep->margins, margins, sizeof rep->margins);
    return 1;
}

int16_t gfe_set_preview(HWND w, int16_t on) {
    Log("gfe_set_preview", w, {std::to_string(on)});
    Report* rep = FindReport(w);
    if (!rep) return 0;
    // Any nonzero value is stored as 1, so -1 and 1 look the same to a test.
    rep->preview = on ? 1 : 0;
    return 1;
}

int16_t gfe_set_unit(HWND w, int16_t unit) {
    Log("gfe_set_unit", w, {std::to_string(unit)});
    Report* rep = FindReport(w);
    // Units other than 1000 and 2540 are refused and the previous one stays.
    if (!rep || (unit != 1000 && unit != 2540)) return 0;
    rep->unit = unit;
    return 1;
}

int16_t gfe_modify(HWND r, const char* text) {
    Log("gfe_modify", r, {Str(text)});
    // The text goes only to the log; the model does not change, and the result says merely whether
    // the window has a report.
    return FindReport(r) ? 1 : 0;
}
