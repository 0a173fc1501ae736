/*
 * Opens two of the library's modal dialogs on the engine window and answers them from inside their
 * own calls. A hook, set before the first call, hands each new dialog to code that types a value,
 * takes a picture and presses OK, which lets the call return. The hook and its caller share one
 * record of what was pictured, and that record decides the final error once both dialogs are done.
 * The hook has to be cleared before the record goes out of scope.
 */
#include <cstring>
#include <string>

#include "control.h"
#include "host.h"
#include "richtext/control/dialogs/font_dialog.h"
#include "richtext/control/dialogs/paragraph_dialog.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/char_format.h"
#include "win16/gdi/gdi_ext.h"
#include "win16/user/dialog.h"
#include "win16/user/queue.h"

namespace kw::host {

using namespace win16;

namespace {

constexpr WORD kFontDialog = 600, kSizes = 606;
constexpr WORD kParagraphDialog = 1800, kAdd = 1809, kTabs = 1816;

// The combo box's edit, when the item is one.
HWND TypingTarget(HWND hDlg, int id) {
    const HWND item = GetDlgItem(hDlg, id);
    const HWND edit = item ? GetWindow(item, GW_CHILD) : 0;
    // An item without a child window is typed into directly; a missing item gives 0.
    return edit ? edit : item;
}

// Moves the focus to the item and types the text there, through the input queue as keys come.
void Type(HWND hDlg, int id, const char* text) {
    const HWND target = TypingTarget(hDlg, id);
    // With TRUE as the last parameter, WM_NEXTDLGCTL takes a window handle, so the focus can go to
    // a combo box's inner edit.
    SendMessage(hDlg, WM_NEXTDLGCTL, target, TRUE);
    ext::ServeDialog(hDlg);
    for (const char* c = text; *c; ++c) {
        ext::RawInput in;
        in.message = WM_CHAR;
        // The cast keeps a byte above 0x7F from being sign-extended.
        in.wParam = static_cast<unsigned char>(*c);
        in.lParam = 1;
        ext::PostInput(in);
    }
    ext::ServeDialog(hDlg);
}

void Press(HWND hDlg, int id) {
    SendDlgItemMessage(hDlg, id, BM_CLICK, 0, 0);
    // The click may have closed the dialog, as OK does, and then there is nothing left to serve.
    if (ext::DialogOpen(hDlg)) ext::ServeDialog(hDlg);
}

// The focus leaves the field for OK, as a click there would take it, and the dialog is pictured.
bool Picture(HWND hDlg, const std::string& path) {
    SendMessage(hDlg, WM_NEXTDLGCTL, GetDlgItem(hDlg, IDOK), TRUE);
    ext::ServeDialog(hDlg);
    return ext::SnapshotWindow(hDlg, path.c_str());
}

// The flags start false, so a dialog that never opens counts as not pictured.
struct Answers {
    std::string folder;
    bool paragraphPictured = false, fontPictured = false, other = false;
};

bool Answer(Answers& a, HWND hDlg, const char* templateName) {
    // A template named by a string gives -1, which matches neither dialog.
    const int id = IS_INTRESOURCE(templateName) ? INTRESOURCE_ID(templateName) : -1;
    ext::ServeDialog(hDlg);
    if (id == kParagraphDialog) {
        Type(hDlg, kTabs, "2,5");
        Press(hDlg, kAdd);
        a.paragraphPictured = Picture(hDlg, a.folder + "/paragraph.png");
    } else if (id == kFontDialog) {
        Type(hDlg, kSizes, "14");
        a.fontPictured = Picture(hDlg, a.folder + "/font.png");
    } else {
        a.other = true;
        // Returns before OK is pressed, so an unexpected dialog gets no answer from here.
        return false;
    }
    Press(hDlg, IDOK);
    return true;
}

// Fn is taken on trust from the caller; a missing export comes back null and must be tested before
// the call.
template <typename Fn> Fn Export(HINSTANCE library, const char* name) {
    return reinterpret_cast<Fn>(GetProcAddress(library, name));
}

} // namespace

bool RunEditorDialogs(HINSTANCE library, HWND engine, const std::string& folder, std::vector<std::string>* lines,
                      std::string* error) {
    const auto paragraphBox =
        Export<int16_t (*)(HWND, rtc::RtcParagraphDialogData*)>(library, "PARAGRAPHDIALOGBOX");
    const auto fontBox = Export<int16_t (*)(HWND, rtc::RtcFontDialogData*)>(library, "FONTDIALOGBOX");
    if (!paragraphBox || !fontBox) {
        *error = "the library exports no PARAGRAPHDIALOGBOX or FONTDIALOGBOX";
        return false;
    }
    Answers answers;
    answers.folder = folder;
    // The lambda holds `answers` by reference, so both dialog calls must happen while it lives.
    ext::SetDialogHook([&answers](HWND hDlg, const char* name) { return Answer(answers, hDlg, name); });

    // The paragraph of the caret takes the tab stop.
    rtc::RtcParagraphDialogData paragraph{};
    paragraph.engineWindow = engine;
    const int16_t paragraphResult = paragraphBox(engine, &paragraph);
    lines->push_back("PARAGRAPHDIALOGBOX(engine) = " + std::to_string(paragraphResult) +
                     " (tab stop 2,5 added, OK)");

    // The first line takes the size.
    ReplayKeys(engine, {KeyStep{KeyStep::Key, VK_HOME, false, true, {}}, KeyStep{KeyStep::Key, VK_END, true, false, {}}});
    rtc::RtcFontDialogData font{};
    // Asked only after the keys have selected the first line, so the record describes that text.
    SendMessage(engine, rtc::VXM_GETSCREENFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&font.font));
    // Kept now because the dialog gets the same record. Sizes are in quarter points: 14 points is
    // 56.
    const int16_t before = font.font.nSize;
    const int16_t fontResult = fontBox(engine, &font);
    // Stays 0 in the log when the dialog's result is not 1, as no font is set then.
    LRESULT applied = 0;
    if (fontResult == 1)
        applied = SendMessage(engine, rtc::VXM_SETFONT, rtc::FM_SIZE | rtc::kSizeQuarterPoints,
                              reinterpret_cast<LPARAM>(&font.font));
    lines->push_back("FONTDIALOGBOX(VXM_GETSCREENFONT record of " + std::to_string(before / 4) + " points) = " +
                     std::to_string(fontResult) + ", size " + std::to_string(font.font.nSize) +
                     " quarter points; VXM_SETFONT = " + std::to_string(applied));
    ext::SetDialogHook(nullptr);

    // Tested first, since a stray dialog can also be why a picture is missing.
    if (answers.other)
        *error = "a dialog other than Paragraph and Replace Font opened";
    else if (!answers.paragraphPictured)
        *error = "cannot write " + folder + "/paragraph.png";
    else if (!answers.fontPictured)
        *error = "cannot write " + folder + "/font.png";
    // The caller must pass `error` in empty, as success is read from it.
    return error->empty();
}

} // namespace kw::host
