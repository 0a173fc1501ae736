/*
 * Builds the documents that store tests work on and reads them back. Lines form a ring in which
 * position (0, 0) is the closing line: AppendLine inserts in front of it, and Walk starts from its
 * next link and ends on it. StoreTest creates the block, the heap and the line store in SetUp and
 * then binds the builder to them, so the builder can be used from then until TearDown. Lines are
 * passed around as packed block and offset positions, not as pointers.
 */
#pragma once
// A document store without a window (an EngineBlock with an open memory manager and the line
// store of a fresh view), and helpers that build lines and print their runs.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "richtext/store/engine_block.h"
#include "richtext/store/line_store.h"
#include "richtext/store/store_cursor.h"
#include "testkit/desktop.h"

namespace kw::rtc::test {

// The defaults give one byte of text. attr goes to the run itself for text and to the object
// record for object runs, where font and color are not used.
struct RunSpec {
    uint16_t kind = RK_TEXT;
    uint16_t length = 1;
    uint8_t attr = 0;
    uint16_t font = 0;
    uint8_t color = 0;
};

// Builds lines and runs in a document store and prints them back.
class DocBuilder {
public:
    // Keeps plain pointers and owns nothing, so it has to be called again when the store is built
    // anew, as SetUp does.
    void Bind(DocContext* doc, EditState* es, MemoryManager* heap) {
        doc_ = doc;
        es_ = es;
        heap_ = heap;
    }

    // A new line in front of the last line; its text is `text` (code bytes included) and its
    // runs are given by kind and length. Object runs get a zeroed 36-byte record with the attribute in its
    // first byte.
    uint32_t AppendLine(const std::string& text, const std::vector<RunSpec>& runs, uint16_t height = 10,
                        uint16_t flags = LF_VISIBLE | LF_HARDEND) {
        uint16_t prevBlock = 0, prevOffset = 0;
        {
            // The neighbours are copied out and the cursor closed before the insert, so nothing
            // here points into the line table while it changes.
            LineCursor lines(heap_, doc_->hglbLineTable);
            const LineRecord* last = lines.At(0, 0);
            prevBlock = last->wPrevBlock;
            prevOffset = last->wPrevOffset;
        }
        uint16_t b = 0, o = 0;
        EXPECT_EQ(InsertLineRecord(0, doc_, es_, heap_, PackPos(prevBlock, prevOffset), 0, 0, &b, &o), 1);
        ++es_->dwLineCount;
        LineRecord* line = LockLineRecord(doc_, heap_, b, o);
        line->UsedLen = static_cast<uint16_t>(text.size());
        // Ascent and descent add up to the height exactly: 10 gives 8 and 2.
        line->wAscent = static_cast<uint16_t>(height - height / 4);
        line->wDescent = static_cast<uint16_t>(height / 4);
        line->fLineFlags = flags;
        if (!text.empty()) {
            line->mhText = GrowBlock16(0, doc_, heap_, 0, static_cast<uint32_t>(text.size()));
            auto* bytes = static_cast<char*>(LockBlock(heap_, line->mhText));
            std::memcpy(bytes, text.data(), text.size());
            UnlockBlock(heap_, line->mhText);
        }
        // The line has to stay locked up to here, because SetRuns passes its pointer on to the run
        // inserts.
        SetRuns(line, runs);
        UnlockLineRecord(doc_, heap_, b);
        return PackPos(b, o);
    }

    void SetRuns(LineRecord* line, const std::vector<RunSpec>& runs) {
        uint16_t rb = 0, ro = 0;
        bool first = true;
        for (const RunSpec& spec : runs) {
            uint16_t nb = 0, no = 0;
            // rb and ro name the run inserted last, so the new run goes in behind it; (0, 0) with
            // first set starts the line. A failed ASSERT leaves SetRuns but not AppendLine.
            ASSERT_EQ(InsertRunRecord(0, doc_, es_, heap_, line, PackPos(rb, ro), rb, ro, &nb, &no, first),
                      1);
            TextRun* run = LockRunRecord(doc_, heap_, nb, no);
            run->wKind = spec.kind;
            run->wStyleLen = spec.length;
            if (IsObjectKind(spec.kind)) {
                run->mhObject = AllocBlock(heap_, 36);
                auto* rec = static_cast<uint8_t*>(LockBlock(heap_, run->mhObject));
                std::memset(rec, 0, 36);
                rec[0] = spec.attr;
                UnlockBlock(heap_, run->mhObject);
            } else {
                run->bAttr = spec.attr;
                run->bColor = spec.color;
                run->wFont = spec.font;
            }
            UnlockRunRecord(doc_, heap_, nb);
            rb = nb;
            ro = no;
            first = false;
        }
    }

    // The runs of a line as "kind:length" items, "/attr" added when the attribute is not 0.
    std::string Runs(uint32_t pos) {
        std::string out;
        LineCursor lines(heap_, doc_->hglbLineTable);
        const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
        RunCursor runs(heap_, doc_->hglbRunTable);
        uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset;
        // A zero offset ends the chain, whatever the block number.
        while (o != 0) {
            const TextRun* run = runs.At(b, o);
            if (!out.empty()) out += ' ';
            out += std::to_string(run->wKind) + ":" + std::to_string(run->wStyleLen);
            const uint8_t attr = IsObjectKind(run->wKind) ? 0 : run->bAttr;
            if (attr) out += "/" + std::to_string(attr);
            b = run->wNextBlock;
            o = run->wNextOffset;
        }
        return out;
    }

    // Line positions from the first line to the last.
    std::vector<uint32_t> Walk() {
        std::vector<uint32_t> out;
        LineCursor lines(heap_, doc_->hglbLineTable, LineCursor::ToRead{});
        const LineRecord* last = lines.At(0, 0);
        uint16_t b = last->wNextBlock, o = last->wNextOffset;
        for (;;) {
            // Pushed before the test, so the result ends with the closing line at (0, 0) and is
            // not empty.
            out.push_back(PackPos(b, o));
            if (b == 0 && o == 0) break;
            const LineRecord* line = lines.At(b, o);
            b = line->wNextBlock;
            o = line->wNextOffset;
        }
        return out;
    }

    // The object record of the n-th run of a line.
    MemHandle ObjectOf(uint32_t pos, int index) {
        LineCursor lines(heap_, doc_->hglbLineTable);
        const LineRecord* line = lines.At(PosBlock(pos), PosOffset(pos));
        RunCursor runs(heap_, doc_->hglbRunTable);
        const TextRun* run = runs.At(line->wFirstRunBlock, line->wFirstRunOffset);
        // The index counts from 0 and must be below the number of runs, as the walk does not look
        // for the end of the chain.
        for (int i = 0; i < index; ++i) run = runs.At(run->wNextBlock, run->wNextOffset);
        return run->mhObject;
    }

    // Returns a copy, which does not follow later changes to the line.
    LineRecord Line(uint32_t pos) {
        LineCursor lines(heap_, doc_->hglbLineTable, LineCursor::ToRead{});
        return *lines.At(PosBlock(pos), PosOffset(pos));
    }

    void PutCaret(uint32_t pos, uint16_t column = 0, uint32_t lineNumber = 0) {
        es_->wCaretLineBlock = PosBlock(pos);
        es_->wCaretLineOffset = PosOffset(pos);
        es_->wCaretColumn = column;
        es_->dwCaretLine = lineNumber;
    }

private:
    DocContext* doc_ = nullptr;
    EditState* es_ = nullptr;
    MemoryManager* heap_ = nullptr;
};

class StoreTest : public kw::test::Desktop, public DocBuilder {
protected:
    // The heap has to be open before the line store is created in it, and Bind comes last. A new
    // EngineBlock on each call lets a test call TearDown and SetUp to start over.
    void SetUp() override {
        Desktop::SetUp();
        block_ = std::make_unique<EngineBlock>();
        es()->lpHeap = heap();
        es()->wFillChar = 0xA4;
        ASSERT_EQ(OpenSwapFile(0, heap(), kSegmentData), 1);
        ASSERT_EQ(CreateLineStore(0, doc(), es(), heap()), 1);
        Bind(doc(), es(), heap());
    }
    // Undoes SetUp backwards: the line store goes while its heap still works, then the remaining
    // blocks, then the desktop.
    void TearDown() override {
        FreeLineStore(doc(), es());
        ReleaseAllBlocks(heap());
        Desktop::TearDown();
    }

    EditState* es() { return &block_->edit; }
    DocContext* doc() { return &block_->doc; }
    MemoryManager* heap() { return &block_->heap; }
    EngineBlock* block() { return block_.get(); }

private:
    std::unique_ptr<EngineBlock> block_;
};

} // namespace kw::rtc::test
