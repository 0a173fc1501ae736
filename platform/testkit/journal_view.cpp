/*
 * Copies the layer's drawing journals for tests, then filters the copies or turns them into text.
 * As the entries are returned by value, a list already read is unchanged by later drawing or by
 * clearJournal().
 */
#include "testkit/journal_view.h"

namespace kw::test {

std::vector<JournalEntry> journal(win16::HWND hwnd) {
    const win16::gdi::Journal* j = win16::ext::WindowJournal(hwnd);
    return j ? j->entries : std::vector<JournalEntry>{};
}

std::vector<JournalEntry> dcJournal(win16::HDC hdc) {
    const win16::gdi::Journal* j = win16::ext::DCJournal(hdc);
    return j ? j->entries : std::vector<JournalEntry>{};
}

void clearJournal(win16::HWND hwnd) {
    if (win16::gdi::Journal* j = win16::ext::WindowJournal(hwnd)) j->Clear();
}

std::vector<JournalEntry> only(const std::vector<JournalEntry>& entries, JournalOp op) {
    std::vector<JournalEntry> out;
    for (const JournalEntry& e : entries)
        if (e.op == op) out.push_back(e);
    return out;
}

// The last entry also ends in a newline, and no entries give an empty string.
std::string dump(const std::vector<JournalEntry>& entries) {
    std::string s;
    for (const JournalEntry& e : entries) s += win16::gdi::Describe(e) + "\n";
    return s;
}

} // namespace kw::test
