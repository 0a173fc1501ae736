#include "edit_fixture.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/message_table.h"
#include "richtext/engine/services_print.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

using PageMessagesTest = EditTest;

TEST_F(PageMessagesTest, EveryRefreshOfTheViewRepaintsAnOpenPreview) {
    kw::test::TestParent preview(200, 100);
    es()->hwndPreview = preview;
    Type("ab");
    preview.clear();
    Send(VXM_SETFIELDBACKCOLOR, 0, RGB(0, 255, 0));
    EXPECT_EQ(preview.count(PREVIEW_REFRESH), 1);
    Send(VXM_SETVIEWFLAG100, 1);
    EXPECT_EQ(preview.count(PREVIEW_REFRESH), 2) << "also a refresh that erases";
    preview.clear();
    Send(VXM_RESETVIEW);
    EXPECT_EQ(preview.count(PREVIEW_REFRESH), 1) << "a view reset repaints the preview once";
    es()->hwndPreview = 0;
}

TEST_F(PageMessagesTest, PaginationAsksTheNamedPartsForTheirHeights) {
    es()->wStateFlags |= SF_READY;
    kw::test::TestParent header(100, 50), footer(100, 50);
    header.answerMessage(VXM_GETDOCUMENTHEIGHT, 40);
    footer.answerMessage(VXM_GETDOCUMENTHEIGHT, 30);
    const HWND both[2] = {header, footer};
    const HWND footerOnly[2] = {0, footer};
    Send(VXM_PAGINATE, 0, reinterpret_cast<LPARAM>(both));
    EXPECT_EQ(header.count(VXM_GETDOCUMENTHEIGHT), 1);
    EXPECT_EQ(footer.count(VXM_GETDOCUMENTHEIGHT), 1);
    Send(VXM_PAGINATE, 0, reinterpret_cast<LPARAM>(footerOnly));
    Send(VXM_PAGINATE, 0, 0);
    EXPECT_EQ(header.count(VXM_GETDOCUMENTHEIGHT), 1) << "a window without parts reserves no header";
    EXPECT_EQ(footer.count(VXM_GETDOCUMENTHEIGHT), 2);
}

// The messages through which the file, picture, printing and preview code and the control reach
// the engine are all handled, none left to the default window procedure.
TEST(EngineServices, TheMessagesOtherLibrariesRelyOnHaveHandlers) {
    const UINT relied[] = {
        VXM_INSERTTEXTFILE,
        VXM_LOADTEXTFILE,
        VXM_LOADRTFFILE,
        VXM_INSERTRTFFILE,
        VXM_SAVETEXTFILE,
        VXM_SAVERTFFILE,
        VXM_SAVENATIVEFILE,
        VXM_SAVEDOCUMENT,
        VXM_SAVENATIVEMEM,
        VXM_LOADNATIVEMEM,
        VXM_INSERTNATIVEMEM,
        VXM_LOADNATIVEMEMBLOCK,
        VXM_INSERTRTF,
        VXM_RTFEXPORTBODY,
        VXM_RTFIMPORTBEGIN,
        VXM_RTFIMPORTEND,
        VXM_RTFCALLBACK,
        VXM_PREVIEW,
        VXM_PREVIEWEX,
        VXM_PRINT,
        VXM_PAGINATE,
        VXM_PAGINATESTEP,
        VXM_PAGINATEFORPRINT,
        VXM_RENDERPAGE,
        VXM_GOTOPAGE,
        VXM_OPENPRINTDIALOG,
        VXM_SETPRINTPAGE,
        VXM_GETPAGEMETRICS,
        VXM_SETPAGEMETRICS,
        VXM_REPORTPAGEITEM,
        VXM_GETDOCUMENTHEIGHT,
        VXM_GETLINEHEIGHT,
        VXM_GETPAGEOFFSET,
        VXM_GETLINEWIDTH,
        VXM_GETRIGHTBOTTOMMARGINS,
        VXM_GETNOTIFYDWORD44,
        VXM_GETNOTIFYARG164,
        VXM_GETNOTIFYARG180,
        VXM_GETHSCROLLDELTA,
        VXM_SETVIEWFLAG98_1,
        VXM_GETFIELDOPTIONS,
        VXM_SETFIELDSWIDTH,
    };
    for (UINT msg : relied) {
        const MessageRow* row = FindMessageRow(static_cast<uint16_t>(msg));
        ASSERT_NE(row, nullptr) << std::hex << msg;
        EXPECT_NE(row->handler, nullptr) << row->name;
    }
}

} // namespace
} // namespace kw::rtc::test
