/*
 * Drives the modal file dialogs (open, insert, save, delete, insert picture) from scripts and
 * checks what they leave in the caller's RtcFileDialogData. A test fills a record, hands a lambda
 * to onDialog, then calls the routine, which blocks while the lambda types, selects and presses
 * buttons. The routine's 1 or 0 and the record are compared afterwards, and some lambdas also look
 * at the record while the dialog is still up. Name parsing is tested without a dialog as well, by
 * calling RtcAcceptFileName on a table of inputs.
 */
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "richtext/control/dialogs/file_dialogs.h"
#include "richtext/engine/dialog_editor.h"
#include "richtext/print/tests/picture_bytes.h"
#include "testkit/journal_view.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Dialog;
using kw::test::onDialog;

constexpr int kName = 201, kFiles = 202, kPath = 203, kFolders = 204, kShowPreview = 1208, kPreview = 1207;

using Routine = int16_t (*)(HWND, RtcFileDialogData*);

RtcFileDialogData Record(const char* directory, uint16_t format, const char* name = "") {
    RtcFileDialogData data{};
    std::strncpy(data.directory, directory, sizeof data.directory - 1);
    std::strncpy(data.fileName, name, sizeof data.fileName - 1);
    data.format = format;
    return data;
}

// The dialogs hand back folder paths in lower case, so expected paths built in upper case go
// through this first. It folds A to Z alone, which covers the ASCII names used here.
std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Whether the name field has the focus with all its text selected.
bool NameSelected(const Dialog& d) {
    const HWND name = d.item(kName);
    // EM_GETSEL packs the start of the selection into the low word and its end into the high word,
    // so a fully selected MISSING.RTF reads as 0 and 11.
    const auto sel = static_cast<DWORD>(SendMessage(name, EM_GETSEL, 0, 0));
    return GetFocus() == name && LOWORD(sel) == 0 && HIWORD(sel) == GetWindowTextLength(name);
}

class FileDialogs : public DialogDesk {
protected:
    // The script has to be registered before the routine is called, because the routine returns
    // only after the dialog has closed.
    int16_t Run(Routine routine, uint16_t templateId, RtcFileDialogData* data, std::function<void(Dialog&)> fn) {
        onDialog(templateId, std::move(fn));
        return routine(parent(), data);
    }
};

TEST_F(FileDialogs, ATypedFolderIsEnteredAndItsFilesListed) {
    writeFile("C:\\DOCS\\LETTER.RTF", "{\\rtf1 }");
    writeFile("C:\\DOCS\\NOTES.TXT", "notes");
    RtcFileDialogData data = Record("", 3);
    EXPECT_EQ(Run(RtcInsertFileDialog, kInsertFileDialog, &data,
                  [&](Dialog& d) {
                      d.setText(kName, "DOCS");
                      d.pressOk();
                      ASSERT_TRUE(d.isOpen()) << "a folder is entered, not chosen";
                      EXPECT_EQ(d.text(kPath), "c:\\docs");
                      EXPECT_EQ(d.text(kName), "*.RTF");
                      EXPECT_STREQ(data.directory, "c:\\docs");
                      d.select(kFolders, "[..]");
                      EXPECT_EQ(d.text(kName), "..\\*.RTF");
                      d.pressOk();
                      EXPECT_EQ(d.text(kPath), "c:\\");
                      d.select(kFolders, "[DOCS]");
                      d.pressOk();
                      EXPECT_EQ(d.text(kPath), "c:\\docs");
                      d.select(kFiles, "LETTER.RTF");
                      EXPECT_EQ(d.text(kName), "LETTER.RTF");
                      d.pressOk();
                  }),
              1);
    // While the dialog was open the record held c:\docs; on acceptance the folder gains a closing
    // backslash, so folder and file name can be joined directly.
    EXPECT_STREQ(data.directory, "c:\\docs\\");
    EXPECT_STREQ(data.fileName, "LETTER.RTF");
}

// A name that names no file: the open dialogs stay with the name selected, the save dialog takes it.
TEST_F(FileDialogs, AMissingFileClosesOnlyTheSaveDialog) {
    struct Case {
        Routine routine;
        uint16_t templateId;
        bool closes;
    } const cases[] = {
        {RtcFileOpenDialog, kFileOpenDialog, false},
        {RtcInsertFileDialog, kInsertFileDialog, false},
        {RtcDeleteFileDialog, kDeleteFileDialog, false},
        {RtcSaveFileDialog, kSaveFileDialog, true},
    };
    for (const Case& c : cases) {
        RtcFileDialogData data = Record("C:\\", 3);
        bool stayed = false;
        const int16_t result = Run(c.routine, c.templateId, &data, [&](Dialog& d) {
            d.setText(kName, "MISSING");
            d.pressOk();
            stayed = d.isOpen();
            // Once the save dialog has accepted the name it is gone, so the script must stop
            // before it reads controls or presses Cancel.
            if (!stayed) return;
            EXPECT_EQ(d.text(kName), "MISSING.RTF");
            EXPECT_TRUE(NameSelected(d));
            d.pressCancel();
        });
        EXPECT_EQ(stayed, !c.closes) << c.templateId;
        EXPECT_EQ(result, c.closes ? 1 : 0) << c.templateId;
        if (c.closes) {
            EXPECT_STREQ(data.directory, "c:\\");
            EXPECT_STREQ(data.fileName, "MISSING.RTF");
        }
    }
}

TEST_F(FileDialogs, ALongNameIsCutToEightAndTakesTheFormatsExtension) {
    // The base name is cut to eight characters and the extension to three, so
    // averylongname.document is stored as averylon.doc. A name typed without an extension gets the
    // one of the format: 3 gives .RTF, 1 gives .TXT and 0 gives .VLX.
    struct Case {
        uint16_t format;
        const char* typed;
        const char* stored;
    } const cases[] = {
        {3, "averylongname", "averylon.RTF"},
        {1, "averylongname", "averylon.TXT"},
        {0, "averylongname", "averylon.VLX"},
        {3, "averylongname.document", "averylon.doc"},
    };
    for (const Case& c : cases) {
        RtcFileDialogData data = Record("C:\\", c.format);
        EXPECT_EQ(Run(RtcSaveFileDialog, kSaveFileDialog, &data,
                      [&](Dialog& d) {
                          d.setText(kName, c.typed);
                          d.pressOk();
                      }),
                  1)
            << c.typed;
        EXPECT_STREQ(data.fileName, c.stored) << c.typed << " format " << c.format;
    }
}

TEST_F(FileDialogs, CancelGivesTheRecordBackAsItCame) {
    writeFile("C:\\DOCS\\LETTER.RTF", "{\\rtf1 }");
    RtcFileDialogData data = Record("C:\\", 3, "OLD.RTF");
    // Non-zero values in the picture extensions and the font make a reset or a stray write show up
    // in the comparison at the end.
    std::memset(data.pictureExtensions, 'x', sizeof data.pictureExtensions);
    data.font = 0x1234;
    const RtcFileDialogData before = data;
    EXPECT_EQ(Run(RtcInsertFileDialog, kInsertFileDialog, &data,
                  [&](Dialog& d) {
                      d.setText(kName, "DOCS");
                      d.pressOk();
                      d.press(206);
                      EXPECT_EQ(d.text(kName), "*.TXT");
                      d.press(208);
                      d.select(kFiles, "LETTER.RTF");
                      d.pressCancel();
                  }),
              0);
    // The comparison covers the whole struct, bytes behind the string terminators included, so
    // putting back just the visible text would not be enough.
    EXPECT_EQ(std::memcmp(&data, &before, sizeof data), 0);
}

// C:\ and 8-character folders down to a path of `length` characters.
std::string DeepFolder(size_t length) {
    std::string path = "C:";
    char letter = 'A';
    // A full step adds nine characters, a backslash and eight letters. For 127 that gives 2 + 13 *
    // 9 = 119, with folders AAAAAAAA to MMMMMMMM, and the last step adds a backslash and seven Z.
    while (path.size() + 9 <= length) {
        path += "\\" + std::string(8, letter);
        letter = static_cast<char>(letter + 1);
    }
    if (path.size() + 1 < length) path += "\\" + std::string(length - path.size() - 1, 'Z');
    return path;
}

// The folders below C:\ typed into the name field a few at a time (it holds 64 characters).
void EnterFolder(Dialog& d, const std::string& path) {
    std::string rest = path.substr(3);
    while (!rest.empty()) {
        // The cut moves back from backslash to backslash until the piece has at most 60
        // characters; a rest of 116 characters, thirteen folders, goes in as 53, 53 and 8. The
        // loop needs a backslash within that reach to come to an end, so folder names must stay
        // short.
        size_t cut = rest.size();
        while (cut > 60) cut = rest.rfind('\\', cut - 1);
        d.setText(kName, rest.substr(0, cut));
        d.pressOk();

        rest = cut < rest.size() ? rest.substr(cut + 1) : std::string();
    }
}

TEST_F(FileDialogs, AFolderPathMustLeaveRoomForItsBackslash) {
    const std::string longer = DeepFolder(127);
    ASSERT_EQ(longer.size(), 127u);
    // The folder is really created on the host, so its refusal comes from its length of 127 and
    // not from its absence. The parent has 119 characters and fits.
    std::filesystem::create_directories(hostPath(longer));
    const std::string parent = longer.substr(0, longer.rfind('\\'));
    writeFile(parent + "\\A.RTF", "{\\rtf1 }");
    RtcFileDialogData data = Record("C:\\", 3);
    EXPECT_EQ(Run(RtcInsertFileDialog, kInsertFileDialog, &data,
                  [&](Dialog& d) {
                      EnterFolder(d, parent);
                      ASSERT_EQ(d.text(kPath), Lower(parent));
                      const std::string last = longer.substr(parent.size() + 1);
                      // The same folder is named four ways: plainly, with a closing backslash,
                      // with a pattern, and by going up and down again through the parent. The
                      // limit therefore has to apply to the resolved path, not to the typed text.
                      for (const std::string& typed : {last, last + "\\", last + "\\*.RTF",
                                                        "..\\" + parent.substr(parent.rfind('\\') + 1) + "\\" + last}) {
                          d.setText(kName, typed);
                          d.pressOk();
                          ASSERT_TRUE(d.isOpen()) << typed;
                          EXPECT_TRUE(NameSelected(d)) << typed;
                          EXPECT_EQ(d.text(kName), typed);
                          EXPECT_EQ(d.text(kPath), Lower(parent)) << "the longer folder is not entered";
                          EXPECT_STREQ(data.directory, Lower(parent).c_str());
                      }
                      d.select(kFiles, "A.RTF");
                      d.pressOk();
                  }),
              1);
    EXPECT_EQ(data.directory, Lower(parent) + "\\");
    EXPECT_STREQ(data.fileName, "A.RTF");
}

TEST_F(FileDialogs, AChosenBitmapIsPreviewed) {
    writeFile("C:\\PICS\\PHOTO.BMP", Bmp(BmpSpec{}));
    // The BM signature is there but no valid header follows, so looking at the first two bytes
    // would not be enough to reject this file.
    writeFile("C:\\PICS\\BROKEN.BMP", "BM not a bitmap");
    RtcFileDialogData data = Record("C:\\PICS\\", 0);
    EXPECT_EQ(Run(RtcInsertPictureDialog, kInsertPictureDialog, &data,
                  [&](Dialog& d) {
                      EXPECT_FALSE(IsWindowVisible(d.item(1209))) << "the format buttons stay hidden";
                      EXPECT_FALSE(IsWindowVisible(d.item(1201)));
                      EXPECT_NE(GetProp(d.hwnd(), "METAFILEHEADER"), 0);
                      d.check(kShowPreview, true);
                      // The journal is emptied just before the selection, so the DibBlt found
                      // below belongs to PHOTO.BMP.
                      kw::test::clearJournal(d.item(kPreview));
                      d.select(kFiles, "PHOTO.BMP");
                      EXPECT_NE(GetProp(d.hwnd(), "IMAGE"), 0);
                      EXPECT_FALSE(kw::test::only(kw::test::journal(d.item(kPreview)), kw::test::JournalOp::DibBlt).empty());
                      d.select(kFiles, "BROKEN.BMP");
                      EXPECT_EQ(GetProp(d.hwnd(), "IMAGE"), 0) << "a damaged file shows nothing";
                      d.select(kFiles, "PHOTO.BMP");
                      d.pressOk();
                  }),
              1);
    EXPECT_STREQ(data.fileName, "PHOTO.BMP");
    EXPECT_STREQ(data.directory, "c:\\pics\\");
}

// Template 200 stays the dialog editor's: the file dialogs do not take its number.
TEST_F(FileDialogs, TheStyleDialogStillShowsForItsNumber) {
    // The caption is kept outside the script because the dialog is gone once VELLUMIXSTYLE
    // returns. If no dialog had opened it would still be empty, which is checked below.
    std::string caption;
    onDialog(kStyleDialog, [&](Dialog& d) {
        caption = d.caption();
        d.item(IDC_STYLEID);
        d.pressCancel();
    });
    const HGLOBAL style = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(CTLSTYLE));
    VELLUMIXSTYLE(
        parent(), style, [](const char*) -> uint32_t { return MAKELONG(1, 7); },
        [](uint16_t, char* buffer, uint16_t size) -> uint16_t {
            std::strncpy(buffer, "IDC_X", size);
            return 5;
        });
    GlobalFree(style);
    EXPECT_FALSE(caption.empty());
    EXPECT_NE(caption, "File open");
    const auto* open = ext::FindResourceRecord(library_, RT_DIALOG, MAKEINTRESOURCE(kFileOpenDialog));
    ASSERT_NE(open, nullptr);
    EXPECT_STREQ(static_cast<const ext::DialogTemplate*>(open->record)->caption, "File open");
    for (uint16_t id : {kInsertFileDialog, kSaveFileDialog, kInsertPictureDialog, kDeleteFileDialog})
        EXPECT_NE(ext::FindResourceRecord(library_, RT_DIALOG, MAKEINTRESOURCE(id)), nullptr) << id;
}

TEST_F(FileDialogs, AcceptingANameGivesAFolderAndAnEightDotThreeName) {
    // D:A stays relative to drive D, so its folder is D: without a backslash, while D:\A gives
    // D:\. In .\X\..\..\..\A the folder goes from C:\DOCS to C:\DOCS\X, back to C:\DOCS, then to
    // C:\, and stays there because the root has no parent.
    struct Case {
        const char* typed;
        const char* directory;
        int16_t answer;
        const char* folder;
        const char* name;
    } const cases[] = {
        {"letter", "C:\\DOCS", 1, "C:\\DOCS", "letter.RTF"},
        {"  letter.txt", "C:\\DOCS", 1, "C:\\DOCS", "letter.txt"},
        {"averylongname.richtext", "C:\\", 1, "C:\\", "averylon.ric"},
        {"SUB\\A", "C:\\DOCS", 1, "C:\\DOCS\\SUB", "A.RTF"},
        {"\\TOP\\A", "C:\\DOCS", 1, "C:\\TOP", "A.RTF"},
        {"D:A", "C:\\DOCS", 1, "D:", "A.RTF"},
        {"D:\\A", "C:\\DOCS", 1, "D:\\", "A.RTF"},
        {"..\\A", "C:\\DOCS\\SUB", 1, "C:\\DOCS", "A.RTF"},
        {".\\X\\..\\..\\..\\A", "C:\\DOCS", 1, "C:\\", "A.RTF"},
        {"name.", "C:\\", 1, "C:\\", "name.RTF"},
        {"", "C:\\", 0, "", ""},
        {"C:\\DOCS\\", "C:\\", 0, "", ""},
        {".rtf", "C:\\", 0, "", ""},
        {"a.b.c", "C:\\", 0, "", ""},
        {"a\"b", "C:\\", 0, "", ""},
        {"a<b", "C:\\", 0, "", ""},
        {"tab\there", "C:\\", 0, "", ""},
        {"letter  ", "C:\\", 1, "C:\\", "letter.RTF"}, // blanks around the name go
        {"\\ ", "C:\\", 0, "", ""},                      // a blank is no name
        {"a b", "C:\\", 0, "", ""},
        {".\\.:.\\B", "", 0, "", ""}, // a colon only after a drive letter
        {"a:b:c", "C:\\", 0, "", ""},
        {"A", "1:\\", 0, "", ""},
        {".\\S:.\\B", "", 0, "", ""},
    };
    for (const Case& c : cases) {
        // Fresh zeroed buffers for each row keep an earlier result from passing for this one.
        char folder[kFileDirectorySize] = {}, name[kFileNameSize] = {};
        EXPECT_EQ(RtcAcceptFileName(c.typed, c.directory, ".RTF", folder, name), c.answer) << c.typed;
        if (!c.answer) continue;
        EXPECT_STREQ(folder, c.folder) << c.typed;
        EXPECT_STREQ(name, c.name) << c.typed;
    }
    // A folder may have up to 126 characters. X\A under a folder of 126 makes 128 and is refused
    // like the plain name under one of 127, so the limit applies after the typed part has been
    // joined.
    const std::string at126 = DeepFolder(126), at127 = DeepFolder(127);
    char folder[kFileDirectorySize] = {}, name[kFileNameSize] = {};
    EXPECT_EQ(RtcAcceptFileName("A", at126.c_str(), ".RTF", folder, name), 1);
    EXPECT_EQ(folder, at126);
    EXPECT_EQ(RtcAcceptFileName("A", at127.c_str(), ".RTF", folder, name), 0);
    EXPECT_EQ(RtcAcceptFileName("X\\A", at126.c_str(), ".RTF", folder, name), 0) << "a typed folder counts too";
    EXPECT_EQ(RtcAcceptFileName(nullptr, "C:\\", ".RTF", folder, name), 0);
}

} // namespace
} // namespace kw::rtc::test
