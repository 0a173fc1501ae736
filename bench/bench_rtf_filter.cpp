// The RTF filter at document scale: a 1 MB document read from memory and from a file, and the
// same number of runs written to a memory block.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "richtext/files/rtf/rtf_protocol.h"
#include "win16/layer.h"
#include "win16/win16.h"

using namespace win16;
using namespace kw::rtc;

namespace {

long gCallbacks = 0;

// Takes the filter's reports, which come as WM_COMMAND with the filter's child id in wParam, its
// window in the low word of lParam and the notification code in the high word. On RTFN_RTFREADY
// the filter is asked for a global block with RTFM_GETARG, and the block is freed here, so written
// documents do not pile up over the iterations.
LRESULT CountingParent(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && wParam == kRtfFilterId) {
        ++gCallbacks;
        if (HIWORD(lParam) == RTFN_RTFREADY)
            GlobalFree(static_cast<HGLOBAL>(SendMessage(LOWORD(lParam), RTFM_GETARG, 0, 0)));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

struct Desk {
    HINSTANCE library = 0;
    HWND parent = 0;
    std::string folder;
    Desk() {
        ext::ResetLayer();
        char dir[] = "/tmp/kw-bench-rtf-XXXXXX";
        // mkdtemp writes the unique name over the X's in place, so dir has to be a writable array;
        // on failure it gives null and /tmp itself is used.
        folder = mkdtemp(dir) ? dir : "/tmp";
        ext::MapDrive('C', folder);
        library = LoadLibrary("KWRTC60W.DLL");
        WNDCLASS wc{};
        wc.lpfnWndProc = CountingParent;
        wc.lpszClassName = "BenchParent";
        RegisterClass(&wc);
        parent = CreateWindow("BenchParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
    }
    ~Desk() {
        DestroyWindow(parent);
        FreeLibrary(library);
        // DOC.RTF goes before the folder because rmdir removes only an empty directory. Where no
        // file was written the unlink simply fails, and its result is ignored.
        unlink((folder + "/DOC.RTF").c_str());
        rmdir(folder.c_str());
        ext::ResetLayer();
    }
    // The id must be kRtfFilterId, as CountingParent tests wParam against it. The caller destroys
    // the window.
    HWND Filter() const {
        return CreateWindow(kRtfFilterClass, "", WS_CHILD, 0, 0, 0, 0, parent, kRtfFilterId, library,
                            nullptr);
    }
};

// Paragraphs of formatted runs in nested groups, about 1 MB.
std::string Document() {
    std::string rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}\r\n"
        "{\\colortbl;\\red255\\green0\\blue0;}\r\n";
    // The size is tested before each paragraph, so the text runs past 1,048,576 bytes by less than
    // one paragraph.
    while (rtf.size() < (1u << 20))
        rtf += "\\pard\\li720\\fi-360\\tx1440 {\\b\\f1\\fs28 Heading} text with {\\i italic\\'e4} and "
               "{\\cf1\\ul coloured words}\\tab and a tab in a longer line of plain text\\par\r\n";
    return rtf + "}";
}

void BM_ReadMemory(benchmark::State& state) {
    Desk desk;
    const std::string rtf = Document();
    for (auto _ : state) {
        const HWND f = desk.Filter();
        // No length goes with the pointer: the reader has the terminating zero of c_str() to stop
        // at.
        SendMessage(f, RTFM_READMEMORY, 0, reinterpret_cast<LPARAM>(rtf.c_str()));
        DestroyWindow(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadMemory)->Unit(benchmark::kMillisecond);

void BM_ReadFile(benchmark::State& state) {
    Desk desk;
    const std::string rtf = Document();
    FILE* out = std::fopen((desk.folder + "/DOC.RTF").c_str(), "wb");
    std::fwrite(rtf.data(), 1, rtf.size(), out);
    // Closing flushes the last buffered bytes, so the filter finds the whole document when it
    // opens the same file as C:\DOC.RTF.
    std::fclose(out);
    for (auto _ : state) {
        const HWND f = desk.Filter();
        SendMessage(f, RTFM_READFILE, 0, reinterpret_cast<LPARAM>("C:\\DOC.RTF"));
        DestroyWindow(f);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * rtf.size()));
}
BENCHMARK(BM_ReadFile)->Unit(benchmark::kMillisecond);

void BM_WriteMemory(benchmark::State& state) {
    Desk desk;
    char text[] = "text with some words in a run of plain text";
    // The length leaves out the terminating zero: sizeof text is 44, so the run is 43 characters.
    // It points into text, which must live as long as the run is sent.
    const RtfRunRecord run{kRtfBold, 1, 24, 1, 0, 0, text, static_cast<int32_t>(sizeof text - 1)};
    for (auto _ : state) {
        const HWND f = desk.Filter();
        SendMessage(f, RTFM_BEGIN, kRtfMemoryMode, 0);
        // 15000 runs of 43 characters make 645,000 characters of text before any RTF markup.
        for (int i = 0; i < 15000; ++i) {
            SendMessage(f, RTFM_TEXTRUN, kRtfMemoryMode, reinterpret_cast<LPARAM>(&run));
            SendMessage(f, RTFM_PAR, kRtfMemoryMode, 0);
        }
        SendMessage(f, RTFM_END, kRtfMemoryMode, 0);
        DestroyWindow(f);
    }
}
BENCHMARK(BM_WriteMemory)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
