/*
 * Builds the header and footer child windows of a body engine and brings each in line with the
 * body's view. Creation picks the pane style from the body's own flags, then makes the header, the
 * footer and, if none is alive, the tools pane. Each new engine child gets the body's state as a
 * run of messages read from the shared EditState. Window messages can run foreign code, so the
 * body is tested again before its state is touched.
 */
#include "richtext/engine/header_footer.h"

#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc {

using namespace win16;

namespace {

// Gives 1 or 0 instead of the masked value: a flag 0x0400 that is set goes out as 1, not as
// 0x0400.
WPARAM Bit(uint16_t flags, uint16_t bit) {
    return (flags & bit) ? 1 : 0;
}

} // namespace

void CopySettingsToPane(HWND body, HWND child, DocContext* doc, EditState* es) {
    const uint16_t v = es->wViewFlags, o = es->wOptionFlags;
    // The child is given the body's own table handle and its size in bytes, not a table built for
    // it, so this message must name a table that is valid now.
    SendMessage(child, VXM_SHAREFIELDTABLE, es->wFieldTableBytes, MAKELPARAM(doc->hglbFieldTable, 0));
    SendMessage(child, WM_SETREDRAW, 0, 0);
    // Wrapping is off while the settings arrive, whatever the body uses; the body's real VF_WRAP
    // state follows at the end, just before redraw is turned on again.
    SendMessage(child, VXM_SETWORDWRAP, 0, 0);
    SendMessage(child, VXM_SETDISPLAYONLY, Bit(o, OF_DISPLAYONLY), 0);
    SendMessage(child, VXM_SETCARETINDISPLAYONLY, Bit(o, OF_CARETINDISPLAYONLY), 0);
    SendMessage(child, VXM_SETFREESCROLL, Bit(o, OF_FREESCROLL), 0);
    SendMessage(child, VXM_SETUNIT, es->wUnit, 0);
    SendMessage(child, VXM_SETDEFAULTTAB, es->wDefTabDoc, 0);
    SendMessage(child, VXM_SETTEXTAREA, 0, MAKELPARAM(es->wTextWidthDoc, es->wTextHeightDoc));
    SendMessage(child, VXM_SETMARGINS, 0, MAKELPARAM(es->wLeftMarginDoc, es->wTopMarginDoc));
    // A foreign DC, when set, supplies the origin in place of the window's own. Only a DC obtained
    // here is released. The origin already has x in the low word and y in the high word, so it
    // passes on unchanged.
    const HDC dc = es->hdcForeign ? es->hdcForeign : GetDC(body);
    const DWORD origin = GetViewportOrg(dc);
    if (!es->hdcForeign) ReleaseDC(body, dc);
    SendMessage(child, VXM_SETVIEWORIGIN, 0, static_cast<LPARAM>(origin));
    SendMessage(child, VXM_SETGRAYBACKGROUND, Bit(v, VF_GRAY), 0);
    SendMessage(child, VXM_SETFIELDNAMESVISIBLE, Bit(v, VF_FIELDNAMES), 0);
    SendMessage(child, VXM_SETFIELDNUMBERSMODE, Bit(o, OF_FIELDNUMBERS), 0);
    SendMessage(child, VXM_SETFIELDSVISIBLE, Bit(v, VF_SHADEFIELDS), 0);
    SendMessage(child, VXM_SETVIEWFLAG100, Bit(v, VF_SHOWHIDDENFIELDS), 0);
    SendMessage(child, VXM_SETSHOWHIDDEN, Bit(v, VF_SHOWHIDDEN), 0);
    SendMessage(child, VXM_SETTABSVISIBLE, Bit(v, VF_SHOWTABS), 0);
    SendMessage(child, VXM_SETRETURNSVISIBLE, Bit(v, VF_SHOWRETURNS), 0);
    SendMessage(child, VXM_SETSPACESVISIBLE, Bit(v, VF_SHOWSPACES), 0);
    SendMessage(child, VXM_SETVIEWFLAG400, Bit(v, VF_FLAG400), 0);
    SendMessage(child, VXM_SETVIEWFLAG8000, Bit(o, OF_SHIFTDELETECUTS), 0);
    SendMessage(child, VXM_SETVIEWFLAG98_1, Bit(es->wPaneFlags, PF_TRACKPERCENT), 0);
    // Without a field brush the body has no colour to hand on, and the child keeps its own.
    if (es->hbrField) SendMessage(child, VXM_SETFIELDBACKCOLOR, 0, static_cast<LPARAM>(es->rgbField));
    SendMessage(child, VXM_SETVIEWFLAG2000, Bit(o, OF_IGNOREPROTECT), 0);
    SendMessage(child, VXM_SETEXPORTFLAGGED, Bit(o, OF_EXPORTFLAGGED), 0);
    SendMessage(child, VXM_SETFILLCHAR, es->wFillChar, 0);
    SendMessage(child, VXM_SETPICTUREFRAME, Bit(v, VF_PICTUREFRAME), 0);
    SendMessage(child, VXM_SETWORDWRAP, Bit(v, VF_WRAP), 0);
    SendMessage(child, WM_SETREDRAW, 1, 0);
    // Comes last, so that the child does not count the settings just sent as a change to its
    // document.
    SendMessage(child, VXM_SETMODIFIED, 0, 0);
}

void CreateHeaderFooterPanes(HWND body, DocContext* doc, EditState* es, MemoryManager* heap) {
    uint32_t style = kPaneEngineStyle;
    if (es->wMiscFlags & MF_STYLE80) style |= VXS_STYLE80;
    if (es->wOptionFlags & OF_NOTIFY) style |= VXS_NOTIFY;
    if (es->wOptionFlags & OF_UNDO) style |= VXS_UNDO;
    es->wSplitPos = -1;
    const auto instance = static_cast<HINSTANCE>(GetWindowWord(body, GWW_HINSTANCE));
    // Each creation runs the child's own view build; the body may be gone afterwards.
    const HWND header =
        CreateWindow(kEngineClass, "", style, 0, 0, 0, 0, body, IDC_HEADERENGINE, instance, heap);
    // A destroyed body, or one whose window word 0 is cleared, means es may be gone. That is why
    // the new handle stays in a local until this test has passed, and why the test is repeated
    // after the settings are sent.
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    es->hwndHeader = header;
    // A header that could not be created is stored as 0 and skipped; the footer is still tried.
    if (header) CopySettingsToPane(body, header, doc, es);
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    const HWND footer =
        CreateWindow(kEngineClass, "", style, 0, 0, 0, 0, body, IDC_FOOTERENGINE, instance, heap);
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    es->hwndFooter = footer;
    if (footer) CopySettingsToPane(body, footer, doc, es);
    if (!IsWindow(body) || GetWindowWord(body, 0) == 0) return;
    if (!IsWindow(es->hwndToolsPane))
        es->hwndToolsPane = CreateWindow("KW60ToolsPane", "", kToolsPaneStyle, 0, 0, 0, 0, body,
                                         IDC_TOOLSPANE, instance, nullptr);
}

} // namespace kw::rtc
