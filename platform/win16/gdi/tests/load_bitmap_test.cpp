/*
 * Builds .bmp images in memory, offers them as bitmap resources of a module made for the test and
 * checks what LoadBitmap makes of them: size, depth and pixels for good data, a null handle for
 * damaged data. BmpFile puts a file header in front of a packed DIB, and Module turns a list of
 * such files into resource records and a module instance. The records point into the stored files
 * and the descriptor into the records, so the fixture holds all three while the module is in use.
 * A test calls Module first, loads by number or name, and frees the library last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "win16/gdi/dib_bytes.h"
#include "win16/gdi/dib_codec.h"
#include "win16/win16.h"

using namespace win16;

namespace {

// A .bmp file: the file header in front of a packed DIB.
std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& packed) {
    // The layout is read only to learn how long the info header and colour table are, because the
    // bits start right behind them.
    gdi::DibLayout layout;
    EXPECT_TRUE(gdi::ReadDibInfo(packed.data(), packed.size(), layout));
    constexpr size_t kHead = sizeof(BITMAPFILEHEADER);
    std::vector<uint8_t> file(kHead + packed.size());
    // The fields are written by offset: the type at 0, the whole size at 2 and the start of the
    // bits at 10. The bytes between stay zero from the vector's construction.
    gdi::Put16(file.data(), kBitmapFileType);
    gdi::Put32(file.data() + 2, static_cast<uint32_t>(file.size()));
    gdi::Put32(file.data() + 10, static_cast<uint32_t>(kHead + layout.infoSize()));
    std::copy(packed.begin(), packed.end(), file.begin() + kHead);
    return file;
}

class LoadBitmapTest : public kw::test::Desktop {
protected:
    HINSTANCE Module(const std::vector<std::vector<uint8_t>>& files) {
        // The files are copied into the member before any record is made, since the records hold
        // pointers to their bytes and not copies.
        files_ = files;
        records_.clear();
        for (size_t i = 0; i < files_.size(); ++i)
            records_.push_back(
                {RT_BITMAP, MAKEINTRESOURCE(static_cast<WORD>(i + 1)), files_[i].data(), files_[i].size()});
        // The first file can also be loaded by name, so the list must not be empty. The numbers
        // start at 1: files[0] is resource 1.
        records_.push_back({RT_BITMAP, "NAMED", files_[0].data(), files_[0].size()});
        // The descriptor takes the address of the records, so it is filled after the last
        // push_back, which could still have moved them.
        descriptor_ = KwModuleDescriptor{kKwModuleAbi,    "BMPMOD",        nullptr, 0,       nullptr, 0,
                                         records_.data(), records_.size(), nullptr, nullptr, 0};
        return ext::NewAppInstance("BMPMOD", &descriptor_);
    }
    std::vector<std::vector<uint8_t>> files_;
    std::vector<ext::ResourceRecord> records_;
    KwModuleDescriptor descriptor_{};
};

TEST_F(LoadBitmapTest, AMonochromeFileGivesAMonochromeBitmapAndAColourOneTheScreensFormat) {
    const std::vector<uint32_t> checker = {0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF};
    const std::vector<uint32_t> colours = {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFFFFFF, 0x000000};
    const HINSTANCE mod =
        Module({BmpFile(gdi::PackDib(3, 2, 1, checker)), BmpFile(gdi::PackDib(3, 2, 24, colours))});
    const HDC screen = GetDC(0);
    // The lower-case "named" must find the resource stored as "NAMED". The colour file is expected
    // at whatever depth the screen reports.
    struct Case {
        const char* name;
        int bitsPixel;
    } cases[] = {
        {MAKEINTRESOURCE(1), 1}, {"named", 1}, {MAKEINTRESOURCE(2), GetDeviceCaps(screen, BITSPIXEL)}};
    ReleaseDC(0, screen);
    for (const Case& c : cases) {
        const HBITMAP hbm = LoadBitmap(mod, c.name);
        ASSERT_NE(hbm, 0);
        BITMAP bm{};
        ASSERT_TRUE(GetObject(hbm, sizeof bm, &bm));
        EXPECT_EQ(bm.bmWidth, 3);
        EXPECT_EQ(bm.bmHeight, 2);
        // Planes times bits gives the depth whether a format is planar or packed.
        EXPECT_EQ(bm.bmPlanes * bm.bmBitsPixel, c.bitsPixel);
        DeleteObject(hbm);
    }
    const HBITMAP mono = LoadBitmap(mod, MAKEINTRESOURCE(1));
    const HDC mem = CreateCompatibleDC(0);
    const HGDIOBJ old = SelectObject(mem, mono);
    // The checks follow the row order of the checker list: (1, 0) is entry 1, and (2, 1) is entry
    // 1 * 3 + 2 = 5, both white.
    EXPECT_EQ(GetPixel(mem, 0, 0), RGB(0, 0, 0)) << "the top row comes first in the file's pixels";
    EXPECT_EQ(GetPixel(mem, 1, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mem, 2, 1), RGB(255, 255, 255));
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(mono);
    EXPECT_EQ(LoadBitmap(mod, MAKEINTRESOURCE(9)), 0) << "no such resource";
    FreeLibrary(mod);
}

TEST_F(LoadBitmapTest, DamagedFilesAreRefused) {
    const std::vector<uint8_t> good = BmpFile(gdi::PackDib(8, 8, 4, std::vector<uint32_t>(64, 0x0000FF)));
    // Copies the good file and overwrites four bytes at one offset, so each such case has a single
    // damaged spot.
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> f = good;
        gdi::Put32(f.data() + at, value);
        return f;
    };
    const std::vector<std::vector<uint8_t>> damaged = {
        good,
        std::vector<uint8_t>(good.begin(), good.begin() + 10), // shorter than its file header
        std::vector<uint8_t>(good.begin(), good.begin() + 30), // shorter than its info header
        std::vector<uint8_t>(good.begin(), good.end() - 1),    // bits cut short
        with(0, 0x4D43),                                       // not "BM"
        with(10, static_cast<uint32_t>(good.size() + 1)),      // bits start past the end
        with(10, 20),                                          // bits start inside the header
        with(10, 14 + 40 + 4),                                 // bits start inside the colour table
        with(14 + 4, 0x7FFFFFFF),                              // absurd width
    };
    const HINSTANCE mod = Module(damaged);
    // Resource 1 is the undamaged file. That it loads shows that the others fail because of their
    // damage and not because of the module.
    const HBITMAP ok = LoadBitmap(mod, MAKEINTRESOURCE(1));
    EXPECT_NE(ok, 0);
    DeleteObject(ok);
    for (size_t i = 1; i < damaged.size(); ++i)
        EXPECT_EQ(LoadBitmap(mod, MAKEINTRESOURCE(static_cast<WORD>(i + 1))), 0) << i;
    FreeLibrary(mod);
}

} // namespace
