/*
 * Keeps a control's table of input fields and fills it from the engine. Names are stored and
 * compared in upper case, and ids rise through the table because both ways of adding take only an
 * id above its last one. A resync copies the engine's fields in; the getters and setters then
 * reach an entry by its id. A change of field data goes from the plain name to the braced name to
 * the id before it is sent to the engine. The table owns its name copies and compute descriptions.
 */
#include "richtext/control/input_fields.h"

#include <cstring>

#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The pointer holds only until the next append, since growing the table can move it.
RtcInputFieldEntry* EntryOf(RtcControlRecord* rec, uint16_t id) {
    RtcInputFieldTable* t = rec ? rec->inputFields : nullptr;
    if (!t || id == 0) return nullptr;
    for (uint16_t i = 0; i < t->count; ++i)
        if (t->entries[i].id == id) return &t->entries[i];
    return nullptr;
}

// The comparison is case-sensitive, so callers upper-case the name first. 0 can mean "not found"
// because entries with id 0 are skipped.
uint16_t Find(const RtcInputFieldTable* t, const char* name) {
    for (uint16_t i = 0; i < t->count; ++i) {
        const RtcInputFieldEntry& e = t->entries[i];
        if (e.id && e.name && std::strcmp(e.name, name) == 0) return e.id;
    }
    return 0;
}

// Appends an entry under the id; false (the table as it was) when memory runs out.
bool Append(RtcControlRecord* rec, const char* name, uint16_t id) {
    RtcInputFieldTable* t = rec->inputFields;
    // A full table of 32 entries grows to 64.
    if (t->count == t->capacity) {
        const auto capacity = static_cast<uint16_t>(t->capacity + kInputFieldGrowth);
        auto* grown = static_cast<RtcInputFieldTable*>(
            vm_mem_realloc(rec->pool, t, InputFieldTableSize(capacity), rec->group));
        if (!grown) return false;
        grown->capacity = capacity;
        // The record takes the new block at once, since the old address may be stale even if the
        // name copy below then fails.
        rec->inputFields = t = grown;
    }
    char* copy = RtcPoolText(rec, name);
    if (!copy) return false;
    t->entries[t->count] = RtcInputFieldEntry{id, copy, 0, 0, nullptr, 0};
    ++t->count;
    t->lastId = id;
    return true;
}

void FreeCompute(RtcControlRecord* rec, RtcComputeDescription* d) {
    if (!d) return;
    // The two texts are freed only when the control has a painter context; the description block
    // itself goes either way.
    if (rec->painterContext) {
        RtcPoolFree(rec, const_cast<char*>(d->name));
        RtcPoolFree(rec, const_cast<char*>(d->expression));
    }
    RtcPoolFree(rec, d);
}

} // namespace

RtcInputFieldTable* RtcNewInputFieldTable(RtcControlRecord* rec) {
    auto* t = static_cast<RtcInputFieldTable*>(
        vm_mem_alloc(rec->pool, InputFieldTableSize(kInputFieldGrowth), rec->group));
    if (!t) return nullptr;
    t->count = 0;
    t->capacity = kInputFieldGrowth;
    // The first automatic id is thus 10, and an explicit id of 9 or less is refused.
    t->lastId = kFirstInputFieldId - 1;
    return t;
}

void RtcFreeInputFieldTable(RtcControlRecord* rec) {
    RtcInputFieldTable* t = rec->inputFields;
    if (!t) return;
    // Names and descriptions are separate blocks reached only through the entries, so they go
    // before the table does.
    for (uint16_t i = 0; i < t->count; ++i) {
        RtcPoolFree(rec, t->entries[i].name);
        FreeCompute(rec, t->entries[i].compute);
    }
    RtcPoolFree(rec, t);
    rec->inputFields = nullptr;
}

int16_t RtcFindOrAddInputField(RtcControlRecord* rec, char* name, int16_t add) {
    if (!rec || !rec->inputFields || !name || !*name) return 0;
    AnsiUpper(name);
    if (const uint16_t id = Find(rec->inputFields, name)) return static_cast<int16_t>(id);
    if (!add) return 0;
    // Automatic ids continue from the last one, whoever chose it: after an explicit 20 comes 21.
    const auto id = static_cast<uint16_t>(rec->inputFields->lastId + 1);
    return Append(rec, name, id) ? static_cast<int16_t>(id) : 0;
}

// Does not look for an entry with the same name; a caller that needs unique names searches first,
// as the resync does.
int16_t RtcAddInputFieldWithId(RtcControlRecord* rec, char* name, uint16_t id) {
    if (!rec || !rec->inputFields) return -1;
    if (!name || !*name) return 0;
    if (id <= rec->inputFields->lastId) return -1;
    AnsiUpper(name);
    return Append(rec, name, id) ? 0 : -1;
}

const char* RtcInputFieldName(RtcControlRecord* rec, uint16_t id) {
    const RtcInputFieldEntry* e = EntryOf(rec, id);
    return e ? e->name : nullptr;
}

int16_t RtcInputFieldColumn(RtcControlRecord* rec, uint16_t id) {
    const RtcInputFieldEntry* e = EntryOf(rec, id);
    return e ? e->column : -1;
}

uint32_t RtcInputFieldItem(RtcControlRecord* rec, uint16_t id) {
    const RtcInputFieldEntry* e = EntryOf(rec, id);
    return e ? e->item : 0;
}

RtcComputeDescription* RtcInputFieldCompute(RtcControlRecord* rec, uint16_t id) {
    const RtcInputFieldEntry* e = EntryOf(rec, id);
    return e ? e->compute : nullptr;
}

int16_t RtcSetFieldColumn(RtcControlRecord* rec, uint16_t id, int16_t column, int16_t columnType) {
    RtcInputFieldEntry* e = EntryOf(rec, id);
    if (!e) return -1;
    e->column = column;
    e->columnType = columnType;
    return 0;
}

int16_t RtcSetFieldItem(RtcControlRecord* rec, uint16_t id, uint32_t item) {
    RtcInputFieldEntry* e = EntryOf(rec, id);
    if (!e) return -1;
    e->item = item;
    return 0;
}

// On success the table owns the description and frees it later; on -1 it stays with the caller.
// Null clears the entry's description.
int16_t RtcSetFieldCompute(RtcControlRecord* rec, uint16_t id, RtcComputeDescription* description) {
    RtcInputFieldEntry* e = EntryOf(rec, id);
    if (!e) return -1;
    // Setting the same pointer again must not free it, or the entry would keep a freed block.
    if (e->compute != description) FreeCompute(rec, e->compute);
    e->compute = description;
    return 0;
}

int16_t RtcResyncInputFields(HWND control, int16_t reset) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (reset) {
        // The new table is made before the old one is freed, so a failed allocation leaves the old
        // fields in place. A reset also drops the bound columns, items and descriptions.
        RtcInputFieldTable* fresh = RtcNewInputFieldTable(rec);
        if (!fresh) return -1;
        RtcFreeInputFieldTable(rec);
        rec->inputFields = fresh;
    }
    if (!rec->inputFields) return -1;
    const HWND engine = rec->engineWindow;
    const auto n = static_cast<int16_t>(SendMessage(engine, VXM_GETFIELDCOUNT, 0, 0));
    int16_t result = 1;
    for (int16_t i = 1; i <= n; ++i) {
        const auto id = static_cast<uint16_t>(SendMessage(engine, VXM_GETFIELDID, static_cast<WPARAM>(i), 0));
        const auto* name = reinterpret_cast<const char*>(SendMessage(engine, VXM_LOCKFIELDTEXT, id, 1));
        if (!name) {
            // The unlock is sent even when the lock gave no text, so the two messages stay paired.
            SendMessage(engine, VXM_UNLOCKFIELDTEXT, id, 0);
            result = -1;
            continue;
        }
        // The text is copied before the unlock, and the copy can be upper-cased without touching
        // the engine's text.
        char* copy = RtcPoolText(rec, name);
        SendMessage(engine, VXM_UNLOCKFIELDTEXT, id, 0);
        if (!copy) return -1;
        // A field that conflicts (another id for its name, or an id below the last) is skipped so
        // that the fields after it can still be found by name.
        const int16_t found = RtcFindOrAddInputField(rec, copy, 0);
        if (found == 0) {
            // With engine ids 10, 12, 11 in that order, 11 is refused because the last id is
            // already 12.
            if (RtcAddInputFieldWithId(rec, copy, id) != 0) result = -1;
        } else if (static_cast<uint16_t>(found) != id) {
            result = -1;
        }
        RtcPoolFree(rec, copy);
    }
    return result;
}

// The result lives in the record's one scratch buffer, so the next use of that buffer overwrites
// it.
char* RtcBracedName(RtcControlRecord* rec, const char* name) {
    if (!rec || !rec->scratch || !name) return nullptr;
    const size_t length = std::strlen(name);
    // Two braces and the terminator are added: "NAME" needs 7 bytes.
    if (length + 3 > kScratchSize) return nullptr;
    rec->scratch[0] = '{';
    std::memcpy(rec->scratch + 1, name, length);
    rec->scratch[length + 1] = '}';
    rec->scratch[length + 2] = 0;
    AnsiUpper(rec->scratch);
    return rec->scratch;
}

char* RtcPlainFieldName(RtcControlRecord* rec, const char* stored) {
    return RtcPlainFieldName(rec->pool, rec->group, stored);
}

char* RtcPlainFieldName(VmPool* pool, VmGroup* group, const char* stored) {
    if (!stored) return nullptr;
    const size_t length = std::strlen(stored);
    // Too short to hold two braces; the caller still gets a new text to free.
    if (length < 2) return vm_str_dup(pool, "", group);
    // "{NAME}" has length 6: 5 bytes are allocated, 4 are copied from the second character on, and
    // the result is "name".
    auto* text = static_cast<char*>(vm_mem_alloc(pool, static_cast<uint32_t>(length - 1), group));
    if (!text) return nullptr;
    std::memcpy(text, stored + 1, length - 2);
    text[length - 2] = 0;
    AnsiLower(text);
    return text;
}

} // namespace kw::rtc

namespace kw::rtc {

int16_t RtcChangeFieldData(HWND control, const char* name, const char* data) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !data || std::strlen(data) > kFieldDataLimit) return -1;
    char* braced = RtcBracedName(rec, name);
    const int16_t id = braced ? RtcFindOrAddInputField(rec, braced, 0) : 0;
    if (id <= 0 || !SendMessage(rec->engineWindow, VXM_SETFIELDDATA, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(data)))
        return -1;
    // The record is fetched again because handling the message may have ended the control; the
    // result is 1 even then.
    if ((rec = RtcGetControlRecord(control))) SendMessage(rec->engineWindow, WM_SETREDRAW, 1, 0);
    return 1;
}

} // namespace kw::rtc
