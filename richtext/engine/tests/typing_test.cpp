/*
 * Checks typing, Enter, deletion, text insertion and undo by driving a window through keys,
 * messages and direct engine calls, then reading back its text, caret, runs and notices. Many
 * tests first write flags straight into the edit state or a locked line record to reach the
 * situation they want. Loops over cases mostly rebuild the fixture in between, so whatever was
 * taken from es(), heap() or doc() must be fetched again. In the text read back, a newline ends a
 * paragraph and '|' marks a line end inside one.
 */
#include <algorithm>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>
#include <string>

#include "edit_fixture.h"
#include "store_check.h"
#include "richtext/engine/field_messages.h"
#include "richtext/engine/fields.h"
#include "richtext/engine/typing.h"
#include "richtext/store/caret_place.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/notify.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

// Two steps left from column 5 put the caret at 3, so Enter leaves "Hel" and "lo". Shift+Enter at
// the start of "lo" then adds an empty line inside the second paragraph, which makes three lines.
TEST_F(EditTest, TypedCharactersReadBackAndEnterSplitsTheParagraph) {
    Type("Hello");
    EXPECT_EQ(Text(), "Hello");
    EXPECT_EQ(Caret(), "0:5");
    EXPECT_TRUE(es()->wStateFlags & SF_MODIFIED);
    Key(VK_LEFT);
    Key(VK_LEFT);
    Key(VK_RETURN);
    EXPECT_EQ(Text(), "Hel\nlo");
    EXPECT_EQ(Caret(), "1:0");
    Key(VK_RETURN, /*shift=*/true);
    EXPECT_EQ(Text(), "Hel\n|lo");
    EXPECT_EQ(es()->dwLineCount, 3u);
}

// Each byte of a line with the style of the run over it: kind, attribute, colour and font, an
// object's from its record.
std::string ByteStyles(EngineBlock* block, uint32_t pos) {
    DocContext* doc = &block->doc;
    MemoryManager* heap = block->edit.lpHeap;
    const LineRecord* line = LockLineRecord(doc, heap, PosBlock(pos), PosOffset(pos));
    if (!line) return "no line";
    std::string out;
    {
        RunCursor runs(heap, doc->hglbRunTable, RunCursor::ToRead{});
        // An offset of 0 ends the run chain, so a line without runs gives an empty string.
        for (uint16_t b = line->wFirstRunBlock, o = line->wFirstRunOffset; o;) {
            const TextRun* r = runs.At(b, o);
            if (!r) break;
            // An object's style is read from its record: attribute in byte 0, colour in byte 1,
            // font in bytes 2 and 3, low byte first. A text run, or an object without a handle,
            // gives the style stored in the run.
            const auto* rec = IsObjectKind(r->wKind) && r->mhObject
                                  ? static_cast<const uint8_t*>(LockBlockToRead(heap, r->mhObject))
                                  : nullptr;
            const std::string style = std::to_string(r->wKind) + '/' + std::to_string(rec ? rec[0] : r->bAttr) +
                                      '/' + std::to_string(rec ? rec[1] : r->bColor) + '/' +
                                      std::to_string(rec ? rec[2] | rec[3] << 8 : r->wFont) + ' ';
            // The style has been copied into a string by now, because rec must not be read once
            // its block is unlocked.
            if (rec) UnlockBlock(heap, r->mhObject);
            // The style is written once per byte, with an object counted as one byte, so the
            // result does not depend on where runs are divided. A run of two bytes and two runs of
            // one byte in the same style read alike, which lets the two halves of a broken line be
            // joined and compared with the whole.
            for (uint16_t i = 0; i < (IsObjectKind(r->wKind) ? 1 : r->wStyleLen); ++i) out += style;
            b = r->wNextBlock;
            o = r->wNextOffset;
        }
    }
    UnlockLineRecord(doc, heap, PosBlock(pos));
    return out;
}

// Runs "kind:length[/attribute] ..." divided at byte k > 0: a text run across it in two, the
// others whole, those in front of it first.
std::pair<std::string, std::string> DividedRuns(const std::string& runs, uint16_t k) {
    // For "0:2 0:1" and k = 1, the first run covers bytes 0 to 1 and is cut into "0:1" and "0:1".
    // The second starts at 2, behind the cut, so the result is "0:1" for the head and "0:1 0:1"
    // for the rest.
    std::istringstream in(runs);
    std::string head, rest, run;
    uint32_t start = 0;
    auto add = [](std::string& to, const std::string& r) { to += (to.empty() ? "" : " ") + r; };
    while (in >> run) {
        const size_t colon = run.find(':'), slash = run.find('/');
        // Without a slash the count passed to substr is still huge, and substr stops at the end of
        // the string, so the length is read correctly with or without an attribute.
        const uint32_t length = std::stoul(run.substr(colon + 1, slash - colon - 1));
        const std::string kind = run.substr(0, colon), attr = slash == std::string::npos ? "" : run.substr(slash);
        if (start >= k) {
            add(rest, run);
        } else if (start + length <= k) {
            add(head, run);
        } else {
            add(head, kind + ':' + std::to_string(k - start) + attr);
            add(rest, kind + ':' + std::to_string(start + length - k) + attr);
        }
        start += length;
    }
    return {head, rest};
}

// A break at every column of a line holding text in two fonts, a tab and a field, the end mark
// in a run of its own or sharing the last text's: the head takes the bytes in front of the caret
// and the line the rest, every byte in its style; the caret keeps its style and has the height and x
// that placing it there afresh gives, and the undo gives the line back.
TEST_F(EditTest, ABreakAtEveryColumnKeepsEachBytesStyleAndUndoesToTheLine) {
    for (const bool wrap : {true, false}) {
        for (const bool undo : {true, false}) {
            for (const bool shared : {false, true}) {
                // The loop has no bound of its own: it ends once k reaches the line's used length,
                // which is known only after the line has been built.
                for (uint16_t k = 0;; ++k) {
                    SCOPED_TRACE(std::string(wrap ? "wrap" : "no wrap") + (undo ? ", undo" : "") +
                                 (shared ? ", end mark in the last text's run" : "") + ", column " +
                                 std::to_string(k));
                    // A break changes the line, and without undo nothing brings it back, so each
                    // column starts from a new fixture.
                    TearDown();
                    SetUp();
                    es()->wStateFlags |= SF_READY;
                    es()->wViewFlags =
                        static_cast<uint16_t>(wrap ? es()->wViewFlags | VF_WRAP : es()->wViewFlags & ~VF_WRAP);
                    if (undo) {
                        es()->wOptionFlags |= OF_UNDO;
                        Send(VXM_SETUNDODEPTH, 20);
                    } else {
                        es()->wOptionFlags &= static_cast<uint16_t>(~OF_UNDO);
                    }
                    const uint16_t plain = es()->wCaretFont, bold = Font(56, FS_BOLD);
                    Type("ab");
                    Key(VK_TAB);
                    Type("cd");
                    InsertFieldArgs field{10, 0x24, nullptr};
                    ASSERT_EQ(Send(VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&field)), 1);
                    // Column 6 lies just behind the field: two letters, the tab, two letters and
                    // the field's single byte come before it.
                    Send(VXM_SETCARETPOS, 6, 0);
                    es()->wCaretFont = bold;
                    Type("ef");
                    if (shared) {
                        es()->wCaretFont = plain;
                        Type("gh");
                    }
                    ASSERT_EQ(Walk().size(), 1u) << StoreDump();
                    // The used length includes the end mark. Without "gh" the line has 9 bytes, so
                    // columns 0 to 8 are tried and the last break falls right in front of the end
                    // mark; with "gh" it has 11.
                    if (k >= Line(Walk()[0]).UsedLen) break;
                    // Proves that the line has the shape the case asks for: "gh" and the end mark
                    // in one run of 3, or "ef" in a run of 2 followed by the end mark alone.
                    ASSERT_NE(Runs(Walk()[0]).find(shared ? " 0:3" : " 0:2 0:1"), std::string::npos);
                    const std::string text = Text(), styles = ByteStyles(view_->get(), Walk()[0]),
                                      runs = Runs(Walk()[0]), dump = Dump(engine_);
                    Send(VXM_SETCARETPOS, k, 0);
                    // A copy, not a reference, since the break changes the edit state and the
                    // caret style from before it is needed afterwards.
                    const EditState placed = *es();
                    // Enter itself would open the field the caret stands on.
                    ASSERT_EQ(InsertBreak(WorkerOf(engine_, view_->get()), 1, 1, 1, 1), 1);
                    ASSERT_EQ(StoreFault(view_->get()), "") << StoreDump();
                    ASSERT_EQ(Walk().size(), 2u) << StoreDump();
                    EXPECT_EQ(Text(), text.substr(0, k) + "\n" + text.substr(k));
                    // Joined, the styles of both lines must equal those of the unbroken line, so
                    // the break neither adds a styled byte nor loses one.
                    EXPECT_EQ(ByteStyles(view_->get(), Walk()[0]) + ByteStyles(view_->get(), Walk()[1]), styles);
                    // At column 0 the head is empty and DividedRuns, which needs k > 0, does not
                    // describe it. The joined styles above still cover that column.
                    if (k) {
                        EXPECT_EQ(std::make_pair(Runs(Walk()[0]), Runs(Walk()[1])), DividedRuns(runs, k));
                    }
                    EXPECT_EQ(Caret(), "1:0");
                    // The caret keeps the style it had; its line's height and x are the line's own.
                    EXPECT_EQ(es()->wCaretFont, placed.wCaretFont);
                    EXPECT_EQ(es()->bCaretAttr, placed.bCaretAttr);
                    EXPECT_EQ(es()->bCaretColor, placed.bCaretColor);
                    const EditState after = *es();
                    Send(VXM_SETCARETPOS, 0, 1);
                    EXPECT_EQ(es()->wCaretLineHeight, after.wCaretLineHeight);
                    EXPECT_EQ(es()->dwCaretX, after.dwCaretX);
                    EXPECT_EQ(es()->mhCaretRuler, after.mhCaretRuler);
                    if (!undo) continue;
                    ASSERT_EQ(Send(VXM_UNDO), 1);
                    EXPECT_EQ(Dump(engine_), dump);
                    EXPECT_EQ(StoreFault(view_->get()), "");
                }
            }
        }
    }
}

// A field's line count is counted again when the break measures the line it goes to, before or
// after the break: both lines stand as a fresh measure leaves them.
TEST_F(EditTest, ABreakBesideAFieldCountsTheFieldsLinesAgainOnTheLineItGoesTo) {
    struct Case {
        const char* name;
        uint16_t breakAt;
        uint16_t fieldLine, fieldColumn;
    } cases[] = {
        {"the field before the break", 3, 0, 2},
        {"the field after the break", 1, 1, 1},
    };
    for (const bool wrap : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (wrap ? ", wrap" : ", no wrap"));
            TearDown();
            SetUp();
            es()->wStateFlags |= SF_READY;
            es()->wViewFlags =
                static_cast<uint16_t>(wrap ? es()->wViewFlags | VF_WRAP : es()->wViewFlags & ~VF_WRAP);
            Type("ab");
            InsertFieldArgs field{10, 0x24, nullptr};
            ASSERT_EQ(Send(VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&field)), 1);
            Type("cd");
            // Finds the field through the caret and so moves it, which is why the caret is set to
            // the break column again before InsertBreak. It returns the object's handle with a
            // copy of its record; changes to the copy reach the store only through
            // WriteFieldRecord.
            auto fieldRecord = [&](uint16_t column, uint32_t line) {
                Send(VXM_SETCARETPOS, column, line);
                FieldSpot at;
                FieldRecord fr{};
                EXPECT_TRUE(FindRunAtCaret(doc(), es(), heap(), &at));
                EXPECT_TRUE(CopyFieldRecord(heap(), at.object, &fr));
                return std::make_pair(at.object, fr);
            };
            auto [object, fr] = fieldRecord(2, 0);
            const uint8_t counted = fr.bFormat;
            fr.bFormat = 5; // a count gone stale
            ASSERT_TRUE(WriteFieldRecord(heap(), object, fr));
            Send(VXM_SETCARETPOS, c.breakAt, 0);
            ASSERT_EQ(InsertBreak(WorkerOf(engine_, view_->get()), 1, 1, 1, 1), 1);
            ASSERT_EQ(StoreFault(view_->get()), "") << StoreDump();
            ASSERT_EQ(Walk().size(), 2u) << StoreDump();
            EXPECT_EQ(fieldRecord(c.fieldColumn, c.fieldLine).second.bFormat, counted);
            for (const uint32_t pos : Walk()) {
                LineRecord* l = LockLineRecord(doc(), heap(), PosBlock(pos), PosOffset(pos));
                ASSERT_NE(l, nullptr);
                // The measure gets the locked record itself, so the values the break left are
                // copied first. If both lines were already measured properly, ascent and descent
                // come out the same.
                const LineRecord kept = *l;
                EXPECT_EQ(CALCLINEHEIGHT(doc(), es(), heap(), l, 1), 0) << "line at " << pos;
                EXPECT_EQ(l->wAscent, kept.wAscent);
                EXPECT_EQ(l->wDescent, kept.wDescent);
                UnlockLineRecord(doc(), heap(), PosBlock(pos));
            }
        }
    }
}

TEST_F(EditTest, ProtectedParagraphBeepsAndKeepsItsText) {
    Type("ab");
    {
        LineRecord* line = LockLineRecord(doc(), heap(), 0, 0);
        line->fLineFlags |= LF_PROTECTED;
        UnlockLineRecord(doc(), heap(), 0);
    }
    // Typing "ab" has set the modified flag. It is cleared here so that the check below shows
    // whether the refused keys set it again.
    es()->wStateFlags &= static_cast<uint16_t>(~SF_MODIFIED);
    const int beeps = kw::test::beeps();
    Type("x");
    Key(VK_TAB);
    Key(VK_RETURN);
    EXPECT_EQ(Text(), "ab");
    // One beep for each refused key: the letter, the tab and the Enter.
    EXPECT_EQ(kw::test::beeps(), beeps + 3);
    EXPECT_FALSE(es()->wStateFlags & SF_MODIFIED);
    es()->wOptionFlags |= OF_IGNOREPROTECT;
    Type("x");
    EXPECT_EQ(Text(), "abx");
}

// The selection runs from column 1 to column 3 of "abcd", so a deletion that goes through takes
// "bc" and leaves "ad". Protection refuses silently, while a line with a field state refuses with
// a beep.
TEST_F(EditTest, ASelectionOnOneLineGoesUnlessProtectionOrAFieldLineRefuses) {
    struct Case {
        const char* name;
        uint16_t flags;
        uint8_t state;
        const char* after;
        bool refused, beeps;
    } cases[] = {
        {"an ordinary line: the line hooks let it go", 0, 0, "ad", false, false},
        {"protected", LF_PROTECTED, 0, "abcd", true, false},
        {"a field line", 0, 1, "abcd", true, true},
        {"a field line of state 6", 0, 6, "abcd", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type("abcd");
        {
            LineRecord* line = LockLineRecord(doc(), heap(), 0, 0);
            line->fLineFlags |= c.flags;
            line->bLineState = c.state;
            UnlockLineRecord(doc(), heap(), 0);
        }
        const FitContext w{engine_, doc(), es(), heap(), sel(), nullptr};
        // The line hooks refuse in none of the cases, so the refusals further down come from
        // DeleteSelection itself.
        EXPECT_FALSE(LineHooksRefuse(w));
        *sel() = Selection{1, 0, 3, 0, nullptr};
        es()->wStateFlags |= SF_SELECTION;
        const int beeps = kw::test::beeps();
        bool refused = false;
        // The call returns 1 even when it refuses. Whether the text went is told by `refused`
        // alone, so a caller has to look at both.
        EXPECT_EQ(DeleteSelection(w, 1, 1, &refused), 1);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(refused, c.refused);
        EXPECT_EQ(kw::test::beeps(), beeps + (c.beeps ? 1 : 0));
        EXPECT_EQ((es()->wStateFlags & SF_SELECTION) != 0, c.refused) << "a refusal keeps the selection";
        TearDown();
        SetUp();
    }
}

// The second range runs from column 1 of "abcd" to column 2 of "efgh". What stands in front of it
// and what stands behind it join into one line, "agh".
TEST_F(EditTest, ADeletedSelectionKeepsTheCaretStyleAndTakesTheCaretContextAnew) {
    struct Case {
        const char* name;
        Selection range;
        const char* after;
    } cases[] = {
        {"on one line", Selection{1, 0, 3, 0, nullptr}, "ad\nefgh"},
        {"over two lines", Selection{1, 0, 2, 1, nullptr}, "agh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Type("abcd");
        Key(VK_RETURN);
        Type("efgh");
        PutCaret(Walk()[0], 1, 0);
        es()->wCaretLineTop = 0;
        const uint16_t font = es()->wCaretFont;
        es()->bCaretAttr = 0x03;
        es()->bCaretColor = 5;
        es()->wCaretObject = 6; // stale: nothing but text stands at the caret
        *sel() = c.range;
        es()->wStateFlags |= SF_SELECTION;
        const FitContext w{engine_, doc(), es(), heap(), sel(), nullptr};
        // Starts as true, so the check below passes only if the call itself clears it.
        bool refused = true;
        ASSERT_EQ(DeleteSelection(w, 1, 1, &refused), 1);
        EXPECT_FALSE(refused);
        EXPECT_EQ(Text(), c.after);
        EXPECT_EQ(es()->wCaretObject, 0);
        EXPECT_EQ(es()->wCaretFont, font);
        EXPECT_EQ(es()->bCaretAttr, 0x03);
        EXPECT_EQ(es()->bCaretColor, 5);
        TearDown();
        SetUp();
    }
}

TEST_F(EditTest, EnterOnAFieldLineBeforeAHiddenLineSplitsWhereTheCaretWas) {
    Type("ab");
    Key(VK_RETURN);
    Type("cd");
    const auto lines = Walk();
    ASSERT_EQ(lines.size(), 2u);
    LineRecord* field = LockLineRecord(doc(), heap(), PosBlock(lines[0]), PosOffset(lines[0]));
    field->bLineState = 1;
    UnlockLineRecord(doc(), heap(), PosBlock(lines[0]));
    // Breaks put the head in another record and leave the rest in the old one, so the record at
    // block 0, offset 0 is now the last line, "cd". The field line has to be looked up through
    // Walk.
    LineRecord* hidden = LockLineRecord(doc(), heap(), 0, 0);
    hidden->fLineFlags &= static_cast<uint16_t>(~LF_VISIBLE);
    UnlockLineRecord(doc(), heap(), 0);
    PutCaret(lines[0], 1, 0);
    es()->wCaretLineTop = 0;
    Key(VK_RETURN);
    EXPECT_EQ(Text(), "a\nb\ncd");
    EXPECT_EQ(Caret(), "1:0");
    const auto after = Walk();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(Line(after[0]).bLineState, 1) << "the head keeps the field state";
    // The rest of the broken line goes from state 1 to state 2, unlike the head.
    EXPECT_EQ(Line(after[1]).bLineState, 2);
}

TEST_F(EditTest, AParentThatDestroysTheWindowWhileTheLayoutPlacesTheCaretIsSafe) {
    // A word typed at the end of a wrapped line moves down with the caret onto a hidden line;
    // placing the caret there reports the status numbers, where the parent closes the window.
    es()->wTextWidth = 1000;
    Type("lorem ipsum dolor sit amet lorem ipsum dolor sit amet lorem ipsum");
    const auto lines = Walk();
    ASSERT_EQ(lines.size(), 2u);
    {
        LineRecord* last = LockLineRecord(doc(), heap(), 0, 0);
        last->fLineFlags &= static_cast<uint16_t>(~LF_VISIBLE);
        UnlockLineRecord(doc(), heap(), 0);
    }
    PutCaret(lines[0], Line(lines[0]).UsedLen, 0);
    es()->wCaretLineTop = 0;
    // The view on the window's block is given up first, because the window is destroyed while the
    // message below is still being handled.
    view_.reset();
    parent().onNotify(VXN_CODE49, [](const kw::test::Recorded& r) {
        DestroyWindow(r.control());
        return LRESULT{0};
    });
    // These characters and the End key wait in the queue while the sent 'z' is handled, so they
    // are taken in with it as typing ahead. That makes a word too long for the end of the first
    // line.
    for (int i = 0; i < 12; ++i) PostMessage(engine_, WM_CHAR, 'z', 0);
    PostMessage(engine_, WM_KEYDOWN, VK_END, 0);
    SendMessage(engine_, WM_CHAR, 'z', 0);
    EXPECT_FALSE(IsWindow(engine_));
    // Clears the queue of whatever is still waiting, now that the window is gone.
    MSG m{};
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// The 65 characters take two lines at this width. Without the first 20, "lorem ipsum dolor si",
// the 45 that are left fit on one, so the expected text has no '|' in it.
TEST_F(EditTest, ASelectionDeletedInsideAWrappedLineLaysTheParagraphOutAgain) {
    es()->wTextWidth = 1000;
    Type("lorem ipsum dolor sit amet lorem ipsum dolor sit amet lorem ipsum");
    ASSERT_EQ(Walk().size(), 2u);
    *sel() = Selection{0, 0, 20, 0, nullptr};
    es()->wStateFlags |= SF_SELECTION;
    PutCaret(Walk()[0], 20, 0);
    Send(WM_CLEAR);
    EXPECT_EQ(Text(), "t amet lorem ipsum dolor sit amet lorem ipsum");
    EXPECT_EQ(Caret(), "0:0");
}

TEST_F(EditTest, OverwriteReplacesAndInsertsBeforeTheEndMark) {
    Type("abcd");
    Key(VK_HOME);
    es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
    Type("XY");
    EXPECT_EQ(Text(), "XYcd");
    // At the line end there is no character to replace. Overwriting the end mark would damage the
    // line, so "Z" is inserted in front of it.
    Key(VK_END);
    Type("Z");
    EXPECT_EQ(Text(), "XYcdZ");
}

TEST_F(EditTest, CaretBeyondTheLineEndPadsWithBlanks) {
    Type("ab");
    Key(VK_RETURN);
    Key(VK_UP);
    // With wrap off the caret may move to the right of the text. From column 2, the end of "ab",
    // three steps lead to column 5, and typing there fills columns 2 to 4 with blanks that share
    // one run of 6 bytes with the text.
    es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
    Key(VK_END);
    Key(VK_RIGHT);
    EXPECT_EQ(Caret(), "0:3");
    Key(VK_RIGHT);
    EXPECT_EQ(Caret(), "0:4");
    Key(VK_RIGHT);
    EXPECT_EQ(Caret(), "0:5");
    Type("c");
    EXPECT_EQ(Text(), "ab   c\n");
    EXPECT_EQ(Runs(Walk().front()), "0:6");
}

TEST_F(EditTest, AFullLineBreaksBeforeTheNextCharacter) {
    // Wrap is off so that the line can grow until its byte limit, not the text width, breaks it.
    es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
    const std::string longText(kMaxTypedLine - 18, 'a');
    ASSERT_EQ(Send(VXM_REPLACESELECTION, longText.size(), reinterpret_cast<LPARAM>(longText.c_str())), 1);
    // The line now holds the long text, this "b" and the end mark, which is kMaxTypedLine - 16
    // bytes. The next character no longer goes into it.
    Type("b");
    EXPECT_EQ(Line(0).UsedLen, longText.size() + 2);
    Type("c");
    const auto lines = Walk();
    ASSERT_EQ(lines.size(), 2u);
    // The full line was broken off first; typed at its end, the character starts the new line.
    EXPECT_EQ(Line(lines[0]).UsedLen, longText.size() + 1);
    EXPECT_EQ(Line(lines[1]).UsedLen, 2u);
    EXPECT_EQ(Text().substr(longText.size() - 1), "ab\nc");
    EXPECT_EQ(Caret(), "1:1");
}

TEST_F(EditTest, TypingOnPastAFullLineKeepsEveryCharacterAndUndoesToTheStart) {
    struct Case {
        const char* name;
        uint16_t column; // where typing starts on the long line; 0xFFFF: at its end
        bool last;       // the long line is the document's last line
        uint32_t breaks; // the head of a break inside the line fills up in its turn
        bool overwrite = false;
    } cases[] = {
        {"at the end of the last line", 0xFFFF, true, 1},
        {"at the end of a line above", 0xFFFF, false, 1},
        {"inside the line", 16360, true, 2},
        {"near its start", 5, true, 1},
        {"overwriting at the end of a line above", 0xFFFF, false, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        es()->wOptionFlags |= OF_UNDO;
        Send(VXM_SETUNDODEPTH, 1000);
        // One line of 16 367 bytes: the longest a text insertion makes, and one typed.
        const std::string longText(kMaxTypedLine - 18, 'a');
        ASSERT_EQ(Send(VXM_REPLACESELECTION, longText.size(), reinterpret_cast<LPARAM>(longText.c_str())), 1);
        Type("a");
        ASSERT_EQ(Walk().size(), 1u);
        if (!c.last) {
            Key(VK_RETURN);
            Type("z");
            Key(VK_UP);
            Key(VK_END);
        } else if (c.column != 0xFFFF) {
            PutCaret(Walk().front(), c.column, 0);
        }
        // Forgets the steps that built the line. Otherwise the undo loop at the end would go back
        // past the text saved in `before`.
        Send(VXM_CLEARUNDO);
        const std::string before = Text();
        const uint32_t linesBefore = es()->dwLineCount;
        const std::string typed(60, 'x');
        if (c.overwrite) es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
        Type(typed);
        es()->wViewFlags |= VF_INSERT;
        std::string expected = before;
        // Turns the place of typing into an index into the text. The end of a line above is the
        // first newline, and the end of the last line is the end of the text. Overwriting there
        // inserts too, so one expectation serves both modes.
        const size_t at = c.column == 0xFFFF ? (c.last ? before.size() : before.find('\n')) : c.column;
        expected.insert(at, typed);
        EXPECT_EQ(es()->dwLineCount, linesBefore + c.breaks) << "no empty lines";
        // Paragraph ends are taken out on both sides, since the breaks made on the way are counted
        // separately and their places are not what is compared here.
        const auto unbroken = [](std::string t) {
            t.erase(std::remove(t.begin(), t.end(), '\n'), t.end());
            return t;
        };
        EXPECT_EQ(unbroken(Text()), unbroken(expected)) << "no character dropped";
        for (uint32_t pos : Walk()) EXPECT_LT(Line(pos).UsedLen, kMaxTypedLine);
        while (Send(VXM_CANUNDO)) ASSERT_EQ(Send(VXM_UNDO), 1);
        EXPECT_EQ(Text(), before);
        EXPECT_EQ(es()->dwLineCount, linesBefore);
        TearDown();
        SetUp();
    }
}

// The store's manager full but for `spare` small blocks, with no more memory, swap file or write
// to be had.
void FillTheStore(MemoryManager* heap, uint32_t spare) {
    // The faults are armed before the filling starts, so that the manager cannot grow or swap its
    // way out. They stay armed when this returns, and the caller has to call DisarmAllFaults
    // before it goes on with ordinary work.
    ext::FaultSpec never;
    never.andAfter = true;
    ext::ArmFault(ext::FaultPoint::GlobalAlloc, never);
    ext::ArmFault(ext::FaultPoint::FileOpen, never);
    ext::ArmFault(ext::FaultPoint::FileWrite, never);
    std::vector<MemHandle> small;
    // Large blocks use up most of the space quickly, then small ones take the gaps. The small
    // handles are kept so that the last `spare` of them can be freed again, which decides how far
    // the Enter gets before memory runs out.
    while (AllocBlock(heap, 256)) {}
    while (const MemHandle h = AllocBlock(heap, 16)) small.push_back(h);
    for (uint32_t i = 0; i < spare && i < small.size(); ++i) FreeBlock(heap, small[small.size() - 1 - i]);
}

// The store fills up at several points of an Enter in the middle of a line; the parent destroys
// the window on the first report, and the Enter still comes back safely.
TEST_F(EditTest, AnEnterThatRunsOutOfMemoryInAWindowItsParentDestroysLeavesTheStoreAlone) {
    int destroyed = 0;
    for (const uint32_t spare : {0u, 1u, 2u, 4u, 8u, 16u}) {
        SCOPED_TRACE(spare);
        Type(std::string(40, 'x'));
        for (int i = 0; i < 20; ++i) Key(VK_LEFT);
        FillTheStore(heap(), spare);
        view_.reset();
        // Either notice may be the first to arrive, depending on how much is spare, so both
        // destroy the window.
        for (const WORD code : {VXN_OUTOFMEMORY, VXN_LINEBLOCKFREED})
            parent().onNotify(code, [](const kw::test::Recorded& r) {
                DestroyWindow(r.control());
                return LRESULT{0};
            });
        Send(WM_KEYDOWN, VK_RETURN);
        ext::DisarmAllFaults();
        // The handlers are replaced before the checks, so that a late notice does not destroy a
        // window that has survived.
        for (const WORD code : {VXN_OUTOFMEMORY, VXN_LINEBLOCKFREED})
            parent().onNotify(code, [](const kw::test::Recorded&) { return LRESULT{0}; });
        if (IsWindow(engine_)) {
            EXPECT_EQ(Inconsistency(engine_), "");
            view_.emplace(engine_);
        } else {
            ++destroyed;
        }
        TearDown();
        SetUp();
    }
    // If no amount of spare blocks had led to a notice, the loop would have passed without testing
    // anything.
    EXPECT_GT(destroyed, 0);
}

// The store fills up at each point of an Enter in the middle of a line, the window staying: what
// the Enter could not finish leaves every line's runs over its own bytes, the text whole.
TEST_F(EditTest, AnEnterThatRunsOutOfMemoryLeavesEveryLinesRunsOverItsText) {
    int failed = 0;
    for (uint32_t spare = 0; spare < 12; ++spare) {
        SCOPED_TRACE(spare);
        TearDown();
        SetUp();
        Type(std::string(40, 'x'));
        // Twenty steps left from column 40 put the caret in the middle, so a finished Enter gives
        // a head of exactly 20 bytes.
        for (int i = 0; i < 20; ++i) Key(VK_LEFT);
        FillTheStore(heap(), spare);
        Send(WM_KEYDOWN, VK_RETURN);
        ext::DisarmAllFaults();
        ASSERT_TRUE(IsWindow(engine_));
        EXPECT_EQ(Inconsistency(engine_), "") << StoreDump();
        std::string text = Text();
        text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
        EXPECT_EQ(text, std::string(40, 'x'));
        // Counts the rounds in which the Enter did not finish: no second line, or a head of
        // another length. At least one is needed for the test to mean something.
        if (es()->dwLineCount < 2 || Line(Walk()[0]).UsedLen != 20) ++failed;
    }
    EXPECT_GT(failed, 0);
}

// A return ends a paragraph with or without a line feed behind it, and the pair counts once. The
// codes 1 and 6 turn into blanks, while a tab stays a tab.
TEST_F(EditTest, PlainTextInsertionMapsCodesAndEndsParagraphsAtEachReturn) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"a\r\nb", "a\nb"},   {"x\x01y\x06z", "x y z"}, {"t\tu", "t\tu"},
        {"lone\r", "lone\n"}, {"p\rq", "p\nq"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh window per case keeps the cases apart.
        view_.reset();
        DestroyWindow(engine_);
        engine_ = Create();
        view_.emplace(engine_);
        // The new window has its own document, edit state and heap, so the fixture's helpers must
        // be bound to them before they are used again.
        Bind(doc(), es(), heap());
        ASSERT_EQ(Send(VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(c.text.c_str())), 1);
        EXPECT_EQ(Text(), c.expected);
    }
}

TEST_F(EditTest, ReplacingASelectionWithTwoLinesMakesTwoParagraphs) {
    Type("one two");
    // The negative count reaches back from the caret: -3 selects "two" and leaves "one " in front
    // of the inserted text.
    ASSERT_EQ(Send(VXM_SELECTRANGE, static_cast<WPARAM>(-3), 0), 1);
    const std::string text = "a\r\nb";
    ASSERT_EQ(Send(VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(text.c_str())), 1);
    // The new line starts with the blanks that reach the caret's x.
    const std::string text2 = Text();
    ASSERT_EQ(text2.substr(0, 6), "one a\n");
    EXPECT_EQ(text2.back(), 'b');
    // From index 6, just behind "one a" and its newline, the first character that is not a blank
    // must be the last one, the "b".
    EXPECT_EQ(text2.find_first_not_of(' ', 6), text2.size() - 1);
    EXPECT_EQ(es()->dwLineCount, 2u);
}

TEST_F(EditTest, ACaretLeftOfTheMarginIndentsNothing) {
    Type("one");
    // Read as a signed 32-bit number this is -16. Taken as unsigned it would be over four billion
    // and ask for an enormous indent.
    es()->dwCaretX = 0xFFFFFFF0u; // a caret x that reads as negative
    const std::string text = "a\r\nb";
    ASSERT_EQ(Send(VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>(text.c_str())), 1);
    EXPECT_EQ(Text(), "onea\nb");
}

// Just the low byte of the code counts. 0x0105 gives 5, a control code that must not get into the
// text, and 0x0141 gives 0x41, which is "A".
TEST_F(EditTest, AWideCharacterStoresNoObjectCode) {
    Send(WM_CHAR, 0x0105);
    Send(WM_CHAR, 0x0141);
    EXPECT_EQ(Text(), "A");
}

TEST_F(EditTest, TypedAheadCharactersAreWrappedAndPaintedBeforeTheArrowKey) {
    std::string words;
    for (int i = 0; i < 12; ++i) words += "lorem ipsum dolor sit amet ";
    for (unsigned char c : words) PostMessage(engine_, WM_CHAR, c, 0);
    PostMessage(engine_, WM_KEYDOWN, VK_LEFT, 0);
    // The sent character is handled at once, with 324 characters and the key still queued behind
    // it. It takes 100 of them along, which puts the caret at column 101. The loop below
    // dispatches the others.
    SendMessage(engine_, WM_CHAR, 'x', 0);
    // The burst went in with the first character as one batch, finished before the key runs.
    EXPECT_EQ(es()->wTypeAhead, 0);
    EXPECT_EQ(es()->wCaretColumn, 101);
    MSG m{};
    while (PeekMessage(&m, engine_, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    std::string flat = Text();
    // Wrapping adds '|' at line ends, so it is removed before the text is compared with what was
    // typed.
    std::erase(flat, '|');
    EXPECT_EQ(flat, "x" + words);
    EXPECT_GT(es()->dwLineCount, 2u);
    const auto drawn = Paint();
    int texts = 0;
    for (const auto& e : kw::test::only(drawn, kw::test::JournalOp::Text)) texts += !e.text.empty();
    EXPECT_GE(texts, 2);
}

TEST_F(EditTest, ABurstOfTypingIsWrappedInOnePassBeforeTheNextKey) {
    struct Case {
        uint16_t textWidth;
        const char* lines; // bytes per line, the end mark included
    } cases[] = {
        {2400, "102 "},   // the line fits
        {1720, "100 2 "}, // only the last word goes down
        {1000, "55 47 "},
        {300, "13 15 12 15 12 15 12 8 "}, // one line becomes many
    };
    std::string words;
    // Four times 27 characters make 108. The sent "x" takes 100 of them along, so the lines hold
    // 101 characters and the end mark, 102 bytes, whatever the width.
    for (int i = 0; i < 4; ++i) words += "lorem ipsum dolor sit amet ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.textWidth);
        es()->wTextWidth = c.textWidth;
        for (unsigned char ch : words) PostMessage(engine_, WM_CHAR, ch, 0);
        PostMessage(engine_, WM_KEYDOWN, VK_LEFT, 0);
        SendMessage(engine_, WM_CHAR, 'x', 0);
        std::string lines;
        uint32_t before = 0;
        for (uint32_t pos : Walk()) {
            lines += std::to_string(Line(pos).UsedLen) + " ";
            // The walk stops at the caret's line, so `before` holds the bytes above it. At width
            // 1720 that is 100, and column 1 gives the expected 101.
            if (pos == PackPos(es()->wCaretLineBlock, es()->wCaretLineOffset)) break;
            before += Line(pos).UsedLen;
        }
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(before + es()->wCaretColumn, 101u) << "the caret follows the 101st character";
        EXPECT_EQ(ReformatDocument(engine_, doc(), es(), heap(), sel(), nullptr, 0), 0)
            << "a layout from scratch changes nothing";
        MSG m{};
        // Throws away the 8 characters and the key still queued without dispatching them, so that
        // they do not reach the next case.
        while (PeekMessage(&m, engine_, 0, 0, PM_REMOVE)) {
        }
        TearDown();
        SetUp();
    }
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

// The cases share one window and build on each other. The first changes the text to "XYc", a tab
// and "def", and each refusal after it must leave exactly that, with no part of the new bytes
// written.
TEST_F(EditTest, OverwriteTextRefusesWhatDoesNotFitAndCodesEitherSide) {
    es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
    const std::string text = "abc\tdef";
    ASSERT_EQ(Send(VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str())), 1);
    Key(VK_HOME);
    struct Case {
        std::string bytes;
        WPARAM count;
        LRESULT result;
        std::string after;
    } cases[] = {
        {"XY", 2, 1, "XYc\tdef"},
        {"Q\x04", 2, 0, "XYc\tdef"},             // a picture code among the new bytes
        {"1234", 4, 0, "XYc\tdef"},              // over the tab
        {std::string(8, 'z'), 8, 0, "XYc\tdef"}, // past the end mark
        {"z", 0xFFFF, 0, "XYc\tdef"},            // a count that only wraps in 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(Send(VXM_OVERWRITETEXT, c.count, reinterpret_cast<LPARAM>(c.bytes.c_str())), c.result);
        EXPECT_EQ(Text(), c.after);
    }
}

} // namespace
} // namespace kw::rtc::test

namespace kw::rtc::test {
namespace {

using namespace win16;

// Adds a way to make a font that differs from the fixture's plain one in its face alone, so that a
// change of face can be told from a change of size or format.
class TypedStyleTest : public EditTest {
protected:
    uint16_t Face(const char* name) {
        FontRecord record{};
        record.nSize = record.lf.lfHeight = 40;
        record.lf.lfWeight = FW_NORMAL;
        record.lf.lfPitchAndFamily = 34;
        // No length is checked here, so the name must fit lfFaceName together with its closing
        // zero.
        std::strcpy(record.lf.lfFaceName, name);
        const int16_t n = FindOrAddFont(&record, 0, kSizeQuarterPoints, FontTableOf(doc()));
        // A negative number means that no font was found or added; it has to be caught before the
        // cast turns it into a large index.
        EXPECT_GE(n, 0);
        return static_cast<uint16_t>(n);
    }
};

TEST_F(TypedStyleTest, ACharacterInANewCaretStyleReportsWhatChanged) {
    struct Case {
        const char* name;
        int size;
        uint8_t style;
        uint8_t color;
        bool face;
        size_t font, size_, format; // VXN_FONTCHANGED, VXN_FONTSIZECHANGED, VXN_CHARFORMATCHANGED
    };
    const Case cases[] = {
        {"same style", 40, 0, 0, false, 0, 0, 0}, {"size", 80, 0, 0, false, 0, 1, 0},
        {"bold", 40, FS_BOLD, 0, false, 0, 0, 1}, {"colour", 40, 0, 3, false, 0, 0, 1},
        {"face", 40, 0, 0, true, 1, 0, 0},        {"face and colour", 40, 0, 3, true, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case uses the window the fixture has just set up; the later ones start again
        // with a new one.
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        es()->wCaretFont = Font(40, 0);
        es()->bCaretColor = 0;
        Type("a");
        // A case with a new face leaves size and style aside, since Face makes a plain font of
        // size 40 like the one "a" was typed in.
        es()->wCaretFont = c.face ? Face("Arial") : Font(static_cast<int16_t>(c.size), c.style);
        es()->bCaretColor = c.color;
        // Typing "a" may have sent notices of its own. They are dropped, so the counts below
        // belong to "b", whose style is compared with that of the "a" in front of it.
        parent().clear();
        Type("b");
        EXPECT_EQ(Text(), "ab");
        EXPECT_EQ(parent().notifications(VXN_FONTCHANGED).size(), c.font);
        EXPECT_EQ(parent().notifications(VXN_FONTSIZECHANGED).size(), c.size_);
        EXPECT_EQ(parent().notifications(VXN_CHARFORMATCHANGED).size(), c.format);
    }
}

} // namespace
} // namespace kw::rtc::test
