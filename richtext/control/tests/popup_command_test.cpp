/*
 * Drives the control's popup commands and its click block through the messages a menu or the
 * engine would send. Hooks take the place of the file dialog and the message box, so no test waits
 * for a user. EngineSpy records what reaches the engine, which shows the message a command chose
 * and not just its answer. The click tests follow a block that is looked up by the parent window
 * but lives in the control's pool.
 */
#include <optional>
#include <string>
#include <vector>

#include "richtext/control/control_messages.h"
#include "richtext/control/dialogs/file_dialogs.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/tests/control_fixture.h"
#include "richtext/control/window_rows.h"
#include "richtext/engine/field_messages.h"
#include "richtext/store/notify.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/hooks.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class Popup : public ControlTest {
protected:
    LRESULT Command(UINT id) { return SendMessage(control_, WM_COMMAND, id, 0); }
    // Answers the next file dialogs with the given path, or with a cancel when it is nullopt. What
    // the command put in OPENFILENAME is copied into the members, so it can be checked after the
    // dialog's strings are gone.
    void Choose(std::optional<std::string> path) {
        vm::SetOpenFileHook([this, path](const OPENFILENAME& ofn) {
            size_ = ofn.lStructSize;
            flags_ = ofn.Flags;
            title_ = ofn.lpstrTitle;
            file_ = ofn.lpstrFile;
            // The filter has NULs between its parts, so a fixed 64 characters are copied; a string
            // assignment would stop after the first part.
            filter_.assign(ofn.lpstrFilter, ofn.lpstrFilter + 64);
            return path;
        });
    }
    DWORD size_ = 0, flags_ = 0;
    std::string title_, file_;
    std::vector<char> filter_;
};

// Only the RTF extension selects the RTF message, and upper case counts too. Another extension, or
// none, is inserted as text.
TEST_F(Popup, InsertFileLoadsByExtension) {
    struct Case {
        const char* path;
        UINT sent;
    } const cases[] = {
        {"C:\\README.RTF", VXM_INSERTRTFFILE},
        {"C:\\notes.doc", VXM_INSERTTEXTFILE},
        {"C:\\PLAIN", VXM_INSERTTEXTFILE},
    };
    EngineSpy::Attach(engine_);
    for (const Case& c : cases) {
        EngineSpy::sent.clear();
        EngineSpy::names.clear();
        Choose(std::string(c.path));
        EXPECT_EQ(Command(kCommandInsertFile), 1) << c.path;
        const auto inserts = EngineSpy::Of(c.sent);
        ASSERT_EQ(inserts.size(), 1u) << c.path;
        // sent and names run in parallel: the name at index i belongs to the message at index i.
        for (size_t i = 0; i < EngineSpy::sent.size(); ++i) {
            if (EngineSpy::sent[i].msg == c.sent) {
                EXPECT_EQ(EngineSpy::names[i], c.path);
            }
        }
        EXPECT_EQ(EngineSpy::Of(c.sent == VXM_INSERTRTFFILE ? VXM_INSERTTEXTFILE : VXM_INSERTRTFFILE).size(), 0u);
    }
    EXPECT_EQ(size_, 72u);
    EXPECT_EQ(flags_, 0x0420u);
    EXPECT_EQ(title_, "Select a File Name");
    EXPECT_EQ(file_, "*.rtf") << "the name the dialog starts from";
    EXPECT_EQ(std::string(filter_.data()), "Rich Text Format(.rtf)");
    // "Rich Text Format(.rtf)" has 22 characters and its NUL stands at index 22, so the pattern
    // starts at 23.
    EXPECT_EQ(std::string(filter_.data() + 23), "*.rtf") << "tabs became NULs";
}

// A cancel answers 0. With the caret in an input field the command shows an error box instead, and
// neither the text nor the engine's message list may change.
TEST_F(Popup, CancelledOrIntoAFieldNothingIsInserted) {
    Choose(std::nullopt);
    EXPECT_EQ(Command(kCommandInsertFile), 0);
    InsertFieldArgs field{10, 0x24, "{CITY}"};
    ASSERT_EQ(SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<LPARAM>(&field)), 1);
    ASSERT_EQ(RtcResyncInputFields(control_, 0), 1);
    SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    // Values from 10 up mean that the caret is in an input field; without this the refusal below
    // would not be tested.
    ASSERT_GE(SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0), 10);
    Choose(std::string("C:\\README.RTF"));
    EngineSpy::Attach(engine_);
    std::vector<kw::test::MessageBoxCall> boxes;
    kw::test::onMessageBox([&](const kw::test::MessageBoxCall& box) {
        boxes.push_back(box);
        return IDOK;
    });
    const std::string before = TextOf(engine_);
    Command(kCommandInsertFile);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Cannot insert a document into an input field");
    EXPECT_EQ(boxes[0].caption, "RichText Error");
    EXPECT_EQ(TextOf(engine_), before);
    EXPECT_TRUE(EngineSpy::Of(VXM_INSERTRTFFILE).empty());
}

// The extension starts after the last dot, so "a.b.html" gives "htm" and not "b.h". The buffer
// needs room for three characters and a NUL.
TEST_F(Popup, FileExtensionTakesUpToThreeCharacters) {
    struct Case {
        const char* path;
        const char* extension;
    } const cases[] = {{"a.rtf", "rtf"}, {"a.b.html", "htm"}, {"none", ""}, {"dot.", ""}, {"x.c", "c"}};
    for (const Case& c : cases) {
        // The filling shows that a path without an extension really empties the buffer.
        char buffer[4] = "zzz";
        RtcFileExtension(c.path, buffer);
        EXPECT_STREQ(buffer, c.extension) << c.path;
    }
}

class Painter : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so rec_ could still
        // be null here.
        if (HasFatalFailure()) return;
        rec_->painterContext = &context_;
    }
    void Click(HWND control) {
        const RtcControlRecord* rec = RtcGetControlRecord(control);
        // This is the 16-bit layout of a notification: the child's id in wParam, its window and
        // the code packed in lParam.
        SendMessage(control, WM_COMMAND, kControlEngineId, MAKELONG(rec->engineWindow, VXN_LBUTTONUP));
    }
    uint32_t context_[2] = {};
};

TEST_F(Painter, ClicksReuseOneBlockThatGoesWithItsControl) {
    Click(control_);
    void* block = RtcGetClickBlock(*parent_);
    ASSERT_NE(block, nullptr);
    Click(control_);
    // The second click must reuse the block; a new one each time would fill the pool.
    EXPECT_EQ(RtcGetClickBlock(*parent_), block);
    EXPECT_EQ(*static_cast<HWND*>(block), control_);

    DestroyWindow(control_);
    // The parent is still there, so the lookup has to forget the block and not return a pointer
    // into a pool that is gone.
    EXPECT_EQ(RtcGetClickBlock(*parent_), nullptr) << "the block went with its pool";
    RtcCreateParams params = PlainParams();
    const HWND other = CreateControl(&params);
    RtcGetControlRecord(other)->painterContext = &context_;
    Click(other);
    void* fresh = RtcGetClickBlock(*parent_);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(*static_cast<HWND*>(fresh), other);
    EXPECT_TRUE(vm::TakePoolProblems().empty());
    DestroyWindow(other);
}

} // namespace
} // namespace kw::rtc::test
