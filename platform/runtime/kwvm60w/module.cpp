// KWVM60W as the loader sees it: its services by export name, the stock page templates and
// their titles.
#include <iterator>

#include "runtime/kwvm60w/pages.h"
#include "runtime/kwvm60w/vm_internal.h"

namespace kw::vm {
namespace {

// Erases a service's signature so that functions of different types fit one table. Nothing of the
// real type survives, so whoever looks a service up by name must cast the pointer back to the
// exact signature before calling it.
template <class Fn> win16::FARPROC F(Fn fn) {
    return reinterpret_cast<win16::FARPROC>(fn);
}

// Each name is the function's own in capitals: vm_pop_int is found as VM_POP_INT. A misspelt name
// still compiles, since only the lookup compares it. A changed signature needs no edit here
// either, because F takes a function pointer of whatever type, yet it breaks callers that cast to
// the old one.
const KwExport kExports[] = {
    {"VM_GET_THIS", 0, F(&vm_get_this)},
    {"VM_POP_OBJECT", 0, F(&vm_pop_object)},
    {"VM_GET_FIELD_LONG", 0, F(&vm_get_field_long)},
    {"VM_OBJECT_WINDOW", 0, F(&vm_object_window)},
    {"VM_POP_INT", 0, F(&vm_pop_int)},
    {"VM_POP_LONG", 0, F(&vm_pop_long)},
    {"VM_POP_NUMBER", 0, F(&vm_pop_number)},
    {"VM_POP_STRING", 0, F(&vm_pop_string)},
    {"VM_POP_REF", 0, F(&vm_pop_ref)},
    {"VM_VALUE_SET_LONG", 0, F(&vm_value_set_long)},
    {"VM_RETURN_VALUE", 0, F(&vm_return_value)},
    {"VM_RUNTIME_ERROR_TEXT", 0, F(&vm_runtime_error_text)},
    {"VM_RUNTIME_ERROR", 0, F(&vm_runtime_error)},
    {"VM_SET_FIELD_INT", 0, F(&vm_set_field_int)},
    {"VM_SET_FIELD_LONG", 0, F(&vm_set_field_long)},
    {"VM_SET_FIELD_STRING", 0, F(&vm_set_field_string)},
    {"VM_POOL_CREATE", 0, F(&vm_pool_create)},
    {"VM_POOL_GROUP_CREATE", 0, F(&vm_pool_group_create)},
    {"VM_POOL_GROUP_FREE", 0, F(&vm_pool_group_free)},
    {"VM_POOL_DESTROY", 0, F(&vm_pool_destroy)},
    {"VM_MEM_ALLOC", 0, F(&vm_mem_alloc)},
    {"VM_MEM_REALLOC", 0, F(&vm_mem_realloc)},
    {"VM_MEM_FREE", 0, F(&vm_mem_free)},
    {"VM_STR_DUP", 0, F(&vm_str_dup)},
    {"VM_STR_COPY", 0, F(&vm_str_copy)},
    {"VM_STR_LEN", 0, F(&vm_str_len)},
    {"VM_MEM_COPY", 0, F(&vm_mem_copy)},
    {"VM_STR_TO_INT", 0, F(&vm_str_to_int)},
    {"VM_STR_TO_LONG", 0, F(&vm_str_to_long)},
    {"VM_STR_TO_DOUBLE", 0, F(&vm_str_to_double)},
    {"VM_NUMBER_TEXT_FIXUP", 0, F(&vm_number_text_fixup)},
    {"VM_NAME_TEXT_FIXUP", 0, F(&vm_name_text_fixup)},
    {"VM_TEXT_CONVERT", 0, F(&vm_text_convert)},
    {"VM_TEXT_CONVERT_LEN", 0, F(&vm_text_convert_len)},
    {"VM_LEX_OPEN", 0, F(&vm_lex_open)},
    {"VM_LEX_CLOSE", 0, F(&vm_lex_close)},
    {"VM_LEX_PEEK", 0, F(&vm_lex_peek)},
    {"VM_LEX_TAKE", 0, F(&vm_lex_take)},
    {"VM_LEX_UNGET", 0, F(&vm_lex_unget)},
    {"VM_LIST_CREATE", 0, F(&vm_list_create)},
    {"VM_LIST_APPEND", 0, F(&vm_list_append)},
    {"VM_PRINTER_GET", 0, F(&vm_printer_get)},
    {"VM_LIBRARY_EXISTS", 0, F(&vm_library_exists)},
    {"VM_FONT_CREATE_INDIRECT", 0, F(&vm_font_create_indirect)},
    {"VM_FONT_CREATE", 0, F(&vm_font_create)},
    {"VM_RUNTIME_INSTANCE", 0, F(&vm_runtime_instance)},
    {"VM_FONT_PAGE_PROC", 0, F(&vm_font_page_proc)},
    {"VM_POINTER_PAGE_PROC", 0, F(&vm_pointer_page_proc)},
    {"VM_COLOUR_COMBO_FILL", 0, F(&vm_colour_combo_fill)},
    {"VM_COLOUR_COMBO_MEASURE", 0, F(&vm_colour_combo_measure)},
    {"VM_COLOUR_COMBO_DRAW", 0, F(&vm_colour_combo_draw)},
    {"VM_DIALOG_INIT", 0, F(&vm_dialog_init)},
    {"VM_OPEN_FILE_DIALOG", 0, F(&vm_open_file_dialog)},
    {"VM_PROPSHEET_RUN", 0, F(&vm_propsheet_run)},
    {"VM_PROPSHEET_PAGE_INIT", 0, F(&vm_propsheet_page_init)},
    {"VM_PROPSHEET_PAGE_DATA", 0, F(&vm_propsheet_page_data)},
    {"VM_PROPSHEET_PAGE_CHANGED", 0, F(&vm_propsheet_page_changed)},
    {"VM_PROPSHEET_PAGE_DEFAULT", 0, F(&vm_propsheet_page_default)},
    {"VM_PROPSHEET_PAGE_DONE", 0, F(&vm_propsheet_page_done)},
};

// Ties ids 511 and 512 from pages.h to the page titles. The same words are the captions of the
// dialog templates in pages.cpp, so a renamed page has to be changed in both places.
const win16::ext::StringResource kStrings[] = {{kFontTitleString, "Font"}, {kPointerTitleString, "Pointer"}};

// Filled by position, so the values must keep the member order of KwModuleDescriptor. Taking each
// count with std::size keeps it right when a row is added; for kPageResources that works because
// pages.h declares the array with its bound.
const KwModuleDescriptor kDescriptor = {kKwModuleAbi,
                                        "KWVM60W",
                                        kExports,
                                        std::size(kExports),
                                        kStrings,
                                        std::size(kStrings),
                                        kPageResources,
                                        std::size(kPageResources),
                                        nullptr,
                                        nullptr,
                                        0};

} // namespace

// Returns the address of a constant with static lifetime, so the caller has nothing to release. It
// carries kDescriptor out of the unnamed namespace to the export below.
const KwModuleDescriptor* Descriptor() {
    return &kDescriptor;
}

} // namespace kw::vm

// Repeated calls return the same pointer.
KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor() {
    return kw::vm::Descriptor();
}
