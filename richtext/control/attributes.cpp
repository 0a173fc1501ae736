/*
 * Gets and sets the attributes of a rich-text control through one table, kAttributes, which ties
 * field and property numbers to workers. A caller finds a row by field or by property and runs its
 * worker with an AttrValue and a get or set flag; the worker then looks up the control's record.
 * Some values live in the engine and travel as messages, others live in the record, and the
 * display-only flag is written to both. Sets that change what is seen go on to restyle, repaint or
 * lay out child windows, while margins are merely stored.
 */
#include "richtext/control/attributes.h"

#include <cstring>

#include "richtext/control/tools/ruler.h"
#include "richtext/control/tools/tab_bar.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Needs a record that is not null, so the workers test it first. The full result is handed back
// and the callers narrow it.
LRESULT ToEngine(const RtcControlRecord* rec, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(rec->engineWindow, msg, wParam, lParam);
}

// An attribute the engine keeps itself: a get and a set message.
template <UINT Get, UINT Set> int16_t EngineAttr(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    // A set passes the value in wParam and drops the engine's answer. A get keeps the low 16 bits
    // as a signed number, so an answer of 0xFFFF arrives as -1.
    if (set)
        ToEngine(rec, Set, static_cast<WPARAM>(v->value));
    else
        v->value = static_cast<int16_t>(ToEngine(rec, Get));
    return 0;
}

// A text copied out into a 256-byte result text of the caller's pool.
void TextOut(AttrValue* v, const char* text) {
    // The block comes from the caller's pool and group, so a string get needs both filled in
    // beforehand. RtcGetAttribute has no pool to offer and turns String rows away for that reason.
    v->text = static_cast<char*>(vm_mem_alloc(v->pool, 256, v->group));
    // After a failed allocation v->text is null while the worker still answers 0, so the caller
    // has to test the pointer as well.
    if (!v->text) return;
    if (text) {
        // strncpy writes no terminator when the source has 255 characters or more, hence the zero
        // set by hand: a name of 300 characters arrives as its first 255.
        std::strncpy(v->text, text, 255);
        v->text[255] = 0;
    }
}

int16_t Pointer(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        TextOut(v, rec->pointerName);
        return 0;
    }
    // RtcSetPointer upper-cases its argument in place, so it gets a private copy and the caller's
    // text stays as it was. It makes another copy for the record, which is why this one can go
    // straight afterwards.
    char* copy = RtcPoolText(rec, v->text);
    RtcSetPointer(control, copy);
    RtcPoolFree(rec, copy);
    return 0;
}

void RebuildEngineStyle(const RtcControlRecord* rec) {
    // SetWindowLong replaces the whole style word, so a bit that is not put together here is lost
    // from the engine window. The flags must be in the record before this runs.
    LRESULT style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | 0x0300;
    if (rec->hScrollBar) style |= WS_HSCROLL;
    if (rec->vScrollBar) style |= WS_VSCROLL;
    if (rec->headerFooter) style |= 0x0800;
    SetWindowLong(rec->engineWindow, GWL_STYLE, style);
    // A changed style takes effect on the frame only once SWP_FRAMECHANGED has the non-client area
    // worked out again. The zero position and size are ignored because of SWP_NOMOVE and
    // SWP_NOSIZE.
    SetWindowPos(rec->engineWindow, 0, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
}

template <int16_t RtcControlRecord::*Flag> int16_t ScrollBar(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        v->value = rec->*Flag;
        return 0;
    }
    // Folded to 0 or 1, so a get after setting 5 answers 1. The store comes before the rebuild,
    // which reads both scroll bar flags from the record.
    rec->*Flag = v->value ? 1 : 0;
    RebuildEngineStyle(rec);
    return 0;
}

int16_t BackColor(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        v->value = static_cast<int32_t>(rec->backColor);
        return 0;
    }
    // The record owns the brush: the old one is deleted before its handle is overwritten, or each
    // change of colour would leak a GDI object.
    if (rec->backBrush) DeleteObject(rec->backBrush);
    rec->backColor = static_cast<uint32_t>(v->value);
    rec->backBrush = CreateSolidBrush(rec->backColor);
    InvalidateRect(rec->engineWindow, nullptr, TRUE);
    if (ToEngine(rec, VXM_ISHEADERFOOTERSHOWN)) {
        if (rec->headerWindow) InvalidateRect(rec->headerWindow, nullptr, TRUE);
        if (rec->footerWindow) InvalidateRect(rec->footerWindow, nullptr, TRUE);
    }
    // Invalidating merely marks the area; this paints the engine window before the set returns
    // instead of when the message queue runs empty.
    UpdateWindow(rec->engineWindow);
    return 0;
}

int16_t InputFieldBackColor(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        v->value = static_cast<int32_t>(ToEngine(rec, VXM_GETFIELDBACKCOLOR));
        return 0;
    }
    // Going through uint32_t keeps a value with its top bit set from being sign-extended where
    // LPARAM is wider than 32 bits.
    ToEngine(rec, VXM_SETFIELDBACKCOLOR, 0, static_cast<LPARAM>(static_cast<uint32_t>(v->value)));
    // This is the message behind RTCA_INPUTFIELDSVISIBLE, so choosing a colour also switches that
    // attribute on.
    ToEngine(rec, VXM_SETFIELDSVISIBLE, 1);
    return 0;
}

// The window starts at 0, 0 without width or height; Tool calls RtcLayoutChildren once the handle
// is in the record. The id travels in the menu parameter, as Windows expects for a child window.
HWND CreateTool(HWND control, const RtcControlRecord* rec, const char* cls, uint16_t id, DWORD style) {
    return CreateWindow(cls, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, control, id, rec->creatorInstance,
                        nullptr);
}

// Switches a tool window on or off; `made` runs once after it was created.
template <HWND RtcControlRecord::*Window>
int16_t Tool(HWND control, AttrValue* v, int16_t set, const char* cls, uint16_t id, DWORD style,
             void (*made)(RtcControlRecord*) = nullptr) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        v->value = rec->*Window ? 1 : 0;
        return 0;
    }
    // Work is done only on a real change: on without a window creates one, off with a window
    // destroys it. The other two cases leave early without a new layout, so switching on twice
    // still gives one window.
    if (v->value && !(rec->*Window)) {
        // The handle is stored before `made` runs because the hook reads it from the record. If
        // creation fails the hook is skipped and the worker still answers 0; a following get then
        // tells, since it looks at the handle.
        rec->*Window = CreateTool(control, rec, cls, id, style);
        if (rec->*Window && made) made(rec);
    } else if (!v->value && rec->*Window) {
        DestroyWindow(rec->*Window);
        // Cleared at once, since a later get or set judges by this handle alone whether the tool
        // exists.
        rec->*Window = 0;
    } else {
        return 0;
    }
    RtcLayoutChildren(control, rec);
    return 0;
}

int16_t RulerBar(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    // The unit picks the style at creation: 1000 gives 0x80 | 0x10 = 0x90, another unit gives 0x80
    // | 0x20 = 0xA0. Without a record the second value is a mere filler, as Tool then answers -1.
    const DWORD unitBit = rec && ToEngine(rec, VXM_GETUNIT) == 1000 ? 0x10 : 0x20;
    return Tool<&RtcControlRecord::rulerWindow>(control, v, set, kRulerClass, kControlRulerId,
                                                0x80 | unitBit);
}

void TabBarMade(RtcControlRecord* rec) {
    // A new tab bar knows nothing of the engine's state, so it is told the unit and the ruler
    // here. Later changes of unit reach it through Unit.
    SendMessage(rec->tabBarWindow, TABM_SETUNIT, static_cast<WPARAM>(ToEngine(rec, VXM_GETUNIT)), 0);
    HGLOBAL ruler = 0;
    // The engine writes a global handle through lParam and the block becomes ours: it is freed
    // below even when the lock fails.
    if (ToEngine(rec, VXM_GETRULER, 0, reinterpret_cast<LPARAM>(&ruler)) && ruler) {
        if (void* block = GlobalLock(ruler)) {
            // The pointer holds only until GlobalUnlock, so the bar must take what it needs while
            // it handles this message.
            SendMessage(rec->tabBarWindow, TABM_SETRULER, 1, reinterpret_cast<LPARAM>(block));
            GlobalUnlock(ruler);
        }
        GlobalFree(ruler);
    }
}

int16_t TabBar(HWND control, AttrValue* v, int16_t set) {
    return Tool<&RtcControlRecord::tabBarWindow>(control, v, set, kTabBarClass, kControlTabBarId, 0,
                                                 TabBarMade);
}

int16_t ToolBar(HWND control, AttrValue* v, int16_t set) {
    return Tool<&RtcControlRecord::iconBarWindow>(control, v, set, kIconBarClass, kControlIconBarId,
                                                  WS_CLIPSIBLINGS);
}

int16_t HeaderFooter(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    // A get goes by the header window's existence, not by rec->headerFooter, the flag
    // RebuildEngineStyle reads.
    if (!set) v->value = rec->headerWindow ? 1 : 0;
    return 0;
}

int16_t PopMenu(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    // Kept as given apart from the cut to 16 bits, not folded to 0 or 1 as the scroll bar flags
    // are.
    if (set)
        rec->popMenu = static_cast<int16_t>(v->value);
    else
        v->value = rec->popMenu;
    return 0;
}

// Margins are kept in the print set-up: left, right, top, bottom.
template <int Index> int16_t Margin(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    // Index follows the array, not the field numbers: the top margin is field 31 but index 2, the
    // right one field 32 but index 1. A set stores the number and sends no message.
    if (set)
        rec->printSetup.margins[Index] = v->value;
    else
        v->value = rec->printSetup.margins[Index];
    return 0;
}

int16_t DocumentName(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        TextOut(v, rec->printSetup.documentName);
        return 0;
    }
    // Copied before the old name is freed, so a v->text that points at the record's present name
    // can still be read. Whatever RtcPoolText answers becomes the new name, null included.
    char* copy = RtcPoolText(rec, v->text);
    RtcPoolFree(rec, rec->printSetup.documentName);
    rec->printSetup.documentName = copy;
    return 0;
}

int16_t DisplayOnly(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        v->value = rec->displayOnly;
        return 0;
    }
    // The record's copy answers later gets without asking the engine, so code that sends this
    // message elsewhere must keep the copy in step.
    ToEngine(rec, VXM_SETDISPLAYONLY, static_cast<WPARAM>(v->value));
    rec->displayOnly = static_cast<int16_t>(v->value);
    return 0;
}

int16_t Unit(HWND control, AttrValue* v, int16_t set) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return -1;
    if (!set) {
        v->value = static_cast<int16_t>(ToEngine(rec, VXM_GETUNIT));
        return 0;
    }
    // Only the two units creation knows: the tab bar divides by it and the tabular engine is told it.
    if (v->value != 1000 && v->value != 2540) return -1;
    // The engine is told first, then the tool windows that exist. A tool made later asks the
    // engine for the unit, in RulerBar or TabBarMade, so nothing needs to be remembered for it.
    const auto unit = static_cast<WPARAM>(v->value);
    ToEngine(rec, VXM_SETUNIT, unit);
    if (rec->tabBarWindow) SendMessage(rec->tabBarWindow, TABM_SETUNIT, unit, 0);
    if (rec->rulerWindow) SendMessage(rec->rulerWindow, RULM_SETUNIT, unit, 0);
    if (rec->gridformMode) gfe_set_unit(control, static_cast<int16_t>(unit));
    return 0;
}

struct PointerName {
    const char* name;
    WORD cursor;
};
// Names must be in upper case here, because RtcSetPointer upper-cases its argument before an exact
// comparison. BEAM! and IBEAM! lead to the same cursor.
constexpr PointerName kPointers[] = {
    {"ARROW!", IDC_ARROW_ID},    {"BEAM!", IDC_IBEAM_ID},        {"CROSS!", IDC_CROSS_ID},
    {"HOURGLASS!", IDC_WAIT_ID}, {"IBEAM!", IDC_IBEAM_ID},       {"ICON!", IDC_ICON_ID},
    {"SIZE!", IDC_SIZE_ID},      {"SIZENWSE!", IDC_SIZENWSE_ID}, {"SIZENESW!", IDC_SIZENESW_ID},
    {"SIZEWE!", IDC_SIZEWE_ID},  {"SIZENS!", IDC_SIZENS_ID},     {"UPARROW!", IDC_UPARROW_ID},
};

} // namespace

// Workers are reached through these rows, so a new attribute needs a row and a higher
// kAttributeCount. The compiler rejects a row too many but fills a missing one with zeros, and its
// null worker would be found under field 0.
const AttributeRow kAttributes[kAttributeCount] = {
    {"RTC_ATTRPOINTERGET", "RTC_ATTRPOINTERSET", AttrKind::String, RTCA_POINTER, 0, Pointer},
    {"RTC_ATTRHSCROLLBARGET", "RTC_ATTRHSCROLLBARSET", AttrKind::Boolean, RTCA_HSCROLLBAR, 0,
     ScrollBar<&RtcControlRecord::hScrollBar>},
    {"RTC_ATTRVSCROLLBARGET", "RTC_ATTRVSCROLLBARSET", AttrKind::Boolean, RTCA_VSCROLLBAR, 0,
     ScrollBar<&RtcControlRecord::vScrollBar>},
    {"RTC_ATTRBACKCOLORGET", "RTC_ATTRBACKCOLORSET", AttrKind::Long, RTCA_BACKCOLOR, 3082, BackColor},
    {"RTC_ATTRMODIFIEDGET", "RTC_ATTRMODIFIEDSET", AttrKind::Boolean, RTCA_MODIFIED, 0,
     EngineAttr<VXM_GETMODIFIED, VXM_SETMODIFIED>},
    {"RTC_ATTRWORDWRAPGET", "RTC_ATTRWORDWRAPSET", AttrKind::Boolean, RTCA_WORDWRAP, 3072,
     EngineAttr<VXM_GETWORDWRAP, VXM_SETWORDWRAP>},
    {"RTC_ATTRPICTUREFRAMEGET", "RTC_ATTRPICTUREFRAMESET", AttrKind::Boolean, RTCA_PICTUREFRAME, 3078,
     EngineAttr<VXM_GETPICTUREFRAME, VXM_SETPICTUREFRAME>},
    {"RTC_ATTRRETURNSVISIBLEGET", "RTC_ATTRRETURNSVISIBLESET", AttrKind::Boolean, RTCA_RETURNSVISIBLE, 3073,
     EngineAttr<VXM_GETRETURNSVISIBLE, VXM_SETRETURNSVISIBLE>},
    {"RTC_ATTRSPACESVISIBLEGET", "RTC_ATTRSPACESVISIBLESET", AttrKind::Boolean, RTCA_SPACESVISIBLE, 3074,
     EngineAttr<VXM_GETSPACESVISIBLE, VXM_SETSPACESVISIBLE>},
    {"RTC_ATTRTABSVISIBLEGET", "RTC_ATTRTABSVISIBLESET", AttrKind::Boolean, RTCA_TABSVISIBLE, 3075,
     EngineAttr<VXM_GETTABSVISIBLE, VXM_SETTABSVISIBLE>},
    {"RTC_ATTRINPUTFIELDBACKCOLORGET", "RTC_ATTRINPUTFIELDBACKCOLORSET", AttrKind::Long,
     RTCA_INPUTFIELDBACKCOLOR, 3083, InputFieldBackColor},
    {"RTC_ATTRINPUTFIELDSVISIBLEGET", "RTC_ATTRINPUTFIELDSVISIBLESET", AttrKind::Boolean,
     RTCA_INPUTFIELDSVISIBLE, 3077, EngineAttr<VXM_GETFIELDSVISIBLE, VXM_SETFIELDSVISIBLE>},
    {"RTC_ATTRINPUTFIELDNAMESVISIBLEGET", "RTC_ATTRINPUTFIELDNAMESVISIBLESET", AttrKind::Boolean,
     RTCA_INPUTFIELDNAMESVISIBLE, 3079, EngineAttr<VXM_GETFIELDNAMESVISIBLE, VXM_SETFIELDNAMESVISIBLE>},
    {"RTC_ATTRRULERBARGET", "RTC_ATTRRULERBARSET", AttrKind::Boolean, RTCA_RULERBAR, 3085, RulerBar},
    {"RTC_ATTRTABBARGET", "RTC_ATTRTABBARSET", AttrKind::Boolean, RTCA_TABBAR, 3084, TabBar},
    {"RTC_ATTRTOOLBARGET", "RTC_ATTRTOOLBARSET", AttrKind::Boolean, RTCA_TOOLBAR, 3086, ToolBar},
    {"RTC_ATTRHEADERFOOTERGET", "RTC_ATTRHEADERFOOTERSET", AttrKind::Boolean, RTCA_HEADERFOOTER, 3076,
     HeaderFooter},
    {"RTC_ATTRPOPMENUGET", "RTC_ATTRPOPMENUSET", AttrKind::Boolean, RTCA_POPMENU, 3080, PopMenu},
    {"RTC_ATTRUNDODEPTHGET", "RTC_ATTRUNDODEPTHSET", AttrKind::Integer, RTCA_UNDODEPTH, 0,
     EngineAttr<VXM_GETUNDODEPTH, VXM_SETUNDODEPTH>},
    {"RTC_ATTRMARGINLEFTGET", "RTC_ATTRMARGINLEFTSET", AttrKind::Long, RTCA_MARGINLEFT, 0, Margin<0>},
    {"RTC_ATTRMARGINTOPGET", "RTC_ATTRMARGINTOPSET", AttrKind::Long, RTCA_MARGINTOP, 0, Margin<2>},
    {"RTC_ATTRMARGINRIGHTGET", "RTC_ATTRMARGINRIGHTSET", AttrKind::Long, RTCA_MARGINRIGHT, 0, Margin<1>},
    {"RTC_ATTRMARGINBOTTOMGET", "RTC_ATTRMARGINBOTTOMSET", AttrKind::Long, RTCA_MARGINBOTTOM, 0, Margin<3>},
    {"RTC_ATTRDOCUMENTNAMEGET", "RTC_ATTRDOCUMENTNAMESET", AttrKind::String, RTCA_DOCUMENTNAME, 0,
     DocumentName},
    {"RTC_ATTRDISPLAYONLYGET", "RTC_ATTRDISPLAYONLYSET", AttrKind::Boolean, RTCA_DISPLAYONLY, 3087,
     DisplayOnly},
    {"RTC_ATTRUNITGET", "RTC_ATTRUNITSET", AttrKind::Integer, kUnitAttribute, 3081, Unit},
};

// Property 0 marks a row without one, such as the pointer's; the first test keeps a lookup of 0
// from matching it.
const AttributeRow* FindAttributeByProperty(uint16_t property) {
    for (const AttributeRow& row : kAttributes)
        if (row.property && row.property == property) return &row;
    return nullptr;
}

// Field numbers are unique in the table, so the first match is the only one. The unit is found the
// same way under 0xFFFF.
static const AttributeRow* ByField(uint16_t field) {
    for (const AttributeRow& row : kAttributes)
        if (row.field == field) return &row;
    return nullptr;
}

int16_t RtcSetAttribute(HWND control, uint16_t field, int32_t value) {
    const AttributeRow* row = ByField(field);
    if (!row) return -1;
    // Only the number is filled in, so a string field set this way gives its worker a null text.
    AttrValue v;
    v.value = value;
    return row->worker(control, &v, 1);
}

int32_t RtcGetAttribute(HWND control, uint16_t field) {
    const AttributeRow* row = ByField(field);
    AttrValue v;
    // The tests run in this order so that a missing row is never read and a string worker never
    // runs without a pool. Each refusal answers 0, which looks the same as a stored 0.
    if (!row || row->kind == AttrKind::String || row->worker(control, &v, 0) != 0) return 0;
    return v.value;
}

int16_t RtcSetPointer(HWND control, char* name) {
    RtcControlRecord* rec = RtcGetControlRecord(control);
    if (!rec) return 0;
    // An unknown name keeps this arrow but is still stored: "hand!" reads back as "HAND!" and
    // shows the arrow.
    WORD cursor = IDC_ARROW_ID;
    const char* shown = "ARROW!";
    if (name) {
        AnsiUpper(name);
        shown = name;
        for (const PointerName& p : kPointers)
            if (std::strcmp(p.name, name) == 0) cursor = p.cursor;
    }
    // The name passed may be the record's own copy: the old one goes only after the new is made.
    char* copy = RtcPoolText(rec, shown);
    // If the copy fails the old name stays in the record, while the cursor below changes all the
    // same.
    if (copy) {
        RtcPoolFree(rec, rec->pointerName);
        rec->pointerName = copy;
    }
    ToEngine(rec, VXM_SETCURSOR, LoadCursor(0, MAKEINTRESOURCE(cursor)));
    return 1;
}

uint32_t RtcMapSysColor(uint32_t colour) {
    // Flag bits in the top byte mark a system colour and the first test that fits wins: 0x42000000
    // carries both 0x4000 and 0x0200 and gives the window colour.
    const uint16_t high = HIWORD(colour);
    if (high & 0x4000) return GetSysColor(COLOR_WINDOW);
    if (high & 0x0200) return GetSysColor(COLOR_WINDOWTEXT);
    if (high & 0x1000) return GetSysColor(COLOR_APPWORKSPACE);
    if (high & 0x0400) return GetSysColor(COLOR_BTNFACE);
    // The low four bits are the system colour index itself: 0x08000005 asks for index 5.
    if (high & 0x0800) return GetSysColor(static_cast<int>(colour & 0x0F));
    // A plain colour loses its top byte: 0x01FF0000 becomes 0x00FF0000.
    return colour & 0x00FFFFFF;
}

} // namespace kw::rtc
