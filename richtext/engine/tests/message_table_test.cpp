/*
 * Holds the engine's message table to lists written out by hand, then to the behaviour of a live
 * window. The first three tests only read rows: routing class, guard, refusal value and the
 * widening of results. The Guards tests bring the window into a state that must be refused, by its
 * flags, by a released store or by the end of the session, and check what the messages answer.
 * kGuarded serves both halves, so a row whose guard changes has to change there too, and Refuses
 * restates what each guard asks.
 */
#include "richtext/engine/message_table.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine_fixture.h"
#include "richtext/engine/engine_messages.h"

namespace kw::rtc::test {
namespace {

using Ranges = std::vector<std::pair<uint16_t, uint16_t>>;

// The engine numbers of the two routed classes, written down apart from the table.
const Ranges kActivePart = {
    {0x0414, 0x0416}, {0x0428, 0x0428}, {0x042B, 0x042B}, {0x042D, 0x042F}, {0x0432, 0x0433},
    {0x043C, 0x043E}, {0x0446, 0x044A}, {0x044D, 0x0452}, {0x0455, 0x0455}, {0x0458, 0x0462},
    {0x0465, 0x046B}, {0x046E, 0x0470}, {0x0472, 0x0472}, {0x0474, 0x0475}, {0x0477, 0x0478},
    {0x0482, 0x0482}, {0x0487, 0x0488}, {0x048D, 0x048E}, {0x0497, 0x0497}, {0x04A2, 0x04A2},
    {0x04AA, 0x04AA}, {0x04B8, 0x04B8}, {0x04C2, 0x04C3}, {0x04C5, 0x04C9}, {0x04CE, 0x04CE},
    {0x04D2, 0x04D2}, {0x04D4, 0x04D4}, {0x04D8, 0x04DA}, {0x04DC, 0x04DD}, {0x04E3, 0x04E5},
    {0x04F0, 0x04F1}, {0x04FD, 0x0501}, {0x0508, 0x0508}, {0x050C, 0x050C}, {0x050E, 0x050E},
    {0x0510, 0x0513}, {0x0515, 0x0515}, {0x0521, 0x0523}, {0x0528, 0x052B}, {0x0533, 0x0533},
    {0x0535, 0x0537}, {0x0539, 0x053B}, {0x053D, 0x0541}, {0x0543, 0x054A}, {0x054D, 0x054E},
    {0x0551, 0x0553}, {0x0556, 0x055C}, {0x055F, 0x055F}, {0x0562, 0x0562}, {0x0569, 0x0569},
    {0x056C, 0x056C}, {0x056F, 0x0578}, {0x057B, 0x057B}, {0x0584, 0x0586}, {0x059A, 0x05A0},
    {0x05A4, 0x05A4}, {0x05AD, 0x05AE}, {0x063A, 0x063C}, {0x0645, 0x064B}};
// A number must not stand in both lists: the routing test asks kActivePart first, so it would be
// expected as active-part. A number in neither list is expected to be local.
const Ranges kBroadcast = {{0x0429, 0x0429}, {0x04CA, 0x04CA}, {0x04CC, 0x04CD}, {0x04CF, 0x04CF},
                           {0x04D1, 0x04D1}, {0x04D5, 0x04D7}, {0x04DB, 0x04DB}, {0x04DE, 0x04E2},
                           {0x04F7, 0x04F7}, {0x04FA, 0x04FA}, {0x050D, 0x050D}, {0x050F, 0x050F},
                           {0x052C, 0x052E}, {0x0531, 0x0531}, {0x054B, 0x054B}, {0x0550, 0x0550},
                           {0x0554, 0x0554}, {0x055D, 0x055D}, {0x0560, 0x0560}, {0x0564, 0x0564},
                           {0x0567, 0x0568}, {0x056A, 0x056A}, {0x0579, 0x0579}, {0x057C, 0x057C},
                           {0x057F, 0x057F}, {0x0582, 0x0582}, {0x058B, 0x058B}, {0x0644, 0x0644}};

// The guarded numbers, also written down apart from the table; every other row has no guard.
const std::pair<Guard, std::vector<uint16_t>> kGuarded[] = {
    {Guard::Edit, {0x0429, 0x0432, 0x0433, 0x043C, 0x043E, 0x044D, 0x0450, 0x0468, 0x046B, 0x046E, 0x0472,
                   0x0475, 0x0487, 0x048D, 0x048E, 0x04AA, 0x04C7, 0x04D5, 0x04D8, 0x04DD, 0x0500, 0x0510,
                   0x0511, 0x0512, 0x0513, 0x0517, 0x052C, 0x0536, 0x0543, 0x0545, 0x0546, 0x0547, 0x055B,
                   0x055C, 0x056F, 0x0570, 0x0575, 0x0576, 0x058F, 0x0590, 0x0591, 0x0592, 0x0640}},
    {Guard::Editing,
     {0x0469, 0x04A2, 0x04C5, 0x04CA, 0x04CF, 0x04D2, 0x04D6, 0x04D7, 0x04DA, 0x04DB, 0x04DE, 0x04DF, 0x04E0,
      0x04E2, 0x04F0, 0x04F7, 0x0554, 0x055D, 0x057C}},
    {Guard::NoFieldEditor, {0x04C6}},
    {Guard::Ready, {0x044F, 0x0465, 0x0497, 0x0544}},
    {Guard::HostStyle, {0x04C8, 0x0551}},
    {Guard::Undo, {0x0548, 0x0549, 0x054A, 0x05A8, 0x05A9}},
    {Guard::UndoList, {0x05AA}},
};

// Both ends belong to a range, which is why a single number is written as a pair with itself, as
// in {0x0429, 0x0429}. The scan is linear, so the ranges need no order.
bool In(const Ranges& ranges, uint16_t n) {
    for (const auto& [lo, hi] : ranges)
        if (n >= lo && n <= hi) return true;
    return false;
}

// Turns the class into a word so that a failed comparison prints names instead of enum values.
const char* RoutingName(Routing r) {
    switch (r) {
    case Routing::Local: return "local";
    case Routing::ActivePart: return "active-part";
    case Routing::Broadcast: return "broadcast";
    }
    return "?";
}

// Whether a guard refuses in a window without undo and outside field editor mode.
bool Refuses(Guard g, bool ready, bool fieldEditor, bool noEdits) {
    switch (g) {
    case Guard::None: return false;
    // Edit fails on any one of the three conditions. Editing leaves readiness out, so in a window
    // that is merely not ready the Edit rows refuse while the Editing rows are not expected to.
    case Guard::Edit: return !ready || fieldEditor || noEdits;
    case Guard::Editing: return fieldEditor || noEdits;
    case Guard::NoFieldEditor: return fieldEditor;
    case Guard::Ready: return !ready;
    // These three depend on none of the passed states, so their rows are expected to refuse in
    // every case of the test.
    case Guard::HostStyle:
    case Guard::Undo:
    case Guard::UndoList: return true;
    }
    return false;
}

// A 16-bit number gives six characters, such as 0x0429, and with the terminator seven of the eight
// bytes are used. Routed-only rows have a null name, which must not reach the string.
std::string Label(const MessageRow& row) {
    char number[8];
    win16::wsprintf(number, sizeof number, "0x%04X", row.number);
    return std::string(number) + " " + (row.name ? row.name : "(routed only)");
}

TEST(MessageTable, EveryRowHasTheRoutingClassOfItsNumber) {
    std::set<uint16_t> numbers;
    std::set<std::string> names;
    size_t routedOnly = 0;
    for (const MessageRow& row : MessageRows()) {
        // The insert reports false for a number already seen, so two rows with one number fail
        // here.
        EXPECT_TRUE(numbers.insert(row.number).second) << Label(row);
        const Routing expected = In(kActivePart, row.number)  ? Routing::ActivePart
                                 : In(kBroadcast, row.number) ? Routing::Broadcast
                                                              : Routing::Local;
        EXPECT_STREQ(RoutingName(row.routing), RoutingName(expected)) << Label(row);
        // The lookup has to return the address of this very row, not an equal one, so the loop
        // must go over the table by reference.
        EXPECT_EQ(FindMessageRow(row.number), &row) << Label(row);
        // A routed-only row exists just to give its number a routing class. It has neither name
        // nor handler, and with local routing it would say nothing at all.
        if (row.flags & kRowRoutedOnly) {
            ++routedOnly;
            EXPECT_EQ(row.name, nullptr) << Label(row);
            EXPECT_EQ(row.handler, nullptr) << Label(row);
            EXPECT_NE(row.routing, Routing::Local) << Label(row);
        } else {
            // This has to stop the test, because the next line builds a std::string from the name
            // and that is undefined for null.
            ASSERT_NE(row.name, nullptr) << Label(row);
            EXPECT_TRUE(names.insert(row.name).second) << Label(row);
        }
        // Three numbers refuse with -1 and the rest with 0. The guard tests compare against the
        // row's own value, so this is where the value itself is pinned.
        const int32_t refusal = row.number == 0x044F || row.number == 0x0465 || row.number == 0x054A ? -1 : 0;
        EXPECT_EQ(row.refusal, refusal) << Label(row);
    }
    // Together the two counts fix the table at 314 rows, 27 routed only and 287 named. Adding or
    // removing a row means changing one of them.
    EXPECT_EQ(routedOnly, 27u);
    EXPECT_EQ(MessageRows().size() - routedOnly, 287u);
    // Every routed engine number has a row; numbers without one are no engine messages.
    for (uint32_t n = 0x0400; n <= 0x07FF; ++n) {
        const auto number = static_cast<uint16_t>(n);
        if (In(kActivePart, number) || In(kBroadcast, number)) {
            EXPECT_NE(FindMessageRow(number), nullptr) << n;
        }
    }
    // 0x0417 comes right after the first active-part range, which ends at 0x0416, so a lookup that
    // settled for the nearest row would be caught.
    EXPECT_EQ(FindMessageRow(0x0417), nullptr);
    EXPECT_STREQ(FindMessageRow(0x057E)->name, "VXM_GETNATIVESIZE");
}

TEST(MessageTable, EveryRowHasTheGuardOfItsNumber) {
    for (const MessageRow& row : MessageRows()) {
        // A row found in no group of kGuarded keeps None, so a guard added to the table but not to
        // the list fails as well.
        Guard expected = Guard::None;
        for (const auto& [guard, numbers] : kGuarded)
            if (std::find(numbers.begin(), numbers.end(), row.number) != numbers.end()) expected = guard;
        EXPECT_EQ(static_cast<int>(row.guard), static_cast<int>(expected)) << Label(row);
    }
}

// The same 16 bits widen differently by row: 0xFFFF becomes -1 as a signed word and stays 65535 as
// an unsigned one. A word result also loses what lies above its 16 bits, 0x12345 becoming 0x2345,
// while a full result passes through unchanged.
TEST(MessageTable, ResultsAreWidenedAsTheRowSays) {
    const MessageRow& signedWord = *FindMessageRow(VXM_GETSTYLEINDEX);
    const MessageRow& word = *FindMessageRow(VXM_GETALIGNMENT);
    const MessageRow& full = *FindMessageRow(VXM_GETLINECOUNT);
    EXPECT_EQ(ExtendResult(signedWord, 0xFFFF), -1);
    EXPECT_EQ(ExtendResult(word, 0xFFFF), 0xFFFF);
    EXPECT_EQ(ExtendResult(word, 0x12345), 0x2345);
    EXPECT_EQ(ExtendResult(full, 0x123456), 0x123456);
}

using Guards = EngineTest;

TEST_F(Guards, EveryGuardedRowAnswersItsRefusalWhenItsGuardFails) {
    struct Case {
        const char* name;
        bool ready, fieldEditor, noEdits;
    };
    const Case cases[] = {{"field editor open", true, true, false},
                          {"not ready", false, false, false},
                          {"edits locked", true, false, true},
                          {"field editor open and not ready", false, true, false}};
    size_t guardedRows = 0;
    // The sum is 75: 43 for Edit, 19 for Editing, 1 for NoFieldEditor, 4 for Ready, 2 for
    // HostStyle, 5 for Undo and 1 for UndoList.
    for (const auto& [guard, numbers] : kGuarded) guardedRows += numbers.size();
    // Every case starts from these saved flags, so no case inherits the ready or field editor bit
    // of the one before.
    const uint16_t stateFlags = Block()->edit.wStateFlags;
    for (const Case& c : cases) {
        {
            // The inner braces end this view before the first message is sent, so it is not held
            // while the engine works on the same block.
            BlockView b = Block();
            b->edit.wStateFlags =
                static_cast<uint16_t>((stateFlags & ~(SF_READY | SF_FIELDEDITOR)) | (c.ready ? SF_READY : 0) |
                                      (c.fieldEditor ? SF_FIELDEDITOR : 0));
            b->edit.wOptionFlags =
                static_cast<uint16_t>((b->edit.wOptionFlags & ~OF_NOEDITS) | (c.noEdits ? OF_NOEDITS : 0));
        }
        size_t refused = 0;
        for (const MessageRow& row : MessageRows()) {
            // Rows whose guard would pass are left out, since sending them would run their
            // handlers with the arguments 1 and 0 and change the window under test.
            if (!Refuses(row.guard, c.ready, c.fieldEditor, c.noEdits)) continue;
            ++refused;
            EXPECT_EQ(Send(row.number, 1, 0), row.refusal) << c.name << ": " << Label(row);
        }
        // Not ready with a field editor open is the one case in which every kind of guard fails,
        // so the count must reach all 75 numbers. This also catches a listed number that has no
        // row.
        if (!c.ready && c.fieldEditor) {
            EXPECT_EQ(refused, guardedRows) << "every guarded row refuses";
        }
    }
    {
        BlockView b = Block();
        // The field editor bit stays on while the two settings are read. The refused messages were
        // sent with 1, so a setter that had run in spite of its guard would show up as 1 here.
        b->edit.wStateFlags = static_cast<uint16_t>(stateFlags | SF_FIELDEDITOR);
        b->edit.wOptionFlags &= static_cast<uint16_t>(~OF_NOEDITS);
    }
    // What the guarded setters would have changed stays as it was.
    EXPECT_EQ(Send(VXM_GETRETURNSVISIBLE), 0);
    EXPECT_EQ(Send(VXM_GETSPACESVISIBLE), 0);
    // With the bit cleared the same kind of setter takes effect, which shows that the zeros above
    // came from the refusal.
    Block()->edit.wStateFlags &= static_cast<uint16_t>(~SF_FIELDEDITOR);
    Send(VXM_SETRETURNSVISIBLE, 1);
    EXPECT_EQ(Send(VXM_GETRETURNSVISIBLE), 1);
}

TEST_F(Guards, StoreMessagesAreRefusedOnceTheStoreIsGoneEvenWhileReady) {
    ReleaseAllBlocks(Block()->edit.lpHeap);
    // The ready flag has to survive the release of the store. Otherwise a Ready or Edit guard
    // could refuse, and the test would not show that kRowNeedsStore does.
    ASSERT_TRUE(Block()->edit.wStateFlags & SF_READY);
    size_t rows = 0;
    for (const MessageRow& row : MessageRows()) {
        if (!(row.flags & kRowNeedsStore)) continue;
        ++rows;
        EXPECT_EQ(Send(row.number, 1, 0), row.refusal) << Label(row);
    }
    // Without this the test would pass even if no row carried the flag.
    EXPECT_GT(rows, 0u);
}

// The three window messages answer 0 whether they are refused or find nothing to work on, so the
// result alone cannot tell the two apart. The notification to the parent does: one when the guard
// lets the message through, none when it refuses.
TEST_F(Guards, CutCopyAndClearTakeTheEditGuard) {
    struct Case {
        const char* name;
        bool ready, fieldEditor, noEdits, passes;
    };
    const Case cases[] = {{"open", true, false, false, true},
                          {"not ready", false, false, false, false},
                          {"field editor open", true, true, false, false},
                          {"edits locked", true, false, true, false}};
    const uint16_t stateFlags = Block()->edit.wStateFlags;
    for (const Case& c : cases) {
        {
            BlockView b = Block();
            b->edit.wStateFlags =
                static_cast<uint16_t>((stateFlags & ~(SF_READY | SF_FIELDEDITOR)) | (c.ready ? SF_READY : 0) |
                                      (c.fieldEditor ? SF_FIELDEDITOR : 0));
            b->edit.wOptionFlags =
                static_cast<uint16_t>((b->edit.wOptionFlags & ~OF_NOEDITS) | (c.noEdits ? OF_NOEDITS : 0));
        }
        for (win16::UINT msg : {win16::WM_CUT, win16::WM_COPY, win16::WM_CLEAR}) {
            // Cleared before each message so that the count below belongs to that message alone.
            parent().clear();
            EXPECT_EQ(Send(msg), 0) << c.name << " " << msg;
            EXPECT_EQ(parent().notifications(2).size(), c.passes ? 1u : 0u)
                << c.name << " " << msg << ": only a passed guard reports the missing selection";
        }
    }
    Block()->edit.wStateFlags = stateFlags;
}

TEST_F(Guards, LineStoreMessagesAreRefusedOnceWindowsShutsDown) {
    // The answer 1 before the shutdown gives the 0 after it a meaning.
    ASSERT_EQ(Send(VXM_GETPARAEDITABLE), 1);
    // Something is pushed first, so that the later pop is not refused merely for want of a saved
    // state.
    Send(VXM_PUSHSTATE);
    // A wParam of 1 says that the session really ends; with 0 the shutdown would have been called
    // off.
    Send(win16::WM_ENDSESSION, 1, 0);
    parent().clear();
    EXPECT_EQ(Send(VXM_GETPARAEDITABLE), 0);
    EXPECT_EQ(Send(VXM_SETFILLCHAR, 'x'), 0);
    // This getter still answers, and it gives 0xA4 rather than 'x', so the set before it changed
    // nothing.
    EXPECT_EQ(Send(VXM_GETFILLCHAR), 0xA4);
    EXPECT_EQ(Send(VXM_POPSTATE), 0);
    EXPECT_EQ(Send(VXM_REPORTRULER), 0);
    EXPECT_EQ(parent().notifications(44).size(), 0u);
}

} // namespace
} // namespace kw::rtc::test
