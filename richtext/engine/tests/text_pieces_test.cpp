// Pieces of text in their own formats put in together leave the store, the caret and the undo
// list as putting them in one at a time does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "edit_fixture.h"
#include "richtext/engine/typing.h"
#include "richtext/store/char_format.h"
#include "richtext/store/font_table.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

struct Piece {
    std::string text;
    int format; // index into the fixture's formats
};

class TextPiecesTest : public EngineDesk {
protected:
    struct Format {
        uint16_t font;
        uint8_t attr, colour;
    };

    // An engine with undo holding `text`, its caret at (line, column), and the formats it knows.
    HWND Prepared(const std::string& text, uint32_t line, uint16_t column, bool select, bool wrap, bool told,
                  std::vector<Format>* formats) {
        const HWND hwnd = Create(VXS_UNDO);
        EXPECT_NE(hwnd, 0);
        SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        BlockView v(hwnd);
        EditState& es = v.es();
        FontTable* table = FontTableOf(&v->doc);
        formats->clear();
        struct Shape {
            int16_t size;
            uint8_t style;
        };
        for (const Shape& shape : {Shape{40, 0}, Shape{48, FS_BOLD}, Shape{80, FS_ITALIC}}) {
            const int16_t size = shape.size;
            const uint8_t style = shape.style;
            FontRecord record{};
            record.nSize = static_cast<int16_t>(size);
            record.lf.lfHeight = static_cast<int16_t>(size);
            record.lf.lfWeight = (style & FS_BOLD) ? FW_BOLD : FW_NORMAL;
            record.lf.lfItalic = (style & FS_ITALIC) ? 1 : 0;
            std::strcpy(record.lf.lfFaceName, "Arial");
            const int16_t font =
                FindOrAddFont(&record, static_cast<uint8_t>(style), kSizeQuarterPoints, table);
            EXPECT_GE(font, 0);
            formats->push_back(Format{static_cast<uint16_t>(font), style, 0});
        }
        formats->push_back(
            Format{formats->front().font, 0, static_cast<uint8_t>(es.wColorCount > 1 ? 1 : 0)});
        // The format the text was set in.
        formats->push_back(Format{es.wCaretFont, es.bCaretAttr, es.bCaretColor});
        // Raised and lowered in the tall font.
        formats->push_back(Format{(*formats)[2].font, static_cast<uint8_t>(FS_ITALIC | FS_SUPERSCRIPT), 0});
        formats->push_back(Format{(*formats)[2].font, static_cast<uint8_t>(FS_ITALIC | FS_SUBSCRIPT), 0});
        SendMessage(hwnd, VXM_CLEARUNDO, 0, 0);
        if (select) SendMessage(hwnd, VXM_SELECTALL, 0, 0);
        if (!wrap) es.wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        // Told: the first piece tells the parent of the change.
        es.wStateFlags =
            static_cast<uint16_t>(told ? es.wStateFlags & ~SF_MODIFIED : es.wStateFlags | SF_MODIFIED);
        es.wOptionFlags = static_cast<uint16_t>(told ? es.wOptionFlags | OF_NOTIFY : es.wOptionFlags);
        es.wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
        if (!select) {
            // Down to the line, then along it.
            es.wCaretColumn = 0;
            while (es.dwCaretLine < line) {
                LineRecord* l = LockLineRecord(&v->doc, es.lpHeap, es.wCaretLineBlock, es.wCaretLineOffset);
                EXPECT_NE(l, nullptr);
                if (!l) break;
                const uint16_t nb = l->wNextBlock, no = l->wNextOffset;
                UnlockLineRecord(&v->doc, es.lpHeap, es.wCaretLineBlock);
                es.wCaretLineBlock = nb;
                es.wCaretLineOffset = no;
                ++es.dwCaretLine;
            }
            es.wCaretColumn = column;
        }
        return hwnd;
    }

    // Each step of the undo list taken back in turn, with the store after it.
    static std::vector<std::string> UndoTrail(HWND hwnd) {
        std::vector<std::string> trail{Dump(hwnd)};
        for (int i = 0; i < 400 && SendMessage(hwnd, VXM_CANUNDO, 0, 0); ++i) {
            trail.push_back(std::to_string(static_cast<int16_t>(SendMessage(hwnd, VXM_GETUNDOKIND, 0, 0))));
            SendMessage(hwnd, VXM_UNDO, 0, 0);
            trail.push_back(Dump(hwnd));
        }
        return trail;
    }

    std::vector<WORD> CodesOf(HWND hwnd) {
        std::vector<WORD> codes;
        for (const auto& r : parent().notifications())
            if (r.control() == hwnd) codes.push_back(r.code());
        return codes;
    }

    // Each line's ascent and descent, and the document's height.
    static std::string Heights(HWND hwnd) {
        BlockView v(hwnd);
        std::string out;
        ForEachLine(&v->doc, v.es().lpHeap, [&](LineRecord* line) {
            out += std::to_string(line->wAscent) + '+' + std::to_string(line->wDescent) + ' ';
        });
        return out + "= " + std::to_string(Int64Value(v.es().qwDocHeight));
    }

    // The pieces put in one at a time, each in its format, as a caller without turns puts them,
    // with GlobalAlloc failing from the fault on when one is given; the answers, and in *turn the
    // same pieces for one turn.
    static std::vector<int16_t> PutOneByOne(HWND hwnd, const std::vector<Format>& formats,
                                            const std::vector<Piece>& pieces, std::vector<TextPiece>* turn,
                                            const ext::FaultSpec* fault = nullptr) {
        BlockView v(hwnd);
        const FitContext w = WorkerOf(hwnd, v.get());
        std::vector<int16_t> answers;
        if (fault) ext::ArmFault(ext::FaultPoint::GlobalAlloc, *fault);
        for (const Piece& p : pieces) {
            const Format& f = formats[static_cast<size_t>(p.format)];
            v.es().wCaretFont = f.font;
            v.es().bCaretAttr = f.attr;
            v.es().bCaretColor = f.colour;
            answers.push_back(InsertTextUnsettled(w, p.text.data(), static_cast<uint32_t>(p.text.size()), 1));
            if (turn)
                turn->push_back(
                    {p.text.data(), static_cast<uint16_t>(p.text.size()), f.font, f.attr, f.colour});
        }
        ext::DisarmAllFaults();
        SettleCaret(w);
        return answers;
    }

    static int16_t PutInTurns(HWND hwnd, const std::vector<TextPiece>& pieces,
                              const ext::FaultSpec* fault = nullptr) {
        BlockView v(hwnd);
        const FitContext w = WorkerOf(hwnd, v.get());
        if (fault) ext::ArmFault(ext::FaultPoint::GlobalAlloc, *fault);
        const int16_t all = InsertPiecesUnsettled(w, pieces.data(), pieces.size(), 1);
        ext::DisarmAllFaults();
        SettleCaret(w);
        return all;
    }

    // Two windows alike after their pieces went in, one in turns and one piece at a time, undo
    // taking back the same steps in both; both go.
    void ExpectAsOneByOne(HWND together, HWND alone) {
        EXPECT_EQ(Inconsistency(together), "");
        EXPECT_EQ(Dump(together), Dump(alone));
        EXPECT_EQ(RunPlaces(together), RunPlaces(alone));
        EXPECT_EQ(Caret(together), Caret(alone));
        EXPECT_EQ(Heights(together), Heights(alone));
        EXPECT_EQ(CodesOf(together), CodesOf(alone));
        EXPECT_EQ(UndoTrail(together), UndoTrail(alone));
        DestroyWindow(alone);
        DestroyWindow(together);
    }

    // Where each line's runs lie, in their order: slots taken together lie where single takes put them.
    static std::string RunPlaces(HWND hwnd) {
        BlockView v(hwnd);
        DocContext* doc = &v->doc;
        std::string out;
        ForEachLine(doc, v.es().lpHeap, [&](LineRecord* line) {
            RunCursor runs(v.es().lpHeap, doc->hglbRunTable);
            for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
                out += std::to_string(b) + ':' + std::to_string(o) + ' ';
                const TextRun* r = runs.At(b, o);
                if (!r) break;
                b = r->wNextBlock;
                o = r->wNextOffset;
            }
            out += '\n';
        });
        return out;
    }

    static std::string Caret(HWND hwnd) {
        BlockView v(hwnd);
        const EditState& es = v.es();
        return std::to_string(es.dwCaretLine) + ':' + std::to_string(es.wCaretColumn) + " f" +
               std::to_string(es.wCaretFont) + " a" + std::to_string(es.bCaretAttr) + " c" +
               std::to_string(es.bCaretColor) + " x" + std::to_string(es.dwCaretX);
    }
};

TEST_F(TextPiecesTest, TogetherAsOneByOne) {
    const std::string longText(16400, 'w');
    struct Case {
        const char* name;
        std::string text;
        uint32_t line;
        uint16_t column;
        bool select, wrap;
        std::vector<Piece> pieces;
    } cases[] = {
        {"formats changing at the end mark",
         "",
         0,
         0,
         false,
         false,
         {{"one ", 1}, {"two ", 0}, {"three", 1}, {" four", 2}, {"five", 3}}},
        {"one format throughout", "", 0, 0, false, false, {{"a", 0}, {"b", 0}, {"c", 0}}},
        {"back to an earlier format", "", 0, 0, false, false, {{"a", 1}, {"b", 0}, {"c", 1}, {"d", 1}}},
        {"inside a line's text",
         "abcdef\r\nghi",
         0,
         3,
         false,
         false,
         {{"X", 1}, {"Y", 1}, {"Z", 2}, {"W", 0}}},
        {"at a line's start", "abc\r\ndef", 1, 0, false, false, {{"X", 1}, {"Y", 0}, {"Z", 2}}},
        {"a piece past the longest line",
         "abc",
         0,
         3,
         false,
         false,
         {{"x", 1}, {longText, 2}, {"y", 0}, {"z", 1}}},
        {"over a selection", "abc def", 0, 0, true, false, {{"x", 1}, {"y", 2}}},
        {"with wrapping", "abc", 0, 3, false, true, {{"x", 1}, {" lorem ipsum dolor sit amet", 2}, {"z", 0}}},
        {"joining the text after, then inside it",
         "abcdef\r\nghi",
         0,
         3,
         false,
         false,
         {{"X", 1}, {"Y", 2}, {"Z", 4}, {"W", 1}, {"V", 1}}},
        {"joining the text before, then in formats of its own",
         "abcdef",
         0,
         6,
         false,
         false,
         {{"X", 4}, {"Y", 4}, {"Z", 2}, {"W", 1}, {"V", 2}}},
        {"after a format taller than the line's, one lower",
         "abc",
         0,
         3,
         false,
         false,
         {{"x", 2}, {"y", 0}, {"z", 2}, {"w", 3}}},
        {"many pieces in formats by turns", "abc\r\ndef", 1, 2, false, false,
         [] {
             std::vector<Piece> many;
             for (int i = 0; i < 1500; ++i)
                 many.push_back({std::string(1 + i % 3, static_cast<char>('a' + i % 26)), (i * 7) % 5});
             return many;
         }()},
        {"raised and lowered in one font",
         "abc",
         0,
         3,
         false,
         false,
         {{"x", 2}, {"y", 5}, {"z", 2}, {"w", 6}, {"v", 5}, {"u", 2}}},
        {"fresh runs filling two run blocks and going on in a third", "abc", 0, 3, false, false,
         [] {
             std::vector<Piece> many;
             for (int i = 0; i < 2 * kRunSlots + 100; ++i) many.push_back({"x", 1 + i % 2});
             return many;
         }()},
    };
    for (const Case& c : cases)
        for (const bool told : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (told ? ", told" : ""));
            std::vector<Format> formats;
            const HWND alone = Prepared(c.text, c.line, c.column, c.select, c.wrap, told, &formats);
            const HWND together = Prepared(c.text, c.line, c.column, c.select, c.wrap, told, &formats);
            std::vector<TextPiece> pieces;
            EXPECT_EQ(PutOneByOne(alone, formats, c.pieces, &pieces),
                      std::vector<int16_t>(c.pieces.size(), 1));
            EXPECT_EQ(PutInTurns(together, pieces), 1);
            ExpectAsOneByOne(together, alone);
        }
}

// The fresh runs of a turn lie in the slots that taking them one at a time would give them: the
// slot after the run before when it is free, else the lowest free one, holes below the text's
// runs and after them alike.
TEST_F(TextPiecesTest, FreshRunsOfATurnLieWhereOneByOneTakesPutThem) {
    struct Case {
        const char* name;
        size_t heldBefore, heldAfter; // slots held before the first piece goes in, and after
        size_t every;                 // of the held slots, every so many is given back
    } cases[] = {
        {"holes below the last run", 10, 0, 2},
        {"holes below the last run and after it", 10, 20, 3},
        {"a few holes after the last run", 0, 40, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Format> formats;
        const HWND alone = Prepared("abc", 0, 3, false, false, false, &formats);
        const HWND together = Prepared("abc", 0, 3, false, false, false, &formats);
        std::vector<Piece> turn;
        for (int i = 0; i < 40; ++i)
            turn.push_back({std::string(1 + i % 2, static_cast<char>('a' + i % 26)), 2 - i % 2});
        for (const HWND hwnd : {alone, together}) {
            std::vector<uint32_t> held;
            auto hold = [&](size_t n) {
                BlockView v(hwnd);
                for (size_t i = 0; i < n; ++i) {
                    uint16_t b = 0, o = 0;
                    EXPECT_EQ(TakeRunSlot(hwnd, &v->doc, &v.es(), v.es().lpHeap, 0, &b, &o), 1);
                    held.push_back(PackPos(b, o));
                }
            };
            hold(c.heldBefore);
            EXPECT_EQ(PutOneByOne(hwnd, formats, {{"p", 1}}, nullptr), std::vector<int16_t>{1});
            hold(c.heldAfter);
            std::vector<uint32_t> back;
            for (size_t i = 0; i < held.size(); i += c.every) back.push_back(held[i]);
            BlockView v(hwnd);
            GiveBackSlots(&v->doc, v.es().lpHeap, true, back.data(), back.size());
        }
        std::vector<TextPiece> pieces;
        EXPECT_EQ(PutOneByOne(alone, formats, turn, &pieces), std::vector<int16_t>(turn.size(), 1));
        EXPECT_EQ(PutInTurns(together, pieces), 1);
        ExpectAsOneByOne(together, alone);
    }
}

// A turn whose runs run out of slots part way keeps the pieces whose runs were had, the bytes of
// the rest leave the text again, and the store, the caret, undo and what the parent hears are as
// putting the pieces in one at a time leaves them.
TEST_F(TextPiecesTest, ATurnOutOfRunSlotsPartWayKeepsWhatOneByOneKeeps) {
    struct Case {
        const char* name;
        size_t freeSlots;
        std::vector<Piece> pieces;
    } cases[] = {
        // The first piece splits the text's run: it takes two slots.
        {"no slot for the first", 0, {{"a", 1}, {"b", 2}, {"c", 1}}},
        {"slots for the first piece only", 2, {{"a", 1}, {"b", 2}, {"c", 1}, {"d", 2}}},
        {"slots for the first pieces", 3, {{"a", 1}, {"b", 2}, {"c", 1}, {"d", 2}, {"e", 1}, {"f", 2}}},
        {"pieces joining the last run had before the one that finds none",
         2,
         {{"a", 1}, {"b", 1}, {"c", 1}, {"d", 2}, {"e", 2}, {"f", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Format> formats;
        const HWND alone = Prepared("abc", 0, 3, false, false, false, &formats);
        const HWND together = Prepared("abc", 0, 3, false, false, false, &formats);
        for (const HWND hwnd : {alone, together}) {
            BlockView v(hwnd);
            EditState& es = v.es();
            // Slots held by no run: the table keeps as many free as the case has.
            auto freeSlots = [&] {
                BlockTable table(v->doc.hglbRunTable);
                size_t n = 0;
                for (uint16_t i = 0; i < table.Count(); ++i) n += table.Entry(i)->wFreeSlots;
                return n;
            };
            for (uint16_t b = 0, o = 0; freeSlots() > c.freeSlots;)
                ASSERT_EQ(TakeRunSlot(hwnd, &v->doc, &es, es.lpHeap, 0, &b, &o), 1);
        }
        parent().clear();
        ext::FaultSpec fault;
        fault.nth = 1;
        fault.andAfter = true;
        std::vector<TextPiece> pieces;
        const std::vector<int16_t> answers = PutOneByOne(alone, formats, c.pieces, &pieces, &fault);
        EXPECT_NE(std::count(answers.begin(), answers.end(), 0), 0) << "some piece finds no run";
        EXPECT_EQ(PutInTurns(together, pieces, &fault), 0);
        ExpectAsOneByOne(together, alone);
    }
}

// The runs of pieces put in one turn end with the anchor naming the run and start that putting
// them in one at a time leaves it naming, which the next piece finds its place by.
TEST_F(TextPiecesTest, RunsInOneTurnLeaveTheAnchorAsOneByOne) {
    struct Case {
        const char* name;
        std::string text;
        uint16_t column;
        std::vector<Piece> pieces;
    } cases[] = {
        {"new formats at the end mark", "", 0, {{"one", 1}, {"two", 0}, {"three", 2}}},
        {"the last pieces in one format", "abc", 3, {{"x", 1}, {"y", 2}, {"z", 2}, {"w", 2}}},
        {"joining the text after", "abcdef", 3, {{"X", 1}, {"Y", 2}, {"Z", 4}}},
        {"joining the text after, then inside it", "abcdef", 3, {{"X", 1}, {"Z", 4}, {"W", 4}, {"V", 1}}},
        {"at a line's start", "abc", 0, {{"X", 1}, {"Y", 1}, {"Z", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Format> formats;
        const HWND alone = Prepared(c.text, 0, c.column, false, false, false, &formats);
        const HWND together = Prepared(c.text, 0, c.column, false, false, false, &formats);
        auto style = [&](EditState& es, const Piece& p) {
            const Format& f = formats[static_cast<size_t>(p.format)];
            es.wCaretFont = f.font;
            es.bCaretAttr = f.attr;
            es.bCaretColor = f.colour;
        };
        RunAnchor one, turn;
        {
            BlockView v(alone);
            EditState& es = v.es();
            for (const Piece& p : c.pieces) {
                style(es, p);
                ASSERT_EQ(InsertTextAtCaret(alone, &v->doc, &es, es.lpHeap, es.wCaretLineBlock,
                                            es.wCaretLineOffset, p.text.data(),
                                            static_cast<uint16_t>(p.text.size()), &one),
                          1);
                es.wCaretColumn = static_cast<uint16_t>(es.wCaretColumn + p.text.size());
            }
        }
        {
            BlockView v(together);
            EditState& es = v.es();
            std::string bytes;
            std::vector<StyledLength> styled;
            for (const Piece& p : c.pieces) {
                const Format& f = formats[static_cast<size_t>(p.format)];
                bytes += p.text;
                styled.push_back({static_cast<uint16_t>(p.text.size()), f.font, f.attr, f.colour});
            }
            LineRecord* line = LockLineRecord(&v->doc, es.lpHeap, es.wCaretLineBlock, es.wCaretLineOffset);
            ASSERT_NE(line, nullptr);
            const uint16_t used = line->UsedLen;
            line->mhText = GrowBlock16(together, &v->doc, es.lpHeap, line->mhText,
                                       static_cast<uint32_t>(used + bytes.size()));
            auto* t = static_cast<char*>(LockBlock(es.lpHeap, line->mhText));
            ASSERT_NE(t, nullptr);
            std::memmove(t + c.column + bytes.size(), t + c.column, used - c.column);
            std::memcpy(t + c.column, bytes.data(), bytes.size());
            UnlockBlock(es.lpHeap, line->mhText);
            line->UsedLen = static_cast<uint16_t>(used + bytes.size());
            EXPECT_EQ(SplitMergeRunsInTurn(together, &v->doc, &es, es.lpHeap, line, styled.data(),
                                           styled.size(), turn),
                      styled.size());
            UnlockLineRecord(&v->doc, es.lpHeap, es.wCaretLineBlock);
            EXPECT_EQ(es.wCaretColumn, c.column);
            es.wCaretColumn = static_cast<uint16_t>(es.wCaretColumn + bytes.size());
        }
        EXPECT_EQ(
            std::to_string(turn.start) + "@" + std::to_string(turn.block) + ":" + std::to_string(turn.offset),
            std::to_string(one.start) + "@" + std::to_string(one.block) + ":" + std::to_string(one.offset));
        EXPECT_EQ(Dump(together), Dump(alone));
        EXPECT_EQ(RunPlaces(together), RunPlaces(alone));
        EXPECT_EQ(Heights(together), Heights(alone));
        EXPECT_EQ(Caret(together), Caret(alone));
        EXPECT_EQ(Inconsistency(together), "");
        DestroyWindow(alone);
        DestroyWindow(together);
    }
}

} // namespace
} // namespace kw::rtc::test
