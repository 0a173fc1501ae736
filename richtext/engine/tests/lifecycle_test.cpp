// The engine window's life against a parent and panes that do unexpected things: windows
// destroyed in the middle of creation, panes that go on their own, messages out of turn.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "richtext/engine/block_lifetime.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/line_commands.h"
#include "richtext/store/notify.h"
#include "store_check.h"
#include "testkit/journal_view.h"
#include "win16/faults.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using EngineShell = EngineDesk;

// One way to create a window: the style bits to add, and a step that puts the surroundings into
// the wanted state.
struct CreationCase {
    const char* name;
    uint32_t style;
    std::function<void()> arrange; // run before each creation
};

// The codes a parent sees while an engine window is created, in order.
std::vector<WORD> CreationCodes(HINSTANCE library, const CreationCase& c) {
    // An undisturbed creation, whose codes tell the test how many places there are to destroy the
    // window in.
    kw::test::TestParent p;
    c.arrange();
    const HWND w =
        CreateWindow(kEngineClass, "", WS_CHILD | c.style, 0, 0, 100, 100, p, kEngineId, library, nullptr);
    std::vector<WORD> codes;
    for (const auto& r : p.notifications()) codes.push_back(r.code());
    // The codes are copied before this, so notifications sent by the destruction are not among
    // them.
    if (w) DestroyWindow(w);
    return codes;
}

// Works in two passes: each case is first created undisturbed to learn its codes, then created
// again once for each code, with the parent destroying the window at that point. This relies on a
// creation giving the same sequence each time.
TEST_F(EngineShell, AParentMayDestroyTheWindowInEveryCreationNotification) {
    // Opening a file fails only when its name contains "~VX", so other files still open.
    auto swapFails = [] {
        ext::FaultSpec spec;
        spec.dosError = 5;
        spec.predicate = [](const ext::FaultContext& c) { return c.name.find("~VX") != std::string::npos; };
        ext::ArmFault(ext::FaultPoint::FileOpen, spec);
    };
    const CreationCase cases[] = {
        {"plain", VXS_NOTIFY, [] {}},
        {"panes", VXS_NOTIFY | VXS_HEADERFOOTER, [] {}},
        {"no printer", VXS_NOTIFY, [] { WriteProfileString("windows", "device", ""); }},
        {"no swap file", VXS_NOTIFY, swapFails},
    };
    for (const CreationCase& c : cases) {
        const std::vector<WORD> codes = CreationCodes(library_, c);
        // With fewer codes than this the loop below would prove next to nothing and still pass.
        ASSERT_GE(codes.size(), 2u) << c.name;
        for (size_t at = 0; at < codes.size(); ++at) {
            kw::test::TestParent p;
            size_t seen = 0;
            // The handlers share one counter, so `at` is a place in the whole sequence and not a
            // count for one code. With at = 2 the third notification destroys the window, whatever
            // its code is.
            for (WORD code : codes)
                p.onNotify(code, [&seen, at](const kw::test::Recorded& r) {
                    if (seen++ == at) DestroyWindow(r.control());
                    return LRESULT{0};
                });
            c.arrange();
            const HWND w = CreateWindow(kEngineClass, "", WS_CHILD | c.style, 0, 0, 100, 100, p, kEngineId,
                                        library_, nullptr);
            const std::string where = std::string(c.name) + ", destroyed in code " +
                                      std::to_string(codes[at]) + " (notification " + std::to_string(at) +
                                      ")";
            // A window destroyed during creation must come back as 0. The counter stands at at + 1
            // only if no listed notification followed the destruction.
            EXPECT_EQ(w, 0) << where;
            EXPECT_EQ(seen, at + 1) << where << ": creation stops at once";
            EXPECT_EQ(EngineModule().wEngineWindowCount, 0) << where;
            EXPECT_EQ(EngineModule().lpEngineWindows->wArrayCount, 0) << where;
            // Ends the fault of this round; the next round that needs it arms it again in
            // arrange().
            ext::DisarmAllFaults();
        }
    }
    EXPECT_EQ(EngineModule().hbmTabMark, 0) << "the shared marks go with the last window";
}

struct Panes {
    HWND body = 0, header = 0, footer = 0;
};

class PaneLife : public EngineDesk {
protected:
    // Takes the pane handles from the body's own state, where the creation put them. They are not
    // checked here, so a test that depends on them must do so.
    Panes Make() {
        Panes p;
        p.body = Create(VXS_HEADERFOOTER | VXS_NOTIFY);
        BlockView b(p.body);
        p.header = b.es().hwndHeader;
        p.footer = b.es().hwndFooter;
        return p;
    }
};

// Takes a fresh body for each pane and each way of going, because closing and destroying reach the
// pane by different messages.
TEST_F(PaneLife, ABodyForgetsAPaneThatGoesOnItsOwn) {
    struct Case {
        const char* name;
        uint16_t part;
        bool byClose;
    };
    const Case cases[] = {{"header closed", kPartHeader, true},
                          {"header destroyed", kPartHeader, false},
                          {"footer closed", kPartFooter, true},
                          {"footer destroyed", kPartFooter, false}};
    for (const Case& c : cases) {
        const Panes p = Make();
        ASSERT_NE(p.header, 0);
        ASSERT_NE(p.footer, 0);
        const HWND gone = c.part == kPartHeader ? p.header : p.footer;
        const HWND other = c.part == kPartHeader ? p.footer : p.header;
        // The pane that goes must be the active one, or the later check that the activity returns
        // to the body would show nothing.
        SetActivePart(&BlockView(p.body).es(), c.part);
        if (c.byClose)
            SendMessage(gone, WM_CLOSE, 0, 0);
        else
            DestroyWindow(gone);
        // Fatal, because the checks below make sense only when the pane is really gone.
        ASSERT_FALSE(IsWindow(gone)) << c.name;
        {
            BlockView b(p.body);
            const HWND header = b.es().hwndHeader, footer = b.es().hwndFooter;
            EXPECT_EQ(c.part == kPartHeader ? header : footer, 0) << c.name;
            EXPECT_EQ(c.part == kPartHeader ? footer : header, other) << c.name << ": the other pane stays";
            EXPECT_EQ(ActivePart(&b.es()), kPartBody) << c.name << ": the activity comes back to the body";
        }
        // Routed messages reach the body again; broadcasts reach the pane that is left.
        EXPECT_EQ(SendMessage(p.body, VXM_SETWORDWRAP, 1, 0), 0) << c.name;
        EXPECT_TRUE(BlockView(p.body).es().wViewFlags & VF_WRAP) << c.name;
        EXPECT_TRUE(BlockView(other).es().wViewFlags & VF_WRAP) << c.name;
        EXPECT_EQ(SendMessage(p.body, VXM_GETWORDWRAP, 0, 0), 1) << c.name;
        // Filled with a value other than 0, so that a 0 afterwards proves the message wrote the
        // slot. Slot 0 is the header and slot 1 the footer.
        uint16_t parts[2] = {0xFFFF, 0xFFFF};
        SendMessage(p.body, VXM_GETPARTWINDOWS, 0, reinterpret_cast<LPARAM>(parts));
        EXPECT_EQ(parts[c.part == kPartHeader ? 0 : 1], 0) << c.name;
        // The result is not checked: the point is to refresh the parts while one of the two panes
        // is missing.
        SendMessage(p.body, VXM_REFRESHPARTS, 0, 0);
        DestroyWindow(p.body);
        // Only the body was destroyed, so a count of 0 shows that the remaining pane went with it.
        EXPECT_EQ(EngineModule().wEngineWindowCount, 0) << c.name;
    }
}

// A pane works in its body's memory manager: a body destroyed while a pane's handler runs
// stays until that handler returns.
TEST_F(PaneLife, AParentMayDestroyTheBodyInAnyNotificationWhileAPaneEdits) {
    // A single character, a replacement that spans several paragraphs, and a paragraph break each
    // take their own way through the pane's edit code.
    const std::function<void(HWND)> inputs[] = {
        [](HWND pane) { SendMessage(pane, WM_CHAR, 'x', 0); },
        [](HWND pane) {
            SendMessage(pane, VXM_REPLACESELECTION, 0, reinterpret_cast<LPARAM>("a\r\nb c\r\nd"));
        },
        [](HWND pane) { SendMessage(pane, WM_KEYDOWN, VK_RETURN, 0); },
    };
    // Declared outside the loops because the parent's handler is installed once and reads them by
    // reference in each round.
    int at = 0, seen = 0;
    bool destroyed = false;
    HWND body = 0;
    // Listens to WM_COMMAND as a whole, so no list of codes has to be learned first. The IsWindow
    // test keeps it from destroying a body that is already gone.
    parent().onMessage(WM_COMMAND, [&](const kw::test::Recorded&) {
        if (seen++ == at && IsWindow(body)) {
            destroyed = true;
            DestroyWindow(body);
        }
        return LRESULT{0};
    });
    for (size_t i = 0; i < std::size(inputs); ++i) {
        // Has no upper limit: it ends with the first round in which the input finished before its
        // notification number `at` came. An input with three notifications is destroyed at 0, 1
        // and 2, and the round with at = 3 ends the loop.
        for (at = 0;; ++at) {
            SCOPED_TRACE(testing::Message() << "input " << i << ", notification " << at);
            // Far enough below 0 that the notifications of the set-up cannot count up to `at`.
            seen = -1000; // creation notifications do not count
            destroyed = false;
            const Panes p = Make();
            ASSERT_EQ(SendMessage(p.body, VXM_SHOWHEADERFOOTER, 1, 0), 1);
            // Until here `body` still names the window of the round before. It is set, and the
            // counter started, just before the input.
            body = p.body;
            seen = 0;
            inputs[i](p.header);
            // In the last round nobody destroyed the body, so it is done here and the two checks
            // below hold for that round as well.
            if (IsWindow(p.body)) DestroyWindow(p.body);
            EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
            // Blocks kept alive for a running handler must have been let go by the time the
            // message returns.
            EXPECT_FALSE(HasHeldBlocks());
            if (!destroyed || HasFatalFailure()) break;
        }
        // `at` is above 0 only if the first round did destroy the body, so this proves that the
        // handler was reached.
        EXPECT_GT(at, 0) << "the input sends notifications";
    }
}

// The message goes to the body with each part active in turn, as the active part decides where the
// body sends what it routes. The windows themselves live on and are destroyed afterwards.
TEST_F(PaneLife, SessionEndWithAPaneActiveLeavesEveryPartConsistent) {
    for (uint16_t part : {kPartBody, kPartHeader, kPartFooter}) {
        const Panes p = Make();
        SetActivePart(&BlockView(p.body).es(), part);
        EXPECT_EQ(SendMessage(p.body, WM_ENDSESSION, 1, 0), 0);
        // The panes got no message from the test, so their state shows whether the body passed the
        // session's end on to them.
        for (HWND w : {p.body, p.header, p.footer}) {
            BlockView b(w);
            EXPECT_FALSE(b.es().wStateFlags & SF_READY) << "part " << part << ", window " << w;
            EXPECT_EQ(b.es().wPageSetupIndex, kNoPageSetup) << "part " << part << ", window " << w;
        }
        // Looked up in the body alone, since the panes work in the body's memory manager.
        EXPECT_EQ(BlockView(p.body)->heap.lpFirstSegment, nullptr) << part;
        EXPECT_EQ(BlockView(p.body)->heap.hSwapFile, HFILE_ERROR) << part;
        // A query that comes after the session's end must still be answered, here with 0.
        EXPECT_EQ(SendMessage(p.body, VXM_GETPARAEDITABLE, 0, 0), 0) << part;
        DestroyWindow(p.body);
    }
    EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
}

// Returns at most 255 characters, as the buffer also has to hold the terminator. The tests here
// use shorter texts.
std::string WindowText(HWND w) {
    char text[256] = {};
    SendMessage(w, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text));
    return text;
}

// Gives one string for each handle, empty where the handle is 0, so that the indices stay those of
// ahText. The blocks belong to the caller of the message, so each is freed once its text is
// copied.
std::vector<std::string> DocInfoTexts(HWND w) {
    DocInfoCopy copy{};
    SendMessage(w, VXM_GETDOCINFO, 0, reinterpret_cast<LPARAM>(&copy));
    std::vector<std::string> texts;
    for (uint16_t h : copy.ahText) {
        texts.push_back(h ? static_cast<const char*>(GlobalLock(h)) : "");
        if (h) GlobalUnlock(h), GlobalFree(h);
    }
    return texts;
}

// A pane keeps its document in its body's manager: what it is asked reads and writes there.
TEST_F(PaneLife, APaneAnswersItsLineAndDocumentMessagesFromTheManagerItShares) {
    const Panes p = Make();
    const std::string words = "the same words";
    const char* owner[6] = {"title", "subject", "author", "keywords", "comment", "operator"};
    DocInfoSet info{};
    // Copies the pointers and not the texts, so the strings must live as long as `info` is used.
    std::copy(std::begin(owner), std::end(owner), info.apText);
    // One list of answers for each window after the same steps. Index 0 is the result of the line
    // text message, 1 the line, 2 its length, 3 the result of setting the information, 4 to 9 the
    // six texts and 10 the window's text.
    std::vector<std::vector<std::string>> answers;
    for (HWND w : {p.body, p.header}) {
        SendMessage(w, VXM_REPLACESELECTION, words.size(), reinterpret_cast<LPARAM>(words.c_str()));
        SendMessage(w, WM_KEYDOWN, VK_HOME, 0);
        std::vector<std::string> seen;
        char line[64] = {};
        seen.push_back(std::to_string(SendMessage(w, VXM_GETLINETEXT, sizeof line, reinterpret_cast<LPARAM>(line))));
        seen.push_back(line);
        seen.push_back(std::to_string(SendMessage(w, VXM_GETLINELENGTH, 0, 0)));
        seen.push_back(std::to_string(SendMessage(w, VXM_SETDOCINFO, 0, reinterpret_cast<LPARAM>(&info))));
        const std::vector<std::string> texts = DocInfoTexts(w);
        // The entries after the first six are left out: they were not set here.
        seen.insert(seen.end(), texts.begin(), texts.begin() + 6);
        SendMessage(w, VXM_REFORMATALL, 0, 0);
        seen.push_back(WindowText(w));
        answers.push_back(seen);
    }
    // Equality alone would also hold if both windows were wrong in the same way, so the body's
    // line and title are checked against what was put in.
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[0][1].substr(0, words.size()), words);
    EXPECT_EQ(answers[0][4], "title");
    DestroyWindow(p.body);
}

// The session's end empties the manager the parts share; a part that builds its view again takes
// blocks from it that the others held before, and nothing they are asked afterwards may reach them.
TEST_F(PaneLife, NoPartReachesTheBlocksItHeldBeforeTheSessionEnded) {
    // First gives the body text, document information and a save, so that it has had blocks in the
    // shared manager before the session ends.
    const Panes p = Make();
    const std::string words = "the body's own words\r\nand a second paragraph";
    SendMessage(p.body, VXM_REPLACESELECTION, words.size(), reinterpret_cast<LPARAM>(words.c_str()));
    const char* owner[6] = {"title", "subject", "author", "keywords", "comment", "operator"};
    DocInfoSet info{};
    std::copy(std::begin(owner), std::end(owner), info.apText);
    ASSERT_EQ(SendMessage(p.body, VXM_SETDOCINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    HGLOBAL saved = 0;
    ASSERT_EQ(SendMessage(p.body, VXM_SAVENATIVEMEM, 0, reinterpret_cast<LPARAM>(&saved)), 1);
    GlobalFree(saved);

    ASSERT_EQ(SendMessage(p.body, WM_ENDSESSION, 1, 0), 0);
    // Only the header builds its view again. The body stays as the session's end left it, while
    // the manager's blocks now go to the header.
    SendMessage(p.header, VXM_RESETVIEW, 0, 0);
    ASSERT_TRUE(BlockView(p.header).es().wStateFlags & SF_READY);
    const std::string headerWords = "the header's words";
    SendMessage(p.header, VXM_REPLACESELECTION, headerWords.size(),
                reinterpret_cast<LPARAM>(headerWords.c_str()));
    ASSERT_EQ(SendMessage(p.header, VXM_SETDOCINFO, 0, reinterpret_cast<LPARAM>(&info)), 1);
    // Taken before the body is spoken to again, as the state that must not change.
    const std::vector<std::string> headerInfo = DocInfoTexts(p.header);

    // These texts differ from the first ones in content and length, so if the body wrote them into
    // a block of the header's, the comparison below would show it.
    const char* other[6] = {"a much longer title than before", "s", "a", "k", "c", "o"};
    std::copy(std::begin(other), std::end(other), info.apText);
    // What the body answers from here on is not checked, since it may refuse. What counts is that
    // the header stays as it was.
    SendMessage(p.body, VXM_SETDOCINFO, 0, reinterpret_cast<LPARAM>(&info));
    saved = 0;
    SendMessage(p.body, VXM_SAVENATIVEMEM, 0, reinterpret_cast<LPARAM>(&saved));
    if (saved) GlobalFree(saved);
    (void)DocInfoTexts(p.body);
    (void)WindowText(p.body);
    SendMessage(p.body, VXM_UNDO, 0, 0);

    // The text and the information show damage to what the header holds, and StoreFault looks at
    // the store beneath them.
    EXPECT_EQ(WindowText(p.header), headerWords);
    EXPECT_EQ(DocInfoTexts(p.header), headerInfo);
    EXPECT_EQ(StoreFault(BlockView(p.header).get()), "");
    DestroyWindow(p.body);
}

// Runs `act` on a window `make` readies to learn the notifications it gives, then once for each
// of them in a fresh window whose parent destroys it there: the window must go, leave nothing held
// and touch nothing of what went (the desk checks leaks).
void DestroyAtEveryNotification(HINSTANCE library, const std::string& what, const std::function<void(HWND)>& make,
                                const std::function<void(HWND)>& act) {
    // `make` runs before the record is cleared, so its notifications do not get into the list of
    // codes. No other engine window may be alive when this helper is called, since it expects the
    // window count to fall to 0.
    const auto create = [&](kw::test::TestParent& p) {
        const HWND w = CreateWindow(kEngineClass, "", WS_CHILD | WS_VISIBLE | VXS_NOTIFY | VXS_HEADERFOOTER, 0, 0,
                                    300, 200, p, kEngineId, library, nullptr);
        make(w);
        p.clear();
        return w;
    };
    std::vector<WORD> codes;
    {
        // The learning run has its own parent, and reads the codes before it destroys the window,
        // so those of the destruction stay out.
        kw::test::TestParent p;
        const HWND w = create(p);
        act(w);
        for (const auto& r : p.notifications()) codes.push_back(r.code());
        DestroyWindow(w);
    }
    // A failure here leaves only this helper, and the calling test goes on with its next run.
    ASSERT_GE(codes.size(), 2u) << what;
    for (size_t at = 0; at < codes.size(); ++at) {
        kw::test::TestParent p;
        long seen = -1000000; // readying notifications do not count
        for (WORD code : codes)
            p.onNotify(code, [&seen, at](const kw::test::Recorded& r) {
                if (seen++ == static_cast<long>(at)) DestroyWindow(r.control());
                return LRESULT{0};
            });
        const HWND w = create(p);
        // Counting starts here. The large negative start keeps the handlers, which are already in
        // place while `make` runs, from destroying the window too early.
        seen = 0;
        act(w);
        const std::string where =
            what + ", code " + std::to_string(codes[at]) + " (notification " + std::to_string(at) + ")";
        EXPECT_FALSE(IsWindow(w)) << where;
        EXPECT_EQ(EngineModule().wEngineWindowCount, 0) << where;
        EXPECT_FALSE(HasHeldBlocks()) << where;
        // Misuse is collected in each round, so that a failure names the notification that led to
        // it.
        for (const std::string& misuse : ext::TakeMisuseReports()) ADD_FAILURE() << where << ": " << misuse;
    }
}

// A load tears the view down and builds a new one, notifying the parent on the way. With a preview
// open, the load's refresh paints the preview's page, which notifies too.
TEST_F(EngineShell, AParentMayDestroyTheWindowInEveryNotificationOfALoad) {
    constexpr char kName[] = "C:\\LOADED.TXT";
    writeFile(kName, "a first paragraph\r\n\tand a second one\r\n");
    const auto load = [&](HWND w) { SendMessage(w, VXM_LOADTEXTFILE, 0, reinterpret_cast<LPARAM>(kName)); };
    DestroyAtEveryNotification(library_, "a load", [](HWND) {}, load);
    DestroyAtEveryNotification(
        library_, "a load with a preview open",
        [](HWND w) { EXPECT_EQ(SendMessage(w, VXM_PREVIEWEX, 0, 0), 1); }, load);
    // An import's paragraphs built at once in front of the last line, with rulers, alignment and
    // styles, whose caret reports notify on the way.
    constexpr char kRtf[] = "C:\\LOADED.RTF";
    // The outer group is left open here; both the file and the paste add the closing brace when
    // they use the text.
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Times New Roman;}}";
    // Paragraphs 0, 3, 6 and 9 get a left indent of 720 twips (half an inch) and a tab stop at
    // 1440 (one inch); the other eight are centred. Neighbours therefore differ in ruler or
    // alignment.
    for (int i = 0; i < 12; ++i)
        rtf += std::string(i % 3 ? "\\pard\\qc " : "\\pard\\li720\\tx1440 ") +
               "a paragraph with {\\b bold} and {\\i italic} words in it\\par ";
    writeFile(kRtf, rtf + "}");
    DestroyAtEveryNotification(
        library_, "an RTF load", [](HWND w) { SendMessage(w, VXM_SETTEXTWIDTHPIXELS, 150, 0); },
        [&](HWND w) { SendMessage(w, VXM_LOADRTFFILE, 0, reinterpret_cast<LPARAM>(kRtf)); });
    DestroyAtEveryNotification(
        library_, "an RTF paste", [](HWND w) { SendMessage(w, VXM_SETTEXTWIDTHPIXELS, 150, 0); },
        [&](HWND w) {
            // The two extra bytes are the closing brace and the terminator, and the copy below
            // takes exactly as many.
            const HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, rtf.size() + 2);
            std::memcpy(GlobalLock(h), (rtf + "}").c_str(), rtf.size() + 2);
            GlobalUnlock(h);
            SendMessage(w, VXM_INSERTRTF, 0, MAKELONG(h, 0));
            // The block stays with the test, which frees it even when the window was destroyed
            // during the paste.
            GlobalFree(h);
        });
}

// Sends the message once without a CREATESTRUCT and once with a filled one. The same handle in
// window word 0 and the same window count show that no second block was made for the window.
TEST_F(EngineShell, WMCreateToALiveWindowIsIgnored) {
    const HWND w = Create(VXS_HEADERFOOTER);
    const HGLOBAL block = GetWindowWord(w, 0);
    const uint16_t count = EngineModule().wEngineWindowCount;
    CREATESTRUCT cs{};
    cs.hInstance = library_;
    cs.style = WS_CHILD;
    EXPECT_EQ(SendMessage(w, WM_CREATE, 0, 0), 0);
    EXPECT_EQ(SendMessage(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)), 0);
    EXPECT_EQ(GetWindowWord(w, 0), block);
    EXPECT_EQ(EngineModule().wEngineWindowCount, count);
    EXPECT_TRUE(BlockView(w).es().wStateFlags & SF_READY);
    DestroyWindow(w);
    EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
    // With the last window gone the shared palette must be gone too, which a creation counted
    // twice would prevent.
    EXPECT_EQ(EngineModule().hpalHalftone, 0);
}

TEST_F(EngineShell, AParentMayDestroyTheWindowInTheProgressOfAWholeRelayout) {
    std::string text;
    // Enough lines for the relayout to report its progress at least three times, which the test
    // needs to reach its point of destruction.
    for (int i = 0; i < 150; ++i) text += "a line of text\r\n";
    const HWND w = Create(VXS_NOTIFY);
    ASSERT_EQ(SendMessage(w, VXM_REPLACESELECTION, text.size(), reinterpret_cast<LPARAM>(text.c_str())), 1);
    int seen = 0;
    // Installed after the text is in, so that status texts from the insertion are not counted.
    parent().onNotify(VXN_STATUSTEXT, [&seen](const kw::test::Recorded& r) {
        if (++seen == 3) DestroyWindow(r.control());
        return LRESULT{0};
    });
    SendMessage(w, VXM_SETDEFAULTTAB, 700, 0);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(seen, 3) << "the walk stops once the window is gone";
    EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
}

// The handlers read the block after the status notification; the block outlives the window
// until they return, and is freed then.
TEST_F(EngineShell, AWindowDestroyedWhileItsHandlerRunsIsFreedWhenTheHandlerReturns) {
    // Each of these must send VXN_CODE49 on its way, as that is the one place where the window
    // gets destroyed.
    const struct {
        UINT msg;
        WPARAM wParam;
        LPARAM lParam;
    } cases[] = {
        {VXM_SETTEXTAREA, 0, MAKELPARAM(3000, 4000)},
        {VXM_SETRIGHTBOTTOMMARGINS, 0, MAKELPARAM(900, 900)},
        {VXM_REFORMATALL, 0, 0},
    };
    // Stays false during creation and the insertion of text, which may send the same code, so that
    // the window dies inside the handler under test.
    bool armed = false;
    parent().onNotify(VXN_CODE49, [&armed](const kw::test::Recorded& r) {
        if (armed) DestroyWindow(r.control());
        return LRESULT{0};
    });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        armed = false;
        const HWND w = Create(VXS_NOTIFY);
        ASSERT_EQ(SendMessage(w, VXM_REPLACESELECTION, 9, reinterpret_cast<LPARAM>("some text")), 1);
        armed = true;
        SendMessage(w, c.msg, c.wParam, c.lParam);
        EXPECT_FALSE(IsWindow(w));
        EXPECT_EQ(EngineModule().wEngineWindowCount, 0);
    }
}

TEST_F(EngineShell, OnlyAnOwnedFieldTableIsFreed) {
    const HWND a = Create();
    const HWND b = Create(0, kEngineId + 1);
    // Both handles are noted before the sharing, because b's block names a's table afterwards and
    // b's own could no longer be found through it.
    const HGLOBAL tableA = BlockView(a)->doc.hglbFieldTable;
    const HGLOBAL tableB = BlockView(b)->doc.hglbFieldTable;
    ASSERT_NE(tableA, 0);
    // b shares a's table: b's own is freed now or at its end, a's stays with a.
    SendMessage(b, VXM_SHAREFIELDTABLE, 10, MAKELPARAM(tableA, 0));
    EXPECT_EQ(BlockView(b)->doc.hglbFieldTable, tableA);
    // b goes first, while a still needs the table; the other order would not show whether b frees
    // what it merely shares.
    DestroyWindow(b);
    EXPECT_NE(GlobalSize(tableA), 0u) << "the owner's table outlives the window that shared it";
    // Starts at 1, so that a 0 afterwards comes from GlobalSize and not from a call that did not
    // run. The handle is expected to be freed already, so asking for its size is done inside
    // MisuseIn.
    DWORD sizeB = 1;
    kw::test::MisuseIn([&] { sizeB = GlobalSize(tableB); });
    EXPECT_EQ(sizeB, 0u) << "the window's own table is not leaked";
    DestroyWindow(a);
}

TEST_F(EngineShell, AWindowDestroyedWhileDrawingIsOffLeavesNoSnapshot) {
    const HWND w = Create();
    EXPECT_EQ(SendMessage(w, VXM_ENABLEDRAWING, 0, MAKELPARAM(0, 1)), 0);
    // Without a snapshot at this point the destruction would have nothing to leave behind and the
    // test would pass for no reason.
    ASSERT_NE(BlockView(w).es().hbmSnapshot, 0);
    DestroyWindow(w); // the fixture fails on the bitmap when it is left behind
}

TEST_F(EngineShell, AWindowDestroyedWhileItsThumbIsDraggedLeavesNoPercentageBox) {
    const HWND w = Create();
    // A tracking message without the end of the drag leaves the box up, so the destruction has to
    // clear it away.
    SendMessage(w, WM_VSCROLL, SB_THUMBTRACK, 0);
    ASSERT_NE(BlockView(w).es().hbmTrackStrip, 0);
    DestroyWindow(w); // the fixture fails on the bitmaps when they are left behind
}

TEST_F(EngineShell, EraseBackgroundWithoutADCDrawsNothing) {
    const HWND w = Create();
    // Creating the window may have drawn something, so both journals are emptied before the
    // message.
    kw::test::clearJournal(w);
    kw::test::clearJournal(0);
    EXPECT_EQ(SendMessage(w, WM_ERASEBKGND, 0, 0), 0);
    EXPECT_TRUE(kw::test::journal(w).empty()) << kw::test::dump(kw::test::journal(w));
    EXPECT_TRUE(kw::test::journal(0).empty()) << kw::test::dump(kw::test::journal(0));
    // The same message with a DC returns 1, which shows that the 0 above was due to the missing
    // DC.
    HDC dc = GetDC(w);
    EXPECT_EQ(SendMessage(w, WM_ERASEBKGND, dc, 0), 1);
    ReleaseDC(w, dc);
}

} // namespace
} // namespace kw::rtc::test
