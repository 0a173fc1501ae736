/*
 * Walks an engine's store in two ways: StoreFault looks for damage, and DocumentState writes the
 * content as a string for comparing. Both start at the line record at block 0, offset 0, which is
 * the last line, and follow its next link round to the first. StoreFault has the block summaries
 * checked first, then hands each line with its locked text to RunFault, and stops at the first
 * fault because later links may depend on it. DocumentState gathers bytes and runs until a
 * paragraph ends, so documents that differ only in where lines wrap give equal strings.
 */
#pragma once
// What is wrong with an engine window's store, as a sentence, or an empty string: the line chain
// and its count, the caret's line record and number, the runs that cover each line's bytes, the
// rulers and objects the lines hang on to, and the summaries of the line blocks. The check only
// reads, so the summaries it leaves standing are the ones the next step finds.
#include <set>
#include <string>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/line_summary.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/store_cursor.h"

namespace kw::rtc::test {

// Follows one line's run chain alongside its bytes and returns the first fault, or an empty
// string. The caller keeps the text locked during the call. Without text, each byte counts as 0,
// so a tab, picture or field run over it is reported.
inline std::string RunFault(MemoryManager* heap, const DocContext* doc, const LineRecord& line,
                            const uint8_t* text) {
    RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
    uint16_t b = line.wFirstRunBlock, o = line.wFirstRunOffset;
    // Offset 0 means no run, whatever the block number says, and also ends the chain below. Even a
    // line without bytes must have one run.
    if (o == 0) return "a line has no run";
    uint32_t covered = 0, count = 0;
    while (o != 0) {
        const TextRun* run = runs.At(b, o);
        if (!run) return "a run link names no run";
        // Without this bound, runs linked in a ring would keep the walk going for ever.
        if (++count > 65536u) return "the runs of a line go round in a circle";
        // A run of length 0 may stand only as the sole run of a line without bytes. The same run
        // with a neighbour, or on a line that has text, is a fault.
        if (run->wStyleLen == 0 && !(count == 1 && run->wNextOffset == 0 && line.UsedLen == 0))
            return "a run is empty beside others";
        // The second bound keeps a run that claims too much from reading past the text. The excess
        // still counts in covered and is reported after the loop.
        for (uint32_t i = covered; i < covered + run->wStyleLen && i < line.UsedLen; ++i) {
            const uint8_t c = text ? text[i] : 0;
            // The check works in both directions: object runs need their code byte beneath them,
            // and text runs must not lie over one. It leans on the order of the RK_ values, so the
            // place of a new kind in that numbering decides which tests it meets.
            const bool codeRun = run->wKind == RK_TAB || run->wKind >= RK_LINE;
            if (run->wKind == RK_TAB && c != 9) return "a tab run over a byte that is no tab";
            if (run->wKind == RK_PICTURE && c != 4) return "a picture run over a byte that is no picture";
            if (run->wKind >= RK_FIELD && c != 1) return "a field run over a byte that is no field";
            if (!codeRun && (c == 1 || c == 4 || c == 6 || c == 9)) return "a text run over an object code";
        }
        if ((run->wKind == RK_TAB || run->wKind >= RK_LINE) && run->wStyleLen != 1)
            return "an object run is not one byte long";
        // Tabs are left out here: they are one byte long like the objects but need no record.
        if (run->wKind >= RK_LINE && !run->mhObject) return "an object run has no record";
        covered += run->wStyleLen;
        b = run->wNextBlock;
        o = run->wNextOffset;
    }
    // For a line of 5 bytes, runs of 2 and 3 pass. Runs of 2 and 2 leave a byte without format,
    // and 2 and 4 claim one too many.
    if (covered != line.UsedLen) return "the runs do not cover the line";
    return {};
}

inline std::string StoreFault(EngineBlock* block) {
    const EditState& es = block->edit;
    MemoryManager* heap = es.lpHeap;
    const DocContext* doc = &block->doc;
    if (std::string fault = LineSummaryFault(&block->doc, heap); !fault.empty()) return fault;
    LineCursor lines(heap, doc->hglbLineTable, LineCursor::ToRead{});
    // The position of the line just left, which the next line's back link must name. It starts at
    // 0:0 because the chain is a ring: the line before the first is the last.
    uint16_t block0 = 0, offset0 = 0;
    const LineRecord* line = lines.At(0, 0);
    if (!line) return "there is no last line";
    uint32_t n = 0;
    bool caretSeen = false;
    // A ruler belongs to one paragraph: a change or undo there frees it.
    std::set<MemHandle> earlierRulers, paragraphRulers;
    for (;;) {
        const uint16_t nb = line->wNextBlock, no = line->wNextOffset;
        const LineRecord* next = lines.At(nb, no);
        if (!next) return "a next link names no line";
        if (next->wPrevBlock != block0 || next->wPrevOffset != offset0) return "a back link is wrong";
        if (nb == es.wCaretLineBlock && no == es.wCaretLineOffset) {
            caretSeen = true;
            // Here n is still the zero-based number of this line, as it is raised only below.
            // Counting earlier would put the caret check off by one.
            if (n != es.dwCaretLine)
                return "the caret's line number is " + std::to_string(es.dwCaretLine) + ", not " +
                       std::to_string(n);
        }
        // This also bounds the walk: with three lines counted, reaching a fourth ends it, even in
        // a chain that never comes back to 0:0.
        if (++n > es.dwLineCount) return "more lines than counted";
        const std::string where = " (line " + std::to_string(n - 1) + ")";
        if (next->UsedLen && !next->mhText) return "a line has bytes and no text" + where;
        const uint8_t* text =
            next->mhText ? static_cast<const uint8_t*>(LockBlockToRead(heap, next->mhText)) : nullptr;
        std::string fault = RunFault(heap, doc, *next, text);
        // The text is unlocked before a fault is returned, so a damaged line leaves no lock
        // behind.
        if (next->mhText) UnlockBlock(heap, next->mhText);
        if (!fault.empty()) return fault + where;
        if (next->fLineFlags & LF_RULER) {
            if (!next->mhRuler) return "a ruler line has no ruler" + where;
            const auto* ruler = static_cast<const uint8_t*>(LockBlockToRead(heap, next->mhRuler));
            if (!ruler) return "a ruler cannot be locked" + where;
            // The ruler starts with its entry count, low byte first, and each entry takes ten
            // bytes. A count of 3 needs 2 + 30 = 32 bytes; a larger block is accepted.
            const uint16_t entries = static_cast<uint16_t>(ruler[0] | ruler[1] << 8);
            // The size is asked for through the locked pointer, so this must come before the
            // unlock.
            const uint32_t bytes = LockedBlockBytes(ruler);
            UnlockBlock(heap, next->mhRuler);
            if (bytes < 2u + 10u * entries) return "a ruler is cut short" + where;
        }
        const MemHandle ruler = (next->fLineFlags & LF_RULER) ? next->mhRuler : 0;
        // Lines of one paragraph may share a ruler. Its handles are therefore gathered apart and
        // count as earlier only once the paragraph has ended.
        if (ruler && earlierRulers.count(ruler)) return "a ruler is shared with an earlier paragraph" + where;
        if (ruler) paragraphRulers.insert(ruler);
        // A line with both flags is a break inside a paragraph, so the rulers seen so far still
        // belong to the current one.
        if ((next->fLineFlags & LF_HARDEND) && !(next->fLineFlags & LF_SOFTEND)) {
            earlierRulers.insert(paragraphRulers.begin(), paragraphRulers.end());
            paragraphRulers.clear();
        }
        if (nb == 0 && no == 0) {
            if (next->UsedLen == 0) return "the last line has lost its end mark";
            break;
        }
        block0 = nb;
        offset0 = no;
        line = next;
    }
    // Too many lines were caught during the walk. This catches a chain that reached the last line
    // too soon.
    if (n < es.dwLineCount) return "fewer lines than counted";
    if (!caretSeen) return "the caret is on no line of the chain";
    return {};
}

// The document as its paragraphs hold it, whatever the lines its layout broke them into: each
// paragraph's bytes with their runs (equal neighbours joined across wrapped line ends), its
// format bits and its ruler. A line break inside a paragraph shows as "\v", a paragraph end as
// "\n".
inline std::string DocumentState(EngineBlock* block) {
    const EditState& es = block->edit;
    MemoryManager* heap = es.lpHeap;
    const DocContext* doc = &block->doc;
    LineCursor lines(heap, doc->hglbLineTable);
    RunCursor runs(heap, doc->hglbRunTable);
    std::string out, bytes, styles;
    std::string lastStyle;
    uint32_t lastLength = 0;
    // Writes the gathered run as style:length and starts afresh. An empty style means nothing is
    // gathered, so a second call in a row adds nothing.
    auto flushRun = [&] {
        if (!lastStyle.empty()) styles += lastStyle + ":" + std::to_string(lastLength) + " ";
        lastStyle.clear();
        lastLength = 0;
    };
    const LineRecord* last = lines.At(0, 0);
    uint16_t b = last ? last->wNextBlock : 0, o = last ? last->wNextOffset : 0;
    // The guard allows one round more than the line count, so a chain that does not close ends
    // with the text gathered so far instead of looping. Without a last line the result is empty.
    for (uint32_t guard = 0; last && guard <= es.dwLineCount; ++guard) {
        const LineRecord* line = lines.At(b, o);
        if (!line) break;
        if (line->mhText && line->UsedLen) {
            const auto* t = static_cast<const char*>(LockBlock(heap, line->mhText));
            bytes.append(t, line->UsedLen);
            UnlockBlock(heap, line->mhText);
        }
        for (uint16_t rb = line->wFirstRunBlock, ro = line->wFirstRunOffset; ro != 0;) {
            const TextRun* run = runs.At(rb, ro);
            if (!run) break;
            std::string style = std::to_string(run->wKind);
            // From RK_LINE up the kind alone is written, so font, attributes and colour of such
            // runs do not take part in a comparison.
            if (run->wKind < RK_LINE)
                style += "/" + std::to_string(run->bAttr) + "/" + std::to_string(run->wFont) + "/" +
                         std::to_string(run->bColor);
            // Neighbours in one style are joined, so 3 and 4 bytes give one entry of 7. Tabs and
            // objects are kept apart: two tabs side by side stay two entries of length 1.
            if (style != lastStyle || run->wKind == RK_TAB || run->wKind >= RK_LINE) flushRun();
            if (run->wStyleLen) {
                lastStyle = style;
                lastLength += run->wStyleLen;
            }
            rb = run->wNextBlock;
            ro = run->wNextOffset;
        }
        const bool lastLine = b == 0 && o == 0;
        // A line that merely wrapped passes by here, and its bytes and runs stay gathered: "ab "
        // and "cd" on two lines come out as "ab cd".
        if ((line->fLineFlags & LF_HARDEND) || lastLine) {
            flushRun();
            out += std::to_string(line->fLineFlags & (LF_ALIGNMASK | LF_SPACINGMASK | LF_PROTECTED)) + "[" +
                   styles + "]";
            // The ruler is taken from the line that ends the paragraph, not from each line in it.
            if ((line->fLineFlags & LF_RULER) && line->mhRuler) {
                const auto* r = static_cast<const uint8_t*>(LockBlock(heap, line->mhRuler));
                out += "{";
                for (uint32_t i = 0; i < 2u + 10u * r[0]; ++i) out += std::to_string(r[i]) + ",";
                out += "}";
                UnlockBlock(heap, line->mhRuler);
            }
            // The last line gets no mark of its own, since its end byte is already among the
            // bytes.
            out += bytes + (lastLine ? "" : (line->fLineFlags & LF_SOFTEND) ? "\v" : "\n");
            bytes.clear();
            styles.clear();
        }
        if (lastLine) break;
        b = line->wNextBlock;
        o = line->wNextOffset;
    }
    return out;
}

} // namespace kw::rtc::test
