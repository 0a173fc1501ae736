/*
 * Checks the clipboard calls by playing owner, reader and viewer windows against each other. Each
 * test opens the clipboard for a window and empties it, which makes that window the owner, then
 * sets data and closes it. The messages this causes gather in the log, which tests clear to drop
 * the setup before they compare a trace. Where an owner has to answer a message, the test installs
 * a hook that supplies the data. Live block and bitmap counts, taken before and after, show who
 * freed what.
 */
#include <cstring>

#include "recorder.h"
#include "testkit/clipboard.h"
#include "testkit/pump.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/gdi/metafile.h"
#include "win16/handles.h"

namespace kw::test {
namespace {
using namespace win16;

using ClipboardTest = RecordingTest;

// Copies the string with its NUL into a movable block, so "hello" takes 6 bytes. The block is
// unlocked again before it is returned; once SetClipboardData accepts it, the clipboard owns it
// and the test must not free it.
HGLOBAL Text(const char* s) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(std::strlen(s) + 1));
    std::memcpy(GlobalLock(h), s, std::strlen(s) + 1);
    GlobalUnlock(h);
    return h;
}

TEST_F(ClipboardTest, EmptyingFreesTheDataAndTellsTheOldOwner) {
    HWND a = Top("a");
    HWND b = Top("b");
    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b)); // one at a time
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Text("hello"));
    CloseClipboard();
    EXPECT_EQ(GetClipboardOwner(), a);
    log.clear();
    // Counted while the clipboard still holds "hello", so emptying it must lower the count by
    // exactly one.
    uint32_t blocks = ext::GlobalStats().liveBlocks;
    ASSERT_TRUE(OpenClipboard(b));
    EmptyClipboard();
    EXPECT_EQ(Trace({WM_DESTROYCLIPBOARD}), "a:DESTROYCLIPBOARD");
    EXPECT_EQ(ext::GlobalStats().liveBlocks, blocks - 1); // the block is gone
    EXPECT_EQ(GetClipboardOwner(), b);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    CloseClipboard();
}

TEST_F(ClipboardTest, DataThatIsNoLiveHandleOfItsKindIsRefused) {
    HWND a = Top("a");
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    HGLOBAL freed = Text("gone");
    GlobalFree(freed);
    HGLOBAL text = Text("text");
    HBITMAP bm = CreateBitmap(1, 1, 1, 1, nullptr);
    struct Case {
        const char* what;
        UINT format;
        HANDLE data;
    };
    // The bitmap and the block are live handles offered under the wrong format. The number in the
    // last row is no handle, yet the private format further down accepts it.
    const Case cases[] = {
        {"a freed block", CF_TEXT, freed},
        {"a bitmap as text", CF_TEXT, bm},
        {"a block as a bitmap", CF_BITMAP, text},
        {"no handle at all", CF_OEMTEXT, 0x7FF0},
    };
    for (const Case& c : cases) {
        // Each refusal has to return 0 and raise exactly one misuse report; the format must then
        // still be absent.
        EXPECT_EQ(MisuseIn([&] { EXPECT_EQ(SetClipboardData(c.format, c.data), 0); }), 1u) << c.what;
        EXPECT_FALSE(IsClipboardFormatAvailable(c.format)) << c.what;
    }
    // The same two handles now go in under their own formats, so the refusals above neither freed
    // nor took them.
    EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
    EXPECT_EQ(SetClipboardData(CF_BITMAP, bm), bm);
    EXPECT_EQ(SetClipboardData(CF_PRIVATEFIRST, 0x7FF0), 0x7FF0) << "the owner's own data";
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(ClipboardTest, BitmapsAndMetafilePicturesAreFreedTheirOwnWay) {
    HWND w = Top("w");
    // Both baselines are taken before anything is created, so the block count at the end covers
    // the metafile as well as the picture block that refers to it.
    uint32_t bitmaps = ext::handleStats().of(ext::HandleKind::Bitmap);
    uint32_t blocks = ext::GlobalStats().liveBlocks;
    HDC mdc = CreateMetaFile(nullptr);
    HMETAFILE mf = CloseMetaFile(mdc);
    ASSERT_NE(mf, 0);
    HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
    auto* mfp = static_cast<METAFILEPICT*>(GlobalLock(pict));
    *mfp = METAFILEPICT{8, 100, 100, mf};
    GlobalUnlock(pict);
    OpenClipboard(w);
    EmptyClipboard();
    SetClipboardData(CF_BITMAP, CreateBitmap(8, 8, 1, 1, nullptr));
    SetClipboardData(CF_METAFILEPICT, pict);
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Bitmap), bitmaps + 1);
    EmptyClipboard(); // the bitmap, the picture block and its metafile all go
    CloseClipboard();
    EXPECT_EQ(ext::handleStats().of(ext::HandleKind::Bitmap), bitmaps);
    EXPECT_EQ(ext::GlobalStats().liveBlocks, blocks);
}

TEST_F(ClipboardTest, DelayedRenderingOnDemandAndBeforeTheOwnerGoes) {
    HWND owner = Top("owner");
    HWND reader = Top("reader");
    UINT native = RegisterClipboardFormat("Vellumix");
    // WM_RENDERFORMAT arrives while the reader has the clipboard open, so the answer sets the data
    // without opening it. WM_RENDERALLFORMATS arrives with the clipboard closed, so the owner must
    // open and close it itself.
    hook = [&](HWND h, UINT msg, WPARAM wp, LPARAM, LRESULT&) {
        if (h != owner) return false;
        if (msg == WM_RENDERFORMAT) SetClipboardData(wp, Text(wp == CF_TEXT ? "text" : "native"));
        if (msg == WM_RENDERALLFORMATS) {
            OpenClipboard(owner);
            SetClipboardData(native, Text("native"));
            CloseClipboard();
        }
        return false;
    };
    OpenClipboard(owner);
    EmptyClipboard();
    // A zero handle only promises the format; the data is asked for later.
    SetClipboardData(CF_TEXT, 0);
    SetClipboardData(native, 0);
    CloseClipboard();
    log.clear();
    OpenClipboard(reader);
    HGLOBAL t = GetClipboardData(CF_TEXT);
    ASSERT_NE(t, 0);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(t)), "text");
    GlobalUnlock(t);
    EXPECT_EQ(GetClipboardData(CF_TEXT), t); // rendered once
    CloseClipboard();
    EXPECT_EQ(Trace({WM_RENDERFORMAT, WM_RENDERALLFORMATS}), "owner:RENDERFORMAT");
    // The native format was never read, so its promise is still open when the owner is destroyed.
    // The request must come before WM_DESTROY, and the data must outlive the window.
    log.clear();
    DestroyWindow(owner);
    EXPECT_EQ(Trace({WM_RENDERALLFORMATS, WM_DESTROY}), "owner:RENDERALLFORMATS owner:DESTROY");
    OpenClipboard(reader);
    HGLOBAL n = GetClipboardData(native);
    ASSERT_NE(n, 0);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(n)), "native");
    GlobalUnlock(n);
    CloseClipboard();
}

TEST_F(ClipboardTest, FormatsRegisterWithoutRegardToCaseAndEnumerateInOrder) {
    HWND w = Top("w");
    UINT rtf = RegisterClipboardFormat("Rich Text Format");
    EXPECT_GE(rtf, 0xC000);
    EXPECT_EQ(RegisterClipboardFormat("RICH TEXT FORMAT"), rtf);
    char name[32];
    // The returned length leaves out the NUL: 16 characters.
    EXPECT_EQ(GetClipboardFormatName(rtf, name, sizeof name), 16);
    EXPECT_STREQ(name, "Rich Text Format");
    OpenClipboard(w);
    EmptyClipboard();
    // The registered format goes in first although its number is the higher one, so the
    // enumeration below shows order of setting, not numeric order. Zero starts the walk and zero
    // ends it.
    SetClipboardData(rtf, Text("{\\rtf1}"));
    SetClipboardData(CF_TEXT, Text("x"));
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(EnumClipboardFormats(0), rtf);
    EXPECT_EQ(EnumClipboardFormats(rtf), CF_TEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0);
    CloseClipboard();
}

TEST_F(ClipboardTest, ViewerHearsOfChanges) {
    HWND owner = Top("owner");
    HWND viewer = Top("viewer");
    log.clear();
    EXPECT_EQ(SetClipboardViewer(viewer), 0);
    OpenClipboard(owner);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, Text("x"));
    CloseClipboard();
    // Two messages cover joining the chain and the whole session from open to close, so emptying,
    // setting and closing do not send one each.
    EXPECT_EQ(Trace({WM_DRAWCLIPBOARD}), "viewer:DRAWCLIPBOARD viewer:DRAWCLIPBOARD");
    ChangeClipboardChain(viewer, 0);
    EXPECT_EQ(GetClipboardViewer(), 0);
}

TEST_F(ClipboardTest, TestViewerReadsRenderedDataAndSendsOwnerDisplayMessages) {
    HWND owner = Top("owner");
    HWND viewer = Top("viewer");
    RECT painted{};
    hook = [&](HWND h, UINT msg, WPARAM wp, LPARAM lp, LRESULT&) {
        if (h != owner) return false;
        if (msg == WM_RENDERFORMAT) SetClipboardData(wp, Text("later"));
        if (msg == WM_PAINTCLIPBOARD) {
            EXPECT_EQ(wp, viewer);
            // The low word of lParam is a global handle, not a pointer, so the block must be
            // locked to read the paint rectangle.
            auto* ps = static_cast<const PAINTSTRUCT*>(GlobalLock(LOWORD(lp)));
            painted = ps->rcPaint;
            GlobalUnlock(LOWORD(lp));
        }
        return false;
    };
    OpenClipboard(owner);
    EmptyClipboard();
    SetClipboardData(CF_TEXT, 0);
    SetClipboardData(CF_OWNERDISPLAY, 0);
    CloseClipboard();
    EXPECT_EQ(clipboard().formats(), (std::vector<UINT>{CF_TEXT, CF_OWNERDISPLAY}));
    // CF_TEXT was only promised, so this read makes the owner's hook render "later".
    EXPECT_EQ(clipboard().text(), "later");
    clipboard().paint(viewer, RECT{1, 2, 30, 40});
    EXPECT_EQ(painted.right, 30);
    EXPECT_EQ(painted.bottom, 40);
}

} // namespace
} // namespace kw::test
