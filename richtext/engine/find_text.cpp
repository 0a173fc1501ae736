#include "richtext/engine/find_text.h"

#include <algorithm>

#include "richtext/engine/search_pattern.h"
#include "richtext/engine/selection_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/typing.h"
#include "richtext/engine/view_helpers.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc {

using namespace win16;

namespace {

// One line's links and where its text is, less the document's end mark on the last line.
struct LineText {
    bool ok = false;
    uint16_t nextBlock = 0, nextOffset = 0, prevBlock = 0, prevOffset = 0;
    MemHandle text = 0;
    int32_t size = 0;
};

// Line records stay in memory as a cursor keeps them; the text passes: a segment of text read back
// for the walk is among the first to leave again, and the bytes of a line stay valid until the text
// of a line in another segment is read or the reader goes.
class LineReader {
public:
    LineReader(const FitContext& w) : lines_(w.heap, w.doc->hglbLineTable, LineCursor::ToRead{}), text_(w.heap) {}

    LineText Read(uint32_t pos) {
        LineText out;
        const LineRecord* line = lines_.At(PosBlock(pos), PosOffset(pos));
        if (!line) return out;
        out.ok = true;
        out.nextBlock = line->wNextBlock;
        out.nextOffset = line->wNextOffset;
        out.prevBlock = line->wPrevBlock;
        out.prevOffset = line->wPrevOffset;
        if (line->mhText && line->UsedLen) {
            out.text = line->mhText;
            out.size = pos == 0 ? line->UsedLen - 1 : line->UsedLen;
        }
        return out;
    }
    // Null when the text cannot be had.
    const uint8_t* Bytes(const LineText& line) { return line.text ? text_.Read(line.text) : nullptr; }

private:
    LineCursor lines_;
    PassingReader text_;
};

struct Hit {
    uint32_t line;
    uint16_t column;
};

// The stretches of lines still to be searched forward, from the text of one segment, each after the
// one before, so that they are searched as one piece.
class PendingLines {
public:
    explicit PendingLines(const ForwardSearch& forward) : forward_(forward) {}
    // Whether a line's stretch in the segment may join; else the ones pending are searched first.
    bool Takes(uint16_t segment) const { return count_ == 0 || (segment == segment_ && count_ < kMost); }
    bool Follows(const uint8_t* first) const { return count_ == 0 || first >= stretches_[count_ - 1].end; }
    void Add(uint16_t segment, const SearchStretch& s, uint32_t number) {
        segment_ = segment;
        stretches_[count_] = s;
        numbers_[count_++] = number;
    }
    bool Search(Hit* hit) {
        size_t which = 0;
        const uint8_t* at = count_ ? forward_.FindAmong(stretches_, count_, &which) : nullptr;
        if (at) *hit = {numbers_[which], static_cast<uint16_t>(at - stretches_[which].line)};
        count_ = 0;
        return at != nullptr;
    }

private:
    static constexpr size_t kMost = 256;
    const ForwardSearch& forward_;
    SearchStretch stretches_[kMost];
    uint32_t numbers_[kMost];
    size_t count_ = 0;
    uint16_t segment_ = 0;
};

// Walks the lines from the start line on, searching [from, to) of the first one and every later
// line whole; to < 0 means the line's end.
bool Walk(const FitContext& w, FormatState* fs, bool backward, uint32_t pos, uint32_t number, int32_t from,
          int32_t to, const char* text, bool whole, Hit* hit) {
    LineReader lines(w);
    const ForwardSearch forward(fs, text, whole);
    PendingLines pending(forward);
    const uint32_t lineCount = w.es->dwLineCount;
    for (uint32_t guard = 0; guard <= lineCount; ++guard) {
        const LineText line = lines.Read(pos);
        if (!line.ok) return !backward && pending.Search(hit);
        const int32_t size = line.size;
        const int32_t a = std::min(from, size), b = to < 0 ? size : std::min(to, size);
        if (a < b && backward) {
            if (const uint8_t* base = lines.Bytes(line)) {
                const uint8_t* at = SearchBackward(fs, SearchStretch{base, base + a, base + b}, text, whole);
                if (at) {
                    *hit = {number, static_cast<uint16_t>(at - base)};
                    return true;
                }
            }
        } else if (a < b) {
            const auto segment = static_cast<uint16_t>(HIWORD(line.text));
            // What is pending is searched before another segment's text is read, which may let
            // go of the segment that holds it.
            if (!pending.Takes(segment) && pending.Search(hit)) return true;
            if (const uint8_t* base = lines.Bytes(line)) {
                if (!pending.Follows(base + a) && pending.Search(hit)) return true;
                pending.Add(segment, SearchStretch{base, base + a, base + b}, number);
            }
        }
        if (backward) {
            if (number == 0) return false;
            pos = PackPos(line.prevBlock, line.prevOffset);
            --number;
        } else {
            if (pos == 0) return pending.Search(hit);
            pos = PackPos(line.nextBlock, line.nextOffset);
            ++number;
        }
        from = 0;
        to = -1;
    }
    return !backward && pending.Search(hit);
}

bool IsSelected(const EditState* es, const Selection* sel, const Hit& hit, uint16_t length) {
    if (!(es->wStateFlags & SF_SELECTION) || !length) return false;
    const bool aFirst = sel->dwLineA == hit.line && sel->wColumnA == hit.column;
    const bool bFirst = sel->dwLineB == hit.line && sel->wColumnB == hit.column;
    return (aFirst && sel->dwLineB == hit.line && sel->wColumnB == hit.column + length) ||
           (bFirst && sel->dwLineA == hit.line && sel->wColumnA == hit.column + length);
}

} // namespace

int16_t FindText(const FitContext& w, FormatState* fs, uint16_t options, const char* text) {
    EditState* es = w.es;
    if ((es->wStateFlags & SF_FIELDEDITOR) || (es->wOptionFlags & OF_NOEDITS) || !text) return 0;
    const bool backward = options & FT_BACKWARD, fresh = options & FT_NEWSEARCH;
    if (fresh && !CompileSearchPattern(fs, text, (options & FT_IGNORECASE) ? 1 : 0, backward ? 1 : 0))
        return 2;
    if (!fresh && fs->wPatternCount == 0) return 2;
    const bool fromCaret = (options & FT_FROMCARET) || !fresh;
    const uint32_t caretPos = CaretLinePos(es);
    uint32_t pos = caretPos, number = es->dwCaretLine;
    int32_t from = 0, to = -1;
    if (!backward && fromCaret) {
        from = es->wCaretColumn;
        if (!fresh) from += text[0] == '*' ? 2 : 1;
    } else if (!backward) {
        LineCursor lines(w.heap, w.doc->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* last = lines.At(0, 0);
        if (!last) return 0;
        pos = PackPos(last->wNextBlock, last->wNextOffset);
        number = 0;
    } else if (fromCaret) {
        to = es->wCaretColumn;
    } else {
        pos = 0;
        number = es->dwLineCount ? es->dwLineCount - 1 : 0;
    }
    const bool whole = (options & FT_WHOLEWORDS) != 0;
    Hit hit{};
    if (!Walk(w, fs, backward, pos, number, from, to, text, whole, &hit)) return 0;
    // A match that is the selection already (a replacement was refused) is passed over, so that
    // a find-replace loop moves on instead of finding it for ever.
    if (!backward && fromCaret && hit.line == number && IsSelected(es, w.sel, hit, fs->wFoundLength) &&
        !Walk(w, fs, false, pos, number, hit.column + 1, -1, text, whole, &hit))
        return 0;
    fs->dwFoundLine = hit.line;
    fs->wFoundColumn = hit.column;
    if (es->wStateFlags & (SF_SELECTION | SF_OBJECTSELECTED)) {
        es->wStateFlags &= static_cast<uint16_t>(~SF_OBJECTSELECTED);
        SetSelectionActive(es, w.sel, 0);
        RefreshView(w.hwnd, es, 0);
    }
    SelectRange(w.hwnd, w.doc, es, w.heap, w.sel, const_cast<PageSetup*>(w.ps), hit.column, hit.line);
    SetSelection(w, static_cast<int16_t>(fs->wFoundLength), 0);
    return 1;
}

LRESULT OnFind(HWND hwnd, EngineBlock* b, WPARAM wParam, LPARAM lParam) {
    const int16_t result = FindText(WorkerOf(hwnd, b), &b->format, static_cast<uint16_t>(wParam),
                                    reinterpret_cast<const char*>(lParam));
    if (b->edit.hwndPreview) SendMessage(b->edit.hwndPreview, PREVIEW_REFRESH, 0, 0);
    return result;
}

} // namespace kw::rtc
