/*
 * Checks that the built library carries what the dialogs need at run time: exported functions,
 * templates, bitmaps and a sample string.
 */
#include "dialog_fixture.h"
#include "richtext/control/dialogs/dialog_templates.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

class DialogResources : public DialogDesk {};

TEST_F(DialogResources, TheLibraryExportsTheDialogsAndCarriesTheirTemplatesAndPictures) {
    for (const char* name : {"FONTDIALOGBOX", "FONTDLGPROC", "ENUMFUNCFONTS", "ENUMFUNCSIZES", "COLORDIALOGBOX",
                             "COLORDLGPROC", "PARAGRAPHDIALOGBOX", "PARAGRAPHDLGPROC"})
        EXPECT_NE(GetProcAddress(library_, name), nullptr) << name;
    for (uint16_t id : {kFontDialog, kSearchDialog, kSearchReplaceDialog, kReplaceDialog, kColourDialog,
                        kDocFormatDialog, kDocInfoDialog, kBackColourDialog, kParagraphDialog})
        EXPECT_NE(ext::FindResourceRecord(library_, RT_DIALOG, MAKEINTRESOURCE(id)), nullptr) << id;
    for (int id = 20; id <= 29; ++id) {
        const HBITMAP bitmap = LoadBitmap(library_, MAKEINTRESOURCE(id));
        // Stops the test here, since a null handle has no size to read.
        ASSERT_NE(bitmap, 0) << id;
        BITMAP info{};
        GetObject(bitmap, sizeof info, &info);
        // Only bitmaps 20 to 25 must measure 14 by 12; 26 to 29 just have to load.
        if (id <= 25) {
            EXPECT_EQ(info.bmWidth, 14) << id;
            EXPECT_EQ(info.bmHeight, 12) << id;
        }
        DeleteObject(bitmap);
    }
    char sample[96] = {};
    // LoadString returns the length without the closing zero, so this pins the text at exactly 59
    // characters.
    EXPECT_EQ(LoadString(library_, 51, sample, sizeof sample), 59);
}

} // namespace
} // namespace kw::rtc::test
