// The library's descriptor for the module loader: its exports, resources, start and end.
#include "richtext/engine/classes.h"
#include "richtext/engine/dialog_editor.h"
#include "richtext/engine/dialog_resources.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/room_startup.h"
#include "richtext/store/font_table.h"
#include "richtext/store/module_data.h"
#include "win16/win16.h"

#include "kwrtc60w_resources.h"

namespace kw::rtc {
namespace {

using win16::FARPROC;

// FARPROC drops the signature, so whoever takes an address from the export table must cast it back
// to the function's real type before calling it.
template <class F> FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(f);
}

// The ordinals have gaps, 406 to 409 and 412 to 421, so a row's place says nothing about its
// ordinal: PAGINATEFUNC is the ninth row but has ordinal 412.
const KwExport kExports[] = {
    {"VELLUMIXINFO", 401, Proc(VELLUMIXINFO)},       {"VELLUMIXSTYLE", 402, Proc(VELLUMIXSTYLE)},
    {"VELLUMIXFLAGS", 403, Proc(VELLUMIXFLAGS)},     {"VELLUMIXWNDFN", 404, Proc(VELLUMIXWNDFN)},
    {"VELLUMIXDLGFN", 405, Proc(VELLUMIXDLGFN)},     {"PROTECTEDITPROC", 406, Proc(PROTECTEDITPROC)},
    {"VELLUMIXVERSION", 409, Proc(VELLUMIXVERSION)}, {"GRAYOUTPUTFUNC", 410, Proc(GRAYOUTPUTFUNC)},
    {"PAGINATEFUNC", 412, Proc(PAGINATEFUNC)},       {"ENUMFUNCFONTSX", 421, Proc(ENUMFUNCFONTSX)},
};

const win16::ext::StringResource kStrings[] = {
    {20, "Load: "},     {21, "Save: "},   {22, "Format: "},         {24, "Field: "},
    {25, "Paginate: "}, {27, "Page "},    {28, "File copy: "},      {29, "Printeradjustment: "},
    {32, "Copy: "},     {33, "Insert: "}, {34, "Print Page %u of"}, {35, "'%s'"},
    {36, "to %s "},     {37, "Vellumix"},
};

// Three row shapes share this table: a bitmap gives its bytes and their size, the dialog gives
// null and 0 and then a template pointer, and a cursor gives only type and number, which leaves
// its remaining members at their defaults.
const win16::ext::ResourceRecord kResources[] = {
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kTabMarkBitmap), kw_res_tab_mark_bmp,
     sizeof kw_res_tab_mark_bmp},
    {win16::RT_BITMAP, win16::MAKEINTRESOURCE(kBreakMarkBitmap), kw_res_line_break_mark_bmp,
     sizeof kw_res_line_break_mark_bmp},
    {win16::RT_DIALOG, win16::MAKEINTRESOURCE(kStyleDialog), nullptr, 0, &kStyleDialogTemplate},
    // The margin cursor and the cursors of the frame handles; the stand-in draws no cursor image.
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(10)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(11)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(12)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(13)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(14)},
    {win16::RT_CURSOR, win16::MAKEINTRESOURCE(15)},
};

// The room startups run before the window classes are registered, and Wep undoes the two steps in
// reverse, so the classes exist only between startup and shutdown. Neither step's outcome is
// looked at: the result is 1 either way.
int LibMain(win16::HINSTANCE instance, win16::WORD, win16::WORD, const char*) {
    RunRoomStartups(instance);
    VxRegisterClasses(instance);
    return 1;
}

int Wep(int) {
    VxUnregisterClasses();
    RunRoomShutdowns();
    return 1;
}

// The counts come from the arrays themselves, so a new row needs no second edit here.
const KwModuleDescriptor kDescriptor = {
    kKwModuleAbi, "KWRTC60W",
    kExports,     sizeof kExports / sizeof kExports[0],
    kStrings,     sizeof kStrings / sizeof kStrings[0],
    kResources,   sizeof kResources / sizeof kResources[0],
    LibMain,      Wep,
    0x2000,
};

} // namespace
} // namespace kw::rtc

// The caller gets the address of a constant with static lifetime and must not free it.
KW_MODULE_EXPORT const KwModuleDescriptor* kw_module_descriptor() {
    return &kw::rtc::kDescriptor;
}
