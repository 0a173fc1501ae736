/*
 * Runs print jobs on device contexts of the built-in printer driver and checks both the Escape
 * results and the record each job leaves behind. A job starts with STARTDOC, gains a page at each
 * NEWFRAME and is spooled as a PDF at ENDDOC; the tests read it back through printer(). Other
 * tests end the job early through an abort procedure, ABORTDOC, DeleteDC or an armed fault, and
 * expect no PDF then. A fault has to be armed just before the call it should hit. Metrics, fonts
 * and supported escapes are read from information contexts, which cannot print.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "testkit/desktop.h"
#include "testkit/printer_view.h"
#include "win16/faults.h"
#include "win16/fonts/fonts.h"
#include "win16/gdi/gdi_constants.h"
#include "win16/gdi/gdi_dc.h"
#include "win16/gdi/gdi_draw.h"
#include "win16/gdi/gdi_fonts.h"
#include "win16/gdi/gdi_objects.h"
#include "win16/printer/printer.h"

namespace {

using namespace win16;
using kw::test::printer;
using win16::ext::JobEnd;

// Returns what the command writes to standard output, or an empty string when the pipe cannot be
// opened. The exit status is dropped, so callers add 2>&1 to get a tool's error text into the
// failure message.
std::string Shell(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, pipe.get())) out += buf;
    return out;
}

// A "Name:   value" line of pdfinfo's report.
std::string PdfField(const std::string& info, const std::string& name) {
    // The colon is part of the search, so "Page size" and "Pages" do not match each other. For
    // "Pages:   3" the blanks after the colon are skipped and "3" is returned, up to the line end;
    // a missing field gives an empty string.
    size_t at = info.find(name + ":");
    if (at == std::string::npos) return {};
    size_t from = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(from, info.find('\n', from) - from);
}

class PrinterDC : public kw::test::Desktop {
protected:
    // Test fonts are the rule here; tests that search or compare PDF contents switch them off
    // again.
    void SetUp() override {
        Desktop::SetUp();
        ext::UseTestFonts(true);
    }
    // With a null DEVMODE the driver's current settings apply. The caller has to delete the DC.
    HDC Open(const DEVMODE* dm = nullptr) { return CreateDC("KWPRN", "Test Printer", "LPT1:", dm); }

    // One text line per page, each page ended with NEWFRAME.
    void PrintPages(HDC dc, int pages) {
        for (int i = 1; i <= pages; ++i) {
            std::string text = "Page " + std::to_string(i);
            TextOut(dc, 100, 100, text.c_str(), static_cast<int>(text.size()));
            // ASSERT leaves only this helper, not the test that called it, so callers check the
            // page count or the job's end themselves.
            ASSERT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
        }
    }
};

POINT EscapePoint(HDC dc, int escape) {
    // Starts at -1 so that an escape which succeeds without writing the point cannot match an
    // expected value.
    POINT pt{-1, -1};
    EXPECT_GT(Escape(dc, escape, 0, nullptr, &pt), 0);
    return pt;
}

TEST_F(PrinterDC, DeviceMetricsFollowTheProfileAndDevMode) {
    // Letter is 8.5 x 11 in, so 300 dpi gives 2550 x 3300 pixels. The offset of 75 is a quarter
    // inch and is lost on both sides: 2550 - 2 * 75 = 2400. A4 at 600 dpi is 210 / 25.4 * 600 =
    // 4960.6, rounded to 4961, and 4961 - 2 * 150 = 4661. Landscape swaps width and height.
    struct Case {
        const char* device;
        int16_t orientation;
        int16_t quality;
        int dpi, physW, physH, offset, horzRes, vertRes;
    } cases[] = {
        {"Test Printer", DMORIENT_PORTRAIT, 300, 300, 2550, 3300, 75, 2400, 3150}, // Letter
        {"Test Printer", DMORIENT_LANDSCAPE, 300, 300, 3300, 2550, 75, 3150, 2400},
        {"Test Printer", DMORIENT_PORTRAIT, 600, 600, 5100, 6600, 150, 4800, 6300},
        {"test printer 2", DMORIENT_PORTRAIT, 600, 600, 4961, 7016, 150, 4661, 6716}, // A4
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " " + std::to_string(c.orientation) + " " +
                     std::to_string(c.quality));
        DEVMODE dm{};
        // Version and size must be right or the driver ignores the whole DEVMODE. Only the two
        // fields named in dmFields are taken, so the paper remains the device's default.
        dm.dmSpecVersion = DM_SPECVERSION;
        dm.dmSize = sizeof dm;
        dm.dmFields = DM_ORIENTATION | DM_PRINTQUALITY;
        dm.dmOrientation = c.orientation;
        dm.dmPrintQuality = c.quality;
        HDC ic = CreateIC("KWPRN", c.device, "LPT1:", &dm);
        ASSERT_NE(ic, 0);
        EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSX), c.dpi);
        EXPECT_EQ(GetDeviceCaps(ic, LOGPIXELSY), c.dpi);
        EXPECT_EQ(GetDeviceCaps(ic, HORZRES), c.horzRes);
        EXPECT_EQ(GetDeviceCaps(ic, VERTRES), c.vertRes);
        EXPECT_EQ(GetDeviceCaps(ic, TECHNOLOGY), DT_RASPRINTER);
        EXPECT_TRUE(GetDeviceCaps(ic, TEXTCAPS) & TC_SA_CONTIN);
        POINT phys = EscapePoint(ic, GETPHYSPAGESIZE);
        EXPECT_EQ(phys.x, c.physW);
        EXPECT_EQ(phys.y, c.physH);
        POINT offset = EscapePoint(ic, GETPRINTINGOFFSET);
        EXPECT_EQ(offset.x, c.offset);
        EXPECT_EQ(offset.y, c.offset);
        DeleteDC(ic);
    }
}

// Records each font as face/type/height. The vector's address travels in the LPARAM, and returning
// 1 keeps the enumeration going, where 0 would stop it.
int CollectFace(const LOGFONT* lf, const TEXTMETRIC* tm, int type, LPARAM data) {
    auto* out = reinterpret_cast<std::vector<std::string>*>(data);
    out->push_back(std::string(lf->lfFaceName) + "/" + std::to_string(type) + "/" +
                   std::to_string(tm->tmHeight));
    return 1;
}

TEST_F(PrinterDC, ADotMatrixPrinterHasItsOwnRasterFacesAndNoFreeScaling) {
    HDC ic = CreateIC("KWPRN", "Test Dot Matrix", "LPT1:", nullptr);
    ASSERT_NE(ic, 0);
    EXPECT_FALSE(GetDeviceCaps(ic, TEXTCAPS) & TC_SA_CONTIN);
    std::vector<std::string> all, draft;
    // A null face name lists the faces; naming a face lists its sizes.
    EnumFonts(ic, nullptr, CollectFace, reinterpret_cast<LPARAM>(&all));
    EnumFonts(ic, "Draft", CollectFace, reinterpret_cast<LPARAM>(&draft));
    ASSERT_EQ(draft.size(), 3u) << "one call per size";
    // The type is RASTER_FONTTYPE (1) plus DEVICE_FONTTYPE (2), hence 3.
    EXPECT_EQ(draft[0].substr(0, 8), "Draft/3/") << "raster and device";
    EXPECT_NE(std::find_if(all.begin(), all.end(), [](auto& f) { return f.rfind("Draft/", 0) == 0; }),
              all.end());
    DeleteDC(ic);

    // Other printers neither offer the face nor lose free scaling.
    ic = CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
    std::vector<std::string> none;
    EnumFonts(ic, "Draft", CollectFace, reinterpret_cast<LPARAM>(&none));
    EXPECT_TRUE(none.empty());
    DeleteDC(ic);
}

TEST_F(PrinterDC, OnlyTheLayersOwnDriverAndDevicesOpen) {
    HDC byFile = CreateDC("kwprn.drv", "Test Printer", "LPT1:", nullptr);
    EXPECT_NE(byFile, 0);
    DeleteDC(byFile);
    // Splitting a WIN.INI entry at its commas leaves the blank after each comma, so the names must
    // match with blanks around them.
    HDC blanks = CreateIC(" KWPRN", "Test Printer", " LPT1:", nullptr); // "Test Printer, KWPRN, LPT1:"
    EXPECT_NE(blanks, 0);
    DeleteDC(blanks);
    // The bare file name is accepted above, but a full path to the same name is not.
    EXPECT_EQ(CreateDC("C:\\WINDOWS\\SYSTEM\\KWPRN.DRV", "Test Printer", "LPT1:", nullptr), 0);
    EXPECT_EQ(CreateDC("HPPCL", "Test Printer", "LPT1:", nullptr), 0);
    EXPECT_EQ(CreateIC("KWPRN", "", "LPT1:", nullptr), 0);
    EXPECT_EQ(CreateIC("KWPRN", "Other Printer", "LPT1:", nullptr), 0);
    // The empty settings make the fault hit the next call only, so the second CreateIC below
    // succeeds.
    ext::ArmFault(ext::FaultPoint::PrinterCreateDC, {});
    EXPECT_EQ(CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr), 0);
    HDC again = CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
    EXPECT_NE(again, 0) << "the fault fires once";
    DeleteDC(again);
}

TEST_F(PrinterDC, EscapesAreAnsweredAsThePrinterSupportsThem) {
    HDC ic = CreateIC("KWPRN", "Test Printer", "LPT1:", nullptr);
    // QUERYESCSUPPORT takes the number of the escape in question as its input data.
    for (WORD esc : {NEWFRAME, ABORTDOC, SETABORTPROC, STARTDOC, ENDDOC, GETPHYSPAGESIZE, GETPRINTINGOFFSET})
        EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, sizeof esc, &esc, nullptr), 1) << esc;
    // No banding: a program draws the whole page and ends it with NEWFRAME.
    WORD banding = NEXTBAND;
    EXPECT_EQ(Escape(ic, QUERYESCSUPPORT, sizeof banding, &banding, nullptr), 0);
    EXPECT_EQ(Escape(ic, STARTDOC, 3, "Doc", nullptr), SP_ERROR); // an IC prints nothing
    // No job is recorded at all, unlike a STARTDOC that fails on a real DC, which leaves a failed
    // job.
    EXPECT_TRUE(printer().jobs().empty());
    DeleteDC(ic);
}

TEST_F(PrinterDC, ThreePageJobGivesThreeJournalPagesAndAPdf) {
    ext::UseTestFonts(false); // real glyphs, so the PDF has text to find
    HDC dc = Open();
    ASSERT_NE(dc, 0);
    ASSERT_GT(Escape(dc, STARTDOC, 6, "Report", nullptr), 0);
    PrintPages(dc, 3);
    // Counted while the job is still open, before ENDDOC.
    EXPECT_EQ(printer().pagesSoFar(), 3);
    ASSERT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);

    ASSERT_EQ(printer().jobs().size(), 1u);
    // The job record outlives the DC, which is already deleted here.
    const ext::PrintJob& job = *printer().lastJob();
    EXPECT_EQ(job.end, JobEnd::Done);
    EXPECT_EQ(job.name, "Report");
    EXPECT_EQ(job.device, "Test Printer");
    ASSERT_EQ(job.pages.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(job.pages[i]->entries.size(), 1u);
        EXPECT_EQ(job.pages[i]->entries[0].text, "Page " + std::to_string(i + 1));
    }
    EXPECT_EQ(job.pdf, "C:\\SPOOL\\JOB0001.PDF");
    ASSERT_TRUE(fileExists(job.pdf));
    const std::string info = Shell("pdfinfo '" + hostPath(job.pdf) + "' 2>&1");
    EXPECT_EQ(PdfField(info, "Pages"), "3") << info;
    // Letter in points is 8.5 * 72 = 612 by 11 * 72 = 792. Only these 13 characters are compared
    // because pdfinfo may add the paper's name after them.
    EXPECT_EQ(PdfField(info, "Page size").substr(0, 13), "612 x 792 pts") << info; // Letter
    const std::string text = Shell("pdftotext '" + hostPath(job.pdf) + "' - 2>&1");
    EXPECT_NE(text.find("Page 2"), std::string::npos) << text;
}

TEST_F(PrinterDC, TheSameJobGivesTheSamePdfBytes) {
    ext::UseTestFonts(false); // with embedded fonts
    std::string pdfs[2];
    // Both rounds use the same title and text, so equal bytes mean that nothing which differs
    // between runs, such as the time or the job number, gets into the file.
    for (std::string& pdf : pdfs) {
        HDC dc = Open();
        Escape(dc, STARTDOC, 4, "Same", nullptr);
        PrintPages(dc, 2);
        Escape(dc, ENDDOC, 0, nullptr, nullptr);
        DeleteDC(dc);
        pdf = readFile(printer().lastJob()->pdf);
    }
    // Two files that could not be read would also compare equal.
    ASSERT_FALSE(pdfs[0].empty());
    EXPECT_EQ(printer().jobs()[1]->pdf, "C:\\SPOOL\\JOB0002.PDF");
    EXPECT_TRUE(pdfs[0] == pdfs[1]);
}

TEST_F(PrinterDC, FailingStartDocLeavesAFailedJobAndNoOutput) {
    HDC dc = Open();
    ext::ArmFault(ext::FaultPoint::PrinterStartDoc, {});
    EXPECT_EQ(Escape(dc, STARTDOC, 3, "Doc", nullptr), SP_ERROR);
    // The refused STARTDOC opened no job, so there is none to add a page to or to end.
    EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_ERROR);
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), SP_ERROR);
    ASSERT_EQ(printer().jobs().size(), 1u);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Failed);
    EXPECT_EQ(printer().lastJob()->pdf, "");
    // The next job is the first one spooled.
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Doc", nullptr), 0);
    PrintPages(dc, 1);
    // A job refused meanwhile on a second DC is newer, but the running one is still counted.
    HDC other = Open();
    ext::ArmFault(ext::FaultPoint::PrinterStartDoc, {});
    EXPECT_EQ(Escape(other, STARTDOC, 5, "Other", nullptr), SP_ERROR);
    DeleteDC(other);
    EXPECT_EQ(printer().pagesSoFar(), 1);
    Escape(dc, ENDDOC, 0, nullptr, nullptr);
    ASSERT_EQ(printer().jobs().size(), 3u);
    // Jobs are listed in the order of their STARTDOC: failed, printed, refused. File numbers count
    // only spooled jobs, so the second entry gets number 1.
    EXPECT_EQ(printer().jobs()[1]->pdf, "C:\\SPOOL\\JOB0001.PDF");
    DeleteDC(dc);
}

// An abort procedure is a plain function without a data argument, so its script and its record
// have to be static. They outlive a test, and each use must begin with Reset.
struct AbortScript {
    static inline int calls = 0;
    // Number of the call that answers 0, counted from 1; with 0 here no call does.
    static inline int answerZeroAt = 0;
    static inline bool deleteDC = false;
    static inline std::vector<int> codes;
    static BOOL Proc(HDC hdc, int code) {
        ++calls;
        codes.push_back(code);
        // Destroys the DC while the NEWFRAME that called this procedure is still running.
        if (deleteDC) DeleteDC(hdc);
        return calls == answerZeroAt ? 0 : 1;
    }
    static void Reset(int zeroAt, bool del) {
        calls = 0;
        answerZeroAt = zeroAt;
        deleteDC = del;
        codes.clear();
    }
};

TEST_F(PrinterDC, AbortProcedureRunsAtEachPageAndCanEndTheJob) {
    AbortScript::Reset(2, false);
    HDC dc = Open();
    // The procedure's address is passed as the input data itself, with a count of 0.
    EXPECT_GT(Escape(dc, SETABORTPROC, 0, reinterpret_cast<const void*>(&AbortScript::Proc), nullptr), 0);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Doc", nullptr), 0);
    TextOut(dc, 0, 0, "one", 3);
    EXPECT_GT(Escape(dc, NEWFRAME, 0, nullptr, nullptr), 0);
    TextOut(dc, 0, 0, "two", 3);
    // This is the second call, the one set to answer 0, so NEWFRAME reports the abort and the job
    // ends at once.
    EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_APPABORT);
    EXPECT_EQ(AbortScript::codes, (std::vector<int>{0, 0}));
    EXPECT_EQ(Escape(dc, ENDDOC, 0, nullptr, nullptr), SP_ERROR); // already ended
    const ext::PrintJob& job = *printer().lastJob();
    EXPECT_EQ(job.end, JobEnd::Aborted);
    // The page whose NEWFRAME was aborted is not kept; only "one" remains.
    EXPECT_EQ(job.pages.size(), 1u);
    EXPECT_EQ(job.pdf, "");
    EXPECT_FALSE(fileExists("C:\\SPOOL\\JOB0001.PDF"));

    // The fault keeps the procedure from being called at all.
    AbortScript::Reset(1, false);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Doc", nullptr), 0);
    // From the first call on and for each later one, so both pages are covered. A call would have
    // answered 0 and ended the job, but here ENDDOC still succeeds.
    ext::ArmFault(ext::FaultPoint::PrinterAbortProc, {1, true});
    PrintPages(dc, 2);
    EXPECT_EQ(AbortScript::calls, 0);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
}

TEST_F(PrinterDC, DeletingTheDcInsideTheAbortProcedureAbortsTheJob) {
    // The procedure itself answers 1, so the abort can come only from the deleted DC.
    AbortScript::Reset(0, true);
    HDC dc = Open();
    Escape(dc, SETABORTPROC, 0, reinterpret_cast<const void*>(&AbortScript::Proc), nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Doc", nullptr), 0);
    TextOut(dc, 0, 0, "x", 1);
    // The result is SP_ERROR, not SP_APPABORT, because the procedure did not ask to stop.
    EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_ERROR);
    EXPECT_EQ(printer().lastJob()->end, JobEnd::Aborted);
    EXPECT_EQ(kw::test::MisuseIn([&] { GetDeviceCaps(dc, HORZRES); }), 1u); // the handle is gone
}

TEST_F(PrinterDC, AbortDocNewFrameFailureAndDeleteDcEndTheJob) {
    struct Case {
        const char* how;
        JobEnd end;
    } cases[] = {
        {"abortdoc", JobEnd::Aborted}, {"newframe fault", JobEnd::Failed}, {"deletedc", JobEnd::Aborted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        HDC dc = Open();
        ASSERT_GT(Escape(dc, STARTDOC, 3, "Doc", nullptr), 0);
        PrintPages(dc, 1);
        // Drawn after the last NEWFRAME, so this text belongs to an unfinished page, and the job
        // must end with one page in each case.
        TextOut(dc, 0, 0, "partial", 7);
        std::string how = c.how;
        if (how == "abortdoc") {
            EXPECT_GT(Escape(dc, ABORTDOC, 0, nullptr, nullptr), 0);
        } else if (how == "newframe fault") {
            ext::ArmFault(ext::FaultPoint::PrinterNewFrame, {});
            EXPECT_EQ(Escape(dc, NEWFRAME, 0, nullptr, nullptr), SP_OUTOFDISK);
        }
        // In the "deletedc" case this is what ends the job. In the other two it has ended already,
        // and deleting the DC must not change how: the fault case stays Failed.
        DeleteDC(dc);
        EXPECT_EQ(printer().lastJob()->end, c.end);
        EXPECT_EQ(printer().lastJob()->pages.size(), 1u);
        EXPECT_EQ(printer().lastJob()->pdf, "");
    }
}

TEST_F(PrinterDC, JobToAPortThatIsAFileWritesThere) {
    // The port is a file path here, so the PDF goes to that path instead of a numbered file in the
    // spool directory.
    HDC dc = CreateDC("KWPRN", "Test Printer", "C:\\TEMP\\OUT.PDF", nullptr);
    ASSERT_GT(Escape(dc, STARTDOC, 3, "Doc", nullptr), 0);
    PrintPages(dc, 1);
    EXPECT_GT(Escape(dc, ENDDOC, 0, nullptr, nullptr), 0);
    DeleteDC(dc);
    EXPECT_EQ(printer().lastJob()->pdf, "C:\\TEMP\\OUT.PDF");
    EXPECT_TRUE(fileExists("C:\\TEMP\\OUT.PDF"));
}

} // namespace
