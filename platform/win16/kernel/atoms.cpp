/*
 * Maps names to 16-bit atom numbers and back, counting the references to each string. The exported
 * functions come in a local and a global set that differ by one flag, which picks the table in
 * Table(). A name first goes through the integer-atom test, and a string name then reaches a table
 * that keeps two maps, atom to entry and folded name to atom. Both maps must change together, or a
 * name would lead to a number with no entry.
 */
#include "win16/kernel/atoms.h"

#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "win16/kernel/memory.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"

namespace win16 {
namespace {

struct AtomEntry {
    std::string name;
    int refs = 0;
};

// Freed atom numbers come back oldest first, as handles do, so a stale atom rarely aliases.
struct AtomTable {
    std::map<ATOM, AtomEntry> byAtom;
    std::map<std::string, ATOM> byKey; // folded name
    std::deque<ATOM> freed;
    // Wider than ATOM so that it can rest at 0x10000 once 0xFFFF has been given out; a 16-bit
    // counter would wrap to 0 and hand out integer atoms.
    uint32_t next = kFirstStringAtom;

    ATOM Find(const std::string& name) const {
        auto it = byKey.find(ext::FoldKey(name));
        return it == byKey.end() ? 0 : it->second;
    }

    ATOM Add(const std::string& name) {
        // A name already held in another case gains a reference and keeps its number: adding
        // "Edit" and then "EDIT" leaves one atom with two references.
        if (ATOM a = Find(name)) {
            ++byAtom[a].refs;
            return a;
        }
        ATOM a = 0;
        // Fresh numbers come before freed ones: a deleted 0xC000 is not handed out again until
        // 0xFFFF has been issued.
        if (next <= 0xFFFF) {
            a = static_cast<ATOM>(next++);
        } else if (!freed.empty()) {
            a = freed.front();
            freed.pop_front();
        } else {
            return 0;
        }
        byAtom[a] = AtomEntry{name, 1};
        byKey[ext::FoldKey(name)] = a;
        return a;
    }

    bool Delete(ATOM a) {
        auto it = byAtom.find(a);
        if (it == byAtom.end()) return false;
        if (--it->second.refs == 0) {
            // The key is rebuilt from the stored spelling, so this must come before the entry that
            // holds the name is erased.
            byKey.erase(ext::FoldKey(it->second.name));
            byAtom.erase(it);
            freed.push_back(a);
        }
        return true;
    }
};

struct Tables {
    AtomTable global;
    std::map<UINT, AtomTable> local;
};

Tables& tables() {
    static Tables t;
    return t;
}

ext::ResetHook resetAtoms(ext::ResetOrder::Kernel, [] { tables() = Tables{}; });

AtomTable& Table(bool global) {
    // operator[] makes an empty table the first time a data segment is seen, so even a lookup
    // there leaves a table behind.
    return global ? tables().global : tables().local[ext::CurrentDataSegment()];
}

// "#n" and MAKEINTATOM names are integer atoms; out of range (0, 0xC000 and up) they give 0.
ATOM IntegerAtom(const char* name, bool& isInteger) {
    isInteger = false;
    // Tested before a character is read, as such a name is a small number in pointer form and not
    // an address.
    if (IS_INTRESOURCE(name)) {
        isInteger = true;
        ATOM v = INTRESOURCE_ID(name);
        return v < kFirstStringAtom ? v : 0;
    }
    if (name[0] != '#' || name[1] == 0) return 0;
    uint32_t v = 0;
    for (const char* p = name + 1; *p; ++p) {
        // A stray character, as in "#12x", leaves isInteger false, so the caller treats the whole
        // text as a string name.
        if (*p < '0' || *p > '9') return 0;
        v = v * 10 + static_cast<uint32_t>(*p - '0');
        // Clamping keeps a long run of digits from wrapping back into range: "#65546" gives 0 and
        // not 10.
        if (v > 0xFFFF) v = 0x10000;
    }
    isInteger = true;
    return v < kFirstStringAtom ? static_cast<ATOM>(v) : 0;
}

ATOM AddTo(bool global, const char* name) {
    ext::AssertLayerThread();
    if (!name) return 0;
    bool isInteger = false;
    ATOM v = IntegerAtom(name, isInteger);
    if (isInteger) return v;
    size_t len = std::strlen(name);
    if (len == 0 || len > kMaxAtomName) return 0;
    return Table(global).Add(name);
}

ATOM FindIn(bool global, const char* name) {
    if (!name) return 0;
    bool isInteger = false;
    ATOM v = IntegerAtom(name, isInteger);
    if (isInteger) return v;
    return Table(global).Find(name);
}

ATOM DeleteFrom(bool global, ATOM atom) {
    ext::AssertLayerThread();
    // An integer atom has no entry to release, so deleting it reports success at once.
    if (atom != 0 && atom < kFirstStringAtom) return 0;
    return Table(global).Delete(atom) ? 0 : atom;
}

UINT NameOf(bool global, ATOM atom, char* buffer, int size) {
    if (!buffer || size <= 0 || atom == 0) return 0;
    std::string name;
    if (atom < kFirstStringAtom) {
        name = "#";
        name += std::to_string(atom);
    } else {
        const AtomTable& t = Table(global);
        auto it = t.byAtom.find(atom);
        if (it == t.byAtom.end()) return 0;
        name = it->second.name;
    }
    return static_cast<UINT>(ext::CopyBounded(name, buffer, size));
}

} // namespace

BOOL InitAtomTable(int size) {
    return size > 0 ? TRUE : FALSE;
}
ATOM AddAtom(const char* name) {
    return AddTo(false, name);
}
ATOM FindAtom(const char* name) {
    return FindIn(false, name);
}
ATOM DeleteAtom(ATOM atom) {
    return DeleteFrom(false, atom);
}
UINT GetAtomName(ATOM atom, char* buffer, int size) {
    return NameOf(false, atom, buffer, size);
}
ATOM GlobalAddAtom(const char* name) {
    return AddTo(true, name);
}
ATOM GlobalFindAtom(const char* name) {
    return FindIn(true, name);
}
ATOM GlobalDeleteAtom(ATOM atom) {
    return DeleteFrom(true, atom);
}
UINT GlobalGetAtomName(ATOM atom, char* buffer, int size) {
    return NameOf(true, atom, buffer, size);
}

} // namespace win16

namespace win16::ext {
int AtomReferences(ATOM atom, bool global) {
    const AtomTable& t = Table(global);
    auto it = t.byAtom.find(atom);
    return it == t.byAtom.end() ? 0 : it->second.refs;
}
} // namespace win16::ext
