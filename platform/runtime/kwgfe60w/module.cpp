// KWGFE60W as the loader sees it: the gfe_* services by export name.
#include <iterator>

#include "runtime/kwgfe60w/gfe.h"

namespace kw::gfe {
namespace {

// Publishes the gfe_* functions as a static table of upper-case names and addresses, wrapped in
// one module descriptor that both accessors at the end return. F erases each function's signature
// so that functions of different types fit one table. A caller must therefore cast an address back
// to the function's exact type before calling it.
template <class Fn> win16::FARPROC F(Fn fn) {
    return reinterpret_cast<win16::FARPROC>(fn);
}

// F accepts any function pointer, so the compiler cannot notice a name paired with the wrong
// function. A service added to gfe.h also needs a row here to be listed by the descriptor.
const KwExport kExports[] = {
    {"GFE_WINDOW_PROC", 0, F(&gfe_window_proc)},
    {"GFE_PREFILTER", 0, F(&gfe_prefilter)},
    {"GFE_POSTFILTER", 0, F(&gfe_postfilter)},
    {"GFE_SET_EVENT_ARG", 0, F(&gfe_set_event_arg)},
    {"GFE_SET_EVENT_COLUMN", 0, F(&gfe_set_event_column)},
    {"GFE_TRIGGER_EVENT", 0, F(&gfe_trigger_event)},
    {"GFE_DESCRIBE", 0, F(&gfe_describe)},
    {"GFE_GET_COLUMN_TYPE", 0, F(&gfe_get_column_type)},
    {"GFE_GET_COLUMN_INFO", 0, F(&gfe_get_column_info)},
    {"GFE_NEXT_COLUMN", 0, F(&gfe_next_column)},
    {"GFE_GET_COMPUTE_INFO", 0, F(&gfe_get_compute_info)},
    {"GFE_NEXT_COMPUTE", 0, F(&gfe_next_compute)},
    {"GFE_GET_COLUMN_TEXT", 0, F(&gfe_get_column_text)},
    {"GFE_GET_COMPUTE_TEXT", 0, F(&gfe_get_compute_text)},
    {"GFE_GET_ITEM_TEXT_LENGTH", 0, F(&gfe_get_item_text_length)},
    {"GFE_GET_ITEM_TEXT", 0, F(&gfe_get_item_text)},
    {"GFE_SET_ITEM_TEXT", 0, F(&gfe_set_item_text)},
    {"GFE_CHECK_ROW", 0, F(&gfe_check_row)},
    {"GFE_SET_ROW", 0, F(&gfe_set_row)},
    {"GFE_GET_COLUMN_VALUE", 0, F(&gfe_get_column_value)},
    {"GFE_ITEM_FLAG", 0, F(&gfe_item_flag)},
    {"GFE_COLUMN_CLICK_FLAG", 0, F(&gfe_column_click_flag)},
    {"GFE_COLUMN_FIELD_NAME", 0, F(&gfe_column_field_name)},
    {"GFE_GET_OPTIONS", 0, F(&gfe_get_options)},
    {"GFE_REFRESH_ROWS", 0, F(&gfe_refresh_rows)},
    {"GFE_PRINT_DONE", 0, F(&gfe_print_done)},
    {"GFE_PRINT_MESSAGE_DONE", 0, F(&gfe_print_message_done)},
    {"GFE_GET_PRINT_INFO", 0, F(&gfe_get_print_info)},
    {"GFE_SET_PRINT_SPEC", 0, F(&gfe_set_print_spec)},
    {"GFE_SET_MARGINS", 0, F(&gfe_set_margins)},
    {"GFE_SET_PREVIEW", 0, F(&gfe_set_preview)},
    {"GFE_SET_UNIT", 0, F(&gfe_set_unit)},
    {"GFE_MODIFY", 0, F(&gfe_modify)},
};

// The count comes from the table itself, so a new row needs no edit here. Table and descriptor
// have static storage, which keeps the pointers handed out valid while the module stays loaded.
const KwModuleDescriptor kDescriptor = {
    kKwModuleAbi, "KWGFE60W", kExports, std::size(kExports), nullptr, 0, nullptr, 0, nullptr, nullptr, 0};

} // namespace

const KwModuleDescriptor* Descriptor() {
    return &kDescriptor;
}

} // namespace kw::gfe

KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor() {
    return kw::gfe::Descriptor();
}
