#pragma once
// KWVM60W, the script runtime as the libraries built on it see it: the call context of a script
// call, script objects, the argument stack, results and run-time errors, memory pools, texts, the
// token scanner, lists, and the services the control's dialogs and property sheets use. Every
// service takes the context's first field (`self`) where it takes a context.
#include <cstdint>

#include "win16/fonts/font_records.h"
#include "win16/types.h"

#define KWVM_API extern "C" __attribute__((visibility("default")))

struct VmPool;
struct VmGroup;
struct VmClass;

// A script value: 16 bytes, with room for a text pointer.
struct ValueRecord {
    union {
        int32_t l;
        uint32_t u;
        float f;
        void* p;
    } value;
    uint8_t flags; // bit 0 null
    uint8_t storage;
    uint16_t type;
};
constexpr uint8_t kValueNull = 0x01;

struct VmObject {
    VmClass* cls;
    ValueRecord* fields; // field 0 holds the object's window
    uint16_t fieldCount;
    win16::HWND window; // the window that shows the object, when another than field 0's
};

struct CallContext {
    CallContext* self;
    VmPool* pool;
    VmGroup* group;
    int32_t restricted; // non-zero: restricted mode
    uint16_t errorWord; // the last run-time error's number
    void* groupEntries;
    void* currentGroup;
    VmObject* currentObject;
    uint16_t entryWord;
    void* argumentFrame;
    void* callLink;
    uint16_t callOption;
    ValueRecord resultValue;
    int16_t lastCallResult;
    uint16_t callDepth;
    void* groupRegistry;
    void* frameLink;
    uint16_t callKind;
};

// Scanner tokens: kind 1 a character, 3 a number, 11 the end. `count` is the token's reference
// count; the scanner frees a token whose count is 0 on its next call.
constexpr int kLexChar = 1;
constexpr int kLexNumber = 3;
constexpr int kLexEnd = 11;
struct VmToken {
    int32_t count;
    char* text;
    int16_t kind;
};
struct VmScanner;

// A list of items in its pool; `items` holds `count` pointers.
struct VmList {
    VmPool* pool;
    VmGroup* group;
    void** items;
    uint32_t count;
    uint32_t capacity;
};

// Script objects, arguments, results and errors.
KWVM_API void vm_get_this(CallContext* ctx, VmObject** object, int16_t* isNull);
KWVM_API void vm_pop_object(CallContext* ctx, VmObject** object, int16_t* isNull);
KWVM_API int32_t vm_get_field_long(CallContext* ctx, VmObject* object, uint16_t field);
KWVM_API win16::HWND vm_object_window(CallContext* ctx, VmObject* object);
KWVM_API int16_t vm_pop_int(CallContext* ctx, int16_t* isNull);
KWVM_API int32_t vm_pop_long(CallContext* ctx, int16_t* isNull);
KWVM_API int32_t vm_pop_number(CallContext* ctx, int16_t* isNull);
// A copy in the context's pool; the caller frees it with vm_mem_free.
KWVM_API char* vm_pop_string(CallContext* ctx, int16_t* isNull);
KWVM_API ValueRecord* vm_pop_ref(CallContext* ctx, ValueRecord* scratch);
KWVM_API void vm_value_set_long(CallContext* ctx, ValueRecord* slot, int32_t value, int16_t flags);
// The runtime takes over a result text (a block of the context's pool).
KWVM_API void vm_return_value(CallContext* ctx, const ValueRecord* value);
// Records the error; answers 0 to stop the script, non-zero to go on.
KWVM_API int16_t vm_runtime_error_text(CallContext* ctx, uint16_t number, const char* text);
KWVM_API int16_t vm_runtime_error(CallContext* ctx, uint16_t number);
KWVM_API void vm_set_field_int(CallContext* ctx, VmObject* object, uint16_t field, int16_t value);
KWVM_API void vm_set_field_long(CallContext* ctx, VmObject* object, uint16_t field, int32_t value);
// The object keeps the text (a block of the context's pool) and frees it with itself.
KWVM_API void vm_set_field_string(CallContext* ctx, VmObject* object, uint16_t field, char* text);

// Pools and block groups.
KWVM_API VmPool* vm_pool_create(uint16_t options);
KWVM_API VmGroup* vm_pool_group_create(VmPool* pool);
KWVM_API void vm_pool_group_free(VmPool* pool, VmGroup* group);
KWVM_API void vm_pool_destroy(VmPool* pool);
KWVM_API void* vm_mem_alloc(VmPool* pool, uint32_t size, VmGroup* group);
KWVM_API void* vm_mem_realloc(VmPool* pool, void* block, uint32_t size, VmGroup* group);
KWVM_API void vm_mem_free(VmPool* pool, void* block);

// Texts.
KWVM_API char* vm_str_dup(VmPool* pool, const char* text, VmGroup* group);
KWVM_API char* vm_str_copy(char* to, const char* from);
KWVM_API uint32_t vm_str_len(const char* text);
KWVM_API void* vm_mem_copy(void* to, const void* from, uint32_t size);
// Leading blanks, a sign and digits; 0 for anything else. Out-of-range values are clamped.
KWVM_API int16_t vm_str_to_int(const char* text);
KWVM_API int32_t vm_str_to_long(const char* text);
// The number at the start of the text ('.' as the decimal point); `out` receives it too.
KWVM_API double vm_str_to_double(const char* text, double* out);
// A number as typed into `to` as vm_str_to_double reads it: blanks gone, ',' made '.'. `to` has
// room for the text of `from`.
KWVM_API void vm_number_text_fixup(const char* from, char* to);
// A script name in place: surrounding blanks gone, upper case.
KWVM_API void vm_name_text_fixup(char* text);
// Clipboard text between the runtime and the control: CR LF line ends. Answers the length
// written, at most size - 1 plus a NUL. `direction` 1, `options` 0.
KWVM_API uint32_t vm_text_convert(const char* from, uint32_t length, char* to, uint32_t size,
                                  int16_t direction, int16_t options);
KWVM_API uint32_t vm_text_convert_len(const char* from, uint32_t length, int16_t direction, int16_t options);

// The scanner and lists.
KWVM_API VmScanner* vm_lex_open(VmPool* pool, VmGroup* group, const char* text);
KWVM_API void vm_lex_close(VmScanner* scanner);
KWVM_API int16_t vm_lex_peek(VmScanner* scanner, int16_t kind);
KWVM_API VmToken* vm_lex_take(VmScanner* scanner);
// Gives the token back; the next take answers it again.
KWVM_API void vm_lex_unget(VmScanner* scanner, VmToken* token, int16_t count);
KWVM_API VmList* vm_list_create(VmPool* pool, VmGroup* group);
KWVM_API int16_t vm_list_append(VmList* list, void* item); // 1, or 0 when out of memory

// Printers, libraries and fonts. The printer names are at most 63 characters each; `setup`
// receives 0 (the driver's own set-up). 1 when WIN.INI names a printer.
constexpr int kVmPrinterNameSize = 64;
KWVM_API int16_t vm_printer_get(char* driver, char* device, char* port, win16::HGLOBAL* setup);
KWVM_API int16_t vm_library_exists(const char* file);
KWVM_API win16::HFONT vm_font_create_indirect(const win16::LOGFONT* font);
KWVM_API win16::HFONT vm_font_create(int16_t height, int16_t width, int16_t escapement, int16_t orientation,
                                     int16_t weight, uint8_t italic, uint8_t underline, uint8_t strikeOut,
                                     uint8_t charSet, uint8_t outPrecision, uint8_t clipPrecision,
                                     uint8_t quality, uint8_t pitchAndFamily, const char* face);
KWVM_API win16::HINSTANCE vm_runtime_instance();

// Dialogs.
KWVM_API win16::BOOL vm_font_page_proc(win16::HWND page, win16::UINT msg, win16::WPARAM wParam,
                                       win16::LPARAM lParam);
KWVM_API win16::BOOL vm_pointer_page_proc(win16::HWND page, win16::UINT msg, win16::WPARAM wParam,
                                          win16::LPARAM lParam);
// An owner-drawn colour combo: the sixteen standard colours, item data the RGB value, the one
// equal to `colour` selected (an extra item when none is). `helpContext` is the caller's (0 at
// run time); the list is the same for every context.
KWVM_API int16_t vm_colour_combo_fill(uint32_t helpContext, win16::HWND combo, uint32_t colour,
                                      int16_t options);
KWVM_API void vm_colour_combo_measure(win16::HWND page, void* measureItem);
KWVM_API void vm_colour_combo_draw(const void* drawItem);
// Centres a dialog over its owner (or the screen).
KWVM_API void vm_dialog_init(win16::HWND dialog);

namespace win16 {

struct OPENFILENAME {
    DWORD lStructSize = 0;
    HWND hwndOwner = 0;
    HINSTANCE hInstance = 0;
    const char* lpstrFilter = nullptr;
    char* lpstrCustomFilter = nullptr;
    DWORD nMaxCustFilter = 0;
    DWORD nFilterIndex = 0;
    char* lpstrFile = nullptr;
    DWORD nMaxFile = 0;
    char* lpstrFileTitle = nullptr;
    DWORD nMaxFileTitle = 0;
    const char* lpstrInitialDir = nullptr;
    const char* lpstrTitle = nullptr;
    DWORD Flags = 0;
    UINT nFileOffset = 0;
    UINT nFileExtension = 0;
    const char* lpstrDefExt = nullptr;
    LPARAM lCustData = 0;
    void* lpfnHook = nullptr;
    const char* lpTemplateName = nullptr;
};

} // namespace win16

// The file chosen, into lpstrFile (bounded by nMaxFile) and lpstrFileTitle; 0 when cancelled or
// when the name does not fit.
KWVM_API win16::BOOL vm_open_file_dialog(win16::OPENFILENAME* ofn);

// The Font and Pointer pages' records (templates 165 and 166 of the runtime).
struct RtcFontPageRecord {
    uint16_t reserved;
    uint32_t backColour;
    uint32_t options;
    uint32_t textColour;
    win16::LOGFONT* logFont; // lfHeight in points
    VmPool* pool;
    uint32_t reserved2;
    void* sheetData;
    int (*apply)(RtcFontPageRecord* record);
};
struct RtcPointerPageRecord {
    char pointerName[260];
    uint16_t reserved;
    uint32_t options;
    VmPool* pool;
    uint32_t reserved2;
    void* sheetData;
    int (*apply)(RtcPointerPageRecord* record);
};
