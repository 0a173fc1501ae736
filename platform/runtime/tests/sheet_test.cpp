/*
 * Runs four-page property sheets through vm_propsheet_run and checks what the pages, the shared
 * data and the apply callbacks see. Each test installs a hook with onPropertySheet and the run
 * hands the open sheet to it, so the hook plays the user and the lines after the run check the
 * outcome. Two pages use PageProc on one SheetData; the other two are the runtime's font and
 * pointer pages, which report through callbacks into file-level variables. The fixture builds the
 * library, the records and the header afresh for every test.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/desktop.h"
#include "testkit/runtime/sheet.h"
#include "testkit/testparent.h"
#include "win16/win16.h"

namespace kw::test {
namespace {
using namespace win16;

constexpr WORD kName = 201, kWrap = 301;
constexpr DWORD kTab = WS_VISIBLE | WS_TABSTOP;

const ext::DialogItemTemplate kNameItems[] = {{"Edit", "", kName, 4, 4, 80, 12, kTab | WS_BORDER}};
const ext::DialogItemTemplate kWrapItems[] = {
    {"Button", "Wrap", kWrap, 4, 4, 80, 12, kTab | BS_AUTOCHECKBOX}};
const ext::DialogTemplate kNamePage = {WS_CHILD, 0, 0, 180, 90, "", {}, kNameItems, 1};
const ext::DialogTemplate kWrapPage = {WS_CHILD, 0, 0, 180, 90, "", {}, kWrapItems, 1};
const ext::ResourceRecord kResources[] = {{RT_DIALOG, MAKEINTRESOURCE(1001), nullptr, 0, &kNamePage},
                                          {RT_DIALOG, MAKEINTRESOURCE(1002), nullptr, 0, &kWrapPage}};
const ext::StringResource kStrings[] = {{505, "Rich Text Object"}};
const KwModuleDescriptor kModule = {kKwModuleAbi, "SHEETLIB", nullptr, 0,       kStrings, 1,
                                    kResources,   2,          nullptr, nullptr, 0};

// The shared data of one sheet, as a control's builder keeps it.
struct SheetData {
    std::string name = "old";
    bool wrap = false;
    int applied = 0;
    std::vector<std::string> log; // "page:code"
};

// The page protocol of an own page: data first, done last, read on kill-active and apply.
template <int Page> BOOL PageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The data is attached during WM_INITDIALOG, so messages that come earlier may find none; the
    // WM_NOTIFY branch therefore tests the pointer.
    auto* data = static_cast<SheetData*>(vm_propsheet_page_data(page));
    BOOL r = FALSE;
    if (msg == WM_INITDIALOG) {
        data = static_cast<SheetData*>(vm_propsheet_page_init(page, lParam));
        if (Page == 1) SetDlgItemText(page, kName, data->name.c_str());
        if (Page == 2) CheckDlgButton(page, kWrap, data->wrap);
        // Filling the controls can itself mark the page as changed, so the mark is cleared once
        // they hold their values; otherwise an untouched page could count as applied.
        SendMessage(GetParent(page), PSM_UNCHANGED, page, 0);
        r = TRUE;
    } else if (msg == WM_COMMAND) {
        vm_propsheet_page_default(page, msg, wParam, lParam);
    } else if (msg == WM_NOTIFY && data) {
        int code = reinterpret_cast<const NMHDR*>(lParam)->code;
        data->log.push_back(std::to_string(Page) + ":" + std::to_string(code));
        if (code == PSN_KILLACTIVE || code == PSN_APPLY) {
            bool ok = true;
            if (Page == 1) {
                char text[32];
                GetDlgItemText(page, kName, text, sizeof text);
                // The text "bad" stands for invalid input: it is refused and data->name keeps its
                // former value.
                ok = std::strcmp(text, "bad") != 0;
                if (ok) data->name = text;
            } else {
                data->wrap = IsDlgButtonChecked(page, kWrap) != 0;
            }
            // An unchanged page accepts the apply without counting it. Clearing the mark
            // afterwards keeps a later OK from counting the same edit twice.
            if (ok && code == PSN_APPLY && vm_propsheet_page_changed(page)) {
                ++data->applied;
                SendMessage(GetParent(page), PSM_UNCHANGED, page, 0);
            }
            // A dialog procedure answers a notification through DWL_MSGRESULT and returns TRUE: 0
            // lets the sheet go on, 1 keeps the page or refuses the apply.
            SetWindowLong(page, DWL_MSGRESULT, ok ? 0 : 1);
            r = TRUE;
        }
    }
    vm_propsheet_page_done(page, msg);
    return r;
}

// The callbacks are plain functions, so they leave their results in these variables. SetUp zeroes
// the two counters but not appliedFont or appliedPointer, which hold the last applied values
// across tests.
int fontApplies = 0;
LOGFONT appliedFont{};
int FontApply(RtcFontPageRecord* rec) {
    ++fontApplies;
    appliedFont = *rec->logFont;
    return 1;
}
int pointerApplies = 0;
std::string appliedPointer;
int PointerApply(RtcPointerPageRecord* rec) {
    ++pointerApplies;
    appliedPointer = rec->pointerName;
    return 1;
}

class SheetTest : public Desktop {
protected:
    void SetUp() override {
        // The base SetUp resets the layer, so it must run before the library instance is made.
        Desktop::SetUp();
        lib = ext::NewAppInstance("SHEETLIB", &kModule);
        fontApplies = pointerApplies = 0;
        font = LOGFONT{};
        font.lfHeight = 12;
        font.lfWeight = FW_NORMAL;
        std::strcpy(font.lfFaceName, "Arial");
        fontRecord =
            RtcFontPageRecord{0, RGB(255, 255, 255), 62, RGB(0, 0, 0), &font, nullptr, 0, &data, FontApply};
        pointerRecord = RtcPointerPageRecord{};
        std::strcpy(pointerRecord.pointerName, "ARROW!");
        pointerRecord.apply = PointerApply;
        HINSTANCE rt = vm_runtime_instance();
        // The page's lParam carries the address of data; pages 0 and 2 share it, so what one
        // stores the other can see.
        pages[0] = PROPSHEETPAGE{38, 0,       lib,         MAKEINTRESOURCE(1001),
                                 0,  nullptr, PageProc<1>, reinterpret_cast<LPARAM>(&data)};
        pages[1] = PROPSHEETPAGE{38,
                                 PSP_USETITLE,
                                 rt,
                                 MAKEINTRESOURCE(165),
                                 0,
                                 "Font",
                                 vm_font_page_proc,
                                 reinterpret_cast<LPARAM>(&fontRecord)};
        pages[2] = PROPSHEETPAGE{38, 0,       lib,         MAKEINTRESOURCE(1002),
                                 0,  nullptr, PageProc<2>, reinterpret_cast<LPARAM>(&data)};
        pages[3] = PROPSHEETPAGE{38,
                                 PSP_USETITLE,
                                 rt,
                                 MAKEINTRESOURCE(166),
                                 0,
                                 "Pointer",
                                 vm_pointer_page_proc,
                                 reinterpret_cast<LPARAM>(&pointerRecord)};
        // The sheet starts at page 0 of 4 and is owned by parent. The header points at the pages
        // array, which must stay in place while a sheet runs.
        header = PROPSHEETHEADER{34, PSH_PROPSHEETPAGE, parent, lib, 0, MAKEINTRESOURCE(505), 4, 0, pages};
    }
    void TearDown() override {
        FreeLibrary(lib);
        Desktop::TearDown();
    }

    HINSTANCE lib = 0;
    TestParent parent;
    SheetData data;
    LOGFONT font{};
    RtcFontPageRecord fontRecord{};
    RtcPointerPageRecord pointerRecord{};
    PROPSHEETPAGE pages[4];
    PROPSHEETHEADER header;
};

TEST_F(SheetTest, PagesComeFromTheirTemplatesWhenShownAndOkAppliesEveryMadePageInOrder) {
    onPropertySheet([&](Sheet& s) {
        EXPECT_EQ(s.caption(), "Rich Text Object");
        EXPECT_FALSE(IsWindowEnabled(parent)) << "the owner is disabled while the sheet runs";
        EXPECT_NE(s.pageWindow(0), 0);
        EXPECT_EQ(s.pageWindow(2), 0) << "a page is made when first shown";
        EXPECT_EQ(s.page().text(kName), "old");
        EXPECT_FALSE(s.changed(0));
        s.page().setText(kName, "new");
        EXPECT_TRUE(s.changed(0));
        // Leaving page 0 sends it a kill-active, which already stores "new" in data.name; pages 1
        // and 3 are skipped and never made.
        ASSERT_TRUE(s.selectPage(2));
        EXPECT_EQ(vm_propsheet_page_data(s.pageWindow(2)), &data) << "the page record's parameter";
        // Message 0 must not detach the data: the "2:" entries expected in the log below are
        // written only while the page still has it.
        vm_propsheet_page_done(s.pageWindow(2), 0);
        // Drops the notifications from opening and switching, so the log holds just those of OK: a
        // kill-active for the current page, then an apply for each of the two made pages.
        data.log.clear();
        EXPECT_TRUE(s.ok());
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_EQ(vm_propsheet_run(&header), 1);
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_EQ(data.name, "new");
    EXPECT_EQ(data.applied, 1) << "only the changed page applies";
    const std::string kill = std::to_string(PSN_KILLACTIVE), apply = std::to_string(PSN_APPLY);
    EXPECT_EQ(data.log, (std::vector<std::string>{"2:" + kill, "1:" + apply, "2:" + apply}));
}

TEST_F(SheetTest, AKillActiveAnsweredOneKeepsThePageAndOkWithoutChangesAnswersZero) {
    onPropertySheet([&](Sheet& s) {
        s.page().setText(kName, "bad");
        EXPECT_FALSE(s.selectPage(1));
        EXPECT_EQ(s.current(), 0);
        EXPECT_FALSE(s.ok()) << "OK is refused too";
        EXPECT_TRUE(s.isOpen());
        s.page().setText(kName, "old");
        s.selectPage(1);
        s.selectPage(0);
        // setText marks the page changed even though "old" was its first value, so the mark is
        // cleared by hand; OK then finds nothing to apply and the run answers 0.
        SendMessage(s.hwnd(), PSM_UNCHANGED, s.pageWindow(0), 0);
        EXPECT_FALSE(s.changed(0));
        EXPECT_TRUE(s.ok());
    });
    EXPECT_EQ(vm_propsheet_run(&header), 0) << "nothing was applied";
    EXPECT_EQ(fontApplies, 0);
    EXPECT_EQ(data.applied, 0);
}

TEST_F(SheetTest, TheStockPagesCallTheirRecordsApplyCallbacks) {
    onPropertySheet([&](Sheet& s) {
        ASSERT_TRUE(s.selectPage(1));
        Dialog fontPage = s.page();
        EXPECT_EQ(fontPage.text(101), "Arial");
        EXPECT_EQ(fontPage.text(102), "12");
        fontPage.check(103, true);
        fontPage.select(102, "14");
        fontPage.select(107, 2); // red
        // Leaving the font page must keep its edits, because Apply is pressed from the pointer
        // page.
        ASSERT_TRUE(s.selectPage(3));
        EXPECT_EQ(s.page().text(101), "ARROW!");
        s.page().setText(101, "CROSS!");
        EXPECT_TRUE(s.apply());
        EXPECT_EQ(fontApplies, 1);
        EXPECT_EQ(pointerApplies, 1);
        EXPECT_TRUE(s.ok());
        EXPECT_EQ(fontApplies, 1) << "nothing changed since Apply";
    });
    // The answer is 1 although OK itself applied nothing: the earlier Apply counts.
    EXPECT_EQ(vm_propsheet_run(&header), 1);
    EXPECT_EQ(appliedFont.lfWeight, FW_BOLD);
    EXPECT_EQ(appliedFont.lfHeight, 14);
    EXPECT_EQ(fontRecord.textColour, RGB(255, 0, 0));
    EXPECT_EQ(appliedPointer, "CROSS!");
}

TEST_F(SheetTest, CancelAndEscapeApplyNothingAndASheetWithoutAHookFailsNamingIt) {
    onPropertySheet([&](Sheet& s) {
        s.page().setText(kName, "lost");
        s.cancel();
    });
    EXPECT_EQ(vm_propsheet_run(&header), 0);
    // PSN_RESET is logged but stores nothing, so "lost" is discarded and the next sheet opens on
    // "old".
    EXPECT_EQ(data.name, "old");
    EXPECT_EQ(data.log.back(), "1:" + std::to_string(PSN_RESET));

    // Enter and Esc on a page are the sheet's OK and Cancel.
    onPropertySheet([&](Sheet& s) {
        s.page().setText(kName, "typed");
        s.page().key(VK_RETURN);
        EXPECT_FALSE(s.isOpen());
    });
    EXPECT_EQ(vm_propsheet_run(&header), 1);
    EXPECT_EQ(data.name, "typed");
    onPropertySheet([&](Sheet& s) { s.page().key(VK_ESCAPE); });
    EXPECT_EQ(vm_propsheet_run(&header), 0);

    vm::SetSheetHook(nullptr);
    // Starts at 1 so that the 0 answered without a hook is visible.
    int16_t r = 1;
    EXPECT_EQ(MisuseIn([&] { r = vm_propsheet_run(&header); }), 1u);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(IsWindowEnabled(parent));
}

} // namespace
} // namespace kw::test
