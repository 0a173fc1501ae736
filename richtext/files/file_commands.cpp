// The engine's load, insert and save commands: the format is the message's; the steps every
// format shares wrap the reader or writer, and its result becomes a notification to the parent.
#include <cstring>

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/field_editor.h"
#include "richtext/engine/lifecycle.h"
#include "richtext/engine/scrolling.h"
#include "richtext/engine/services_files.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/files/native/native_reader.h"
#include "richtext/files/native/native_writer.h"
#include "richtext/files/native/plain_text.h"
#include "richtext/files/rtf/rtf_export.h"
#include "richtext/files/rtf/rtf_import.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/date_number.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/module_data.h"
#include "richtext/store/notify.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The entry of amhDocInfo that SaveDocumentCmd stamps with the date and time.
constexpr uint16_t kDocInfoRevised = 7;
// Zero, so that the callers can test the code in an if and stay silent.
constexpr uint16_t kNoNotification = 0;

// Restores the cursor on every way out.
class WaitCursorScope {
public:
    // SetCursor returns the cursor it replaces, which the destructor puts back. Copying is deleted
    // because a second object would restore it too early.
    WaitCursorScope() : previous_(SetCursor(LoadCursor(0, IDC_WAIT))) {}
    ~WaitCursorScope() { SetCursor(previous_); }
    WaitCursorScope(const WaitCursorScope&) = delete;
    WaitCursorScope& operator=(const WaitCursorScope&) = delete;

private:
    HCURSOR previous_;
};

// Takes the low word of a read result as a signed number: 0xFFFD is -3 and gives VXN_NEWERVERSION.
// Codes without a case here, such as -2, fail without a notification.
uint16_t ReadNotification(int16_t code) {
    switch (code) {
    case -5: return VXN_LOADERROR11;
    case -4: return VXN_LOADERROR3;
    case -3: return VXN_NEWERVERSION;
    case -1: return VXN_LOADFAILED;
    default: return kNoNotification;
    }
}

// A result with no case here still makes SaveDocumentCmd answer 0, but the parent is not told why.
uint16_t SaveNotification(int16_t code) {
    switch (code) {
    case -6: return VXN_FILEINUSE;
    case -2: return VXN_SAVEFAILED;
    default: return kNoNotification;
    }
}

// Shared gate of load, insert and save: open edits must be committed, and no field editor may be
// left, or the command does nothing.
bool CommonEntry(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, PageSetup* ps) {
    const FitContext w{hwnd, doc, es, heap, sel, ps};
    if (!CommitOpenEdits(w)) return false;
    return !(es->wStateFlags & SF_FIELDEDITOR) && !es->hwndFieldEditor;
}

// The reader of a load or insert message: its 32-bit result.
uint32_t ReadByMessage(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                       PageSetup* ps, UINT msg, LPARAM lParam, WPARAM wParam) {
    // Only the messages that name a text or RTF file use this pointer; ReadDocument gets lParam as
    // it came, and its options say how to take it.
    const auto* name = reinterpret_cast<const char*>(lParam);
    switch (msg) {
    // Loading and inserting text make the same call. The difference lies in LoadDocumentCmd, which
    // rebuilds the view empty before it reads.
    case VXM_LOADTEXTFILE:
    case VXM_INSERTTEXTFILE: return LoadTextFile(hwnd, doc, es, heap, sel, ps, name, 0);
    case VXM_LOADOEMFILE:
    case VXM_INSERTOEMFILE: return LoadTextFile(hwnd, doc, es, heap, sel, ps, name, 1);
    case VXM_LOADNATIVEFILE:
        return ReadDocument(hwnd, doc, es, heap, sel, ps, lParam, 0, static_cast<uint16_t>(wParam));
    case VXM_INSERTNATIVEFILE:
        return ReadDocument(hwnd, doc, es, heap, sel, ps, lParam, 1, static_cast<uint16_t>(wParam));
    // The memory messages fix the option themselves, so wParam has no influence on them.
    case VXM_LOADNATIVEMEM: return ReadDocument(hwnd, doc, es, heap, sel, ps, lParam, 0, RO_MEMORY);
    case VXM_INSERTNATIVEMEM: return ReadDocument(hwnd, doc, es, heap, sel, ps, lParam, 1, RO_MEMORY);
    case VXM_LOADRTFFILE:
    case VXM_INSERTRTFFILE:
        // The cast keeps a negative code in the low word: -1 becomes 0x0000FFFF. Widened with its
        // sign it would fill the high word too, and LoadDocumentCmd would take that as a reason to
        // rebuild the view.
        return static_cast<uint16_t>(LoadRtfFile(hwnd, doc, es, heap, sel, ps, name, msg == VXM_INSERTRTFFILE));
    default: return kNativeOpenFailed;
    }
}

void RefreshPreview(EditState* es) {
    // The stored handle can outlive the preview window, so it is checked before the message is
    // sent.
    if (es->hwndPreview && IsWindow(es->hwndPreview)) SendMessage(es->hwndPreview, PREVIEW_REFRESH, 0, 0);
}

// The view rebuilt empty; false (and notification 7) when it could not be.
bool RebuildView(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel, PageSetup* ps) {
    ReleaseView(hwnd, doc, es, heap);
    // A parent that destroyed the window while its view went leaves the memory for the block's
    // last holder to free: a new view would take the manager over before that.
    if (!StillHasBlock(hwnd)) return false;
    if (BuildView(hwnd, doc, es, heap, sel, ps)) return true;
    // Callers look at SF_READY to learn whether there is a view to read into. It is cleared before
    // the notification, since the parent may destroy the window there.
    es->wStateFlags &= static_cast<uint16_t>(~SF_READY);
    NotifyParent(hwnd, VXN_VIEWFAILED, es);
    return false;
}

// Reformatting and the caret after a successful read; false when the reformat ran out of memory.
bool SettleAfterRead(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                     PageSetup* ps) {
    if (es->wViewFlags & VF_WRAP) {
        // With wrapping on, the line breaks depend on the view, so the caret goes to the start and
        // the whole document is broken again. Without wrapping the lines stay as they were read.
        CaretToDocumentStart(hwnd, doc, es, heap, sel, ps, 0);
        if (ReformatDocument(hwnd, doc, es, heap, sel, ps, 0) == -1) return false;
    } else {
        CaretToDocumentStart(hwnd, doc, es, heap, sel, ps, 1);
    }
    MarkRelayoutFrom(es, es->dwCaretLine, es->wPage, es->wCaretLineBlock, es->wCaretLineOffset);
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    LineRecord caret{};
    {
        // The record is copied out and the cursor ends with this block, so it is no longer held
        // while StepToVisibleLine walks the table. A missing line is no failure: the read itself
        // succeeded.
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* l = lines.At(es->wCaretLineBlock, es->wCaretLineOffset);
        if (!l) return true;
        caret = *l;
    }
    const bool hiddenShown = (es->wViewFlags & VF_SHOWHIDDEN) != 0;
    // The caret must not rest on a line that is not shown. A line with LF_HIDDEN counts as shown
    // only while VF_SHOWHIDDEN is on.
    if (!(caret.fLineFlags & LF_VISIBLE) || ((caret.fLineFlags & LF_HIDDEN) && !hiddenShown)) {
        uint16_t b = 0, o = 0;
        uint32_t n = es->dwCaretLine;
        int16_t pageEnds = 0;
        if (StepToVisibleLine(doc, es, heap, &b, &o, &n, &pageEnds, 1)) {
            es->wCaretLineBlock = b;
            es->wCaretLineOffset = o;
            es->dwCaretLine = n;
            // The old column belonged to another line. When no visible line is found, the caret
            // stays where it was.
            es->wCaretColumn = 0;
        }
    }
    return true;
}

// A header or footer engine is known by its control identifier alone.
bool IsPaneEngine(HWND hwnd) {
    const int id = GetDlgCtrlID(hwnd);
    return id == IDC_HEADERENGINE || id == IDC_FOOTERENGINE;
}

} // namespace

// Replaces the document: the view is rebuilt empty, the reader fills it with drawing off, and the
// caret and layout are settled. It answers 1 only when all of this worked, but VXN_NEWDOCUMENT
// follows a failed read too.
int16_t LoadDocumentCmd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, UINT msg, LPARAM lParam, WPARAM wParam) {
    if (!CommonEntry(hwnd, doc, es, heap, sel, ps)) return 0;
    WaitCursorScope wait;
    const bool redraw = (es->wStateFlags & SF_DRAWING) != 0;
    const bool memory = msg == VXM_LOADNATIVEMEM;
    // An empty document starts at the left edge. The parent is given the old offset, so it has to
    // be told before the offset is cleared.
    if (es->dwScrollX) {
        NotifyParent(hwnd, VXN_HSCROLLED, es, es->dwScrollX);
        es->dwScrollX = 0;
        UpdateHScrollBar(hwnd, es);
    }
    // A memory load into a header or footer pane keeps the view it has; other loads start from an
    // empty one. The answer of RebuildView is not needed, since the block test and SF_READY tell
    // the same.
    if (!(memory && IsPaneEngine(hwnd))) {
        RebuildView(hwnd, doc, es, heap, sel, ps);
        // The parent may destroy the window in any notification from here on: what is left of
        // its block goes with the last holder, and nothing more is drawn or read into it.
        if (!StillHasBlock(hwnd)) return 0;
        // Puts SF_DRAWING back to its state at entry, whatever the rebuild made of it.
        if (memory)
            es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~SF_DRAWING) | (redraw ? SF_DRAWING : 0));
    }
    int16_t answer = 0;
    if (es->wStateFlags & SF_READY) {
        // A memory load into a window that had drawing off stays silent: no refresh here, and no
        // drawing switched on at the end.
        if (!(memory && !redraw)) {
            RefreshView(hwnd, es, 1);
            UpdateVScrollBar(hwnd, es);
            SetRedraw(hwnd, doc, es, heap, 0);
        }
        const uint32_t result = ReadByMessage(hwnd, doc, es, heap, sel, ps, msg, lParam, wParam);
        if (!StillHasBlock(hwnd)) return 0;
        if (result != 0) {
            // A nonzero high word asks for the half-read document to be thrown away. 0x0001FFFF
            // rebuilds the view and then reports -1 as VXN_LOADFAILED; 0x0000FFFF only reports it.
            if (result >> 16) {
                RebuildView(hwnd, doc, es, heap, sel, ps);
                if (!StillHasBlock(hwnd)) return 0;
                es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
            }
            if (const uint16_t code = ReadNotification(static_cast<int16_t>(result & 0xFFFF)))
                NotifyParent(hwnd, code, es);
            if (!StillHasBlock(hwnd)) return 0;
            CaretToDocumentStart(hwnd, doc, es, heap, sel, ps, 1);
        } else {
            answer = 1;
            // Running out of memory while reformatting leaves lines only partly laid out, so the
            // document is dropped for an empty view and the answer goes back to 0.
            if (!SettleAfterRead(hwnd, doc, es, heap, sel, ps)) {
                if (!StillHasBlock(hwnd)) return 0;
                RebuildView(hwnd, doc, es, heap, sel, ps);
                if (!StillHasBlock(hwnd)) return 0;
                NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
                answer = 0;
            }
        }
    }
    if (!StillHasBlock(hwnd)) return 0;
    if (!(memory && !redraw)) SetRedraw(hwnd, doc, es, heap, 1);
    if (!StillHasBlock(hwnd)) return 0;
    NotifyParent(hwnd, VXN_NEWDOCUMENT, es);
    if (!StillHasBlock(hwnd)) return 0;
    RefreshPreview(es);
    return answer;
}

// Unlike a load, this never rebuilds the view, since the text already there has to survive a
// failed read. Drawing is switched off and on only if it was on at entry.
int16_t InsertDocumentCmd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                          PageSetup* ps, UINT msg, LPARAM lParam, WPARAM wParam) {
    if (!CommonEntry(hwnd, doc, es, heap, sel, ps) || !(es->wStateFlags & SF_READY)) return 0;
    WaitCursorScope wait;
    const bool redraw = (es->wStateFlags & SF_DRAWING) != 0;
    if (redraw) SetRedraw(hwnd, doc, es, heap, 0);
    int16_t answer = 0;
    const uint32_t result = ReadByMessage(hwnd, doc, es, heap, sel, ps, msg, lParam, wParam);
    if (result != 0) {
        if (const uint16_t code = ReadNotification(static_cast<int16_t>(result & 0xFFFF)))
            NotifyParent(hwnd, code, es);
        CaretToDocumentStart(hwnd, doc, es, heap, sel, ps, 1);
    } else if (!SettleAfterRead(hwnd, doc, es, heap, sel, ps)) {
        NotifyParent(hwnd, VXN_OUTOFMEMORY, es);
    } else {
        answer = 1;
        // Sent only for the first change since the flag was last clear, so the flag is tested
        // before it is set below.
        if ((es->wOptionFlags & OF_NOTIFY) && !(es->wStateFlags & SF_MODIFIED))
            NotifyParent(hwnd, VXN_MODIFIED, es);
        es->wStateFlags |= SF_MODIFIED;
    }
    if (redraw) SetRedraw(hwnd, doc, es, heap, 1);
    RefreshPreview(es);
    return answer;
}

int16_t SaveDocumentCmd(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        PageSetup* ps, UINT msg, WPARAM wParam, LPARAM lParam, uint16_t lastWord) {
    if (!CommonEntry(hwnd, doc, es, heap, sel, ps)) return 0;
    // Starts as a failure; only a writer's own result can turn it into success.
    int16_t result = -2;
    {
        // The enclosing block ends before a failure is reported, so the parent gets that
        // notification with the normal cursor back.
        WaitCursorScope wait;
        const auto* name = reinterpret_cast<const char*>(lParam);
        if (msg != VXM_SAVENATIVEMEM) {
            if (!name) return 0;
            OFSTRUCT of{};
            // OF_EXIST only tests for the file and leaves it closed. If it exists, a nonzero
            // answer from the parent cancels the save without an error.
            if (OpenFile(name, &of, OF_EXIST | OF_SHARE_DENY_NONE) != HFILE_ERROR &&
                NotifyParent(hwnd, VXN_QUERYOVERWRITE, es) != 0)
                return 0;
        }
        // The date and version are set before writing, so that they are part of what is saved.
        // They stay changed even when the save fails.
        FormatDateTimeText(heap, &es->amhDocInfo[kDocInfoRevised]);
        es->dwSavedWithVersion = VELLUMIXVERSION();
        switch (msg) {
        case VXM_SAVETEXTFILE:
        case VXM_SAVEOEMFILE:
            result = SaveTextFile(hwnd, doc, es, heap, static_cast<UINT>(wParam), name, msg == VXM_SAVEOEMFILE);
            break;
        // A file save writes to the file it names: no caller's option turns the name into a
        // handle word that receives a block.
        case VXM_SAVENATIVEFILE:
            result = WriteDocument(hwnd, doc, es, heap, sel, static_cast<UINT>(wParam), name,
                                   static_cast<uint16_t>(lastWord & ~WO_MEMORY));
            break;
        case VXM_SAVEDOCUMENT:
            result = WriteDocument(hwnd, doc, es, heap, sel, kStandardSaveMode, name,
                                   static_cast<uint16_t>(wParam & ~WO_MEMORY));
            break;
        case VXM_SAVERTFFILE: result = SaveRtf(hwnd, doc, es, heap, sel, ps, name, false, false, nullptr); break;
        case VXM_SAVENATIVEMEM:
            // For a memory save lParam is not a name but the place that receives the block's
            // handle, so there must be one.
            if (!lParam) return 0;
            result = WriteDocument(hwnd, doc, es, heap, sel, OF_WRITE, reinterpret_cast<HGLOBAL*>(lParam), WO_MEMORY);
            break;
        default: return 0;
        }
        ++es->dwSaveCount;
    }
    if (const uint16_t code = SaveNotification(result)) NotifyParent(hwnd, code, es);
    if (result != 0) return 0;
    // Reached only with a result of 0: after a failed save the document still counts as modified.
    es->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    return 1;
}

// Only the field records are merged into the table; the lines are measured again for the values.
int16_t LoadNativeFromMemory(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                             PageSetup* ps, LPARAM lParam, WPARAM wParam) {
    WaitCursorScope wait;
    const uint32_t result = ReadDocument(hwnd, doc, es, heap, sel, ps, lParam, 0,
                                         static_cast<uint16_t>(wParam | RO_FIELDSONLY));
    const auto code = static_cast<int16_t>(result & 0xFFFF);
    int16_t answer = 0;
    // Other failures, such as -5, give the answer 0 without a notification.
    if (code == -4 || code == -3 || code == -1) {
        NotifyParent(hwnd, ReadNotification(code), es);
    } else if (result == 0) {
        answer = 1;
    }
    Int64 zero{};
    // New field values can change line heights, so the 64-bit total is summed again from zero over
    // all lines. This and the steps below run after a failed read too.
    es->qwDocHeight = zero;
    ForEachLine(doc, heap, [&](LineRecord* line) { AddDocHeight(es, CALCLINEHEIGHT(doc, es, heap, line, 1)); });
    PageSetup copy{};
    // A caller may pass no page set-up; the window's own entry is then read from the module's
    // table into the local copy.
    if (!ps) {
        ReadPageSetup(es->wPageSetupIndex, &copy, EngineModule().lpPageSetupTable);
        ps = &copy;
    }
    {
        LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
        if (const LineRecord* caret = lines.At(es->wCaretLineBlock, es->wCaretLineOffset)) {
            // The line is copied and the cursor released before measuring, as LineColumnToX works
            // on the same heap. The column is unchanged, but fields before it may now be wider or
            // narrower, so its x has to be found again.
            const LineRecord line = *caret;
            lines.Release();
            es->dwCaretX = static_cast<uint32_t>(LineColumnToX(doc, es, heap, ps,
                                                               PackPos(es->wCaretLineBlock, es->wCaretLineOffset),
                                                               &line, es->wCaretColumn));
        }
    }
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    RefreshView(hwnd, es, 1);
    RefreshPreview(es);
    DrawStatusNumbers(hwnd, es);
    return answer;
}

} // namespace kw::rtc
