// Reading RTF into an engine window: the import call, its states (one per engine taking part,
// found by the engine) and the set-up and tear-down of each.
#include "richtext/files/rtf/rtf_import.h"

#include <algorithm>
#include <memory>

#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/engine_window.h"
#include "richtext/engine/services_files.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/files/rtf/rtf_import_state.h"
#include "richtext/store/caret_context.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Engines held by an RtfEngineClaim. Header and footer engines are not entered here while they
// import; RtfEngineBusy finds those by their import state.
std::vector<const EditState*> gClaimed;

// The engine an import reads into, its block locked for as long as the import runs.
struct EngineHold {
    HWND hwnd = 0;
    HGLOBAL handle = 0;
    // Null when the engine could not be held; TakeCallback then declines the callback.
    EngineBlock* block = nullptr;
};

// One import: the filter window and the states of the engines it feeds.
struct ImportSession {
    HWND filter = 0;
    // Held by pointer, so that references to a state and the queueHolder below stay good when the
    // list grows.
    std::vector<std::unique_ptr<RtfImportState>> states;
    // The state whose text runs are waiting to go in. All states of the session point here, so at
    // most one engine has runs waiting and the text of the body and its parts keeps its order.
    RtfImportState* queueHolder = nullptr;
    EngineHold engine;
};
// The sessions themselves live in the SessionScope of the running call; more than one is possible,
// and the filter window tells them apart.
std::vector<ImportSession*> gSessions;

ImportSession* SessionOf(HWND filter) {
    for (ImportSession* s : gSessions)
        if (s->filter == filter) return s;
    return nullptr;
}

// False once another procedure has been put in front of the engine's own; that one must then see
// the messages.
bool HasEngineProcedure(HWND hwnd) {
    return GetWindowLong(hwnd, GWL_WNDPROC) == reinterpret_cast<LRESULT>(&VELLUMIXWNDFN);
}

// Only an engine with its own procedure and its own memory is held: its callbacks then reach the
// sink as that procedure would hand them on.
EngineHold HoldEngine(HWND hwnd, const EditState* es) {
    if (!hwnd || !HasEngineProcedure(hwnd)) return {};
    const HGLOBAL h = GetWindowWord(hwnd, 0);
    auto* b = h ? static_cast<EngineBlock*>(GlobalLock(h)) : nullptr;
    if (!b) return {};
    // The window's block must be the very one this call works on, and its heap its own; otherwise
    // the lock is given back and the engine is not held.
    if (&b->edit != es || (b->edit.wMiscFlags & MF_SHAREDHEAP)) {
        UnlockEngineBlock(hwnd, h);
        return {};
    }
    return {hwnd, h, b};
}

// A callback of an import's filter to the engine it reads into, while the engine keeps its own
// procedure, goes to the sink without the message: what WM_COMMAND from the filter does there.
bool TakeCallback(HWND filter, HWND parent, WPARAM id, uint16_t code, LPARAM argument, LRESULT* result) {
    const ImportSession* session = SessionOf(filter);
    if (!session || !session->engine.block || parent != session->engine.hwnd || id != IDC_RTFFILTER ||
        !HasEngineProcedure(parent))
        return false;
    EngineBlock* b = session->engine.block;
    RtfImportState* st = nullptr;
    for (const auto& s : session->states)
        if (s->es == &b->edit) st = s.get();
    // A ready notice, or a callback before the engine has its state, takes the general way: the
    // sink looks the state up itself and answers 0 when there is none.
    if (code == RTFN_RTFREADY || !st) {
        *result = RtfImportSink(parent, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, code);
        return true;
    }
    // The filter calling is there, and the argument is what it would answer.
    *result = TakeImportCallback(parent, &b->doc, &b->edit, b->edit.lpHeap, &b->selection, nullptr, *st, code,
                                 &argument);
    return true;
}

// Document units of a twips value, rounded to a multiple of 10; the 5 follows the sign.
int32_t TwipsToDoc(int32_t twips, int32_t unit) {
    // At 1000 units an inch, 100 twips are 69 units and come out as 70, and -100 as -70.
    const int64_t n = static_cast<int64_t>(twips) * unit / 1440;
    return static_cast<int32_t>((n + (n < 0 ? -5 : 5)) / 10 * 10);
}

// Fills the state and switches the engine over for reading: drawing and wrapping off, insert mode
// on. The session must be registered before, for the state gets its link to the shared queue from
// it; without that link runs are inserted one by one.
void BeginState(RtfImportState& st, EditState* es, HWND filter, bool insert) {
    // Read before insert mode is forced on below, as EndState puts this value back.
    const uint16_t insertMode = es->wViewFlags & VF_INSERT;
    st = RtfImportState{};
    st.es = es;
    st.filter = filter;
    if (ImportSession* session = SessionOf(filter)) st.holder = &session->queueHolder;
    st.insert = insert;
    st.savedInsertMode = insertMode;
    ReadPageSetup(es->wPageSetupIndex, &st.ps, EngineModule().lpPageSetupTable);
    st.printerIC = GetPrinterIC(es->wPageSetupIndex);
    const int32_t unit = es->wUnit ? es->wUnit : 1000;
    // Until the text names its own, the default tab is 720 twips, half an inch. With 1000 units
    // and 300 dots an inch that is 500 units and 150 pixels. Neither may fall to 0.
    const int32_t tab = std::max<int32_t>(1, TwipsToDoc(720, unit));
    es->wDefTabDoc = static_cast<uint16_t>(tab);
    es->wDefTab = static_cast<uint16_t>(
        std::max<int64_t>(1, (static_cast<int64_t>(tab) * st.ps.wLayoutDpiX * 10 + 5) / (unit * 10)));
    es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~VF_WRAP) | VF_INSERT);
}

// Undoes BeginState. The waiting runs go in and the caret is settled first, while the engine still
// has the flags they were read under.
void EndState(RtfImportState& st, bool redraw, bool wrap) {
    PutQueuedRuns(st);
    SettleImportCaret(st);
    EditState* es = st.es;
    es->wViewFlags = static_cast<uint16_t>((es->wViewFlags & ~(VF_WRAP | VF_INSERT)) | (wrap ? VF_WRAP : 0) |
                                           st.savedInsertMode);
    es->wStateFlags = static_cast<uint16_t>((es->wStateFlags & ~SF_DRAWING) | (redraw ? SF_DRAWING : 0));
}

// Registers the import for as long as it runs.
struct SessionScope {
    // The list of sessions points to this member, so the scope must stay where it was made until
    // it ends.
    ImportSession session;
    SessionScope(HWND filter, HWND engine, const EditState* es) {
        session.filter = filter;
        session.engine = HoldEngine(engine, es);
        gSessions.push_back(&session);
        RtfSetDirectParent(&TakeCallback);
    }
    ~SessionScope() {
        gSessions.erase(std::find(gSessions.begin(), gSessions.end(), &session));
        // A filter read without an import goes its own way with nothing asked.
        if (gSessions.empty()) RtfSetDirectParent(nullptr);
        if (session.engine.handle) UnlockEngineBlock(session.engine.hwnd, session.engine.handle);
    }
    // The engine is entered at once, so that FindImportState knows it from here on.
    RtfImportState& Add(EditState* es) {
        session.states.push_back(std::make_unique<RtfImportState>());
        session.states.back()->es = es;
        return *session.states.back();
    }
};

void Remove(const EditState* es) {
    for (ImportSession* s : gSessions) {
        // The queue must not go on pointing to a state that the next lines destroy.
        if (s->queueHolder && s->queueHolder->es == es) s->queueHolder = nullptr;
        auto& v = s->states;
        v.erase(std::remove_if(v.begin(), v.end(), [es](const auto& p) { return p->es == es; }), v.end());
    }
}

// The caret's format as it was before a load, which changes it with nearly every run; LoadRtfFile
// puts it back at the end.
struct CaretStyle {
    uint16_t object, font;
    uint8_t attr, colour, align, spacing;
    uint32_t ruler;
    explicit CaretStyle(const EditState* es)
        : object(es->wCaretObject), font(es->wCaretFont), attr(es->bCaretAttr), colour(es->bCaretColor),
          align(es->bCaretAlign), spacing(es->bCaretSpacing), ruler(es->mhCaretRuler) {}
    void Restore(EditState* es) const {
        es->wCaretObject = object;
        es->wCaretFont = font;
        es->bCaretAttr = attr;
        es->bCaretColor = colour;
        es->bCaretAlign = align;
        es->bCaretSpacing = spacing;
        es->mhCaretRuler = ruler;
    }
};

// The filter is a child of the engine window without size or the visible style, so it goes when
// its parent goes. That is why the callers ask IsWindow before they destroy it.
HWND CreateFilter(HWND hwnd) {
    const auto instance = static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE));
    return CreateWindow(kRtfFilterClass, "", WS_CHILD, 0, 0, 0, 0, hwnd, kRtfFilterId, instance, nullptr);
}

bool HasPanes(const EditState* es) {
    return (es->wPaneFlags & PF_HEADERFOOTER) && es->hwndHeader && es->hwndFooter;
}

} // namespace

RtfImportState* FindImportState(const EditState* es) {
    for (ImportSession* s : gSessions)
        for (const auto& st : s->states)
            if (st->es == es) return st.get();
    return nullptr;
}

bool RtfEngineBusy(const EditState* es) {
    return std::find(gClaimed.begin(), gClaimed.end(), es) != gClaimed.end() || FindImportState(es);
}

// A busy engine leaves the claim empty: it then tests false, and its destructor takes nothing out
// of the list.
RtfEngineClaim::RtfEngineClaim(const EditState* es) : es_(RtfEngineBusy(es) ? nullptr : es) {
    if (es_) gClaimed.push_back(es_);
}

RtfEngineClaim::~RtfEngineClaim() {
    if (es_) gClaimed.erase(std::find(gClaimed.begin(), gClaimed.end(), es_));
}

int16_t LoadRtfFile(HWND hwnd, DocContext*, EditState* es, MemoryManager*, Selection*, const PageSetup*,
                    const char* fileName, bool insert) {
    RtfEngineClaim claim(es);
    if (!claim || !fileName) return -1;
    // Both flags and the caret's format are noted before BeginState changes them.
    const bool redraw = (es->wStateFlags & SF_DRAWING) != 0, wrap = (es->wViewFlags & VF_WRAP) != 0;
    const CaretStyle caret(es);
    const HWND filter = CreateFilter(hwnd);
    if (!filter) return -1;
    int16_t result = 0;
    {
        SessionScope scope(filter, hwnd, es);
        const bool panes = HasPanes(es);
        const HWND header = es->hwndHeader, footer = es->hwndFooter;
        if (panes) {
            // Header and footer engines get states of their own through RtfImportBegin, which
            // looks the session up by the filter, so this can come only after the scope is set up.
            SendMessage(header, VXM_RTFIMPORTBEGIN, static_cast<WPARAM>(filter), 0);
            SendMessage(footer, VXM_RTFIMPORTBEGIN, static_cast<WPARAM>(filter), 0);
        }
        RtfImportState& st = scope.Add(es);
        BeginState(st, es, filter, insert);
        ProgressRecord progress{};
        ProgressBegin(hwnd, es, &progress, IDS_LOAD);
        // A parent may destroy the window in any notice of the load, and the filter with it: the
        // load ends there, and nothing is sent to either again.
        if (!IsWindow(hwnd)) {
            if (IsWindow(filter)) DestroyWindow(filter);
            return -1;
        }
        st.progress = &progress;
        const LRESULT r = SendMessage(filter, RTFM_READFILE, 0, reinterpret_cast<LPARAM>(fileName));
        // 4 is the sink's answer when the file cannot be opened and 11 its answer to the done
        // code; any other counts as read.
        result = r == 4 ? -1 : r == 11 ? -5 : 0;
        if (IsWindow(filter)) DestroyWindow(filter);
        if (!IsWindow(hwnd)) return -1;
        ProgressEnd(hwnd, es, &progress);
        if (!IsWindow(hwnd)) return -1;
        // EndState still works on the state, which Remove then destroys.
        EndState(st, redraw, wrap);
        Remove(es);
        if (panes) {
            // The low word asks for drawing and the high word tells whether to wrap, as
            // RtfImportEnd reads them.
            for (HWND part : {header, footer}) {
                if (!IsWindow(part)) continue;
                SendMessage(part, VXM_CARETTOSTART, 0, 0);
                SendMessage(part, VXM_RTFIMPORTEND, 0, MAKELONG(1, wrap ? 1 : 0));
            }
        }
        caret.Restore(es);
    }
    return result;
}

// Reads RTF from a global memory block at the caret. Returns 1 when the reading has run and 0 when
// the engine is busy, there is no text or no filter, or the window went away during the read.
int16_t InsertRtfText(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                      PageSetup* ps, HGLOBAL hText) {
    RtfEngineClaim claim(es);
    if (!claim) return 0;
    const auto* text = hText ? static_cast<const char*>(GlobalLock(hText)) : nullptr;
    if (!text) return 0;
    const uint16_t panes = es->wPaneFlags & PF_HEADERFOOTER;
    const bool redraw = (es->wStateFlags & SF_DRAWING) != 0, wrap = (es->wViewFlags & VF_WRAP) != 0;
    HCURSOR previous = 0;
    const bool wait = !es->hdcForeign;
    if (wait) previous = SetCursor(LoadCursor(0, IDC_WAIT));
    const HWND filter = CreateFilter(hwnd);
    if (!filter) {
        GlobalUnlock(hText);
        if (wait) SetCursor(previous);
        return 0;
    }
    {
        SessionScope scope(filter, hwnd, es);
        // With the flag off the engine counts as having no header and footer engines, so those
        // groups of the inserted text are dropped and the content all goes to this one. The flag
        // is put back after the read.
        es->wPaneFlags &= static_cast<uint16_t>(~PF_HEADERFOOTER);
        RtfImportState& st = scope.Add(es);
        BeginState(st, es, filter, true);
        SendMessage(filter, RTFM_READMEMORY, 0, reinterpret_cast<LPARAM>(text));
        if (IsWindow(filter)) DestroyWindow(filter);
        if (!IsWindow(hwnd)) {
            GlobalUnlock(hText);
            if (wait) SetCursor(previous);
            return 0;
        }
        // Drawing stays off here; it is turned on again below, after the caret's context has been
        // brought up to date.
        EndState(st, false, wrap);
        Remove(es);
        es->wPaneFlags |= panes;
    }
    PageSetup copy{};
    if (!ps) {
        ReadPageSetup(es->wPageSetupIndex, &copy, EngineModule().lpPageSetupTable);
        ps = &copy;
    }
    UpdateCaretContext(hwnd, doc, es, heap, sel, ps, nullptr, 0, 0, 1, 0);
    if (redraw) SetRedraw(hwnd, doc, es, heap, 1);
    GlobalUnlock(hText);
    if (wait) SetCursor(previous);
    return 1;
}

// Answers 0 when the filter belongs to no running import or this engine already has a state, so
// one engine never has two.
int16_t RtfImportBegin(EditState* es, uint16_t, WPARAM wParam, uint16_t) {
    ImportSession* session = SessionOf(static_cast<HWND>(wParam));
    if (!session || FindImportState(es)) return 0;
    session->states.push_back(std::make_unique<RtfImportState>());
    BeginState(*session->states.back(), es, session->filter, false);
    return 1;
}

// The state is looked up by the engine alone; without one there is nothing to end and the answer
// is 0.
int16_t RtfImportEnd(EditState* es, LPARAM lParam) {
    RtfImportState* st = FindImportState(es);
    if (!st) return 0;
    EndState(*st, LOWORD(lParam) != 0, HIWORD(lParam) != 0);
    Remove(es);
    return 1;
}

} // namespace kw::rtc
