/*
 * Drives a control through window messages and compares its answers with the state of its engine
 * window and its record. A test types or inserts into the engine directly, then sends messages to
 * the control and looks at the result, the buffer or the engine. InsertField has to bring the
 * control's field table up to date, since a field put straight into the engine is not yet known
 * there. Two tests work on the message tables themselves: one calls rows on a window without a
 * record, the other compares the numbers the tables hold with fixed lists.
 */
#include <cstring>
#include <string>
#include <vector>

#include "richtext/control/control_messages.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/field_messages.h"
#include "richtext/store/engine_block.h"
#include "runtime/kwgfe60w/gfe.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class Window : public ControlTest {
protected:
    LRESULT Send(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) { return SendMessage(control_, msg, wParam, lParam); }
    LRESULT Notify(uint16_t code) { return Send(WM_COMMAND, kControlEngineId, MAKELONG(engine_, code)); }
    // The field goes into the engine first, and the resync without a reset then enters its id and
    // name in the control's table. A failed ASSERT leaves only this helper, and the calling test
    // goes on.
    void InsertField(uint16_t id, const char* name) {
        InsertFieldArgs args{id, 0x24, name};
        ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args)), 1) << name;
        ASSERT_EQ(RtcResyncInputFields(control_, 0), 1);
    }
    std::vector<WORD> Events() const {
        std::vector<WORD> codes;
        for (const auto& r : parent_->notifications())
            if (r.id() == kControlId) codes.push_back(r.code());
        return codes;
    }
};

// WM_GETTEXT answers with the selection, here all eight characters. The size counts the closing
// zero: 5 gives "abcd" and 4, and 9 is the smallest size that holds the whole text.
TEST_F(Window, GetTextCopiesWhatTheBufferHolds) {
    Type("abcdefgh");
    Send(RTCM_SELECTFROMSTART, 8, 0);
    struct Case {
        WPARAM size;
        const char* text;
        LRESULT result;
    } const cases[] = {{5, "abcd", 4}, {9, "abcdefgh", 8}, {1, "", 0}, {0, "untouched", 0}};
    for (const Case& c : cases) {
        // Filled anew for each case, so that size 0 can be seen to write nothing, not even a
        // closing zero, while size 1 writes just that zero.
        char buffer[16] = "untouched";
        EXPECT_EQ(Send(WM_GETTEXT, c.size, reinterpret_cast<LPARAM>(buffer)), c.result) << "size " << c.size;
        EXPECT_STREQ(buffer, c.text) << "size " << c.size;
    }
    // Whatever its name suggests, sent with zeros it leaves nothing selected. The "x" put into the
    // next buffer must then be overwritten by an empty text.
    Send(RTCM_SHOWSELECTION);
    char buffer[8] = "x";
    EXPECT_EQ(Send(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)), 0);
    EXPECT_STREQ(buffer, "") << "no selection: an empty text";
}

// EM_GETLINE reads its limit from the first two bytes of the buffer and then writes the line over
// them. The limit counts characters only: 5 gives the five letters of "first", and 40 gives all
// ten characters of the line.
TEST_F(Window, GetLineHonoursTheSizeWord) {
    Type("first line");
    struct Case {
        uint16_t size;
        const char* text;
        LRESULT result;
    } const cases[] = {{5, "first", 5}, {40, "first line", 10}, {0, "", 0}};
    for (const Case& c : cases) {
        char buffer[48];
        // The filler shows which bytes the control wrote. The size word must be copied in after
        // it, or it would be lost.
        std::memset(buffer, '#', sizeof buffer);
        std::memcpy(buffer, &c.size, sizeof c.size);
        EXPECT_EQ(Send(EM_GETLINE, 0, reinterpret_cast<LPARAM>(buffer)), c.result) << "size " << c.size;
        // The length comes from the answer, because the text need not end in a zero: at size 5 the
        // byte behind it is still the filler.
        EXPECT_EQ(std::string(buffer, c.result), c.text) << "size " << c.size;
        if (c.size == 5) {
            EXPECT_EQ(buffer[5], '#') << "nothing beyond the size word's count";
        }
    }
}

TEST_F(Window, EditMessagesGiveTheirNearestMeaning) {
    Type("one two three four");
    // Attached after the typing, so that the record begins with the messages EM_SETSEL causes.
    EngineSpy::Attach(engine_);
    // MAKELONG takes the low word first, so 3 is the low word and 7 the high one. The engine gets
    // them split and swapped, 7 in wParam and 3 in lParam.
    Send(EM_SETSEL, 0, MAKELONG(3, 7));
    const auto ranges = EngineSpy::Of(VXM_SELECTRANGE);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].wParam, 7) << "the column comes from the high word";
    EXPECT_EQ(ranges[0].lParam, 3) << "the line from the low word";
    EXPECT_EQ(Send(EM_LINEFROMCHAR), 0) << "the caret on the first line";
    EXPECT_EQ(Send(WM_CTLCOLOR, 0, MAKELONG(0, 0)), static_cast<LRESULT>(rec_->backBrush));
    // Without this check, a brush of 0 would let the comparison above pass with nothing to show.
    // The high word of lParam decides: 0 gets the brush, 1 gets 0.
    EXPECT_NE(rec_->backBrush, 0);
    EXPECT_EQ(Send(WM_CTLCOLOR, 0, MAKELONG(0, 1)), 0);
    // Starts as zeros, so 32767, the largest signed 16-bit value, can only come from the control's
    // answer.
    MINMAXINFO info{};
    EXPECT_EQ(Send(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
    EXPECT_EQ(info.ptMaxTrackSize.x, 32767);
}

// Every row of every table answers without a record, and a window without one gets 0 (the
// pre-filter is never asked).
TEST_F(Window, EveryRowIsSafeOnAWindowWithoutRecord) {
    // A window of another class, so it has no control record. The rows are reached by calling
    // RTC_WNDPROC directly, since SendMessage would go to the STATIC procedure instead.
    const HWND plain = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 10, 10, *parent_, 9, library_, nullptr);
    for (const RtcMessageTable* table : {&RtcWindowMessages(), &RtcPrivateMessages()}) {
        for (int i = 0; i < table->count; ++i) {
            const RtcMessageRow& row = table->rows[i];
            // WM_GETMINMAXINFO carries a pointer to a structure to fill, and lParam is 0 here.
            // WM_DESTROY would announce the end of a window that the following rows still use.
            if (row.number == WM_DESTROY || row.number == WM_GETMINMAXINFO) continue;
            const LRESULT answer = RTC_WNDPROC(plain, row.number, 0, 0);
            // Asked before needsRecord, because this message reports failure as -1 and not as 0.
            // For a row that needs no record the answer is left open; it only has to return.
            if (row.number == RTCM_SELECTTEXT) {
                EXPECT_EQ(answer, -1) << row.name;
            } else if (row.needsRecord) {
                EXPECT_EQ(answer, 0) << row.name;
            }
        }
    }
    // 1343 belongs to the tabular table, which the loop does not walk, and its answer without a
    // record is -1.
    EXPECT_EQ(RTC_WNDPROC(plain, 1343, 0, 0), -1);
}

// Setting a property answers with the value then in force, the same one a later get returns. The
// ids 3088 and 3071 answer 0, even when 3088 is set to 1.
TEST_F(Window, PropertiesAnswerTheValueAfterSetting) {
    struct Case {
        UINT msg;
        WPARAM id;
        LPARAM value;
        LRESULT answer;
    } const cases[] = {
        {RTCM_SETPROPERTY, RTCP_TABSVISIBLE, 1, 1},
        {RTCM_GETPROPERTY, RTCP_TABSVISIBLE, 0, 1},
        {RTCM_SETPROPERTY, 3088, 1, 0},
        {RTCM_SETPROPERTY, RTCP_BACKCOLOR, static_cast<LPARAM>(0x00FEDCBA), 0x00FEDCBA},
        {RTCM_GETPROPERTY, RTCP_BACKCOLOR, 0, 0x00FEDCBA},
        {RTCM_SETPROPERTY, RTCP_DISPLAYONLY, 1, 1},
        {RTCM_SETPROPERTY, RTCP_DISPLAYONLY, 0, 0},
        {RTCM_GETPROPERTY, 3071, 0, 0},
    };
    // The order of the rows matters: each get reads what the set before it left. The colour
    // 0x00FEDCBA needs more than 16 bits, so it also shows that the whole long answer comes back.
    for (const Case& c : cases)
        EXPECT_EQ(Send(c.msg, c.id, c.value), c.answer) << c.msg << " id " << c.id;
    EXPECT_EQ(rec_->backColor, 0x00FEDCBAu);
}

TEST_F(Window, PrivateMessagesAnswerAsTheirRowsSay) {
    // A second control with an undo depth of 0, used for one question and destroyed again. The
    // fixture's own control has a depth of 10.
    RtcCreateParams noUndo = PlainParams();
    noUndo.undoDepth = 0;
    const HWND without = CreateControl(&noUndo);
    SendMessage(RtcGetControlRecord(without)->engineWindow, VXM_CLEARUNDO, 0, 0);
    EXPECT_EQ(SendMessage(without, RTCM_GETUNDOKIND, 0, 0), 0) << "without undo records";
    DestroyWindow(without);
    EXPECT_EQ(Send(RTCM_GETINPUTFIELDLENGTH), -1) << "no current row";
    // The structure starts with a size word the caller fills in. With 40 the call fails and must
    // leave the bytes behind that word alone; 52 is accepted.
    char font[60];
    std::memset(font, '#', sizeof font);
    const uint16_t small = 40;
    std::memcpy(font, &small, sizeof small);
    EXPECT_EQ(Send(RTCM_GETFONTINFO, 0, reinterpret_cast<LPARAM>(font)), -1);
    for (size_t i = sizeof small; i < sizeof font; ++i) ASSERT_EQ(font[i], '#') << "byte " << i;
    const uint16_t enough = 52;
    std::memcpy(font, &enough, sizeof enough);
    EXPECT_EQ(Send(RTCM_GETFONTINFO, 0, reinterpret_cast<LPARAM>(font)), 1);
    EXPECT_EQ(Send(RTCM_GETFONTINFO, 0, 0), -1);

    // A null pointer becomes "(null)", since a std::string must not be built from null.
    auto name = [&] {
        const auto* text = reinterpret_cast<const char*>(Send(RTCM_GETINPUTFIELDNAME));
        return std::string(text ? text : "(null)");
    };
    Type("plain ");
    EXPECT_EQ(name(), "rte text");
    InsertField(10, "{CITY}");
    // "plain " takes six characters, so column 7 brings the caret to the field behind it. The name
    // then changes from the general "rte text" to the field's own, without braces and in lower
    // case.
    Send(RTCM_SETCARETPOS, 7, 1);
    EXPECT_EQ(name(), "city");
    // The row is set in the record by hand. The field's data and length depend on it: with row 1
    // the length of "Paris" is 5, with row 0 it is -1 although the caret has not left the field.
    rec_->currentRow = 1;
    EXPECT_EQ(Send(RTCM_SETINPUTFIELDDATA, 0, reinterpret_cast<LPARAM>("Paris")), 1);
    EXPECT_EQ(Send(RTCM_GETINPUTFIELDLENGTH), 5);
    rec_->currentRow = 0;
    EXPECT_EQ(Send(RTCM_GETINPUTFIELDLENGTH), -1) << "no current row, even in a field";
}

// Bands count from one and parts from zero, so band 3 lands in part 2, the footer. Band 0 is taken
// like band 1 and lands in the body.
TEST_F(Window, PasteRtfTakesBandsFromOne) {
    struct Case {
        WPARAM band;
        UINT part; // the part the text lands in
    } const cases[] = {{0, 0}, {1, 0}, {3, 2}};
    // The control from SetUp has no header or footer, so another one takes its place. The record
    // and the engine window must be fetched again, or the checks would look at the old control.
    params_.headerFooter = 1;
    control_ = CreateControl(&params_);
    rec_ = RtcGetControlRecord(control_);
    ASSERT_NE(rec_, nullptr);
    engine_ = rec_->engineWindow;
    for (const Case& c : cases) {
        Send(RTCM_SHOWSELECTION);
        EXPECT_GT(Send(RTCM_PASTERTF, c.band, reinterpret_cast<LPARAM>("{\\rtf1 pasted}")), 0) << c.band;
        const HWND part = c.part == 0 ? engine_ : rec_->footerWindow;
        ASSERT_NE(part, 0) << c.band;
        EXPECT_NE(TextOf(part).find("pasted"), std::string::npos) << "band " << c.band;
    }
}

TEST_F(Window, WholeDocumentRtfKeepsItsProtocol) {
    // RTCM_GETRTF is given no buffer size, so a caller has to ask RTCM_GETRTFSIZE first. For an
    // empty document the size is 0 and the buffer is not written.
    char untouched[8] = "keep";
    EXPECT_EQ(Send(RTCM_GETRTFSIZE), 0) << "empty document";
    EXPECT_EQ(Send(RTCM_GETRTF, 0, reinterpret_cast<LPARAM>(untouched)), 0);
    EXPECT_STREQ(untouched, "keep");
    Type("Dear reader");
    // Run with display only off and then on: the RTF must come out either way, and the property
    // must read the same afterwards.
    for (int displayOnly : {0, 1}) {
        Send(RTCM_SETPROPERTY, RTCP_DISPLAYONLY, displayOnly);
        const LRESULT size = Send(RTCM_GETRTFSIZE);
        ASSERT_GT(size, 0);
        // One byte more than the size, set to zero, so that the text ends even if the answer fills
        // the size completely.
        std::vector<char> rtf(static_cast<size_t>(size) + 1, 0);
        EXPECT_EQ(Send(RTCM_GETRTF, 0, reinterpret_cast<LPARAM>(rtf.data())), 0);
        const std::string text(rtf.data());
        EXPECT_EQ(text.rfind("{\\rtf", 0), 0u) << text;
        EXPECT_NE(text.find("Dear reader"), std::string::npos);
        EXPECT_EQ(Send(RTCM_GETPROPERTY, RTCP_DISPLAYONLY), displayOnly);
        EXPECT_EQ(Send(EM_GETSEL), 0) << "the selection collapsed";
    }
}

TEST_F(Window, DeletingAFieldByNameRemovesEveryOccurrence) {
    InsertField(10, "{CITY}");
    Type(" and ");
    // The same id and name a second time, sent straight to the engine; the table already holds id
    // 10 from the first insertion.
    InsertFieldArgs again{10, 0x24, "{CITY}"};
    ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&again)), 1);
    // The list begins with its count: one id, the 10. VXM_LOCATEFIELD answers with the id it
    // found, or 0 when there is none.
    uint16_t list[2] = {1, 10};
    // The insertions leave the caret behind the fields, so it goes back to the start before each
    // search.
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    ASSERT_EQ(SendMessage(engine_, VXM_LOCATEFIELD, 1, reinterpret_cast<LPARAM>(list)), 10);
    char name[] = "city";
    EXPECT_EQ(Send(RTCM_DELETEINPUTFIELDBYNAME, 0, reinterpret_cast<LPARAM>(name)), 0);
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    EXPECT_EQ(SendMessage(engine_, VXM_LOCATEFIELD, 1, reinterpret_cast<LPARAM>(list)), 0);
}

// The engine still finds a field whose deletion it refuses: the loop must not go on asking.
TEST_F(Window, DeletingAFieldByNameEndsWhenTheEngineRefuses) {
    InsertField(10, "{CITY}");
    uint16_t list[2] = {1, 10};
    auto present = [&] {
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        return static_cast<uint16_t>(SendMessage(engine_, VXM_LOCATEFIELD, 1, reinterpret_cast<LPARAM>(list))) == 10;
    };
    {
        // A scope of its own, so that the view is gone before the next message reaches the engine.
        BlockView block(engine_);
        block.es().wOptionFlags |= OF_NOEDITS;
    }
    char name[] = "city";
    // The answer is 0, just as after a real deletion, so only a search afterwards tells whether
    // the field is still there.
    EXPECT_EQ(Send(RTCM_DELETEINPUTFIELDBYNAME, 0, reinterpret_cast<LPARAM>(name)), 0);
    {
        BlockView block(engine_);
        block.es().wOptionFlags &= static_cast<uint16_t>(~OF_NOEDITS);
    }
    EXPECT_TRUE(present()) << "edits locked: the field stays";

    // An open field editor is committed by the search, then the field goes.
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    SetFocus(engine_);
    // A character typed with the caret on the field opens its editor. The ASSERT below matters,
    // because without an open editor this would only repeat the plain deletion.
    SendMessage(engine_, WM_CHAR, 'A', 0);
    ASSERT_NE(SendMessage(engine_, VXM_ISFIELDEDITING, 0, 0), 0);
    // A new array, so that the second call does not depend on what the first one left in its text.
    char again[] = "city";
    EXPECT_EQ(Send(RTCM_DELETEINPUTFIELDBYNAME, 0, reinterpret_cast<LPARAM>(again)), 0);
    EXPECT_FALSE(present());
}

// Each table holds exactly the numbers it answers; a number outside them falls to DefWindowProc
// (or, for commands and notifications, to nothing).
TEST_F(Window, EachTableHoldsExactlyItsNumbers) {
    // Takes the list by value and returns it with first to last added, both ends included, so that
    // calls can be nested. The popup list, 302 to 311 added to nothing, has ten numbers.
    auto range = [](std::vector<UINT> list, UINT first, UINT last) {
        for (UINT n = first; n <= last; ++n) list.push_back(n);
        return list;
    };
    struct Case {
        const char* table;
        const RtcMessageTable& rows;
        std::vector<UINT> numbers;
    } const cases[] = {
        {"private", RtcPrivateMessages(),
         range(range(range({3000, 3001, 3002, 3003, 3004, 3006, 3007, 3008, 3009, 3010, 3011, 3012, 3013, 3014, 3016,
                            3022, 3023, 3024, 3025, 3027, 3028, 3038, 3040, 3041, 3060, 3064, 3065, 3070, 3071, 3119,
                            3121, 3122},
                           3043, 3059),
                     3090, 3098),
               3100, 3117)},
        {"tabular", RtcTabularMessages(),
         range(range({1303, 1304, 1305, 1306, 1307, 1308, 1309, 1310, 1311, 1312, 1313, 1314, 1315, 1316, 1317, 1318,
                      1319, 1328, 1329, 1330, 1334, 1335, 1336, 1337, 1338, 1343, 1344, 1345, 1353, 1357},
                     1320, 1323),
               1339, 1341)},
        {"popup", RtcPopupCommands(), range({}, 302, 311)},
        {"notifications", RtcNotifications(),
         range({1, 2, 13, 14, 15, 16, 20, 22, 24, 25, 28, 30, 32, 34, 35, 42, 43, 44, 46, 47, 48, 52, 60, 61, 64, 66,
                72, 73, 74, 75, 76, 77, 81, 89, 91, 94},
               4, 11)},
    };
    for (const Case& c : cases) {
        for (UINT n : c.numbers)
            EXPECT_NE(c.rows.Find(n), nullptr) << c.table << " " << n;
        // With all listed numbers found above, an equal count rules out a row that is not listed.
        // This holds only while no number is listed twice, so a new message must be entered in the
        // list once.
        EXPECT_EQ(c.rows.count, static_cast<int>(c.numbers.size())) << c.table << ": a row for a number not listed";
    }
    // Numbers from the gaps between the listed ones, such as 1324 just behind 1320 to 1323. They
    // must answer what DefWindowProc answers.
    for (UINT n : {3005u, 3015u, 3042u, 3099u, 3118u, 3120u, 1324u, 1342u})
        EXPECT_EQ(Send(n, 0, 0), DefWindowProc(control_, n, 0, 0)) << n;
}

} // namespace
} // namespace kw::rtc::test
