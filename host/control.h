#pragma once
// The runtime's side of a rich-text control: the control made from its creation block inside the
// host's frame, and script functions called on an object whose window is the control.
#include <functional>
#include <string>
#include <vector>

#include "runtime/kwvm60w/vm_ext.h"
#include "win16/win16.h"

namespace kw::host {

// The control's id in the frame.
constexpr win16::WORD kControlId = 1;

// A "KWRTC60" control filling the frame's client area, with ruler, tab bar, tool bar and
// header/footer and the letter's print margins, loading the RTF file `dosFile` (a name on the
// sandbox's drive; none when null); 0 when it cannot be made.
win16::HWND CreateRichTextControl(win16::HWND frame, win16::HINSTANCE library, const char* dosFile);

// Runs the main job's script on the control: one line per call and its result.
bool RunControlScript(win16::HINSTANCE library, win16::HWND control, std::vector<std::string>* lines,
                      std::string* error);

// Script arguments as the runtime hands them over.
vm::Argument ScriptInt(int16_t v);
vm::Argument ScriptLong(int32_t v);
vm::Argument ScriptText(std::string v);
// A variable the function writes its answer into.
vm::Argument ScriptRef(ValueRecord* slot);

// Calls one script function on `self` and logs "shown = result"; a text result also goes to
// `text`. False, with the reason, when the function is missing or gave no result.
bool CallScriptLogged(win16::HINSTANCE library, VmObject* self, const char* name, const std::string& shown,
                      std::vector<vm::Argument> args, std::vector<std::string>* lines, std::string* error,
                      std::string* text = nullptr);

// Formats the document's first line as a script does: bold, centred and red, copied as RTF into
// the footer, on a light background with a left print margin of 1.5 units; then a search.
bool RunFormattingScript(win16::HINSTANCE library, win16::HWND control, std::vector<std::string>* lines,
                         std::string* error);

// After the keys: the script selects the first word of the caret's line, and the host clicks the
// icon bar's Bold part as the user does (the mouse pressed and released over it). The word's bold
// (rtcGetText(0)) is logged before and after, with the part's state.
bool RunBoldClick(win16::HINSTANCE library, win16::HWND control, std::vector<std::string>* lines,
                  std::string* error);

// One line for an event of the control, with the three values of its event arguments.
std::string EventLine(win16::HWND control, win16::WORD code);

// A left click at the start of the text, as the user makes one; the caller pumps the messages.
void ClickTextStart(win16::HWND engine);

// The control's whole document as RTF (asked for its size first) into the host file `path`.
bool WriteControlRtf(win16::HWND control, const std::string& path, std::string* error);

// Opens the library's Paragraph and Replace Font dialogs as an outside caller does, on the engine
// window and on its caret's screen font, and answers them as a user would: a tab stop of 2,5 added,
// then 14 points for the first line. Each dialog is pictured in `folder` (paragraph.png, font.png)
// and each result is a line.
bool RunEditorDialogs(win16::HINSTANCE library, win16::HWND engine, const std::string& folder,
                      std::vector<std::string>* lines, std::string* error);

// Opens the control's own property sheet (RTCM_CONTROLPROPERTIES) and answers it as a user would:
// "Tabs Visible" checked, the General and Print Specifications pages pictured in `folder`
// (general.png, printspec.png), OK. The sheet's answer is a line.
bool RunControlSheet(win16::HWND control, const std::string& folder, std::vector<std::string>* lines,
                     std::string* error);
// The document through the control's own script functions, each call and its result a line:
// rtcInsertDocument replacing the document with the RTF file `dosFile`.
bool LoadControlDocument(win16::HINSTANCE library, win16::HWND control, const char* dosFile,
                         std::vector<std::string>* lines, std::string* error);
// rtcSaveDocument as RTF into `rtfFile` and as text into `textFile` (names on the sandbox's drive).
bool SaveControlDocument(win16::HINSTANCE library, win16::HWND control, const char* rtfFile, const char* textFile,
                         std::vector<std::string>* lines, std::string* error);
// rtcPreview(1), then `picture` while the preview shows, then rtcPreview(0).
bool PreviewControl(win16::HINSTANCE library, win16::HWND control, const std::function<bool()>& picture,
                    std::vector<std::string>* lines, std::string* error);
// rtcPrint(1, "1-2", 1, 0): pages 1 and 2 on the printer WIN.INI names, without a progress dialog.
bool PrintControl(win16::HINSTANCE library, win16::HWND control, std::vector<std::string>* lines,
                  std::string* error);

} // namespace kw::host
