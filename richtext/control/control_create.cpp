// A control's life: its record and children made on WM_CREATE, placed on every size, and torn
// down on WM_DESTROY.
#include <cstring>

#include "richtext/control/attributes.h"
#include "richtext/control/documents.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/library.h"
#include "richtext/control/tools/tab_bar.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

// The position in this list is the index into painterEntries: RtcLoadPainterSupport resolves name
// i into slot i. Inserting or reordering names shifts constants such as kPainterDeleteCompute,
// which is 17 because KGF_RTE_DeleteCompute is the eighteenth name.
const char* const kPainterEntryNames[kPainterEntryCount] = {
    "KGF_RTE_SetNeedSave",
    "KGF_RTE_GeneralInit",
    "KGF_RTE_GeneralUpdate",
    "KGF_RTE_PrintSpecInit",
    "KGF_RTE_PrintSpecUpdate",
    "KGF_RTE_PtrGet",
    "KGF_RTE_PtrUpdate",
    "KGF_RTE_GetColumnAttributes",
    "KGF_RTE_GetColumnWidth",
    "KGF_RTE_GetComputeExpression",
    "KGF_RTE_GetComputeAttributes",
    "KGF_RTE_GetComputeWidth",
    "KGF_RTE_VerifyComputeName",
    "KGF_RTE_VerifyExpr",
    "KGF_RTE_ModifyExpr",
    "KGF_RTE_ModifyCompute",
    "KGF_RTE_ModifyColumn",
    "KGF_RTE_DeleteCompute",
    "KGF_RTE_AddCompute",
    "KGF_RTE_ValidationPropSheet",
    "KGF_RTE_FormatPropSheet",
    "KGF_RTE_BackColorUpdate",
    "KGF_RTE_IFBackColorUpdate",
};

namespace {

// Class-specific style bits of the engine window; they lie in the low word, clear of the WS_ bits
// they are combined with.
constexpr DWORD kEngineNotify = 0x0100;
constexpr DWORD kEngineUndo = 0x0200;
constexpr DWORD kEngineHeaderFooter = 0x0800;

// Children start with zero size; RtcLayoutChildren gives them their place. For a child window the
// menu argument of CreateWindow carries the id, which comes back in WM_COMMAND.
HWND Child(HWND frame, HINSTANCE instance, const char* cls, uint16_t id, DWORD style) {
    return CreateWindow(cls, "", style, 0, 0, 0, 0, frame, id, instance, nullptr);
}

// Releases whatever creation made so far; the frame keeps no "RTC" and answers nothing.
void Abandon(HWND hwnd, VmPool* pool, VmGroup* group, HWND engine) {
    if (engine) DestroyWindow(engine);
    // The property goes before the pool, or RtcGetControlRecord could still hand out a record in
    // freed memory.
    RtcRemoveControlProp(hwnd);
    if (group) vm_pool_group_free(pool, group);
    if (pool) vm_pool_destroy(pool);
}

// Accepts 1000 or 2540 as given; any other value, such as 0, is settled by the user's iMeasure
// setting. 1 gives 1000, as does a missing entry through the default, and any other setting gives
// 2540.
int16_t ResolveUnit(int16_t unit) {
    if (unit == 1000 || unit == 2540) return unit;
    return GetProfileInt("intl", "iMeasure", 1) == 1 ? 1000 : 2540;
}

// Part 0 is the body, 1 the header and 2 the footer. Null or empty text pastes nothing and leaves
// the scroll position alone.
void PasteInto(HWND hwnd, HWND engine, const char* rtf, int16_t part) {
    if (!rtf || !*rtf) return;
    RtcPasteRtfWorker(hwnd, rtf, part);
    // The paste can end with the control destroyed, so the engine is scrolled back to position 0
    // only if the record can still be found.
    if (RtcGetControlRecord(hwnd)) SendMessage(engine, WM_VSCROLL, SB_THUMBPOSITION, 0);
}

} // namespace

// Returns 0 on success and also when memory or the engine window cannot be had; in the latter case
// the window stays but has no record. It returns -1 only when the control was destroyed while its
// first content was loaded.
LRESULT RtcCreateControl(HWND hwnd, WPARAM, const CREATESTRUCT* cs, HINSTANCE creatorInstance) {
    // Without a parameter block a zeroed local one stands in, so the rest reads and writes params
    // without null checks. The resolved unit and mapped colours are written back into whichever
    // block is used.
    auto* params = static_cast<RtcCreateParams*>(cs ? cs->lpCreateParams : nullptr);
    RtcCreateParams none{};
    if (!params) params = &none;

    VmPool* pool = vm_pool_create(0);
    VmGroup* group = pool ? vm_pool_group_create(pool) : nullptr;
    // Each allocation depends on the one before, so a failure anywhere leaves rec null and the
    // single test below covers all three.
    auto* rec =
        group ? static_cast<RtcControlRecord*>(vm_mem_alloc(pool, sizeof(RtcControlRecord), group)) : nullptr;
    if (!rec || !RtcSetControlProp(hwnd, rec, 1)) {
        Abandon(hwnd, pool, group, 0);
        return 0;
    }
    rec->creatorInstance = creatorInstance;
    rec->libraryInstance = RtcLibrary().libraryInstance;
    rec->pool = pool;
    rec->group = group;
    // These pointers are kept as handed in; teardown here neither copies nor frees what they point
    // to.
    rec->computeList = params->computeList;
    rec->gridformObject = params->gridformObject;
    rec->painterContext = params->painterContext;
    rec->gridformMode = params->gridformMode;
    rec->keepTextWidth = params->keepTextWidth;
    rec->columnsBound = 0;
    rec->ownWindowProc = RTC_WNDPROC;

    // The result is not checked: creation goes on without the painter libraries, and
    // RtcCallPainter answers 0 for an entry that was not resolved.
    if (rec->painterContext) RtcLoadPainterSupport(rec);

    const int16_t unit = ResolveUnit(params->unit);
    params->unit = unit;

    // Only a standalone control outside the painter keeps a print setup of its own; a report body
    // fetches one from the report each time it prints. The margins are stored in the order left,
    // right, top, bottom.
    if (!rec->gridformMode && !rec->painterContext) {
        rec->printSetup.documentName = RtcPoolText(rec, params->documentName);
        rec->printSetup.margins[0] = params->marginLeft;
        rec->printSetup.margins[1] = params->marginRight;
        rec->printSetup.margins[2] = params->marginTop;
        rec->printSetup.margins[3] = params->marginBottom;
        RtcDefaultPrinter(rec);
    }

    rec->inputFields = RtcNewInputFieldTable(rec);
    rec->scratch = static_cast<char*>(vm_mem_alloc(pool, kScratchSize, group));
    DWORD engineStyle = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | kEngineNotify | kEngineUndo;
    if (params->headerFooter) engineStyle |= kEngineHeaderFooter;
    if (params->hScrollBar) engineStyle |= WS_HSCROLL;
    if (params->vScrollBar) engineStyle |= WS_VSCROLL;
    // The engine is created only if both allocations above succeeded, so a zero handle stands for
    // any of the three failures.
    const HWND engine = rec->inputFields && rec->scratch
                            ? Child(hwnd, creatorInstance, kEngineClass, kControlEngineId, engineStyle)
                            : 0;
    if (!engine) {
        // Abandon knows nothing of the libraries, and their handles lie in the record, so they
        // must be released before it frees the pool.
        if (rec->painterLibrary) FreeLibrary(rec->painterLibrary);
        if (rec->systemLibrary) FreeLibrary(rec->systemLibrary);
        Abandon(hwnd, pool, group, 0);
        return 0;
    }
    rec->engineWindow = engine;
    rec->hScrollBar = params->hScrollBar ? 1 : 0;
    rec->vScrollBar = params->vScrollBar ? 1 : 0;
    rec->headerFooter = params->headerFooter ? 1 : 0;

    if (params->tabBar)
        rec->tabBarWindow =
            Child(hwnd, creatorInstance, kTabBarClass, kControlTabBarId, WS_CHILD | WS_VISIBLE);
    // The ruler learns its unit from a style bit, 0x10 for 1000 and 0x20 for 2540, while the
    // engine and the tab bar are told by message further down.
    if (params->rulerBar)
        rec->rulerWindow = Child(hwnd, creatorInstance, kRulerClass, kControlRulerId,
                                 WS_CHILD | WS_VISIBLE | 0x80 | (unit == 1000 ? 0x10 : 0x20));
    if (params->toolBar)
        rec->iconBarWindow = Child(hwnd, creatorInstance, kIconBarClass, kControlIconBarId,
                                   WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS);
    if (rec->headerFooter) {
        // The engine owns the header and footer windows and fills in their handles; the array
        // starts zeroed so that an unanswered message leaves both null.
        HWND parts[2] = {};
        SendMessage(engine, VXM_GETPARTWINDOWS, 0, reinterpret_cast<LPARAM>(parts));
        rec->headerWindow = parts[0];
        rec->footerWindow = parts[1];
    }
    RtcLayoutChildren(hwnd, rec);
    rec->menu = LoadMenu(rec->libraryInstance, MAKEINTRESOURCE(kControlMenu));
    // The popup is a submenu of the loaded menu and goes with it in DestroyMenu, so it needs no
    // release of its own.
    rec->popupMenu = rec->menu ? GetSubMenu(rec->menu, 0) : 0;

    RtcSetAttribute(hwnd, RTCA_WORDWRAP, params->wordWrap);
    RtcSetAttribute(hwnd, RTCA_PICTUREFRAME, params->pictureFrame);
    RtcSetAttribute(hwnd, RTCA_TABSVISIBLE, params->tabsVisible);
    RtcSetAttribute(hwnd, RTCA_RETURNSVISIBLE, params->returnsVisible);
    RtcSetAttribute(hwnd, RTCA_SPACESVISIBLE, params->spacesVisible);
    RtcSetAttribute(hwnd, RTCA_INPUTFIELDSVISIBLE, params->inputFieldsVisible);
    params->backColor = RtcMapSysColor(params->backColor);
    RtcSetAttribute(hwnd, RTCA_BACKCOLOR, static_cast<int32_t>(params->backColor));
    RtcSetAttribute(hwnd, RTCA_UNDODEPTH, params->undoDepth);
    RtcSetAttribute(hwnd, RTCA_POPMENU, params->popMenu);
    RtcSetAttribute(hwnd, RTCA_DISPLAYONLY, params->displayOnly);

    SendMessage(engine, VXM_SETUNIT, static_cast<WPARAM>(unit), 0);
    if (rec->tabBarWindow) SendMessage(rec->tabBarWindow, TABM_SETUNIT, static_cast<WPARAM>(unit), 0);

    // The name is duplicated into the pool because the record keeps it after the caller's
    // parameter block may be gone.
    rec->pointerName = RtcPoolText(rec, params->pointerName ? params->pointerName : "ARROW!");
    RtcSetPointer(hwnd, rec->pointerName);

    // The parent hears of the first change and may destroy the control there: then nothing more.
    if (params->fileName && *params->fileName) RtcInsertDocument(hwnd, params->fileName, 1, kFormatRtf);
    // Destruction removes the "RTC" property, so a failed lookup means the control is gone. The
    // record's memory itself lasts until the outermost window procedure call, here that of
    // WM_CREATE, returns.
    if (!RtcGetControlRecord(hwnd)) return -1;
    PasteInto(hwnd, engine, params->bodyRtf, 0);
    if (!RtcGetControlRecord(hwnd)) return -1;
    if (rec->headerFooter) {
        PasteInto(hwnd, engine, params->headerRtf, 1);
        // The header paste may already have destroyed the control, so the footer is pasted only
        // after another lookup; the next line then covers both pastes.
        if (RtcGetControlRecord(hwnd)) PasteInto(hwnd, engine, params->footerRtf, 2);
        if (!RtcGetControlRecord(hwnd)) return -1;
    }
    // The default tab is given in the resolved unit: 500 when it is 1000, 1500 when it is 2540.
    SendMessage(engine, VXM_SETDEFAULTTAB, unit == 1000 ? 500 : 1500, 0);

    params->inputFieldBackColor = RtcMapSysColor(params->inputFieldBackColor);
    RtcSetAttribute(hwnd, RTCA_INPUTFIELDBACKCOLOR, static_cast<int32_t>(params->inputFieldBackColor));
    RtcSetAttribute(hwnd, RTCA_INPUTFIELDNAMESVISIBLE, params->inputFieldNamesVisible);
    SendMessage(engine, VXM_SETVIEWFLAG98_1, 0, 0);
    SendMessage(engine, VXM_SETVIEWFLAG1000, 1, 0);
    RtcRedrawActivePart(hwnd, true);
    // Set last, so that the caller's value decides the final state whatever the loading above did
    // to it.
    RtcSetAttribute(hwnd, RTCA_MODIFIED, params->modified);
    return 0;
}

// Stacks the bars from the top and gives the engine the rest. In a 400 by 300 client with icon bar
// and ruler, the icon bar takes y 0 to 32, the ruler 32 to 48, and the engine starts at 48 with
// size 401 by 253.
int16_t RtcLayoutChildren(HWND hwnd, RtcControlRecord* rec) {
    RECT client{};
    GetClientRect(hwnd, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    int y = 0;
    if (rec->iconBarWindow) {
        MoveWindow(rec->iconBarWindow, 0, 0, width, 32, TRUE);
        y = 32;
    }
    // The ruler comes above the tab bar; an absent strip takes no height, so the one below moves
    // up.
    for (HWND strip : {rec->rulerWindow, rec->tabBarWindow}) {
        if (!strip) continue;
        MoveWindow(strip, 0, y, width, 16, TRUE);
        y += 16;
    }
    // The extra pixel in each direction pushes the engine's right and bottom edges outside the
    // client area, where they are clipped.
    MoveWindow(rec->engineWindow, 0, y, width + 1, height - y + 1, TRUE);
    ShowWindow(rec->engineWindow, SW_SHOW);
    return 1;
}

void RtcRedrawActivePart(HWND hwnd, bool erase) {
    const RtcControlRecord* rec = RtcGetControlRecord(hwnd);
    if (!rec) return;
    HWND target = 0;
    switch (SendMessage(rec->engineWindow, VXM_GETACTIVEPART, 0, 0)) {
    case 0: target = rec->engineWindow; break;
    case 1: target = rec->headerWindow; break;
    case 2: target = rec->footerWindow; break;
    default: return;
    }
    // Without a header or footer window there is nothing to redraw; a null handle must not reach
    // InvalidateRect, which would then invalidate every window.
    if (!target) return;
    InvalidateRect(target, nullptr, erase ? TRUE : FALSE);
    // Paints at once instead of waiting for the queue to deliver WM_PAINT.
    UpdateWindow(target);
}

// Resets the job settings and takes device and port from the user's default printer. The document
// name and margins are left alone, so the caller may set them first.
void RtcDefaultPrinter(RtcControlRecord* rec) {
    RtcPrintSetup& ps = rec->printSetup;
    ps.copies = 1;
    ps.collate = 1;
    RtcPoolFree(rec, ps.pageRanges);
    ps.pageRanges = nullptr;
    ps.parity = 0;
    ps.paperSize = 0;
    ps.paperSource = 0;
    ps.orientation = 0;
    ps.directDC = 0;
    ps.noDialog = 0;
    ps.noProgress = 0;
    char device[81] = {};
    GetProfileString("windows", "Device", "", device, sizeof device);
    // With no default printer the device and port already held stay as they are.
    if (!device[0]) return;
    // The entry reads "device,driver,port" and is cut in place: "Printer A,DRV,LPT1:" leaves
    // device as "Printer A" and port as "LPT1:". The driver name only marks where to look for the
    // second comma; without that comma the port becomes an empty text.
    char* driver = std::strchr(device, ',');
    char* port = nullptr;
    if (driver) {
        *driver++ = 0;
        while (*driver == ' ') ++driver;
        port = std::strchr(driver, ',');
        if (port) {
            *port++ = 0;
            while (*port == ' ') ++port;
        }
    }
    RtcPoolFree(rec, ps.device);
    RtcPoolFree(rec, ps.port);
    ps.device = RtcPoolText(rec, device);
    ps.port = RtcPoolText(rec, port ? port : "");
}

// Returns 0 only when both libraries are loaded. After -1 the painter library may still be held,
// and its handle in the record lets RtcDestroyControl release it.
int16_t RtcLoadPainterSupport(RtcControlRecord* rec) {
    if (!vm_library_exists("kwgfp60w.dll")) return -1;
    const HINSTANCE painter = LoadLibrary("kwgfp60w.dll");
    // LoadLibrary reports errors as values below 32; these are never stored, so teardown frees
    // real handles only.
    if (painter < 32) return -1;
    rec->painterLibrary = painter;
    if (!vm_library_exists("kwsys60w.dll")) return -1;
    const HINSTANCE system = LoadLibrary("kwsys60w.dll");
    if (system < 32) return -1;
    rec->systemLibrary = system;
    rec->helpForDialog = GetProcAddress(system, "KW_HelpForDialogEx");
    for (int i = 0; i < kPainterEntryCount; ++i)
        rec->painterEntries[i] =
            reinterpret_cast<PainterEntry>(GetProcAddress(painter, kPainterEntryNames[i]));
    return 0;
}

// The index must lie within the painterEntries array, as it is not checked. All seventeen
// arguments are passed, unused ones as 0.
intptr_t RtcCallPainter(const RtcControlRecord* rec, int index, intptr_t a1) {
    const PainterEntry entry = rec->painterEntries[index];
    if (!entry || !rec->painterContext) return 0;
    const auto context = static_cast<intptr_t>(*static_cast<const uint32_t*>(rec->painterContext));
    return entry(context, a1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void RtcDestroyControl(HWND hwnd, RtcControlRecord* rec) {
    // Runs before the property is removed, so messages the children send while they are destroyed
    // still find the record. Each handle is cleared once its window is gone.
    for (HWND* child : {&rec->engineWindow, &rec->tabBarWindow, &rec->rulerWindow, &rec->iconBarWindow}) {
        if (*child) DestroyWindow(*child);
        *child = 0;
    }
    if (rec->menu) DestroyMenu(rec->menu);
    if (rec->backBrush) DeleteObject(rec->backBrush);
    RtcRemoveControlProp(hwnd);
    // A later painter click under the same parent must not write into this pool.
    const HWND parent = GetParent(hwnd);
    // Another control under the same parent may have put its own block there since; only this
    // control's block is taken away.
    if (rec->clickBlock && parent && RtcGetClickBlock(parent) == rec->clickBlock) RtcRemoveClickProp(parent);
    rec->clickBlock = nullptr;
    if (rec->painterLibrary) FreeLibrary(rec->painterLibrary);
    if (rec->systemLibrary) FreeLibrary(rec->systemLibrary);
    rec->painterLibrary = rec->systemLibrary = 0;
}

void RtcFreeControlRecord(RtcControlRecord* rec) {
    // The record lies in the group being freed, so the pool pointer must be read out first.
    VmPool* pool = rec->pool;
    vm_pool_group_free(pool, rec->group);
    vm_pool_destroy(pool);
}

} // namespace kw::rtc
