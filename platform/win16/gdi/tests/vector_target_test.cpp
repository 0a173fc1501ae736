// Drawing on a printer page, which keeps vectors: bitwise operations with a source are taken
// against white paper, inversions of the paper are left out. Checked on the rendered PDF.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "testkit/desktop.h"
#include "testkit/printer_view.h"
#include "win16/printer/printer.h"
#include "win16/win16.h"

using namespace win16;

namespace {

// A binary PPM as pdftoppm writes it.
struct Ppm {
    int width = 0, height = 0;
    std::string rgb;
    bool Load(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::string magic;
        int maxval = 0;
        if (!(in >> magic >> width >> height >> maxval) || magic != "P6" || maxval != 255) return false;
        in.get();
        rgb.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return rgb.size() >= static_cast<size_t>(width) * height * 3;
    }
    int Grey(int x, int y) const {
        return static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * width + x) * 3]);
    }
};

using VectorTargetTest = kw::test::Desktop;

TEST_F(VectorTargetTest, PageRasterOperationsAreTakenAgainstWhitePaper) {
    HDC dc = CreateDC("KWPRN", "Test Printer", "LPT1:", nullptr);
    ASSERT_NE(dc, 0);
    ASSERT_GT(Escape(dc, STARTDOC, 4, "test", nullptr), 0);

    // A black source with a white right half.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bm = CreateBitmap(200, 100, 1, 24, nullptr);
    HGDIOBJ oldBm = SelectObject(mem, bm);
    PatBlt(mem, 0, 0, 200, 100, BLACKNESS);
    PatBlt(mem, 100, 0, 100, 100, WHITENESS);

    PatBlt(dc, 0, 0, 300, 300, BLACKNESS);                 // black
    PatBlt(dc, 0, 0, 300, 300, DSTINVERT);                 // left out: the block stays black
    PatBlt(dc, 300, 300, 200, 200, DSTINVERT);             // and the paper white
    BitBlt(dc, 600, 0, 200, 100, mem, 0, 0, SRCAND);       // source AND white: the source
    BitBlt(dc, 600, 300, 200, 100, mem, 0, 0, NOTSRCCOPY); // inverted source
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);

    const ext::PrintJob* job = kw::test::printer().lastJob();
    ASSERT_NE(job, nullptr);
    ASSERT_EQ(job->pages.size(), 1u);
    EXPECT_EQ(job->pages[0]->entries.size(), 5u);
    ASSERT_FALSE(job->pdf.empty());

    const std::string pdf = hostPath(job->pdf), base = sandbox() + "/page";
    // 30 pixels per inch: ten device pixels of the 300 dpi page to one.
    const std::string cmd = "pdftoppm -r 30 -singlefile '" + pdf + "' '" + base + "' 2>/dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    Ppm page;
    ASSERT_TRUE(page.Load(base + ".ppm"));
    const int ox = job->offsetX / 10, oy = job->offsetY / 10;
    auto at = [&](int dx, int dy) { return page.Grey(ox + dx / 10, oy + dy / 10); };
    EXPECT_LT(at(150, 150), 64);  // BLACKNESS, not inverted back
    EXPECT_LT(at(650, 50), 64);   // the source's black half
    EXPECT_GT(at(750, 50), 192);  // its white half
    EXPECT_GT(at(650, 350), 192); // NOTSRCCOPY: black became white
    EXPECT_LT(at(750, 350), 64);
    EXPECT_GT(at(450, 150), 192); // paper
    EXPECT_GT(at(400, 400), 192); // paper under DSTINVERT

    SelectObject(mem, oldBm);
    DeleteObject(bm);
    DeleteDC(mem);
    DeleteDC(dc);
}

} // namespace
