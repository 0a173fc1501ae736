#pragma once
// Reading the drawing journals in tests.
#include <string>
#include <vector>

#include "win16/win16.h"

namespace kw::test {

using win16::gdi::JournalEntry;
using win16::gdi::JournalOp;

// What was drawn into a window's surface (hwnd 0: the screen overlay), or by a DC with a
// journal of its own (memory DCs, ICs). Empty when there is none.
std::vector<JournalEntry> journal(win16::HWND hwnd);
std::vector<JournalEntry> dcJournal(win16::HDC hdc);
void clearJournal(win16::HWND hwnd);
// The entries of one operation.
std::vector<JournalEntry> only(const std::vector<JournalEntry>& entries, JournalOp op);
// One line per entry, for failure output.
std::string dump(const std::vector<JournalEntry>& entries);

} // namespace kw::test
