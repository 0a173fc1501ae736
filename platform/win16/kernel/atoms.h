#pragma once
// Atom tables: a local one per data segment (module instance) and one global table. Names
// compare without regard to case and keep their first spelling; string atoms are
// 0xC000-0xFFFF and reference-counted. "#n" and MAKEINTATOM(n) are integer atoms
// (1-0xBFFF), which need no table entry and are never deleted.
#include "win16/types.h"

namespace win16 {

constexpr ATOM kFirstStringAtom = 0xC000;
constexpr int kMaxAtomName = 255;

BOOL InitAtomTable(int size); // accepted; the table grows as needed
ATOM AddAtom(const char* name);
ATOM FindAtom(const char* name);
ATOM DeleteAtom(ATOM atom); // 0 on success (the last reference frees the name), else the atom
// Copies at most size - 1 characters plus a NUL; returns the characters copied, 0 for an
// unknown atom. An integer atom reads back as "#n".
UINT GetAtomName(ATOM atom, char* buffer, int size);

ATOM GlobalAddAtom(const char* name);
ATOM GlobalFindAtom(const char* name);
ATOM GlobalDeleteAtom(ATOM atom);
UINT GlobalGetAtomName(ATOM atom, char* buffer, int size);

} // namespace win16

namespace win16::ext {
// References held on a string atom (0 when it is not there); for tests of the counting.
int AtomReferences(ATOM atom, bool global);
} // namespace win16::ext
