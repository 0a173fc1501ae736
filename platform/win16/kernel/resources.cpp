
/*
 * Looks up strings and other resources in the tables of a module's descriptor, which is found
 * through its instance handle. Searches run in table order and the first match wins. The pointers
 * answered lead into those tables, so they belong to the module; LoadString copies the text out
 * instead.
 */
#include "win16/kernel/resources.h"
#include "win16/kernel/modules.h"
#include "win16/kernel/strings.h"

namespace win16 {

int LoadString(HINSTANCE instance, UINT id, char* buffer, int size) {
    if (!buffer || size <= 0) return 0;
    const char* text = ext::FindStringResource(instance, id);
    if (!text) {
        buffer[0] = 0;
        return 0;
    }
    return ext::CopyBounded(text, buffer, size);
}

} // namespace win16

namespace win16::ext {

bool SameResourceName(const char* a, const char* b) {
    if (!a || !b) return false;
    // Integer names are equal only when their values are, and never match a text name. This test
    // must precede FoldEqual, which would read the number as an address.
    if (IS_INTRESOURCE(a) || IS_INTRESOURCE(b)) return a == b;
    return FoldEqual(a, b);
}

const ResourceRecord* FindResourceRecord(HINSTANCE instance, const char* type, const char* name) {
    const KwModuleDescriptor* d = ModuleDescriptor(instance);
    if (!d) return nullptr;
    for (size_t i = 0; i < d->resourceCount; ++i) {
        const ResourceRecord& r = d->resources[i];
        if (SameResourceName(r.type, type) && SameResourceName(r.name, name)) return &r;
    }
    return nullptr;
}

const char* FindStringResource(HINSTANCE instance, UINT id) {
    const KwModuleDescriptor* d = ModuleDescriptor(instance);
    if (!d) return nullptr;
    for (size_t i = 0; i < d->stringCount; ++i)
        if (d->strings[i].id == id) return d->strings[i].text;
    return nullptr;
}

} // namespace win16::ext
