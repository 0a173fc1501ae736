/*
 * Writes a window's layout out as text, finds the first line where two such texts part, and logs
 * the insert reports that go to the undo list. Snapshot walks the line chain and each line's runs
 * through read cursors, then puts a header of caret, view and selection state in front of what it
 * found. UndoReports stands in for the installed insert hook during its lifetime, logs each call
 * and passes it on. The hook it follows and its log are static, so one instance at a time may
 * live.
 */
#pragma once
// A window's layout as text, to compare two windows that took the same steps by different ways.
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include "engine_fixture.h"
#include "richtext/engine/undo_list.h"
#include "richtext/store/layout_hooks.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/ruler_block.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc::test {

// Everything of a window's layout but where its text blocks lie: a line or run is named by its
// place in the document, and with `placed` by its slot too. The caret shows only in the window
// with the focus.
inline std::string Snapshot(win16::HWND hwnd, bool placed = false) {
    BlockView v(hwnd);
    DocContext* doc = &v->doc;
    MemoryManager* heap = v->edit.lpHeap;
    const EditState& es = v->edit;
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    // Maps a packed block and offset to the line's place in the document. The walk below fills it,
    // and the caret and relayout positions are looked up in it afterwards.
    std::map<uint32_t, uint32_t> number;
    // A ruler by what it holds and by the first line that holds the same block.
    std::map<MemHandle, uint32_t> rulerOwner;
    auto ruler = [&](MemHandle h, uint32_t line) {
        if (!h) return std::string("none");
        const auto [it, fresh] = rulerOwner.emplace(h, line);
        std::string out = "of " + std::to_string(it->second);
        if (!fresh) return out;
        if (const auto* r = static_cast<const uint8_t*>(LockBlockToRead(heap, h))) {
            for (unsigned i = 0; i < r[0]; ++i) {
                const RulerEntry* e = RulerEntryAt(r, i);
                out += ' ' + std::to_string(e->bKind) + '@' + std::to_string(e->lPosDoc);
            }
            UnlockBlock(heap, h);
        }
        return out;
    };
    std::ostringstream body;
    // The record at 0/0 is the last line and its next link leads to the first, so the walk starts
    // from that link and ends after printing 0/0.
    const LineRecord* last = lines.At(0, 0);
    if (!last) return "no last line";
    uint16_t b = last->wNextBlock, o = last->wNextOffset;
    // The count bounds the walk: a chain that does not come back to 0/0 is cut off after
    // dwLineCount + 1 lines.
    for (uint32_t n = 0; n <= es.dwLineCount; ++n) {
        const LineRecord* l = lines.At(b, o);
        // The lines printed so far are kept, so a comparison shows where the chain broke.
        if (!l) return body.str() + "broken chain";
        number[PackPos(b, o)] = n;
        body << n;
        if (placed) body << " at " << b << '/' << o << " <" << l->wPrevBlock << '/' << l->wPrevOffset;
        // The unary plus turns byte fields into int, so that the stream prints numbers and not
        // characters.
        body << " used " << l->UsedLen << " h " << l->wAscent << '+' << l->wDescent << " f"
             << l->fLineFlags << " s" << +l->bLineState << '/' << +l->bLineMark << " ruler "
             << ruler(l->mhRuler, n) << " data " << l->mhParaData << " runs";
        // An offset of 0 ends the run chain; the block number is not tested.
        for (uint16_t rb = l->wFirstRunBlock, ro = l->wFirstRunOffset; ro;) {
            const TextRun* r = runs.At(rb, ro);
            if (!r) break;
            body << ' ';
            if (placed) body << rb << '/' << ro << ':';
            body << r->wKind << ':' << r->wStyleLen << ':' << r->mhObject;
            rb = r->wNextBlock;
            ro = r->wNextOffset;
        }
        // The copy takes UsedLen bytes and needs no terminator. It is made before the block is
        // unlocked.
        if (l->mhText && l->UsedLen) {
            body << " ["
                 << std::string(static_cast<const char*>(LockBlockToRead(heap, l->mhText)), l->UsedLen)
                 << ']';
            UnlockBlock(heap, l->mhText);
        }
        body << '\n';
        if (b == 0 && o == 0) break;
        b = l->wNextBlock;
        o = l->wNextOffset;
    }
    // A position that the walk did not meet prints as "?", so a stale caret or relayout position
    // shows in the text.
    auto line = [&](uint16_t block, uint16_t offset) {
        const auto it = number.find(PackPos(block, offset));
        return it == number.end() ? std::string("?") : std::to_string(it->second);
    };
    // Built after the body because line() needs the finished map, though it comes first in the
    // result.
    std::ostringstream out;
    out << "caret " << es.dwCaretLine << ':' << es.wCaretColumn << " on "
        << line(es.wCaretLineBlock, es.wCaretLineOffset) << " top " << es.wCaretLineTop << " x "
        << es.dwCaretX << " origin " << Int64Value(es.qwViewOrigin) << " height "
        << Int64Value(es.qwDocHeight) << " lines " << es.dwLineCount << " pages " << es.wPageCount << " page "
        << es.wPage << " state " << (es.wStateFlags & ~SF_CARET) << " scroll " << es.dwScrollX << " relayout "
        << es.dwRelayoutLine << '/' << +es.bRelayoutFlags << " on "
        << line(es.wRelayoutBlock, es.wRelayoutOffset) << " style " << es.wCaretFont << '/' << +es.bCaretAttr
        << '/' << +es.bCaretColor << '/' << +es.bCaretAlign << '/' << +es.bCaretSpacing << " object "
        << es.wCaretObject << '/' << es.wCaretObjectWidth << " line height " << es.wCaretLineHeight << '\n';
    const Selection& s = v->selection;
    out << "selection " << s.dwLineA << ':' << s.wColumnA << ' ' << s.dwLineB << ':' << s.wColumnB << '\n';
    // Without an undo list the whole "undo" line is missing, which differs from an empty list.
    if (const auto* undo = static_cast<const UndoList*>(doc->lpUndoList)) {
        out << "undo";
        for (const RecordList::Node* n = undo->Head(); n; n = n->next) {
            const auto* r = static_cast<const UndoRecord*>(n->element);
            out << ' ' << r->Kind() << '@' << r->dwLine << ':' << r->wColumn << '^' << r->wLineTop;
        }
        out << '\n';
    }
    return out.str() + body.str();
}

inline std::string FirstDifference(const std::string& a, const std::string& b) {
    std::istringstream x(a), y(b);
    std::string la, lb, before;
    for (int n = 0;; ++n) {
        const bool ha = static_cast<bool>(std::getline(x, la)), hb = static_cast<bool>(std::getline(y, lb));
        if (!ha && !hb) return {};
        if (!ha || !hb || la != lb)
            return "line " + std::to_string(n) + " after\n  " + before + "\nis\n  " + (ha ? la : "(none)") +
                   "\nnot\n  " + (hb ? lb : "(none)");
        before = la;
    }
}

// Every move of bytes down the layout reports to the undo list, which follows it: while one of
// these lives, the reports are kept in order with what they say.
class UndoReports {
public:
    // follows() is set before the hooks are installed, because Report calls through it. Without a
    // hook to follow, none is put in.
    UndoReports() {
        saved_ = CurrentLayoutHooks();
        follows() = saved_.undoAdjustForInsert;
        text().clear();
        LayoutHooks reporting = saved_;
        if (follows()) reporting.undoAdjustForInsert = &Report;
        SetLayoutHooks(reporting);
    }
    // Puts the whole saved table back, so hooks that were changed in the meantime are undone too.
    ~UndoReports() { SetLayoutHooks(saved_); }
    UndoReports(const UndoReports&) = delete;
    UndoReports& operator=(const UndoReports&) = delete;
    // Tells an empty log because nothing moved from one because nothing was listening.
    bool Hooked() const { return follows() != nullptr; }
    // What was reported since the last call.
    std::string Take() { return std::exchange(text(), std::string()); }

private:
    using Hook = void (*)(DocContext*, EditState*, const BreakParam*, uint16_t);
    // The hook is a plain function pointer and Report gets no instance, so what it needs is kept
    // in statics.
    static Hook& follows() {
        static Hook hook = nullptr;
        return hook;
    }
    static std::string& text() {
        static std::string reports;
        return reports;
    }
    static void Report(DocContext* doc, EditState* es, const BreakParam* bp, uint16_t count) {
        text() += std::to_string(bp->dwLine) + ':' + std::to_string(bp->Offset) + ':' + std::to_string(bp->bFitFlags) +
                  ':' + std::to_string(bp->lSpare) + ':' + std::to_string(count) + ' ';
        follows()(doc, es, bp, count);
    }
    LayoutHooks saved_{};
};

} // namespace kw::rtc::test
