// The script functions of input fields.
#include "richtext/control/field_workers.h"
#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

// Both texts are popped by Frame and freed by it after the worker returns, so they are valid only
// during the call.
int32_t ChangeData(Call c, char* name, char* data) {
    return RtcChangeFieldDataWorker(c.window, name, data);
}
// The worker gets the caller's pool and group for its result. Frame passes the returned pointer on
// as the result text and does not free it.
char* GetData(Call c, char* name) {
    return RtcFieldDataWorker(c.window, name, c.ctx->pool, c.ctx->group);
}
int32_t DeleteCurrent(Call c) {
    return RtcDeleteCurrentFieldWorker(c.window);
}
char* CurrentName(Call c) {
    return RtcCurrentFieldNameWorker(c.window, c.ctx->pool, c.ctx->group);
}
int32_t Insert(Call c, char* name) {
    return RtcInsertFieldWorker(c.window, name);
}
// The name is optional: when the script leaves it out, the worker gets a null pointer. The
// location comes first because arguments are popped in the order the row lists them.
char* Locate(Call c, int16_t location, std::optional<char*> name) {
    return RtcLocateFieldWorker(c.window, location, name ? *name : nullptr, c.ctx->pool, c.ctx->group);
}

using arg::Int, arg::Optional, arg::Text;
constexpr Result I = Result::Integer, S = Result::String;

} // namespace

#define ROW(name, ...)                                                                                       \
    { #name, 0, reinterpret_cast < FARPROC>(&Frame <__VA_ARGS__>) }

// For the String rows the two zeros have no effect, as MakeResult takes the text pointer for that
// kind; when the worker doesn't run, the text stays null.
const KwExport* FieldFunctions(size_t* count) {
    static const KwExport rows[] = {
        ROW(RTCINPUTFIELDCHANGEDATA, I, -1, -1, ChangeData, kPlain, Text, Text),
        ROW(RTCINPUTFIELDGETDATA, S, 0, 0, GetData, kPlain, Text),
        ROW(RTCINPUTFIELDDELETECURRENT, I, -1, -1, DeleteCurrent, kPlain),
        ROW(RTCINPUTFIELDCURRENTNAME, S, 0, 0, CurrentName, kPlain),
        ROW(RTCINPUTFIELDINSERT, I, -1, -1, Insert, kPlain, Text),
        ROW(RTCINPUTFIELDLOCATE, S, 0, 0, Locate, kPlain, Int, Optional<Text>),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

#undef ROW

} // namespace kw::rtc::script
