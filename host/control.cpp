/*
 * Creates the rich-text control in the host's frame, then works it through its exported script
 * functions and through window messages, and writes what happened as log lines. Script calls go
 * through CallScript, which finds the function by name, runs it in a call context and brings back
 * an Outcome. CallScriptLogged works on an object the caller keeps for a series of calls, while
 * LoggedCall makes one for a single call and can also insist on a certain answer. A failed call
 * ends its sequence with false and a text in *error.
 */
#include "control.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "richtext/control/control_messages.h"

#include "richtext/control/create_params.h"
#include "runtime/kwvm60w/vm_ext.h"

namespace kw::host {

using namespace win16;

namespace {

using ScriptFunction = int16_t (*)(CallContext* ctx, uint16_t argumentCount);

// As it starts out, ok is false, which is also the answer for a function the library does not
// export.
struct Outcome {
    bool ok = false;
    vm::CallOutcome call;
};

// As the runtime calls a script function: found by name without regard to case, with the
// object it runs on and its arguments in declaration order.
Outcome CallScript(HINSTANCE library, VmObject* self, const char* name, std::vector<vm::Argument> args) {
    Outcome o;
    const auto fn = reinterpret_cast<ScriptFunction>(GetProcAddress(library, name));
    if (!fn) return o;
    // Counted before the arguments are moved into the context.
    const auto count = static_cast<uint16_t>(args.size());
    CallContext* ctx = vm::BeginCall(self, false, std::move(args));
    // The function's own return value is ignored; its result is collected by EndCall, which
    // therefore has to follow.
    fn(ctx->self, count);
    o.call = vm::EndCall(ctx);
    // A value alone is not enough: a problem noted during the call makes it a failure too.
    o.ok = o.call.hasValue && o.call.problems.empty();
    return o;
}

vm::Argument Number(int32_t v) {
    return {vm::Argument::Kind::Number, v};
}

// Keeps a result on one log line by writing CR, LF and quotes as escapes. A backslash passes
// unchanged, so a DOS path reads as it was given.
std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '"')
            out += "\\\"";
        else
            out += c;
    }
    return out + "\"";
}

} // namespace

vm::Argument ScriptInt(int16_t v) {
    return {vm::Argument::Kind::Int, v};
}
vm::Argument ScriptLong(int32_t v) {
    return {vm::Argument::Kind::Long, v};
}
vm::Argument ScriptText(std::string v) {
    return {vm::Argument::Kind::String, 0, std::move(v)};
}
// The argument holds only the address: the record must outlive the call, and the caller reads the
// answer from it afterwards.
vm::Argument ScriptRef(ValueRecord* slot) {
    vm::Argument a{vm::Argument::Kind::Ref};
    a.ref = slot;
    return a;
}

bool CallScriptLogged(HINSTANCE library, VmObject* self, const char* name, const std::string& shown,
                      std::vector<vm::Argument> args, std::vector<std::string>* lines, std::string* error,
                      std::string* text) {
    // The object is neither made nor destroyed here, so the caller can run several calls on the
    // same one. A failed call adds no log line, and callers may use lines->back() only after true.
    const Outcome o = CallScript(library, self, name, std::move(args));
    if (!o.ok) {
        *error = std::string(name) + " gave no result";
        return false;
    }
    const ValueRecord& v = o.call.value;
    std::string result;
    // The record's type decides how the value is read: 6 is text, which may be null, and 2 is the
    // full 32 bits. For other types the low 16 bits count, with their sign, so 0xFFFF is logged as
    // -1.
    if (v.type == 6)
        result = o.call.hasText ? Quoted(o.call.text) : "null";
    else if (v.type == 2)
        result = std::to_string(v.value.l);
    else
        result = std::to_string(static_cast<int16_t>(v.value.l));
    if (text) *text = o.call.text;
    lines->push_back(shown + " = " + result);
    return true;
}

HWND CreateRichTextControl(HWND frame, HINSTANCE library, const char* dosFile) {
    RECT client{};
    // The control fills the frame's client area as it is at this moment.
    GetClientRect(frame, &client);
    // Lives on the stack, which is enough because the creation messages that carry its address are
    // handled before CreateWindow returns. The file name is passed as a pointer and must last as
    // long.
    rtc::RtcCreateParams p{};
    p.hScrollBar = 0;
    p.vScrollBar = 1;
    p.wordWrap = 1;
    p.rulerBar = 1;
    p.tabBar = 1;
    p.toolBar = 1;
    p.headerFooter = 1;
    p.popMenu = 1;
    p.undoDepth = 20;
    p.unit = 0; // the system's measure decides
    p.backColor = 0xFFFFFF;
    p.inputFieldBackColor = 0xC0C0C0;
    p.fileName = dosFile;
    // The object's margin attributes, as the runtime hands them over: the letter's page margins
    // (1 inch at the sides, 0,75 inch at top and bottom), for printing and previewing.
    p.marginLeft = p.marginRight = 1000;
    p.marginTop = p.marginBottom = 750;
    return CreateWindow(rtc::kControlClass, "", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom,
                        frame, kControlId, library, &p);
}

bool RunControlScript(HINSTANCE library, HWND control, std::vector<std::string>* lines, std::string* error) {
    // One object serves all the steps, and they build on each other: the selection made by the
    // second is what the third reads and the fourth replaces.
    VmObject* self = vm::NewObject(36, control);
    struct Step {
        const char* name;
        std::string shown;
        std::vector<vm::Argument> args;
    };
    // Declared before the steps, whose last entry keeps the addresses of both.
    ValueRecord line{}, column{};
    Step steps[] = {
        {"rtcLineCount", "rtcLineCount()", {}},
        {"rtcSelectText", "rtcSelectText(1, 1, 1, 5)", {ScriptLong(1), ScriptLong(1), ScriptLong(1), ScriptLong(5)}},
        {"rtcSelectedText", "rtcSelectedText()", {}},
        {"rtcReplaceText", "rtcReplaceText(\"Hello\")", {ScriptText("Hello")}},
        {"rtcPosition", "rtcPosition(line, column)", {ScriptRef(&line), ScriptRef(&column)}},
    };
    bool ok = true;
    for (Step& s : steps) {
        // The arguments are moved out, so the table is good for one run.
        ok = CallScriptLogged(library, self, s.name, s.shown, std::move(s.args), lines, error);
        // Leaves the loop without returning, so that the object is destroyed after a failure too.
        if (!ok) break;
        if (std::string(s.name) == "rtcPosition")
            lines->back() += " (part; 0 is the body), line " + std::to_string(line.value.l) + ", column " +
                             std::to_string(column.value.l);
    }
    vm::DestroyObject(self);
    return ok;
}

// The code is the index into the names: 7 gives RTCN_MODIFIED. From 19 on there is no name, and
// the plain word "event" stands in for it.
std::string EventLine(HWND control, WORD code) {
    static const char* const kNames[] = {
        "", "RTCN_PICTURESELECTED", "RTCN_INPUTFIELDSELECTED", "RTCN_DOUBLECLICKED", "RTCN_FILEEXISTS",
        "RTCN_PRINTHEADER", "RTCN_PRINTFOOTER", "RTCN_MODIFIED", "RTCN_RBUTTONDOWN", "RTCN_VIEWCHANGED",
        "RTCN_SCROLLED", "RTCN_MOUSEDOWN", "RTCN_CLICKED", "RTCN_MOUSEMOVE", "RTCN_RBUTTONUP", "RTCN_KEY",
        "RTCN_GETFOCUS", "RTCN_LOSEFOCUS", "RTCN_ERROR"};
    int32_t values[3] = {};
    // A null answer leaves the three values at 0. Otherwise the control's 12 bytes are copied out,
    // with no demand on their alignment.
    if (const auto* args = reinterpret_cast<const uint8_t*>(SendMessage(control, rtc::RTCM_GETEVENTARGS, 0, 0)))
        std::memcpy(values, args, sizeof values);
    const std::string name = code < std::size(kNames) ? kNames[code] : "event";
    return "event " + name + " (" + std::to_string(code) + "): " + std::to_string(values[0]) + ", " +
           std::to_string(values[1]) + ", " + std::to_string(values[2]);
}

void ClickTextStart(HWND engine) {
    // x in the low word and y in the high word, one pixel inside the engine's client area.
    const LPARAM at = MAKELONG(1, 1);
    // Posted, not sent: the click takes effect only once the message loop runs.
    PostMessage(engine, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessage(engine, WM_LBUTTONUP, 0, at);
}

bool WriteControlRtf(HWND control, const std::string& path, std::string* error) {
    // The size is asked first, as the buffer for the second message must be that large. With a
    // size of 0 or less the second message is left out and an empty file is written.
    const LRESULT size = SendMessage(control, rtc::RTCM_GETRTFSIZE, 0, 0);
    std::vector<char> rtf(static_cast<size_t>(size > 0 ? size : 0));
    if (size > 0) SendMessage(control, rtc::RTCM_GETRTF, 0, reinterpret_cast<LPARAM>(rtf.data()));
    // The block may end in NULs after the text.
    const size_t length = std::find(rtf.begin(), rtf.end(), '\0') - rtf.begin();
    std::ofstream out(path, std::ios::binary);
    out.write(rtf.data(), static_cast<std::streamsize>(length));
    // A stream that could not be opened fails here as well, so one test covers both opening and
    // writing.
    if (!out) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

namespace {

// One call on the control's object, logged as "shown = result"; false (and the error) when the
// function gives no result or the result is not `wanted` (when one is named).
bool LoggedCall(HINSTANCE library, HWND control, const char* name, const std::string& shown,
                std::vector<vm::Argument> args, std::vector<std::string>* lines, std::string* error,
                const int32_t* wanted = nullptr) {
    VmObject* self = vm::NewObject(36, control);
    const Outcome o = CallScript(library, self, name, std::move(args));
    // Destroyed before the result is looked at, so no return below leaves the object behind.
    vm::DestroyObject(self);
    if (!o.ok) {
        *error = std::string(name) + " gave no result";
        return false;
    }
    const auto value = static_cast<int16_t>(o.call.value.value.l);
    // Logged before the comparison, so an unwanted answer still shows in the log.
    lines->push_back(shown + " = " + std::to_string(value));
    if (wanted && value != *wanted) {
        *error = shown + " answered " + std::to_string(value) + ", not " + std::to_string(*wanted);
        return false;
    }
    return true;
}

} // namespace

bool LoadControlDocument(HINSTANCE library, HWND control, const char* dosFile, std::vector<std::string>* lines,
                         std::string* error) {
    // LoggedCall takes the wanted answer by address; anything but 1 is a failure, even though the
    // call gave a result.
    const int32_t inserted = 1;
    return LoggedCall(library, control, "rtcInsertDocument", "rtcInsertDocument(" + Quoted(dosFile) + ", 1)",
                      {ScriptText(dosFile), ScriptInt(1)}, lines, error, &inserted);
}

bool SaveControlDocument(HINSTANCE library, HWND control, const char* rtfFile, const char* textFile,
                         std::vector<std::string>* lines, std::string* error) {
    const int32_t saved = 1;
    // The last argument is 1 for the RTF file and 0 for the text file. If the first save fails,
    // the second is not tried.
    return LoggedCall(library, control, "rtcSaveDocument", "rtcSaveDocument(" + Quoted(rtfFile) + ", 1)",
                      {ScriptText(rtfFile), ScriptInt(1)}, lines, error, &saved) &&
           LoggedCall(library, control, "rtcSaveDocument", "rtcSaveDocument(" + Quoted(textFile) + ", 0)",
                      {ScriptText(textFile), ScriptInt(0)}, lines, error, &saved);
}

bool PreviewControl(HINSTANCE library, HWND control, const std::function<bool()>& picture,
                    std::vector<std::string>* lines, std::string* error) {
    const int32_t done = 1;
    if (!LoggedCall(library, control, "rtcPreview", "rtcPreview(1)", {ScriptInt(1)}, lines, error, &done) ||
        !LoggedCall(library, control, "rtcIsPreview", "rtcIsPreview()", {}, lines, error, &done))
        return false;
    // Kept for later, so that the preview is closed even when the picture failed. If closing fails
    // as well, its error is the one reported.
    const bool pictured = picture();
    if (!LoggedCall(library, control, "rtcPreview", "rtcPreview(0)", {ScriptInt(0)}, lines, error, &done)) return false;
    if (!pictured) *error = "cannot write the preview's picture";
    return pictured;
}

bool PrintControl(HINSTANCE library, HWND control, std::vector<std::string>* lines, std::string* error) {
    // The answer must be 1, as for loading and saving.
    const int32_t printed = 1;
    return LoggedCall(library, control, "rtcPrint", "rtcPrint(1, \"1-2\", 1, 0)",
                      {Number(1), ScriptText("1-2"), ScriptInt(1), ScriptInt(0)}, lines, error, &printed);
}

} // namespace kw::host
