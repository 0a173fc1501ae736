/*
 * Carries out document work on a control by sending messages to its engine window: loading,
 * inserting and saving files, pasting and copying RTF, and moving margins in and out. The
 * functions that take a control look up its record first and give up when there is none. A message
 * that changes or saves the document can run code outside the engine, so the record is looked up
 * again before it is used afterwards. Once text has come in, the input field table is brought into
 * step with it.
 */
#include "richtext/control/documents.h"

#include <algorithm>
#include <cstring>

#include "richtext/control/attributes.h"
#include "richtext/control/binding.h"
#include "richtext/control/dialogs/file_dialogs.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/selection.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

constexpr UINT kStringNoDocumentInField = 539;
constexpr UINT kStringRichTextError = 538;

int16_t RtcInsertDocument(HWND control, const char* fileName, int16_t replace, int16_t format) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    const HWND engine = rec->engineWindow;
    // The engine answers an input field's id when the caret stands in one; such ids start at
    // kFirstInputFieldId. A document cannot go inside a field, so the user is told and nothing is
    // sent.
    if (static_cast<int16_t>(SendMessage(engine, VXM_GETCARETOBJECTKIND, 0, 0)) >= kFirstInputFieldId) {
        char text[128] = {}, caption[64] = {};
        LoadString(rec->libraryInstance, kStringNoDocumentInField, text, sizeof text);
        LoadString(rec->libraryInstance, kStringRichTextError, caption, sizeof caption);
        MessageBox(GetParent(engine), text, caption, MB_ICONEXCLAMATION);
        return -1;
    }
    // Stays 0 for a format other than kFormatText and kFormatRtf, and the test below then answers
    // -1 without troubling the engine. Format 3 with replace 0, for instance, becomes
    // VXM_INSERTRTFFILE.
    UINT msg = 0;
    if (format == kFormatText) msg = replace ? VXM_LOADTEXTFILE : VXM_INSERTTEXTFILE;
    if (format == kFormatRtf) msg = replace ? VXM_LOADRTFFILE : VXM_INSERTRTFFILE;
    if (!msg || !SendMessage(engine, msg, 0, reinterpret_cast<LPARAM>(fileName))) return -1;
    // The pointer is compared, not just tested: rec must not be touched if the control went away
    // during the load.
    if (RtcGetControlRecord(control) != rec) return -1;
    // The table has to know the document's fields before the formats are applied to them below.
    RtcResyncInputFields(control, replace);
    if (rec->painterContext) {
        RtcCallPainter(rec, 0);
        if (rec->gridformWindow) RtcApplyFieldFormats(control, rec);
    }
    return 1;
}

// Left and top are raised to the engine's print offset: with an offset of 250, a left margin of
// 100 is sent as 250 and one of 400 as it is. Right and bottom go unchanged.
void RtcApplyMargins(HWND control, const RtcMarginBlock& m) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return;
    const auto offset = static_cast<DWORD>(SendMessage(rec->engineWindow, VXM_GETPRINTOFFSET, 0, 0));
    const int32_t left = std::max<int32_t>(m.left, LOWORD(offset));
    const int32_t top = std::max<int32_t>(m.top, HIWORD(offset));
    SendMessage(rec->engineWindow, VXM_SETMARGINS, 0,
                static_cast<LPARAM>(MAKELONG(static_cast<WORD>(left), static_cast<WORD>(top))));
    SendMessage(rec->engineWindow, VXM_SETRIGHTBOTTOMMARGINS, 0,
                static_cast<LPARAM>(MAKELONG(static_cast<WORD>(m.right), static_cast<WORD>(m.bottom))));
}

// The engine hands over a block that is the caller's to free, here merely to be measured.
// RtcCopySelectionRtf asks for another one, so the selection must not change between the two calls
// if the size is to fit.
int32_t RtcSelectionRtfSize(HWND control) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return 0;
    const auto block = static_cast<HGLOBAL>(SendMessage(rec->engineWindow, VXM_GETRTF, 0, 0));
    if (!block) return 0;
    const auto size = static_cast<int32_t>(GlobalSize(block));
    GlobalFree(block);
    return size;
}

int32_t RtcCopySelectionRtf(HWND control, char* into, uint32_t capacity) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !into || capacity == 0) return 0;
    // Set before the engine is asked, so that each later failure leaves an empty string.
    into[0] = 0;
    const auto block = static_cast<HGLOBAL>(SendMessage(rec->engineWindow, VXM_GETRTF, 0, 0));
    if (!block) return 0;
    uint32_t n = 0;
    if (const void* rtf = GlobalLock(block)) {
        // One byte is kept for the terminator: a block of 500 bytes with a capacity of 100 gives
        // 99 bytes and a NUL at into[99].
        n = std::min<uint32_t>(static_cast<uint32_t>(GlobalSize(block)), capacity - 1);
        vm_mem_copy(into, rtf, n);
        into[n] = 0;
        GlobalUnlock(block);
    }
    // Outside the lock's branch, so that a block that could not be locked is freed too.
    GlobalFree(block);
    return static_cast<int32_t>(n);
}

void RtcReadMargins(HWND control, RtcMarginBlock* m) {
    const RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !m) return;
    const auto leftTop = static_cast<DWORD>(SendMessage(rec->engineWindow, VXM_GETMARGINS, 0, 0));
    const auto rightBottom = static_cast<DWORD>(SendMessage(rec->engineWindow, VXM_GETRIGHTBOTTOMMARGINS, 0, 0));
    m->left = LOWORD(leftTop);
    m->top = HIWORD(leftTop);
    m->right = LOWORD(rightBottom);
    m->bottom = HIWORD(rightBottom);
}

RtcMarginBlock RtcSetupMargins(const RtcPrintSetup& ps) {
    return {ps.margins[0], ps.margins[1], ps.margins[2], ps.margins[3]};
}

// The reverse of RtcSetupMargins; both must keep the order left, right, top, bottom.
void RtcStoreSetupMargins(RtcPrintSetup* ps, const RtcMarginBlock& m) {
    ps->margins[0] = m.left;
    ps->margins[1] = m.right;
    ps->margins[2] = m.top;
    ps->margins[3] = m.bottom;
}

// "LETTER.TXT" gives "txt" and is text; "a.text" is cut to "tex" and is not. The four bytes are
// the room RtcFileExtension needs.
bool RtcIsTextFileName(const char* fileName) {
    char extension[4] = {};
    RtcFileExtension(fileName, extension);
    AnsiLower(extension);
    return std::strcmp(extension, "txt") == 0;
}

int16_t RtcInsertPictureWorker(HWND control, const char* fileName) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    const LRESULT inserted = SendMessage(rec->engineWindow, VXM_INSERTPICTUREFILE, 1, reinterpret_cast<LPARAM>(fileName));
    if (RtcGetControlRecord(control) != rec) return -1;
    // The control's own pointer is set again whether or not the picture went in.
    RtcSetPointer(control, rec->pointerName);
    return inserted ? 0 : -1;
}

int16_t RtcSaveDocumentWorker(HWND control, const char* fileName, bool rtf) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec || !fileName || !*fileName) return -1;
    char* name = RtcPoolText(rec, fileName);
    // The pointer itself is stored in the event arguments, not the characters.
    std::memcpy(rec->eventArgs, &name, sizeof name);
    const LRESULT saved = SendMessage(rec->engineWindow, rtf ? VXM_SAVERTFFILE : VXM_SAVETEXTFILE, 0x1042,
                                      reinterpret_cast<LPARAM>(fileName));
    // The copy served the event of this save only; a later one makes its own.
    if (RtcGetControlRecord(control) == rec) {
        char* held = nullptr;
        std::memcpy(&held, rec->eventArgs, sizeof held);
        // Cleared only while it is still this name, since another event during the save may have
        // put its own arguments there. Clearing comes before freeing, so no freed pointer stays
        // behind.
        if (held == name) std::memset(rec->eventArgs, 0, sizeof name);
        RtcPoolFree(rec, name);
    }
    return saved ? 1 : -1;
}

// Counts the added characters from the text lengths: 100 before with 10 selected and 115 after
// gives 10 + 115 - 100 = 25.
int32_t RtcPasteRtfWorker(HWND control, const char* text, int16_t part) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return 0;
    if (part < 0 || part > 2) return 0;
    const HWND engine = rec->engineWindow;
    // Comes before the measuring, so that length and selection are those of the part. Each later
    // exit must make the body active again, unless the control is gone.
    SendMessage(engine, VXM_SETACTIVEPART, static_cast<WPARAM>(part), 0);
    int32_t result = -1;
    if (text) {
        const auto before = static_cast<int32_t>(SendMessage(engine, WM_GETTEXTLENGTH, 0, 0));
        const int32_t selected = RtcSelectedLength(control);
        const size_t size = std::strlen(text) + 1;
        const HGLOBAL block = GlobalAlloc(GMEM_FIXED, static_cast<DWORD>(size));
        if (!block) {
            SendMessage(engine, VXM_SETACTIVEPART, 0, 0);
            return -1;
        }
        std::memcpy(GlobalLock(block), text, size);
        GlobalUnlock(block);
        const LRESULT inserted = SendMessage(engine, VXM_INSERTRTF, 0, static_cast<LPARAM>(block));
        GlobalFree(block);
        // The parent may have destroyed the control when it heard of the change.
        if (RtcGetControlRecord(control) != rec) return -1;
        if (inserted <= 0) {
            SendMessage(engine, VXM_SETACTIVEPART, 0, 0);
            return -1;
        }
        const RtcPrintSetup& ps = rec->printSetup;
        // RTF can carry margins of its own; those of the print setup are put back.
        RtcApplyMargins(control, RtcSetupMargins(ps));
        const auto after = static_cast<int32_t>(SendMessage(engine, WM_GETTEXTLENGTH, 0, 0));
        RtcResyncInputFields(control, 0);
        if (rec->gridformWindow) RtcSyncRow(control, 1);
        SendMessage(engine, VXM_SETACTIVEPART, 0, 0);
        // A paste with no net gain also answers -1: 100 before with 10 selected and 90 after adds
        // nothing.
        if (RtcSelectedLength(control) > 0 || selected + after == before) return -1;
        return selected + after - before;
    }
    SendMessage(engine, VXM_SETACTIVEPART, 0, 0);
    return result;
}

} // namespace kw::rtc
