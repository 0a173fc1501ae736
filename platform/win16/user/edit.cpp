// The single-line "Edit" control: its text, selection and limit live beside its window; every
// change passes through Replace, which tells the parent.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <cstring>

#include "win16/gdi/gdi_constants.h"
#include "win16/kernel/memory.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"
#include "win16/user/clipboard.h"
#include "win16/user/controls_internal.h"
#include "win16/user/dialog.h"
#include "win16/user/focus.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"

namespace win16::ext {
namespace {

// Runs the edit control: EditProc keeps one EditState per window from WM_NCCREATE to WM_NCDESTROY
// and turns keys, clipboard and edit messages into caret moves or calls of Replace. Replace
// applies the limit, records undo and notifies the parent; WM_SETTEXT and EM_UNDO change the text
// without it but notify the same way. A notification runs the parent's code, which may destroy the
// control and its state with it. So state is finished before a notification is sent, and a state
// pointer must be looked up again before it is used after one.
constexpr size_t kDefaultLimit = 30000;
// Text within this limit has offsets that fit the WORDs of EM_GETSEL and stay below 0xFFFF, which
// EM_SETSEL reads as a special value.
constexpr size_t kMaxLimit = 0xFFFE;

struct EditState {
    std::string text;
    // The selection runs between `anchor`, the end that stays put, and `caret`, the end that
    // moves. Both are byte offsets from 0 to the text's size, in either order; equal means nothing
    // is selected.
    size_t anchor = 0;
    size_t caret = 0;
    size_t limit = kDefaultLimit;
    bool modified = false;
    // One level of undo: the text and selection before the last change.
    bool canUndo = false;
    bool typing = false; // the last change was typed, ending at typedTo
    size_t typedTo = 0;
    std::string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    // The selection in text order, with end() exclusive, whichever way it was extended.
    size_t start() const { return std::min(anchor, caret); }
    size_t end() const { return std::max(anchor, caret); }
};

// Lines of a multi-line text, CR LF separated: the start of each.
std::vector<size_t> LineStarts(const std::string& text) {
    std::vector<size_t> starts{0};
    // Written as i + 1 < size so that empty text does not wrap below zero. "ab\r\ncd" gives the
    // starts 0 and 4; a '\n' without '\r' starts no line.
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '\r' && text[i + 1] == '\n') starts.push_back(i + 2);
    return starts;
}

size_t LineOf(const std::vector<size_t>& starts, size_t pos) {
    size_t line = 0;
    while (line + 1 < starts.size() && starts[line + 1] <= pos) ++line;
    return line;
}

size_t LineLength(const std::string& text, const std::vector<size_t>& starts, size_t line) {
    size_t end = line + 1 < starts.size() ? starts[line + 1] - 2 : text.size();
    return end - starts[line];
}

// A std::map keeps its elements in place, so a pointer from State stays good while other controls
// come and go, until this window's own entry is erased.
std::map<HWND, EditState> edits;

ResetHook reset(ResetOrder::Windows, [] { edits.clear(); });

EditState* State(HWND hwnd) {
    auto it = edits.find(hwnd);
    return it == edits.end() ? nullptr : &it->second;
}

bool ReadOnly(HWND hwnd) {
    return (GetWindowLong(hwnd, GWL_STYLE) & ES_READONLY) != 0;
}

bool Multiline(HWND hwnd) {
    return (GetWindowLong(hwnd, GWL_STYLE) & ES_MULTILINE) != 0;
}

void Changed(HWND hwnd) {
    NotifyParent(hwnd, EN_UPDATE);
    // The parent may destroy the control while handling EN_UPDATE.
    if (IsWindow(hwnd)) NotifyParent(hwnd, EN_CHANGE);
}

// Replaces the selection; what does not fit the limit is cut off and EN_MAXTEXT sent.
// `typed`: characters typed one after another make one change for undo.
void Replace(HWND hwnd, std::string insert, bool typed = false) {
    EditState* s = State(hwnd);
    if (!s) return;
    // The selected text is about to go, so it does not count against the limit. With a limit of
    // 10, ten characters and three of them selected, 7 are kept and an insert of 5 is cut to 3.
    size_t kept = s->text.size() - (s->end() - s->start());
    bool cut = false;
    if (kept + insert.size() > s->limit) {
        insert.resize(s->limit > kept ? s->limit - kept : 0);
        cut = true;
    }
    // Nothing to insert and nothing to remove is no change: undo, the modified flag and the
    // parent's EN_CHANGE are left out.
    if (insert.empty() && s->start() == s->end()) {
        if (cut) {
            MessageBeep(0);
            NotifyParent(hwnd, EN_MAXTEXT);
        }
        return;
    }
    size_t at = s->start();
    // A typed character joins the last undo step only if it lands exactly where the last typed one
    // ended. Typing "abc" is undone at once; after a caret move a new step begins.
    bool continues = typed && s->typing && s->start() == s->end() && at == s->typedTo;
    if (!continues) {
        s->canUndo = true;
        s->undoText = s->text;
        s->undoAnchor = s->anchor;
        s->undoCaret = s->caret;
    }
    s->typing = typed;
    s->typedTo = at + insert.size();
    s->text.replace(at, s->end() - at, insert);
    s->anchor = s->caret = at + insert.size();
    s->modified = true;
    InvalidateRect(hwnd, nullptr, TRUE);
    // From here on `s` may point at nothing, as the parent can destroy the control, so all state
    // is written above.
    if (cut) NotifyParent(hwnd, EN_MAXTEXT);
    if (IsWindow(hwnd)) Changed(hwnd);
}

// Ends the typing run, so the next character starts a new undo step. `to` may lie past the end and
// is clamped here; with `extend` the anchor stays and the selection grows or shrinks.
void MoveCaret(EditState& s, size_t to, bool extend) {
    s.typing = false;
    s.caret = std::min(to, s.text.size());
    if (!extend) s.anchor = s.caret;
}

void OnChar(HWND hwnd, unsigned char ch) {
    EditState* s = State(hwnd);
    if (!s) return;
    if (ch == VK_BACK) {
        if (ReadOnly(hwnd)) return MessageBeep(0);
        if (s->start() == s->end()) {
            if (s->caret == 0) return;
            // Selects the character before the caret, so that Replace deletes it like any
            // selection: "abc" with the caret at 3 becomes "ab".
            s->anchor = s->caret - 1;
        }
        return Replace(hwnd, "");
    }
    if (ch == '\r' && Multiline(hwnd)) {
        if (ReadOnly(hwnd)) return MessageBeep(0);
        return Replace(hwnd, "\r\n", true);
    }
    if (ch < 0x20 || ch == 0x7F) return; // control characters belong to the dialog
    if (ReadOnly(hwnd)) return MessageBeep(0);
    Replace(hwnd, std::string(1, static_cast<char>(ch)), true);
}

std::string Selected(const EditState& s) {
    return s.text.substr(s.start(), s.end() - s.start());
}

// Does nothing for password controls, which keeps their text off the clipboard.
void Copy(HWND hwnd) {
    EditState* s = State(hwnd);
    if (!s || s->start() == s->end() || (GetWindowLong(hwnd, GWL_STYLE) & ES_PASSWORD)) return;
    std::string text = Selected(*s);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size() + 1));
    if (!h) return;
    if (char* p = static_cast<char*>(GlobalLock(h))) {
        std::copy(text.begin(), text.end(), p);
        p[text.size()] = '\0';
        GlobalUnlock(h);
    }
    if (!OpenClipboard(hwnd)) {
        GlobalFree(h);
        return;
    }
    EmptyClipboard();
    // A successful SetClipboardData hands the block to the clipboard, so it is freed here only on
    // failure.
    if (!SetClipboardData(CF_TEXT, h)) GlobalFree(h);
    CloseClipboard();
}

void Paste(HWND hwnd) {
    if (ReadOnly(hwnd)) return MessageBeep(0);
    if (!OpenClipboard(hwnd)) return;
    std::string text;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
        if (const char* p = static_cast<const char*>(GlobalLock(h))) {
            // Bounded by the block's size, in case the data has no NUL.
            text.assign(p, strnlen(p, GlobalSize(h)));
            GlobalUnlock(h);
        }
    }
    // The text is copied out by now, and the clipboard is closed before Replace runs the parent's
    // code.
    CloseClipboard();
    // A single line takes the clipboard's first line only.
    if (!Multiline(hwnd)) text = text.substr(0, text.find_first_of("\r\n"));
    // An empty clipboard leaves the selection standing instead of deleting it.
    if (!text.empty()) Replace(hwnd, text);
}

// The parent combo box moves its selection on these keys.
bool ComboKey(HWND hwnd, int vk) {
    if (vk != VK_UP && vk != VK_DOWN && vk != VK_PRIOR && vk != VK_NEXT && vk != VK_F4) return false;
    Window* parent = FindWnd(GetParent(hwnd));
    // A combo box is known by its window procedure; under any other parent the key goes on to the
    // edit control itself.
    if (!parent || parent->cls->proc != ComboBoxProc) return false;
    SendMessage(parent->hwnd, WM_KEYDOWN, static_cast<WPARAM>(vk), 0);
    return true;
}

void OnKeyDown(HWND hwnd, int vk) {
    EditState* s = State(hwnd);
    if (!s) return;
    if (ComboKey(hwnd, vk)) return;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    if (vk == VK_INSERT && ctrl) return Copy(hwnd);
    if (vk == VK_INSERT && shift) return Paste(hwnd);
    if (vk == VK_DELETE && shift) {
        if (ReadOnly(hwnd)) return MessageBeep(0);
        Copy(hwnd);
        // Looked up again, in case the control went away during the clipboard work in Copy.
        if ((s = State(hwnd)) && s->start() != s->end()) Replace(hwnd, "");
        return;
    }
    switch (vk) {
    case VK_LEFT:
        // Without Shift a selection collapses to the side of the arrow: with 2 to 5 selected, Left
        // puts the caret at 2 and Right at 5.
        if (!shift && s->start() != s->end())
            MoveCaret(*s, s->start(), false);
        else
            MoveCaret(*s, s->caret ? s->caret - 1 : 0, shift);
        break;
    case VK_RIGHT:
        if (!shift && s->start() != s->end())
            MoveCaret(*s, s->end(), false);
        else
            MoveCaret(*s, s->caret + 1, shift);
        break;
    case VK_HOME: MoveCaret(*s, 0, shift); break;
    case VK_END: MoveCaret(*s, s->text.size(), shift); break;
    case VK_DELETE:
        if (ReadOnly(hwnd)) return MessageBeep(0);
        if (s->start() == s->end()) {
            if (s->caret >= s->text.size()) return;
            // Selects the character after the caret for Replace to delete, the mirror of backspace
            // in OnChar.
            s->anchor = s->caret + 1;
        }
        Replace(hwnd, "");
        break;
    default: break;
    }
}

} // namespace

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (LRESULT r; ControlFont(hwnd, msg, wParam, &r)) return r;
    if (msg == WM_NCCREATE) {
        auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
        EditState& s = edits[hwnd];
        // Starts from a fresh state even if an entry for this handle is already there.
        s = EditState{};
        // A name that is an integer resource id is no pointer and must not be read as text.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) s.text = cs->lpszName;
        return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    EditState* s = State(hwnd);
    // Messages that come before WM_NCCREATE or after WM_NCDESTROY find no state and get the
    // default handling.
    if (!s) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_NCDESTROY: edits.erase(hwnd); return DefWindowProc(hwnd, msg, wParam, lParam);
    // Text set by the program is not an edit: it cannot be undone and clears the modified flag,
    // yet the parent is still notified. The limit is not applied to it.
    case WM_SETTEXT:
        s->canUndo = false;
        s->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        s->anchor = s->caret = 0;
        s->modified = false;
        InvalidateRect(hwnd, nullptr, TRUE);
        Changed(hwnd);
        return TRUE;
    case WM_GETTEXT: return CopyBounded(s->text, reinterpret_cast<char*>(lParam), wParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(s->text.size());
    case WM_CHAR: OnChar(hwnd, static_cast<unsigned char>(wParam)); return 0;
    case WM_KEYDOWN: OnKeyDown(hwnd, wParam); return 0;
    case WM_GETDLGCODE:
        // Multi-line controls ask for all keys, so that Enter reaches OnChar instead of pressing
        // the dialog's default button.
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | (Multiline(hwnd) ? DLGC_WANTALLKEYS : 0);
    case WM_COPY: Copy(hwnd); return 0;
    case WM_CUT:
    case WM_CLEAR:
        if (ReadOnly(hwnd)) return 0;
        if (msg == WM_CUT) Copy(hwnd);
        if ((s = State(hwnd)) && s->start() != s->end()) Replace(hwnd, "");
        return 0;
    case WM_PASTE: Paste(hwnd); return 0;
    case WM_SETFOCUS:
        RECT rc;
        GetClientRect(hwnd, &rc);
        CreateCaret(hwnd, 0, 1, rc.bottom > 2 ? rc.bottom - 2 : 1);
        ShowCaret(hwnd);
        NotifyParent(hwnd, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        // Another window may have made its own caret already, and that one must not be destroyed.
        if (Caret().owner == hwnd) DestroyCaret();
        NotifyParent(hwnd, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (GetFocus() != hwnd) SetFocus(hwnd);
        // SetFocus notifies the parent, so the state is looked up again.
        if ((s = State(hwnd))) MoveCaret(*s, s->text.size(), false);
        return 0;
    case EM_GETSEL: return MAKELONG(static_cast<WORD>(s->start()), static_cast<WORD>(s->end()));
    case EM_SETSEL: {
        WORD from = LOWORD(lParam), to = HIWORD(lParam);
        size_t n = s->text.size();
        if (from == 0xFFFF) { // no selection: the caret stays where it is
            s->anchor = s->caret;
            return TRUE;
        }
        s->anchor = std::min<size_t>(from, n);
        // An end of 0xFFFF means the end of the text, so 0 to 0xFFFF selects everything.
        s->caret = to == 0xFFFF ? n : std::min<size_t>(to, n);
        return TRUE;
    }
    // Works on read-only controls too, as the style is checked only on the user's keys and the
    // clipboard messages.
    case EM_REPLACESEL: Replace(hwnd, lParam ? reinterpret_cast<const char*>(lParam) : ""); return 0;
    // 0 asks for the largest limit, not for an empty control.
    case EM_LIMITTEXT: s->limit = wParam ? std::min<size_t>(wParam, kMaxLimit) : kMaxLimit; return 0;
    case EM_GETMODIFY: return s->modified ? TRUE : FALSE;
    case EM_SETMODIFY: s->modified = wParam != 0; return 0;
    case EM_CANUNDO: return s->canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: s->canUndo = false; return 0;
    case EM_UNDO: {
        if (!s->canUndo) return FALSE;
        // Undo is itself undone by the next undo.
        s->typing = false;
        std::swap(s->text, s->undoText);
        std::swap(s->anchor, s->undoAnchor);
        std::swap(s->caret, s->undoCaret);
        s->modified = true;
        InvalidateRect(hwnd, nullptr, TRUE);
        Changed(hwnd);
        return TRUE;
    }
    case EM_GETLINECOUNT: return static_cast<LRESULT>(LineStarts(s->text).size());
    case EM_LINEFROMCHAR: {
        // A negative index, 0xFFFF as a WORD, asks for the line where the selection starts.
        size_t pos = static_cast<int16_t>(wParam) < 0 ? s->start() : std::min<size_t>(wParam, s->text.size());
        return static_cast<LRESULT>(LineOf(LineStarts(s->text), pos));
    }
    case EM_LINEINDEX: {
        auto starts = LineStarts(s->text);
        size_t line = static_cast<int16_t>(wParam) < 0 ? LineOf(starts, s->caret) : wParam;
        return line < starts.size() ? static_cast<LRESULT>(starts[line]) : -1;
    }
    case EM_LINELENGTH: {
        auto starts = LineStarts(s->text);
        // Here wParam is a character position, not a line number as in EM_LINEINDEX and
        // EM_GETLINE.
        size_t line = static_cast<int16_t>(wParam) < 0 ? LineOf(starts, s->start()) : LineOf(starts, wParam);
        return static_cast<LRESULT>(LineLength(s->text, starts, line));
    }
    case EM_GETLINE: {
        // The line is copied without a NUL, at most the buffer's size.
        auto starts = LineStarts(s->text);
        auto* buf = reinterpret_cast<char*>(lParam);
        if (!buf || wParam >= starts.size()) return 0;
        WORD size = 0;
        // The size has to be read before the copy below overwrites it; memcpy spares the buffer
        // from having to be aligned.
        std::memcpy(&size, buf, sizeof size);
        size_t n = std::min<size_t>(size, LineLength(s->text, starts, wParam));
        std::memcpy(buf, s->text.data() + starts[wParam], n);
        return static_cast<LRESULT>(n);
    }
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_PAINT: {
        std::string shown = s->text;
        // Masks a copy, one star for each byte, and leaves the stored text alone.
        if (GetWindowLong(hwnd, GWL_STYLE) & ES_PASSWORD) shown.assign(shown.size(), '*');
        PaintControl(hwnd, shown.c_str(), DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX, WHITE_BRUSH, false);
        return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace win16::ext
