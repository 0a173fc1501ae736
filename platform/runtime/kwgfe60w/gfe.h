#pragma once
// KWGFE60W, the tabular report engine, as a test fake: an in-memory report model per report
// window, the gfe_* services over it, a default window procedure for the report messages and a
// log of every call and triggered event, answered from a script the test sets.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win16/kernel/modules.h"
#include "win16/types.h"

#define KWGFE_API extern "C" __attribute__((visibility("default")))

// The print set-up block the report hands to the control (the control's own layout).
struct RtcPrintSetup {
    char* pageRanges;
    char* documentName;
    char* device;
    char* port;
    int32_t margins[4]; // left, right, top, bottom
    int16_t copies;
    int16_t parity;
    uint16_t paperSize;
    uint16_t paperSource;
    uint16_t orientation;
    int16_t collate;
    int16_t directDC;
    int16_t noDialog;
    int16_t prompt;
    int16_t noProgress;
};

// What gfe_get_column_info and gfe_get_compute_info fill.
struct GfeColumnInfo {
    const char* name;
    uint16_t options;
    uint16_t fixedWidth;
    uint32_t reserved;
    uint32_t item;
};
struct GfeComputeInfo {
    const char* name;
    const char* expression;
    uint16_t options;
    uint16_t fixedWidth;
    uint32_t reserved;
    uint32_t item;
};

// Report messages the fake answers itself.
constexpr win16::UINT kGfePrinterDC = 1303;
constexpr win16::UINT kGfeBoundColumns = 1306;
constexpr win16::UINT kGfeGoToRow = 1307;
constexpr win16::UINT kGfeSetRow = 1312;
constexpr win16::UINT kGfeRowCount = 1320;
constexpr win16::UINT kGfeClearFields = 1329;
constexpr win16::UINT kGfeTestColumnItems = 1357;

// Rows and columns count from 1 except where the caller passes "row - 1".
KWGFE_API win16::LRESULT gfe_window_proc(win16::HWND w, win16::UINT msg, win16::WPARAM wParam,
                                         win16::LPARAM lParam);
KWGFE_API int16_t gfe_prefilter(win16::HWND w, void* block);
KWGFE_API int16_t gfe_postfilter(win16::HWND w, void* block);
KWGFE_API int16_t gfe_set_event_arg(win16::HWND w, int16_t arg, int32_t value);
KWGFE_API int16_t gfe_set_event_column(win16::HWND w, int16_t arg, void* object, int16_t column);
KWGFE_API int32_t gfe_trigger_event(win16::HWND w, uint16_t event);
KWGFE_API const char* gfe_describe(win16::HWND r, const char* query);
KWGFE_API int16_t gfe_get_column_type(win16::HWND r, int16_t column);
KWGFE_API int16_t gfe_get_column_info(win16::HWND w, uint32_t item, GfeColumnInfo* info);
// The item after `item` among the object's columns; 0 gives the first, the last gives 0.
KWGFE_API uint32_t gfe_next_column(void* object, uint32_t item);
KWGFE_API int16_t gfe_get_compute_info(win16::HWND w, uint32_t item, GfeComputeInfo* info);
KWGFE_API uint32_t gfe_next_compute(void* object, uint32_t item);
KWGFE_API const char* gfe_get_column_text(win16::HWND r, uint32_t item, int16_t column, int32_t row0,
                                          uint32_t* colour);
KWGFE_API const char* gfe_get_compute_text(win16::HWND r, uint32_t item, int32_t row0);
KWGFE_API int16_t gfe_get_item_text_length(win16::HWND r, int32_t row, int16_t column, int16_t, int16_t);
KWGFE_API int16_t gfe_get_item_text(win16::HWND r, int32_t row, int16_t column, char* buffer, int16_t size,
                                    int16_t, int16_t);
KWGFE_API int16_t gfe_set_item_text(win16::HWND r, int32_t row, int16_t column, const char* text,
                                    void* object, int16_t flag1, int16_t flag2);
KWGFE_API int16_t gfe_check_row(win16::HWND r, int32_t row);
KWGFE_API int32_t gfe_set_row(win16::HWND w, int32_t row);
KWGFE_API const char* gfe_get_column_value(win16::HWND r, int16_t column);
KWGFE_API int16_t gfe_item_flag(uint32_t item);
KWGFE_API int16_t gfe_column_click_flag(void* object, int16_t column);
KWGFE_API const char* gfe_column_field_name(void* object, int16_t column);
KWGFE_API uint16_t gfe_get_options(win16::HWND w);
KWGFE_API void gfe_refresh_rows(win16::HWND w);
KWGFE_API void gfe_print_done(win16::HWND w);
KWGFE_API void gfe_print_message_done(win16::HWND w);
KWGFE_API int16_t gfe_get_print_info(win16::HWND w, RtcPrintSetup* setup);
KWGFE_API int16_t gfe_set_print_spec(win16::HWND w, const RtcPrintSetup* setup);
KWGFE_API int16_t gfe_set_margins(win16::HWND w, const int32_t* margins);
KWGFE_API int16_t gfe_set_preview(win16::HWND w, int16_t on);
KWGFE_API int16_t gfe_set_unit(win16::HWND w, int16_t unit);
KWGFE_API int16_t gfe_modify(win16::HWND r, const char* text);

namespace kw::gfe {

struct Column {
    std::string name;
    uint16_t type = 1;
    std::string fieldName;
    uint16_t options = 0;
    uint16_t fixedWidth = 0;
    uint32_t item = 0; // given by the fake
    bool click = false;
    uint32_t textColour = 0;
    bool itemFlag = false;
};
struct Compute {
    std::string name;
    std::string expression;
    uint16_t options = 0;
    uint16_t fixedWidth = 0;
    uint32_t item = 0;
    std::vector<std::string> texts; // per row
};
struct Report {
    win16::HWND window = 0;
    void* object = nullptr;
    std::vector<Column> columns;
    std::vector<Compute> computes;
    std::vector<std::vector<std::string>> rows;
    int32_t currentRow = 0;
    uint16_t options = 0;
    RtcPrintSetup printInfo{};
    RtcPrintSetup printSpec{};
    std::string specName;
    int32_t margins[4] = {};
    int16_t unit = 1000;
    int16_t preview = 0;
    std::string pointer = "\"ARROW!\"";
};

// A report for the window (and the script object of it); columns get their item handles.
Report& AddReport(win16::HWND window, void* object, std::vector<Column> columns = {},
                  std::vector<std::vector<std::string>> rows = {}, std::vector<Compute> computes = {});
Report* FindReport(win16::HWND window);

// Every call, with its arguments as text ("gfe_set_event_arg", {"0", "5"}).
struct Call {
    std::string name;
    win16::HWND window = 0;
    std::vector<std::string> args;
};
const std::vector<Call>& Calls();
std::vector<Call> CallsOf(const std::string& name);

struct Event {
    win16::HWND window = 0;
    uint16_t id = 0;
    int32_t args[4] = {};
    bool set[4] = {};
};
const std::vector<Event>& Events();
// The answer a triggered event gives (0 unless scripted).
void AnswerEvent(uint16_t id, std::function<int32_t(const Event&)> answer);
// Answers of gfe_describe for a query, before the model's own; of the pre-filter.
void AnswerDescribe(const std::string& query, const std::string& answer);
void AnswerPrefilter(int16_t answer);

const KwModuleDescriptor* Descriptor();

} // namespace kw::gfe
