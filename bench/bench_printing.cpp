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
        std::filesystem::create_directories(sandbox.root + "/C/SPOOL");
        for (int i = 0; i < kPages * kLinesPerPage; ++i) view.Append(kLine);
        view.CaretToFirstLine();
        EditState* es = &view.block->edit;
        LineRecord first;
        ReadLineRecord(&view.block->doc, es->lpHeap, PackPos(es->wCaretLineBlock, es->wCaretLineOffset),
                       &first);
        const int32_t h = GetLineMetrics(&view.block->doc, es, es->lpHeap, nullptr, &first).height;
        es->wTextHeight = static_cast<uint16_t>(h * kLinesPerPage);
        es->wStateFlags &= static_cast<uint16_t>(~SF_DRAWING);
    }
};

const win16::ext::PrintJob* LastJob() {
    const auto& jobs = win16::ext::PrintJobs();
    return jobs.empty() ? nullptr : jobs.back().get();
}

// The platform alone: every text the engine drew, drawn again on a job of its own, page by page.
bool Replay(const win16::ext::PrintJob& job, win16::HDC dc) {
    if (win16::Escape(dc, win16::STARTDOC, 6, "replay", nullptr) <= 0) return false;
    for (const auto& page : job.pages) {
        for (const auto& e : page->entries)
            if (e.op == win16::gdi::JournalOp::Text)
                win16::ExtTextOut(dc, e.origin.x, e.origin.y, 0, nullptr, e.text.data(),
                                  static_cast<win16::UINT>(e.text.size()), nullptr);
        win16::Escape(dc, win16::NEWFRAME, 0, nullptr, nullptr);
    }
    return win16::Escape(dc, win16::ENDDOC, 0, nullptr, nullptr) > 0;
}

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
        std::ifstream in(win16::ext::HostPath(job->pdf), std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        pdfBytes = bytes.size();

        state.PauseTiming();
        const win16::HDC dc = GetPrinterDC(d.view.block->edit.wPageSetupIndex);
        state.ResumeTiming();
        t = Clock::now();
        if (!dc || !Replay(*job, dc)) {
            state.SkipWithError("the replay failed");
            return;
        }
        replay += Since(t);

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
    state.counters["engine_share"] = std::max(0.0, engineJob - replay) / engineJob;
    state.counters["x_memcpy"] = engineJob / std::max(copy, 1e-9);
    state.counters["pdf_MB"] = static_cast<double>(pdfBytes) / 1e6;
    if (pages != kPages) state.SkipWithError(("page count " + std::to_string(pages)).c_str());
}
BENCHMARK(BM_PrintDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

BENCHMARK_MAIN();
