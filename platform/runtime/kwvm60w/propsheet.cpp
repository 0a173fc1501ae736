// The property-sheet host: a headless sheet window whose pages are modeless child dialogs, made
// when first shown, run in a modal loop that the test's sheet hook drives.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/kwvm60w/vm_internal.h"
#include "win16/layer.h"
#include "win16/win16.h"

using namespace win16;

namespace kw::vm {
namespace {

constexpr const char* kSheetClass = "KwPropertySheet";
constexpr int kServeLimit = 100000;
constexpr UINT kMaxPages = 64;
constexpr int kPageX = 4, kPageY = 24;

// One running sheet, owned by SheetState from window creation until vm_propsheet_run ends.
struct Sheet {
    HWND hwnd = 0;
    // Borrowed from the caller and read again whenever a page is made, so it must stay valid for
    // the whole run.
    PROPSHEETHEADER* header = nullptr;
    // One slot per page, 0 until the page is first shown. The length is fixed at the start.
    std::vector<HWND> pages;
    int current = -1;
    bool open = true;
    // Set once a changed page has accepted PSN_APPLY; it becomes the result of the run, even if
    // the sheet is cancelled later.
    bool applied = false;
    std::string caption;
};

struct PageRec {
    void* data = nullptr;
    bool changed = false;
    PageProtocol calls;
};

// Page records are keyed by window and stay until the reset, so PageCalls still answers after the
// sheet has closed.
struct SheetState {
    std::map<HWND, std::unique_ptr<Sheet>> sheets;
    std::map<HWND, PageRec> pages;
    SheetHook hook;
};

SheetState& S() {
    static SheetState s;
    return s;
}

ext::ResetHook reset(ext::ResetOrder::Testkit, [] { S() = SheetState{}; });

Sheet* Find(HWND sheet) {
    auto it = S().sheets.find(sheet);
    return it == S().sheets.end() ? nullptr : it->second.get();
}

Sheet* SheetOfPage(HWND page) {
    return Find(GetParent(page));
}

// Returns the page's answer, where nonzero is a refusal. A window that is gone answers 0 and so
// holds nothing up.
LRESULT Notify(Sheet& s, HWND page, int code) {
    if (!IsWindow(page)) return 0;
    NMHDR hdr{s.hwnd, 0, code};
    return SendMessage(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&hdr));
}

HWND MakePage(Sheet& s, int index) {
    PROPSHEETPAGE& psp = s.header->ppsp[index];
    // The PROPSHEETPAGE itself is the creation parameter; vm_propsheet_page_init receives it with
    // WM_INITDIALOG and takes the record from its lParam.
    HWND page = CreateDialogParam(psp.hInstance, psp.pszTemplate, s.hwnd, psp.pfnDlgProc,
                                  reinterpret_cast<LPARAM>(&psp));
    if (!page) {
        ext::ReportMisuse("property sheet \"" + s.caption + "\": page " + std::to_string(index + 1) +
                          " cannot be made from its template");
        return 0;
    }
    SetWindowPos(page, 0, kPageX, kPageY, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return page;
}

// Shows page `index`; the current page may refuse to be left (PSN_KILLACTIVE answered 1).
bool Select(Sheet& s, int index) {
    if (index < 0 || index >= static_cast<int>(s.pages.size())) return false;
    if (index == s.current) return true;
    if (s.current >= 0) {
        if (Notify(s, s.pages[static_cast<size_t>(s.current)], PSN_KILLACTIVE)) return false;
        ShowWindow(s.pages[static_cast<size_t>(s.current)], SW_HIDE);
    }
    // A reference into the slot, so a page made here is remembered and reused at the next visit.
    HWND& page = s.pages[static_cast<size_t>(index)];
    if (!page) page = MakePage(s, index);
    if (!page) return false;
    s.current = index;
    Notify(s, page, PSN_SETACTIVE);
    ShowWindow(page, SW_SHOWNA);
    return true;
}

// Only hides the window and ends the loop; vm_propsheet_run destroys it later.
void Close(Sheet& s) {
    s.open = false;
    ShowWindow(s.hwnd, SW_HIDE);
}

LRESULT SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Sheet* s = Find(hwnd);
    switch (msg) {
    case PSM_CHANGED:
    case PSM_UNCHANGED:
        // The check keeps the map from gaining records for handles that are no windows.
        if (IsWindow(static_cast<HWND>(wParam)))
            S().pages[static_cast<HWND>(wParam)].changed = msg == PSM_CHANGED;
        return 0;
    // Read as signed 16 bits, so 0xFFFF becomes -1 and Select refuses it.
    case PSM_SETCURSEL: return s ? Select(*s, static_cast<int16_t>(wParam)) : FALSE;
    // Handled here because DefWindowProc would destroy the window without telling the pages.
    case WM_CLOSE:
        if (s) SheetCancel(hwnd);
        return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

bool RegisterSheetClass() {
    WNDCLASS wc;
    // Registered once; later sheets find the class in place.
    if (GetClassInfo(0, kSheetClass, &wc)) return true;
    wc = WNDCLASS{};
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = SheetProc;
    wc.hInstance = RuntimeInstance();
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = kSheetClass;
    return RegisterClass(&wc) != 0;
}

// The caption may be absent, a string, or a resource id packed into the pointer. Only the id needs
// LoadString, and its text is cut at 127 characters.
std::string Caption(const PROPSHEETHEADER& h) {
    if (!h.pszCaption) return {};
    if (!IS_INTRESOURCE(h.pszCaption)) return h.pszCaption;
    char text[128] = "";
    LoadString(h.hInstance, INTRESOURCE_ID(h.pszCaption), text, sizeof text);
    return text;
}

} // namespace

void SetSheetHook(SheetHook hook) {
    S().hook = std::move(hook);
}

int SheetPageCount(HWND sheet) {
    Sheet* s = Find(sheet);
    return s ? static_cast<int>(s->pages.size()) : 0;
}

int SheetCurrentPage(HWND sheet) {
    Sheet* s = Find(sheet);
    return s ? s->current : -1;
}

HWND SheetPage(HWND sheet, int index) {
    Sheet* s = Find(sheet);
    return s && index >= 0 && index < static_cast<int>(s->pages.size()) ? s->pages[static_cast<size_t>(index)]
                                                                        : 0;
}

bool SheetPageChanged(HWND sheet, int index) {
    HWND page = SheetPage(sheet, index);
    auto it = S().pages.find(page);
    return page && it != S().pages.end() && it->second.changed;
}

bool SheetSelectPage(HWND sheet, int index) {
    Sheet* s = Find(sheet);
    return s && s->open && Select(*s, index);
}

// Asks the current page whether it may be left, then sends PSN_APPLY to each page made so far; a
// page never shown has nothing to apply. The first refusal brings that page to the front and
// returns false, while pages before it stay applied.
bool SheetApply(HWND sheet) {
    Sheet* s = Find(sheet);
    if (!s || !s->open) return false;
    if (s->current >= 0 && Notify(*s, s->pages[static_cast<size_t>(s->current)], PSN_KILLACTIVE))
        return false;
    for (size_t i = 0; i < s->pages.size(); ++i) {
        HWND page = s->pages[i];
        if (!page) continue;
        // Read before the notification, because the page clears its own mark while applying.
        bool changed = SheetPageChanged(sheet, static_cast<int>(i));
        if (Notify(*s, page, PSN_APPLY)) {
            if ((s = Find(sheet))) Select(*s, static_cast<int>(i));
            return false;
        }
        // The page's handler has run arbitrary code, so the sheet is looked up afresh instead of
        // using the old pointer.
        if (!(s = Find(sheet))) return false;
        if (changed) s->applied = true;
    }
    return true;
}

// Closes only after every page made has accepted; after a refusal the sheet stays open.
bool SheetOk(HWND sheet) {
    if (!SheetApply(sheet)) return false;
    if (Sheet* s = Find(sheet)) Close(*s);
    return true;
}

// Sends PSN_RESET to the pages already made, then closes. Unlike SheetApply it pays no heed to
// their answers.
void SheetCancel(HWND sheet) {
    Sheet* s = Find(sheet);
    if (!s || !s->open) return;
    for (HWND page : s->pages)
        if (page) Notify(*s, page, PSN_RESET);
    if ((s = Find(sheet))) Close(*s);
}

void SheetHelp(HWND sheet) {
    Sheet* s = Find(sheet);
    if (s && s->current >= 0) Notify(*s, s->pages[static_cast<size_t>(s->current)], PSN_HELP);
}

bool SheetOpen(HWND sheet) {
    Sheet* s = Find(sheet);
    return s && s->open;
}

// Handles queued messages until the sheet closes or the queue is empty or has failed; it does not
// wait for new ones. After 100000 messages it reports a queue that keeps refilling itself and
// gives up.
void ServeSheet(HWND sheet) {
    MSG msg;
    for (int n = 0; SheetOpen(sheet) && ext::QueueHasWork() && ext::QueueFailure().empty(); ++n) {
        if (n >= kServeLimit) {
            ext::ReportMisuse("property sheet: its queue never empties");
            return;
        }
        if (!PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) return;
        if (msg.message == WM_QUIT) {
            // The quit message belongs to an outer loop, so it is posted again before this one
            // ends.
            PostQuitMessage(static_cast<int16_t>(msg.wParam));
            return;
        }
        Sheet* s = Find(sheet);
        // Looked up for each message, since the one before may have switched pages.
        HWND page = s && s->current >= 0 ? s->pages[static_cast<size_t>(s->current)] : 0;
        // Gives the page its keyboard handling; Enter and Esc arrive there as IDOK and IDCANCEL
        // commands.
        if (!page || !IsDialogMessage(page, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

PageProtocol PageCalls(HWND page) {
    auto it = S().pages.find(page);
    return it == S().pages.end() ? PageProtocol{} : it->second.calls;
}

} // namespace kw::vm

using namespace kw::vm;

// Runs the sheet to its end and returns 1 if a changed page was applied, otherwise 0, also on
// failure. The start page is shown, queued messages are served, then the hook acts as the user. A
// sheet still open after that is reported and cancelled, so the call cannot hang waiting for
// input.
int16_t vm_propsheet_run(PROPSHEETHEADER* header) {
    ext::AssertLayerThread();
    if (!header || !header->ppsp || header->nPages == 0 || header->nPages > kMaxPages) {
        ext::ReportMisuse("vm_propsheet_run: a sheet without pages");
        return 0;
    }
    if (!RegisterSheetClass()) return 0;
    auto owned = std::make_unique<Sheet>();
    owned->header = header;
    owned->caption = Caption(*header);
    owned->pages.assign(header->nPages, 0);
    HWND owner = header->hwndParent && IsWindow(header->hwndParent) ? header->hwndParent : 0;
    HWND hwnd = CreateWindow(kSheetClass, owned->caption.c_str(), WS_POPUP | WS_CAPTION | WS_SYSMENU, 40, 40,
                             420, 320, owner, 0, RuntimeInstance(), nullptr);
    if (!hwnd) return 0;
    owned->hwnd = hwnd;
    // A copy for the reports below, since the sheet moves into the map on the next line.
    std::string caption = owned->caption;
    S().sheets[hwnd] = std::move(owned);
    // Climbs to the outermost window, because disabling only a child owner would leave the rest of
    // its window usable.
    HWND ownerTop = owner;
    while (ownerTop && GetParent(ownerTop)) ownerTop = GetParent(ownerTop);
    // Remembers whether the window was enabled, so one that was disabled before the call stays
    // disabled after it.
    bool disabled = ownerTop && IsWindowEnabled(ownerTop);
    if (disabled) EnableWindow(ownerTop, FALSE);

    Sheet* s = Find(hwnd);
    // An index past the end means the last page: with 3 pages, 7 becomes 2. The subtraction cannot
    // wrap, as 0 pages were turned away above.
    UINT start = std::min<UINT>(static_cast<UINT>(header->nStartPage), header->nPages - 1);
    if (s && Select(*s, start)) {
        ShowWindow(hwnd, SW_SHOW);
        if (IsWindow(hwnd)) SetActiveWindow(hwnd);
        ServeSheet(hwnd);
        if (SheetOpen(hwnd)) {
            // Called through a copy, so a hook that installs another one does not destroy itself
            // while running.
            SheetHook hook = S().hook;
            if (!hook || !hook(hwnd)) {
                if (SheetOpen(hwnd)) {
                    ext::ReportMisuse("property sheet \"" + caption +
                                      "\" came up with no test hook to answer it");
                    SheetCancel(hwnd);
                }
            }
            // Serves what the hook has posted before the sheet is judged to be still open.
            ServeSheet(hwnd);
        }
        if (SheetOpen(hwnd)) {
            ext::ReportMisuse("property sheet \"" + caption + "\" is still open after its test hook");
            SheetCancel(hwnd);
        }
    }
    bool applied = (s = Find(hwnd)) && s->applied;
    // Enabled again before the sheet is destroyed, so that activation can return to the owner.
    if (disabled && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    S().sheets.erase(hwnd);
    return applied ? 1 : 0;
}

// Stores the page's record pointer for vm_propsheet_page_data. Null means the page has no record,
// and PageProc then skips filling.
void* vm_propsheet_page_init(HWND page, LPARAM param) {
    auto* psp = reinterpret_cast<PROPSHEETPAGE*>(param);
    PageRec& rec = S().pages[page];
    rec.data = psp ? reinterpret_cast<void*>(psp->lParam) : nullptr;
    return rec.data;
}

// Creates an empty record for a page not seen before, so messages sent ahead of WM_INITDIALOG are
// counted too and get null.
void* vm_propsheet_page_data(HWND page) {
    PageRec& rec = S().pages[page];
    ++rec.calls.dataCalls;
    return rec.data;
}

int16_t vm_propsheet_page_changed(HWND page) {
    auto it = S().pages.find(page);
    return it != S().pages.end() && it->second.changed ? 1 : 0;
}

// Splits lParam the 16-bit way, control in the low word and notification code in the high one:
// 0x03001234 is EN_CHANGE (0x0300) from control 0x1234.
void vm_propsheet_page_default(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COMMAND) return;
    // Enter and Esc on a page without such buttons are the sheet's OK and Cancel.
    if (!LOWORD(lParam) && (wParam == IDOK || wParam == IDCANCEL)) {
        if (Sheet* s = SheetOfPage(page)) wParam == IDOK ? (void)SheetOk(s->hwnd) : SheetCancel(s->hwnd);
        return;
    }
    // No control sent this, so it is a menu or accelerator command and no edit.
    if (!LOWORD(lParam)) return;
    WORD code = HIWORD(lParam);
    // Judged by the code alone, whichever control sent it, so a click on a plain button marks the
    // page as changed too.
    bool edit = code == EN_CHANGE || code == BN_CLICKED || code == CBN_SELCHANGE || code == CBN_EDITCHANGE ||
                code == LBN_SELCHANGE;
    if (edit && SheetOfPage(page)) SendMessage(GetParent(page), PSM_CHANGED, page, 0);
}

// Counterpart of the count in vm_propsheet_page_data; a page that makes both calls for each
// message ends with equal numbers in PageCalls.
void vm_propsheet_page_done(HWND page, UINT) {
    ++S().pages[page].calls.doneCalls;
}
