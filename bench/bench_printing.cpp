// Printing a document of 2000 pages on the virtual printer, its PDF written, against what the
// platform alone takes to draw the same pages (the job's text journals replayed onto a printer job
// of its own, and that job's PDF written) and a memcpy of the PDF's bytes, all in the same run.
// The engine's share is the part of the job that the replay does not account for.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_print.h"
#include "richtext/print/printer/line_metrics.h"
#include "win16/gdi/journal.h"
#include "win16/printer/jobs.h"

using namespace kw::rtc;
using Clock = std::chrono::steady_clock;

namespace {

// The document has 40,000 lines. The page count checked at the end depends on both constants and
// on every line having the same height.
constexpr int kPages = 2000;
constexpr int kLinesPerPage = 20;
const std::string kLine = "The quick brown fox jumps over the lazy dog, line after line.";

double Since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

struct Document {
    kw::bench::Sandbox sandbox;
    kw::bench::PrinterProfile profile{sandbox};
    kw::bench::EngineView view;

    Document() {
        // The pages keep their journals, which the platform's replay draws from.
        win16::gdi::SetJournalDefault(true);
        std::filesystem::create_directories(sandbox.root + "/C/SPOOL");
        for (int i = 0; i < kPages * kLinesPerPage; ++i) view.Append(kLine);
        view.CaretToFirstLine();
        EditState* es = &view.block->edit;
        LineRecord first;
        // The first line is measured on behalf of all the others, and twenty times its height
        // becomes the text height of a page. This has to follow the appends, as there is no line
        // to read before them.
        ReadLineRecord(&view.block->doc, es->lpHeap, PackPos(es->wCaretLineBlock, es->wCaretLineOffset),
                       &first);
        const int32_t h = GetLineMetrics(&view.block->doc, es, es->lpHeap, nullptr, &first).height;
        es->wTextHeight = static_cast<uint16_t>(h * kLinesPerPage);
        es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    }
};

// The result is borrowed from the layer's job list and is null when nothing has been printed. Each
// job is held through its own pointer, so a job obtained earlier stays in place when the list
// grows; the replay relies on this, as it reads one job while adding another.
const win16::ext::PrintJob* LastJob() {
    const auto& jobs = win16::ext::PrintJobs();
    return jobs.empty() ? nullptr : jobs.back().get();
}

// The platform alone: every text the engine drew, drawn again in the same font and at the same
// advances on a job of its own, page by page.
bool Replay(const win16::ext::PrintJob& job, win16::HDC dc) {
    // The 6 is the length of the name passed. Nothing has been created yet when the job is
    // refused, so returning here leaves nothing to free.
    if (win16::Escape(dc, win16::STARTDOC, 6, "replay", nullptr) <= 0) return false;
    // One font is made for each combination of face, size, weight, italic and underline and kept
    // for the whole job, so the replay does not pay for a new font at every text. A new key starts
    // with a null handle, which is what triggers the creation below.
    std::map<std::tuple<std::string, int, int, bool, bool>, win16::HFONT> fonts;
    std::vector<int16_t> dx;
    for (const auto& page : job.pages) {
        for (const auto& e : page->entries) {
            // Only text is replayed; the cost of whatever else the engine drew stays in the
            // engine's share.
            if (e.op != win16::gdi::JournalOp::Text) continue;
            const auto key = std::make_tuple(e.font.face, e.font.ppem, e.font.weight, e.font.italic, e.font.underline);
            win16::HFONT& font = fonts[key];
            if (!font) {
                win16::LOGFONT lf{};
                // A negative height asks for the size of the characters and not of the line cell,
                // so 50 pixels per em becomes -50. A positive value would pick a smaller font.
                lf.lfHeight = static_cast<int16_t>(-e.font.ppem);
                lf.lfWeight = static_cast<int16_t>(e.font.weight);
                lf.lfItalic = e.font.italic;
                lf.lfUnderline = e.font.underline;
                std::snprintf(lf.lfFaceName, sizeof lf.lfFaceName, "%s", e.font.face.c_str());
                font = win16::CreateFontIndirect(&lf);
            }
            win16::SelectObject(dc, font);
            win16::SetTextColor(dc, e.textColor);
            // The advances are converted to the 16-bit values ExtTextOut takes, in a vector reused
            // from text to text to save allocations. When none were recorded, a null pointer
            // leaves the spacing to the font.
            dx.assign(e.dx.begin(), e.dx.end());
            win16::ExtTextOut(dc, e.origin.x, e.origin.y, 0, nullptr, e.text.data(),
                              static_cast<win16::UINT>(e.text.size()), dx.empty() ? nullptr : dx.data());
        }
        // Every page is ended, even one without text, so the replay has as many pages as the job
        // it copies.
        win16::Escape(dc, win16::NEWFRAME, 0, nullptr, nullptr);
    }
    const bool ended = win16::Escape(dc, win16::ENDDOC, 0, nullptr, nullptr) > 0;
    // A stock font is selected before the cleanup because a font must not be deleted while a DC
    // still uses it.
    win16::SelectObject(dc, win16::GetStockObject(win16::SYSTEM_FONT));
    for (auto& [key, font] : fonts) win16::DeleteObject(font);
    return ended;
}

// Each pass prints through the engine, reads the PDF back, replays the journals on a second job
// and finally copies the PDF's bytes. The three sums come from separate clock readings, so the
// work between them, such as reading the file, enters none of the ratios.
void BM_PrintDocumentToPdf(benchmark::State& state) {
    Document d;
    double engineJob = 0, replay = 0, copy = 0;
    size_t pages = 0, pdfBytes = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        const auto printed = win16::SendMessage(d.view.engine, VXM_PRINT, PRINT_JOB, 0);
        engineJob += Since(t);
        const win16::ext::PrintJob* job = LastJob();
        if (printed != 1 || !job || job->pdf.empty()) {
            state.SkipWithError("the job wrote no PDF");
            return;
        }
        pages = job->pages.size();
        // The job gives its path in the emulated drive's terms, and HostPath turns it into one the
        // standard library can open.
        std::ifstream in(win16::ext::HostPath(job->pdf), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pdfBytes = bytes.size();

        state.PauseTiming();
        // The DC is obtained before the clock is reset, so the replay's time starts with STARTDOC
        // and runs through ENDDOC.
        const win16::HDC dc = GetPrinterDC(d.view.block->edit.wPageSetupIndex);
        state.ResumeTiming();
        t = Clock::now();
        if (!dc || !Replay(*job, dc)) {
            state.SkipWithError("the replay failed");
            return;
        }
        replay += Since(t);
        // The newest job is now the replay's own, while job still points to the engine's. Their
        // page counts must agree, or the two times would measure different work.
        const win16::ext::PrintJob* again = LastJob();
        if (!again || again->pdf.empty() || again->pages.size() != pages) {
            state.SkipWithError("the replay wrote no PDF of the same pages");
            return;
        }
        state.counters["replay_pdf_MB"] =
            static_cast<double>(std::filesystem::file_size(win16::ext::HostPath(again->pdf))) / 1e6;

        t = Clock::now();
        std::vector<char> copied(bytes.size());
        std::memcpy(copied.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copied.data());
        copy += Since(t);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["pages"] = static_cast<double>(pages);
    state.counters["pages_per_s"] = static_cast<double>(pages) * n / engineJob;
    state.counters["platform_pages_per_s"] = static_cast<double>(pages) * n / replay;
    // Suppose one pass takes 3 s in the engine and 2 s in the replay: the share is 1/3, x_platform
    // is 1.5 and pages_per_s is about 667. A replay slower than the job would make the share
    // negative, so it is held at 0.
    state.counters["engine_share"] = std::max(0.0, engineJob - replay) / engineJob;
    state.counters["x_platform"] = engineJob / replay;
    // The lower bound keeps the division valid should the clock show no time for the copy.
    state.counters["x_memcpy"] = engineJob / std::max(copy, 1e-9);
    state.counters["pdf_MB"] = static_cast<double>(pdfBytes) / 1e6;
    if (pages != kPages) state.SkipWithError(("page count " + std::to_string(pages)).c_str());
}
BENCHMARK(BM_PrintDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
