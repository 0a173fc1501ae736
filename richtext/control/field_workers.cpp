/*
 * Works on input fields by name. A name is braced and looked up in the record's table, and the id
 * found there is what the engine's messages take. Texts for the caller are made in the caller's
 * pool, while the search lists come from the record's pool. The record is looked up again after
 * messages that may have cost the control its life.
 */
#include "richtext/control/field_workers.h"

#include <cstring>

#include "richtext/control/input_fields.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Direction flag for the engine's field messages; a locate without it searches backwards.
constexpr WPARAM kForward = 0x0100;

// The id of a named field, entered in the table when `add` and it is new; 0 when there is none.
uint16_t IdOf(RtcControlRecord* rec, const char* name, bool add) {
    // A name that cannot be braced, a failed entry and an unknown name all come out as 0, so
    // callers have one value to test.
    char* braced = RtcBracedName(rec, name);
    const int16_t id = braced ? RtcFindOrAddInputField(rec, braced, add ? 1 : 0) : 0;
    return id > 0 ? static_cast<uint16_t>(id) : 0;
}

// A copy in the pool rather than a literal, so that an empty answer is owned like the others.
char* EmptyText(VmPool* pool, VmGroup* group) {
    return vm_str_dup(pool, "", group);
}

} // namespace

// The name is entered in the table before the length is checked, so it stays there even if the
// data is refused. 15999 characters pass, 16000 do not.
int16_t RtcChangeFieldDataWorker(HWND control, const char* name, const char* data) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !data) return -1;
    const uint16_t id = IdOf(rec, name, true);
    if (!id || std::strlen(data) > kMaxFieldData) return -1;
    if (!SendMessage(rec->engineWindow, VXM_SETFIELDDATA, id, reinterpret_cast<LPARAM>(data))) return -1;
    if (RtcGetControlRecord(control) != rec) return -1;
    SendMessage(rec->engineWindow, WM_SETREDRAW, 1, 0);
    return 1;
}

char* RtcFieldDataWorker(HWND control, const char* name, VmPool* pool, VmGroup* group) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return nullptr;
    const uint16_t id = IdOf(rec, name, true);
    if (!id) return EmptyText(pool, group);
    const auto* data = reinterpret_cast<const char*>(SendMessage(rec->engineWindow, VXM_LOCKFIELDTEXT, id, 0));
    // The text locked by the engine is copied before the unlock, which must follow each lock; the
    // caller never sees the engine's own pointer.
    char* text = vm_str_dup(pool, data ? data : "", group);
    SendMessage(rec->engineWindow, VXM_UNLOCKFIELDTEXT, id, 0);
    return text;
}

char* RtcCurrentFieldNameWorker(HWND control, VmPool* pool, VmGroup* group) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return nullptr;
    const auto kind = static_cast<int16_t>(SendMessage(rec->engineWindow, VXM_GETCARETOBJECTKIND, 0, 0));
    // From kFirstInputFieldId up, the object kind is the field's id itself; lower values mean that
    // the caret is in no field.
    if (kind < static_cast<int16_t>(kFirstInputFieldId) || !RtcGetControlRecord(control))
        return EmptyText(pool, group);
    const char* stored = RtcInputFieldName(rec, static_cast<uint16_t>(kind));
    return stored ? RtcPlainFieldName(pool, group, stored) : EmptyText(pool, group);
}

// The search list holds a count followed by that many ids: {1, id} for a name, or the whole table
// when name is null, so three fields make four words starting with 3. Without a list the caret
// stays where it is, and the answer is still the field there.
char* RtcLocateFieldWorker(HWND control, int16_t location, const char* name, VmPool* pool, VmGroup* group) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return nullptr;
    const bool known = location >= 0 && location <= 3;
    uint16_t* list = nullptr;
    if (known && name) {
        if (const uint16_t id = IdOf(rec, name, true)) {
            list = static_cast<uint16_t*>(vm_mem_alloc(rec->pool, 2 * sizeof(uint16_t), rec->group));
            if (list) {
                list[0] = 1;
                list[1] = id;
            }
        }
    } else if (known && rec->inputFields) {
        const RtcInputFieldTable* t = rec->inputFields;
        list = static_cast<uint16_t*>(vm_mem_alloc(rec->pool, (t->count + 1u) * sizeof(uint16_t), rec->group));
        if (list) {
            list[0] = t->count;
            for (uint16_t i = 0; i < t->count; ++i) list[i + 1] = t->entries[i].id;
        }
    }
    if (list) {
        const HWND engine = rec->engineWindow;
        const auto where = static_cast<RtcFieldLocation>(location);
        // First and Last are a jump to one end and a search back into the text from there; Next
        // and Prior search from the caret.
        if (where == RtcFieldLocation::First) SendMessage(engine, VXM_CARETTOSTART, 0, 0);
        if (where == RtcFieldLocation::Last) SendMessage(engine, VXM_CARETTOEND, 0, 0);
        const WPARAM direction = where == RtcFieldLocation::First || where == RtcFieldLocation::Next ? kForward : 0;
        SendMessage(engine, VXM_LOCATEFIELD, direction, reinterpret_cast<LPARAM>(list));
        // The list belongs to the record's pool, so it is not freed through a record that is gone.
        if (RtcGetControlRecord(control) != rec) return nullptr;
        RtcPoolFree(rec, list);
    }
    return RtcCurrentFieldNameWorker(control, pool, group);
}

int16_t RtcDeleteCurrentFieldWorker(HWND control) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    return SendMessage(rec->engineWindow, VXM_DELETEFIELD, kForward, 0) ? 1 : -1;
}

int16_t RtcInsertFieldWorker(HWND control, const char* name) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    const uint16_t id = IdOf(rec, name, true);
    if (!id) return -1;
    // On the stack, which is enough because SendMessage returns only when the engine has finished
    // with it.
    InsertFieldArgs args{id, 0x24, rec->scratch};
    if (!SendMessage(rec->engineWindow, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args))) return -1;
    if (RtcGetControlRecord(control) != rec) return -1;
    RtcRedrawActivePart(control, true);
    return 1;
}

// The loop also ends when the engine refuses a deletion (field editor open, edits locked) while
// it still finds the field.
int16_t RtcDeleteFieldByName(HWND control, char* name) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !name) return -1;
    AnsiUpper(name);
    // Looked up without adding, so that a deletion never enters a new name in the table.
    const uint16_t id = IdOf(rec, name, false);
    if (!id) return -1;
    uint16_t list[2] = {1, id};
    // Each round finds one occurrence and deletes it; three occurrences take three rounds, and the
    // fourth search no longer answers the id. The result is 1 even when the text held none, as
    // long as the table knows the name.
    while (RtcGetControlRecord(control) == rec &&
           static_cast<uint16_t>(SendMessage(rec->engineWindow, VXM_LOCATEFIELD, 1, reinterpret_cast<LPARAM>(list))) == id) {
        if (RtcGetControlRecord(control) != rec || !SendMessage(rec->engineWindow, VXM_DELETEFIELD, kForward, 0))
            break;
    }
    return 1;
}

} // namespace kw::rtc
