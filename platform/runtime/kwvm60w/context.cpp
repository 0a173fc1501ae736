// Script calls: the call context, script objects, the typed argument stack, results and
// run-time errors.
#include <algorithm>
#include <cstring>
#include <memory>

#include "runtime/kwvm60w/vm_internal.h"
#include "win16/layer.h"

namespace kw::vm {
namespace {

const char* KindName(Argument::Kind k) {
    switch (k) {
    case Argument::Kind::Int: return "integer";
    case Argument::Kind::Long: return "long";
    case Argument::Kind::Number: return "number";
    case Argument::Kind::String: return "string";
    case Argument::Kind::Ref: return "reference";
    case Argument::Kind::Object: return "object";
    }
    return "?";
}

// A context and what the runtime keeps beside it.
struct Call {
    // The address of this member is the handle scripts calls are known by; CallOf finds the rest
    // of the record from it.
    CallContext ctx{};
    VmObject* self = nullptr;
    bool selfNull = false;
    std::vector<Argument> args;
    // Counts attempts to pop, so it can run past the number of arguments; EndCall clamps it.
    size_t cursor = 0;
    bool hasValue = false;
    ValueRecord value{};
    std::vector<RuntimeError> errors;
    std::vector<std::string> problems;
    // An entry's block becomes null once an object has taken the text over.
    std::vector<std::pair<int, void*>> popped; // argument number, text block
};

// The object's `fields` points into the vector beside it, so that vector must keep its size once
// NewObject has set it up.
struct ObjectRec {
    std::unique_ptr<VmObject> object;
    std::vector<ValueRecord> fields;
    std::vector<char*> texts; // field texts the object keeps
};

struct ContextState {
    // Held by pointer because callers keep the addresses of contexts and objects while these
    // vectors grow.
    std::vector<std::unique_ptr<Call>> calls;
    std::vector<std::unique_ptr<ObjectRec>> objects;
    std::vector<RuntimeError> errors;
    int16_t errorAnswer = 0;
    VmPool* program = nullptr;
    VmGroup* programGroup = nullptr;
};

ContextState& S() {
    static ContextState s;
    return s;
}

// Destroys all calls and objects, so a context or object pointer obtained before the reset must
// not be used after it.
win16::ext::ResetHook reset(win16::ext::ResetOrder::Testkit, [] { S() = ContextState{}; });

// Compares addresses without reading through the pointer, so a null context simply gives nullptr.
Call* CallOf(CallContext* ctx) {
    for (auto& c : S().calls)
        if (&c->ctx == ctx) return c.get();
    return nullptr;
}

ObjectRec* RecOf(const VmObject* o) {
    for (auto& r : S().objects)
        if (r->object.get() == o) return r.get();
    return nullptr;
}

// The next argument, which must be of one of the kinds asked; nullptr (a problem noted) else.
Argument* Next(CallContext* ctx, std::initializer_list<Argument::Kind> kinds, const char* call) {
    // With a valid context the cursor moves on even when the pop fails, so later pops keep their
    // argument numbers. If the script gave 2 arguments, a third pop notes "no argument 3" and
    // leaves the cursor at 3; EndCall then reports 2 popped. A wrong kind uses up its argument as
    // well.
    Call* c = CallOf(ctx);
    if (!c) {
        NoteProblem(std::string(call) + " without a call context");
        return nullptr;
    }
    if (c->cursor >= c->args.size()) {
        c->problems.push_back(std::string(call) + ": no argument " + std::to_string(c->cursor + 1) +
                              " (the script gave " + std::to_string(c->args.size()) + ")");
        ++c->cursor;
        return nullptr;
    }
    Argument& a = c->args[c->cursor++];
    for (Argument::Kind k : kinds)
        if (a.kind == k) return &a;
    c->problems.push_back(std::string(call) + ": argument " + std::to_string(c->cursor) + " is a " +
                          KindName(a.kind));
    return nullptr;
}

void SetNull(int16_t* isNull, bool v) {
    if (isNull) *isNull = v ? 1 : 0;
}

// Frees the text only when the object is listed as its keeper, then clears the whole record, null
// flag included. The field number is not checked here; callers go through Field first.
void FreeFieldText(ObjectRec* r, uint16_t field) {
    ValueRecord& f = r->fields[field];
    if (f.type == 6 && f.value.p) {
        auto it = std::find(r->texts.begin(), r->texts.end(), static_cast<char*>(f.value.p));
        if (it != r->texts.end()) {
            vm_mem_free(PoolOf(*it), *it);
            r->texts.erase(it);
        }
    }
    f = ValueRecord{};
}

ValueRecord* Field(CallContext*, VmObject* object, uint16_t field, const char* call) {
    ObjectRec* r = RecOf(object);
    if (!r || field >= r->fields.size()) {
        NoteProblem(std::string(call) + ": no field " + std::to_string(field) + " in that object");
        return nullptr;
    }
    return &r->fields[field];
}

} // namespace

VmObject* NewObject(uint16_t fields, win16::HWND window) {
    auto r = std::make_unique<ObjectRec>();
    // There is at least one field, since field 0 holds the window: a request for 0 fields gives a
    // count of 1.
    r->fields.assign(std::max<uint16_t>(fields, 1), ValueRecord{});
    r->fields[0].value.l = window;
    r->fields[0].storage = 0x1D;
    r->fields[0].type = 2;
    r->object = std::make_unique<VmObject>();
    r->object->cls = nullptr;
    r->object->fields = r->fields.data();
    r->object->fieldCount = static_cast<uint16_t>(r->fields.size());
    r->object->window = 0;
    VmObject* raw = r->object.get();
    S().objects.push_back(std::move(r));
    return raw;
}

void DestroyObject(VmObject* object) {
    auto& v = S().objects;
    for (auto it = v.begin(); it != v.end(); ++it) {
        if ((*it)->object.get() != object) continue;
        // The texts are pool blocks that the record's destructor would not free, so they go first.
        // An unknown object changes nothing.
        for (char* t : (*it)->texts) vm_mem_free(PoolOf(t), t);
        v.erase(it);
        return;
    }
}

void MapObjectWindow(VmObject* object, win16::HWND window) {
    if (object) object->window = window;
}

VmPool* ProgramPool() {
    // The pool is shared by the calls and made on demand. If it has been destroyed, the group is
    // made anew with it, since a group belongs to its pool.
    if (!PoolAlive(S().program)) {
        S().program = vm_pool_create(0);
        S().programGroup = vm_pool_group_create(S().program);
    }
    return S().program;
}

CallContext* BeginCall(VmObject* self, bool selfNull, std::vector<Argument> args, bool restricted) {
    auto c = std::make_unique<Call>();
    // Services are handed this first field in place of the context, so it has to point back to the
    // context itself.
    c->ctx.self = &c->ctx;
    c->ctx.pool = ProgramPool();
    c->ctx.group = S().programGroup;
    c->ctx.restricted = restricted ? 1 : 0;
    c->ctx.currentObject = self;
    // Taken before the call is added: the outermost call gets 1, and one begun while it is still
    // open gets 2.
    c->ctx.callDepth = static_cast<uint16_t>(S().calls.size() + 1);
    c->self = self;
    c->selfNull = selfNull;
    c->args = std::move(args);
    // The record lives on the heap, so this address survives the move into the list.
    CallContext* ctx = &c->ctx;
    S().calls.push_back(std::move(c));
    return ctx;
}

CallOutcome EndCall(CallContext* ctx, bool keepsTexts) {
    CallOutcome out;
    Call* c = CallOf(ctx);
    // An unknown or already ended context gives an empty outcome.
    if (!c) return out;
    out.hasValue = c->hasValue;
    out.value = c->value;
    out.errors = c->errors;
    out.problems = c->problems;
    out.popped = static_cast<int>(std::min(c->cursor, c->args.size()));
    // A string result: the runtime copies it out and frees the block.
    if (c->hasValue && c->value.type == 6 && c->value.value.p) {
        char* text = static_cast<char*>(c->value.value.p);
        out.text = text;
        out.hasText = true;
        if (VmPool* pool = PoolOf(text))
            vm_mem_free(pool, text);
        else
            out.problems.push_back("the result text is not a block of a pool");
        // The block is gone, so the outcome must not carry its address; the text is in `out.text`.
        out.value.value.p = nullptr;
    }
    // Reported once here, then freed, so the pool's own leak check does not name it again. A
    // function that keeps its texts owns them.
    for (auto& [n, block] : c->popped) {
        if (keepsTexts || !PoolOf(block)) continue;
        out.problems.push_back("the text of argument " + std::to_string(n) + " was popped and not released");
        vm_mem_free(PoolOf(block), block);
    }
    auto& calls = S().calls;
    // Removes the call by identity, so calls need not end in the reverse order of their start.
    calls.erase(std::remove_if(calls.begin(), calls.end(), [&](auto& p) { return p.get() == c; }),
                calls.end());
    return out;
}

void SetErrorAnswer(int16_t answer) {
    S().errorAnswer = answer;
}

std::vector<RuntimeError> Errors() {
    return S().errors;
}

} // namespace kw::vm

using namespace kw::vm;

void vm_get_this(CallContext* ctx, VmObject** object, int16_t* isNull) {
    Call* c = CallOf(ctx);
    if (object) *object = c ? c->self : nullptr;
    // The null flag is separate from the pointer: with `selfNull` set, the object is still handed
    // out and the flag is 1.
    SetNull(isNull, !c || c->selfNull || !c->self);
}

void vm_pop_object(CallContext* ctx, VmObject** object, int16_t* isNull) {
    Argument* a = Next(ctx, {Argument::Kind::Object}, "vm_pop_object");
    if (object) *object = a ? a->object : nullptr;
    SetNull(isNull, !a || a->null || !a->object);
}

// Reads the slot as a long whatever its type or null flag. A missing field notes a problem and
// gives 0.
int32_t vm_get_field_long(CallContext* ctx, VmObject* object, uint16_t field) {
    ValueRecord* f = Field(ctx, object, field, "vm_get_field_long");
    return f ? f->value.l : 0;
}

win16::HWND vm_object_window(CallContext*, VmObject* object) {
    // Ownership is checked before the object is read. This is the window set by MapObjectWindow,
    // not the one in field 0.
    return RecOf(object) ? object->window : 0;
}

int16_t vm_pop_int(CallContext* ctx, int16_t* isNull) {
    Argument* a = Next(ctx, {Argument::Kind::Int, Argument::Kind::Number}, "vm_pop_int");
    SetNull(isNull, !a || a->null);
    // Only the low 16 bits are kept, so a number argument of 70000 arrives as 4464.
    return a && !a->null ? static_cast<int16_t>(a->value) : 0;
}

int32_t vm_pop_long(CallContext* ctx, int16_t* isNull) {
    Argument* a =
        Next(ctx, {Argument::Kind::Long, Argument::Kind::Int, Argument::Kind::Number}, "vm_pop_long");
    SetNull(isNull, !a || a->null);
    return a && !a->null ? a->value : 0;
}

int32_t vm_pop_number(CallContext* ctx, int16_t* isNull) {
    Argument* a =
        Next(ctx, {Argument::Kind::Number, Argument::Kind::Int, Argument::Kind::Long}, "vm_pop_number");
    SetNull(isNull, !a || a->null);
    return a && !a->null ? a->value : 0;
}

char* vm_pop_string(CallContext* ctx, int16_t* isNull) {
    Argument* a = Next(ctx, {Argument::Kind::String}, "vm_pop_string");
    SetNull(isNull, !a || a->null);
    if (!a || a->null) return nullptr;
    Call* c = CallOf(ctx);
    // Next succeeded, so the context is known to be valid here. The cursor has already moved on,
    // which makes it the argument's number counted from 1.
    char* copy = vm_str_dup(ctx->pool, a->text.c_str(), ctx->group);
    if (copy && c) c->popped.emplace_back(static_cast<int>(c->cursor), copy);
    return copy;
}

ValueRecord* vm_pop_ref(CallContext* ctx, ValueRecord* scratch) {
    Argument* a = Next(ctx, {Argument::Kind::Ref}, "vm_pop_ref");
    // Falls back to the caller's scratch slot when the argument is missing, of another kind or
    // without a reference, so the caller can write its result without a test.
    return a && a->ref ? a->ref : scratch;
}

void vm_value_set_long(CallContext*, ValueRecord* slot, int32_t value, int16_t flags) {
    if (!slot) return;
    slot->value.l = value;
    // The value is stored even when the flags mark the slot as null.
    slot->flags = static_cast<uint8_t>(flags);
    slot->storage = 0x1D;
    slot->type = 2;
}

void vm_return_value(CallContext* ctx, const ValueRecord* value) {
    Call* c = CallOf(ctx);
    if (!c || !value) return;
    // A result is stored as a shallow copy and owns its text, so an earlier text would be lost if
    // it were not freed before being overwritten.
    if (c->hasValue && c->value.type == 6 && c->value.value.p) {
        c->problems.push_back("a second result replaced a text result");
        vm_mem_free(PoolOf(c->value.value.p), c->value.value.p);
    }
    c->hasValue = true;
    c->value = *value;
    ctx->resultValue = *value;
}

int16_t vm_runtime_error_text(CallContext* ctx, uint16_t number, const char* text) {
    RuntimeError e{number, text ? text : ""};
    // Kept in two places: this list lasts until the reset and serves Errors(), while the call's
    // own list goes out with its outcome. An error without a known call still reaches the first.
    S().errors.push_back(e);
    if (Call* c = CallOf(ctx)) c->errors.push_back(e);
    if (ctx) ctx->errorWord = number;
    return S().errorAnswer;
}

int16_t vm_runtime_error(CallContext* ctx, uint16_t number) {
    return vm_runtime_error_text(ctx, number, nullptr);
}

void vm_set_field_int(CallContext* ctx, VmObject* object, uint16_t field, int16_t value) {
    // The long setter frees any text in the field and stores the value; only the storage and type
    // marks are then changed to those of an integer.
    vm_set_field_long(ctx, object, field, value);
    if (ValueRecord* f = Field(ctx, object, field, "vm_set_field_int")) f->storage = 0x05, f->type = 1;
}

void vm_set_field_long(CallContext* ctx, VmObject* object, uint16_t field, int32_t value) {
    // Once this check passes, RecOf finds the object and the index is in range, so neither is
    // tested again.
    if (!Field(ctx, object, field, "vm_set_field_long")) return;
    ObjectRec* r = RecOf(object);
    FreeFieldText(r, field);
    r->fields[field].value.l = value;
    r->fields[field].storage = 0x1D;
    r->fields[field].type = 2;
}

void vm_set_field_string(CallContext* ctx, VmObject* object, uint16_t field, char* text) {
    if (!Field(ctx, object, field, "vm_set_field_string")) return;
    ObjectRec* r = RecOf(object);
    // The old text has to go while the field still points to it, since that pointer is how it is
    // found. A null text afterwards leaves an empty field that is still marked as a string.
    FreeFieldText(r, field);
    r->fields[field].value.p = text;
    r->fields[field].storage = 0x0D;
    r->fields[field].type = 6;
    if (text) {
        if (PoolOf(text))
            r->texts.push_back(text);
        else
            NoteProblem("vm_set_field_string: the text is not a block of a pool");
    }
    // A popped text the object now keeps is the object's to free.
    if (Call* c = CallOf(ctx))
        for (auto& p : c->popped)
            if (p.second == text) p.second = nullptr;
}
