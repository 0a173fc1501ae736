#pragma once
// Copying ranges of the document into a native fragment and its text block, the clipboard
// formats that carry them and the clipboard owner's duties.
#include <cstdint>
#include <vector>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/store_cursor.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr char kNativeFormatName[] = "Vellumix";
constexpr char kRtfFormatName[] = "Rich Text Format";

// The copies of the selection, or with no selection and all three picture results asked for,
// of the picture at the caret (the picture formats alone). Any result but the text may be null.
// 1 on success (every result 0 when the range is empty), 0 when memory ran out, with nothing
// left allocated. Flag bit kCopyEndsObjectSelection ends an object selection; kCopyForUndo keeps
// every ruler entry, which a copy for the clipboard thins.
constexpr int16_t kCopyEndsObjectSelection = 1;
constexpr int16_t kCopyForUndo = 2;
KW_RTC_API int16_t CopyRangeToGlobal(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                                     Selection* sel, const PageSetup* ps, win16::HGLOBAL* text,
                                     win16::HGLOBAL* fragment, win16::HGLOBAL* rtf, win16::HBITMAP* bitmap,
                                     win16::HGLOBAL* metafilePict, win16::HGLOBAL* dib, int16_t flag);

// One line from column 0 to `end` for the whole text: field texts, nothing for objects, and the
// line's end when `end` is its length and the room allows. At most `room` bytes with the NUL;
// the bytes written, NUL excluded. A walk over many lines passes its own run cursor and a
// scratch vector, so that no line costs a table lock or an allocation.
KW_RTC_API uint32_t CopyTextRange(DocContext* doc, MemoryManager* heap, char* out, const LineRecord* line,
                                  uint16_t end, uint32_t room, RunCursor* runs = nullptr,
                                  std::vector<uint8_t>* scratch = nullptr);

// Handles 0 are left out; the clipboard owns what it is given.
KW_RTC_API void CopyToClipboard(win16::HWND hwnd, EditState* es, win16::HGLOBAL fragment, win16::HGLOBAL text,
                                win16::HGLOBAL rtf, win16::HBITMAP bitmap, win16::HGLOBAL metafilePict,
                                win16::HGLOBAL dib);
// Every copy of the selection or of the picture at the caret onto the clipboard; an empty range
// leaves the clipboard as it was. 1 done, 0 when memory ran out.
KW_RTC_API int16_t CopySelectionToClipboard(win16::HWND hwnd, DocContext* doc, EditState* es,
                                            MemoryManager* heap, Selection* sel, const PageSetup* ps,
                                            int16_t flag);
// With the clipboard open: the handles of the formats paste reads (0 for an absent one; no RTF).
KW_RTC_API void ReadClipboardHandles(win16::HGLOBAL* fragment, win16::HGLOBAL* text, win16::HGLOBAL* rtf,
                                     win16::HBITMAP* bitmap, win16::HGLOBAL* metafilePict,
                                     win16::HGLOBAL* dib);
// The handles the last copy of any engine window put on the clipboard, 0 for those it did not.
struct ClipboardHandles {
    win16::HGLOBAL native;
    win16::HGLOBAL text;
    win16::HGLOBAL rtf;
};
KW_RTC_API ClipboardHandles RememberedClipboardData();

KW_RTC_API void RenderClipboardFormat(win16::UINT format);
KW_RTC_API void RenderAllClipboardFormats(win16::HWND hwnd, EditState* es);
KW_RTC_API void ForgetClipboardData(EditState* es);

} // namespace kw::rtc
