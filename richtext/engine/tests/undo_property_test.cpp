// Random edit sequences on five seed documents, with word wrap on at narrow widths and off, in
// insert and overwrite mode: after every step the store is whole, and every undo either brings
// back a state the document was in before one of the edits or answers 0 and changes nothing.
// KW_UNDO_SEQUENCES sets the number of sequences (seeds 1 to n) for a longer run, KW_UNDO_SEED runs
// one, KW_UNDO_TRACE prints the store after each of its steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include "edit_fixture.h"
#include "richtext/engine/field_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/engine/undo_list.h"
#include "store_check.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

constexpr int kWidths[] = {0, 120, 140, 180, 220, 260}; // 0: no wrap
constexpr const char* kSeedNames[] = {"plain", "formatted", "rulers and tabs", "field", "picture"};

class UndoPropertyTest : public EditTest {
protected:
    // A new window for each sequence, so that nothing of the one before carries over.
    void Fresh() {
        view_.reset();
        DestroyWindow(engine_);
        engine_ = Create();
        ASSERT_NE(engine_, 0);
        view_.emplace(engine_);
        Bind(doc(), es(), heap());
        SetFocus(engine_);
        es()->wOptionFlags |= OF_UNDO;
        es()->wViewFlags |= VF_INSERT;
        Send(VXM_SETUNDODEPTH, 100);
        // The queue is drained between sequences, as a program's message loop would.
        MSG m{};
        PostMessage(engine_, WM_NULL, 0, 0);
        while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    }
    void Typed(const std::string& text) {
        for (char c : text) {
            if (c == '\n')
                Key(VK_RETURN);
            else if (c == '\t')
                Key(VK_TAB);
            else
                Type(std::string(1, c));
        }
    }
    void Select(int right, int extend) {
        Key(VK_HOME, false, true);
        for (int i = 0; i < right; ++i) Key(VK_RIGHT);
        for (int i = 0; i < extend; ++i) Key(VK_RIGHT, true);
    }
    void Build(int seed) {
        switch (seed) {
        case 0: Typed("The quick brown fox jumps over the lazy dog\nand runs far away into the woods\n\nthe end"); break;
        case 1:
            Typed("Bold red italic plain words that wrap around\nsecond paragraph with more words");
            Select(5, 9);
            Send(VXM_SETCHARFORMAT, FS_BOLD, static_cast<LPARAM>(0xFFFFFFFF));
            Select(20, 30);
            Send(VXM_SETCHARFORMAT, FS_ITALIC | FS_UNDERLINE, static_cast<LPARAM>(RGB(200, 0, 0)));
            break;
        case 2:
            Typed("Name\tValue\tmore words here\nalpha\tbeta gamma delta epsilon\n\tindented text that wraps");
            Key(VK_HOME, false, true);
            Send(VXM_ADDTABSTOP, 0, 900);
            Key(VK_DOWN);
            Send(VXM_SETALIGNMENT, 1);
            break;
        case 3: {
            Typed("Dear  thanks for all the fish\nyours truly");
            Select(5, 0);
            InsertFieldArgs args{10, 0x24, nullptr};
            Send(VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&args));
            break;
        }
        default:
            Typed("ab cd more text here\nand a second line");
            Select(2, 0);
            InsertBitmapObject(engine_, doc(), es(), heap(), sel(), nullptr, TinyDib(), 0, 1, 0, 0);
            break;
        }
        Send(VXM_CLEARUNDO);
        Key(VK_HOME, false, true);
    }
    std::string Fault() { return StoreFault(view_->get()); }
    std::string State() { return DocumentState(view_->get()); }
    UndoList* List() { return static_cast<UndoList*>(doc()->lpUndoList); }
    // A state without its runs, or without the paragraphs' format bits and rulers.
    static std::string WithoutRuns(const std::string& state) {
        std::string out;
        int depth = 0;
        for (char c : state) {
            if (c == '[') ++depth;
            if (!depth) out += c;
            if (c == ']' && depth) --depth;
        }
        return out;
    }
    static std::string WithoutFormat(const std::string& state) {
        std::string out;
        bool lineStart = true, inRuler = false;
        for (char c : state) {
            if (lineStart && c >= '0' && c <= '9') continue;
            lineStart = c == '\n' || c == '\v';
            if (c == '{') inRuler = true;
            if (!inRuler) out += c;
            if (c == '}') inRuler = false;
        }
        return out;
    }
    // The bytes of the document, paragraph by paragraph, whatever its lines: as in the document
    // state, only a hard line end ends a paragraph (a line that ends mid-word has neither end).
    static bool EndsParagraph(uint32_t pos, const LineRecord& line) {
        return pos != 0 && (line.fLineFlags & LF_HARDEND);
    }
    std::string Bytes() {
        std::string out;
        for (uint32_t pos : Walk()) {
            const LineRecord line = Line(pos);
            std::string bytes;
            if (line.mhText && line.UsedLen) {
                bytes.assign(static_cast<const char*>(LockBlock(heap(), line.mhText)), line.UsedLen);
                UnlockBlock(heap(), line.mhText);
            }
            if (pos == 0 && !bytes.empty()) bytes.pop_back();
            out += bytes + (EndsParagraph(pos, line) ? "\n" : "");
        }
        return out;
    }
    // Where (line, column) falls in Bytes().
    size_t Offset(uint32_t lineNumber, uint16_t column) {
        const auto lines = Walk();
        size_t at = 0;
        for (uint32_t i = 0; i < lines.size(); ++i) {
            const LineRecord line = Line(lines[i]);
            if (i == lineNumber) return at + std::min<size_t>(column, line.UsedLen);
            at += line.UsedLen + (EndsParagraph(lines[i], line) ? 1 : 0);
        }
        return at;
    }
    // The bytes once the selection is gone: what a typed character replacing it records as a
    // step of its own.
    std::string BytesWithoutSelection() {
        std::string bytes = Bytes();
        if (!(es()->wStateFlags & SF_SELECTION)) return bytes;
        size_t a = Offset(sel()->dwLineA, sel()->wColumnA), b = Offset(sel()->dwLineB, sel()->wColumnB);
        if (a > b) std::swap(a, b);
        return bytes.erase(std::min(a, bytes.size()), b - a);
    }
    static bool OnlyBlanked(const std::string& was, const std::string& now) {
        if (was.size() != now.size() || was == now) return false;
        for (size_t i = 0; i < was.size(); ++i)
            if (was[i] != now[i] && now[i] != ' ') return false;
        return true;
    }

    // One sequence; the first thing that went wrong, or an empty string.
    std::string Run(uint32_t seed) {
        std::mt19937 rng(seed);
        auto pick = [&](uint32_t n) { return static_cast<int>(rng() % n); };
        Fresh();
        if (HasFatalFailure()) return "no window";
        // What a sequence pastes it has cut or copied itself.
        if (OpenClipboard(0)) {
            EmptyClipboard();
            CloseClipboard();
        }
        const int width = kWidths[pick(std::size(kWidths))];
        const int docSeed = pick(std::size(kSeedNames));
        std::string log = std::string("seed ") + std::to_string(seed) + ", " + kSeedNames[docSeed] + ", " +
                          (width ? "wrap at " + std::to_string(width) + " px" : std::string("no wrap"));
        if (width) {
            es()->wViewFlags |= VF_WRAP;
            Send(VXM_SETTEXTWIDTHPIXELS, static_cast<WPARAM>(width));
        } else {
            es()->wViewFlags &= static_cast<uint16_t>(~VF_WRAP);
        }
        Build(docSeed);
        if (const std::string f = Fault(); !f.empty()) return log + ": the seed document: " + f;
        if (std::getenv("KW_UNDO_TRACE")) std::printf("start\n%s\n", State().c_str());
        if (pick(2)) {
            es()->wViewFlags &= static_cast<uint16_t>(~VF_INSERT);
            log += ", overwrite";
        }
        std::set<std::string> before; // the states the document was in before an edit
        std::set<std::string> between; // the bytes between the two steps of a type-over
        auto undo = [&](const char* when) -> std::string {
            const std::string was = State();
            const LRESULT r = Send(VXM_UNDO);
            log += std::string("; undo") + (r ? "" : "=0");
            if (std::getenv("KW_UNDO_TRACE")) std::printf("%s caret %s\n%s", log.c_str(), Caret().c_str(), StoreDump().c_str());
            if (const std::string f = Fault(); !f.empty()) return log + ": " + f;
            const std::string now = State();
            if (r == 0 && now != was) return log + ": an undo " + when + " answered 0 and changed\n" + was + "to\n" + now;
            if (r != 0 && !before.count(now) && !between.count(Bytes())) {
                // What the state comes nearest to, for the reader of the failure.
                std::string near;
                for (const std::string& b : before) {
                    if (WithoutRuns(b) == WithoutRuns(now)) near = " (an earlier state but for the styles of its runs)";
                    if (WithoutFormat(b) == WithoutFormat(now)) near = " (an earlier state but for paragraph format)";
                }
                return log + ": an undo " + when + " reached a state the document was never in" + near + "\n" + was +
                       "to\n" + now;
            }
            return {};
        };
        const int edits = 1 + pick(30);
        for (int i = 0; i < edits; ++i) {
            const int kind = pick(100);
            if (kind < 8) {
                if (std::string f = undo("inside the sequence"); !f.empty()) return f;
                continue;
            }
            before.insert(State());
            const std::string was = Bytes();
            const UndoRecord* newest = List()->HeadRecord();
            const int16_t steps = List()->Count();
            // A typed character or break that replaces a selection is two steps.
            if (kind < 37 || kind >= 96) between.insert(BytesWithoutSelection());
            if (kind < 30) {
                const char c = "abcdefgh xyz  -,"[pick(16)];
                log += std::string("; type ") + c;
                Type(std::string(1, c));
            } else if (kind < 35) {
                log += "; enter";
                Key(VK_RETURN);
            } else if (kind < 37) {
                log += "; shift+enter";
                Key(VK_RETURN, true);
            } else if (kind < 40) {
                log += "; tab";
                Key(VK_TAB);
            } else if (kind < 46) {
                log += "; backspace";
                Key(VK_BACK);
            } else if (kind < 52) {
                log += "; delete";
                Key(VK_DELETE);
            } else if (kind < 66) {
                static const int moves[] = {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN, VK_HOME, VK_END, VK_PRIOR, VK_NEXT};
                const int vk = moves[pick(std::size(moves))];
                const bool shift = pick(3) == 0, ctrl = pick(6) == 0;
                const int times = 1 + pick(4);
                log += "; key " + std::to_string(vk) + (shift ? " shift" : "") + (ctrl ? " ctrl" : "") + " x" +
                       std::to_string(times);
                for (int k = 0; k < times; ++k) Key(vk, shift, ctrl);
            } else if (kind < 70) {
                log += "; cut";
                Send(WM_CUT);
            } else if (kind < 73) {
                log += "; copy";
                Send(WM_COPY);
            } else if (kind < 80) {
                log += "; paste";
                Send(WM_PASTE);
            } else if (kind < 84) {
                log += "; ctrl+n";
                Type("\x0E");
            } else if (kind < 92) {
                static const char* texts[] = {"yz", "one two three four five", "A\r\n\r\nB", "line\r\nnext words",
                                              "\tx\r\n", "long words that will surely wrap around the line"};
                const int which = pick(std::size(texts));
                const char* t = texts[which];
                log += "; replace " + std::to_string(which);
                Send(VXM_REPLACESELECTION, std::strlen(t), reinterpret_cast<LPARAM>(t));
            } else if (kind < 96) {
                log += "; mode";
                es()->wViewFlags ^= VF_INSERT;
            } else {
                log += "; type-over";
                Key(VK_RIGHT, true);
                Key(VK_RIGHT, true);
                between.insert(BytesWithoutSelection());
                Type("Q");
            }
            if (std::getenv("KW_UNDO_TRACE")) std::printf("%s caret %s\n%s", log.c_str(), Caret().c_str(), StoreDump().c_str());
            if (const std::string f = Fault(); !f.empty()) return log + ": " + f;
            // Overwrite mode blanks a byte without a step: the steps before it can no longer
            // bring back what was.
            if (List()->HeadRecord() == newest && List()->Count() == steps && OnlyBlanked(was, Bytes())) {
                log += " (blanked)";
                Send(VXM_CLEARUNDO);
                before.clear();
                between.clear();
            }
        }
        for (int i = 0; i < 40; ++i) {
            if (!Send(VXM_CANUNDO)) break;
            if (std::string f = undo("at the end"); !f.empty()) return f;
        }
        return {};
    }
};

// The seeds go in blocks, so that the test command runs them side by side.
constexpr uint32_t kBlocks = 8;
constexpr uint32_t kSequences = 2000;

class UndoPropertyBlock : public UndoPropertyTest, public testing::WithParamInterface<uint32_t> {};

TEST_P(UndoPropertyBlock, EveryUndoBringsBackAnEarlierStateOrChangesNothing) {
    uint32_t sequences = kSequences;
    if (const char* n = std::getenv("KW_UNDO_SEQUENCES")) sequences = static_cast<uint32_t>(std::strtoul(n, nullptr, 10));
    uint32_t first = GetParam() * sequences / kBlocks + 1, last = (GetParam() + 1) * sequences / kBlocks;
    // KW_UNDO_SEED: one seed, or a range "first-last".
    if (const char* n = std::getenv("KW_UNDO_SEED")) {
        char* end = nullptr;
        first = last = static_cast<uint32_t>(std::strtoul(n, &end, 10));
        if (end && *end == '-') last = static_cast<uint32_t>(std::strtoul(end + 1, nullptr, 10));
        if (GetParam() != 0) return;
    }
    int failures = 0;
    for (uint32_t seed = first; seed <= last; ++seed) {
        if (std::getenv("KW_UNDO_PROGRESS")) std::fprintf(stderr, "seed %u\n", seed);
        const std::string f = Run(seed);
        if (f.empty()) continue;
        if (++failures <= 10 || std::getenv("KW_UNDO_ALL")) ADD_FAILURE() << f;
    }
    EXPECT_EQ(failures, 0) << "of the sequences " << first << " to " << last;
}

INSTANTIATE_TEST_SUITE_P(Seeds, UndoPropertyBlock, testing::Range(uint32_t{0}, kBlocks));

} // namespace
} // namespace kw::rtc::test
