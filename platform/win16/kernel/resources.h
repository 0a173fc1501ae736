#pragma once
// Resources travel with their module's descriptor as plain tables: string tables, and a
// generic table of records keyed by type and name. A type or name is an integer id
// (MAKEINTRESOURCE) or a text compared without regard to case. A record carries bytes (an
// embedded BMP file, a version block), a typed C++ record (a dialog template, a menu: the
// area that draws it defines the struct and casts `record`), or both.
#include <cstddef>

#include "win16/types.h"

namespace win16 {

inline const char* const RT_CURSOR = MAKEINTRESOURCE(1);
inline const char* const RT_BITMAP = MAKEINTRESOURCE(2);
inline const char* const RT_ICON = MAKEINTRESOURCE(3);
inline const char* const RT_MENU = MAKEINTRESOURCE(4);
inline const char* const RT_DIALOG = MAKEINTRESOURCE(5);
inline const char* const RT_STRING = MAKEINTRESOURCE(6);
inline const char* const RT_ACCELERATOR = MAKEINTRESOURCE(9);
inline const char* const RT_RCDATA = MAKEINTRESOURCE(10);
inline const char* const RT_GROUP_CURSOR = MAKEINTRESOURCE(12);
inline const char* const RT_GROUP_ICON = MAKEINTRESOURCE(14);
inline const char* const RT_VERSION = MAKEINTRESOURCE(16);

// Copies at most size - 1 bytes of string `id` plus a NUL and answers the count copied; 0 (and
// an empty buffer) when the module has no such string.
int LoadString(HINSTANCE instance, UINT id, char* buffer, int size);

} // namespace win16

namespace win16::ext {

struct StringResource {
    UINT id;
    const char* text; // cp1252
};

struct ResourceRecord {
    const char* type; // RT_* or a name
    const char* name; // MAKEINTRESOURCE(id) or a name
    const void* bytes = nullptr;
    size_t size = 0;
    const void* record = nullptr;
};

// The module's record of that type and name, nullptr when there is none.
const ResourceRecord* FindResourceRecord(HINSTANCE instance, const char* type, const char* name);
const char* FindStringResource(HINSTANCE instance, UINT id);
bool SameResourceName(const char* a, const char* b);

} // namespace win16::ext
