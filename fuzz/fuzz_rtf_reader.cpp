// The RTF reader on arbitrary bytes, from memory and from a file: it reads or stops, never
// reading past its input, and leaves no block, bitmap or open file behind. The parent touches
// every text a callback hands it, so a stale pointer shows under the sanitizers.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "richtext/files/rtf/rtf_protocol.h"
#include "win16/handles.h"
#include "win16/layer.h"
#include "win16/win16.h"

using namespace win16;
using namespace kw::rtc;

namespace {

volatile uint32_t gSink;

void Touch(const char* p, long n) {
    uint32_t sum = 0;
    for (long i = 0; p && i < n; ++i) sum += static_cast<uint8_t>(p[i]);
    gSink = gSink + sum;
}

LRESULT ParentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_COMMAND || wParam != kRtfFilterId) return DefWindowProc(hwnd, msg, wParam, lParam);
    const LPARAM arg = SendMessage(static_cast<HWND>(LOWORD(lParam)), RTFM_GETARG, 0, 0);
    switch (HIWORD(lParam)) {
    case RTFN_TEXT:
    case RTFN_ENDFLDINST: {
        const auto* r = reinterpret_cast<const RtfRunRecord*>(arg);
        Touch(r->text, r->textLength);
        break;
    }
    case RTFN_FONTENTRY: {
        const auto* f = reinterpret_cast<const RtfFontRecord*>(arg);
        Touch(f->name, f->nameLength);
        break;
    }
    case RTFN_STYLEENTRY: {
        const auto* st = reinterpret_cast<const RtfStyleRecord*>(arg);
        Touch(st->name, st->nameLength);
        break;
    }
    case RTFN_TITLE:
    case RTFN_AUTHOR:
    case RTFN_DOCCOMM: {
        const auto* t = reinterpret_cast<const RtfInfoText*>(arg);
        Touch(t->text, t->length);
        break;
    }
    case RTFN_PICTMETAFILE: {
        const auto* p = reinterpret_cast<const RtfPictureRecord*>(arg);
        Touch(static_cast<const char*>(GlobalLock(p->metafileBits)),
              static_cast<long>(GlobalSize(p->metafileBits)));
        GlobalUnlock(p->metafileBits);
        GlobalFree(p->metafileBits);
        break;
    }
    default: break;
    }
    return 0;
}

// A folder of its own for each input's file, removed before the input's checks: a run that ends
// without running destructors (a finding, a timeout, a killed worker) leaves nothing behind.
// Memory-backed when there is such a folder: truncating a file on a disk costs milliseconds.
class InputFolder {
public:
    InputFolder() {
        char shm[] = "/dev/shm/kw-fuzz-rtf-XXXXXX";
        char tmp[] = "/tmp/kw-fuzz-rtf-XXXXXX";
        const char* dir = mkdtemp(shm);
        if (!dir) dir = mkdtemp(tmp);
        if (!dir) std::abort();
        folder_ = dir;
        ext::MapDrive('C', folder_);
    }
    ~InputFolder() {
        unlink(File().c_str());
        rmdir(folder_.c_str());
    }
    InputFolder(const InputFolder&) = delete;
    InputFolder& operator=(const InputFolder&) = delete;
    std::string File() const { return folder_ + "/IN.RTF"; }

private:
    std::string folder_;
};

struct Desk {
    HINSTANCE library = 0;
    HWND parent = 0;
    HWND filter = 0;
    Desk() {
        ext::ResetLayer();
        library = LoadLibrary("KWRTC60W.DLL");
        if (library < 32) std::abort();
        WNDCLASS wc{};
        wc.lpfnWndProc = ParentProc;
        wc.lpszClassName = "FuzzParent";
        RegisterClass(&wc);
        parent = CreateWindow("FuzzParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, 0, nullptr);
        // One filter serves every input: each read starts from a fresh reader state.
        filter =
            CreateWindow(kRtfFilterClass, "", WS_CHILD, 0, 0, 0, 0, parent, kRtfFilterId, library, nullptr);
        if (!filter) std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Desk desk;
    if (size > (1u << 20)) return 0;
    const auto before = ext::handleStats();
    std::string text(reinterpret_cast<const char*>(data), size);
    SendMessage(desk.filter, RTFM_READMEMORY, 0, reinterpret_cast<LPARAM>(text.c_str()));
    {
        const InputFolder folder;
        FILE* f = std::fopen(folder.File().c_str(), "wb");
        if (!f) std::abort();
        std::fwrite(data, 1, size, f);
        std::fclose(f);
        SendMessage(desk.filter, RTFM_READFILE, 0, reinterpret_cast<LPARAM>("C:\\IN.RTF"));
    }
    const auto after = ext::handleStats();
    for (auto kind :
         {ext::HandleKind::Global, ext::HandleKind::Local, ext::HandleKind::Bitmap, ext::HandleKind::Window})
        if (after.of(kind) != before.of(kind)) std::abort();
    if (ext::OpenFileCount() != 0) std::abort();
    return 0;
}
