// kwhost: does with the rich-text library what the runtime does. It loads the library, makes a
// top-level window with an engine window of the size asked for, puts a document in through the
// engine's messages, replays a script of keys, lets it paint and writes the window as a PNG.
// A document named *.rtf is RTF; any other is the host's markup. With --control the window holds
// a rich-text control instead, made without a file, which loads the RTF document through
// rtcInsertDocument; --script then runs the main job's script functions on it and writes each
// call and its result, and each event the control raises, to the file named; --rtf-out writes the
// control's document as RTF at the end. With --control, --saved has rtcSaveDocument write it as
// RTF and as text (saved.rtf, saved.txt in the folder named), --preview pictures it between
// rtcPreview(1) and rtcPreview(0), and --pdf prints pages 1 and 2 with rtcPrint(1, "1-2", 1, 0).
// --dialogs then opens the library's Paragraph and Replace Font dialogs on the control's engine,
// answers them (a tab stop of 2,5; 14 points for the first line), writes paragraph.png and
// font.png to the folder named and logs both results with the script's; then it opens the
// control's property sheet, checks "Tabs Visible", writes general.png and printspec.png there,
// presses OK and logs the sheet's answer. --format then makes the first line bold, centred and
// red, copies it into the footer as RTF, gives the control a light background and a left print
// margin of 1.5 units and searches; --pdf's print then uses those margins. --bold, after the keys,
// selects the first word of the caret's line and clicks the icon bar's Bold part with the mouse.
// An RTF document is loaded as a file into an engine with header and footer; --panes writes a
// second picture with the header and footer panes shown. With --pdf the engine then prints its
// document on the virtual printer and the job's PDF is copied out. With --preview the engine opens
// its print preview, which is written as another picture.
//
//   kwhost [--size WxH] [--keys script.txt] [--out picture.png] [--panes picture.png]
//          [--preview picture.png] [--pdf print.pdf] document.txt|document.rtf
//   kwhost --control [--script calls.txt [--dialogs folder] [--format] [--bold]] [--rtf-out document.rtf] [--size WxH]
//          [--keys script.txt] [--out picture.png] [--saved folder] [--preview picture.png]
//          [--pdf print.pdf] document.rtf
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "control.h"
#include "richtext/control/control_messages.h"
#include "richtext/store/engine_block.h"
#include "runtime/kwgfe60w/gfe.h"
#include "host.h"
#include "richtext/engine/classes.h"
#include "richtext/engine/engine_messages.h"
#include "win16/gdi/gdi_ext.h"
#include "win16/kernel/files.h"
#include "win16/kernel/modules.h"
#include "win16/layer.h"
#include "win16/printer/jobs.h"
#include "win16/user/metrics.h"
#include "win16/user/window.h"
#include "win16/win16.h"

using namespace win16;

namespace {

constexpr char kFrameClass[] = "KwHostFrame";

int Fail(const std::string& why) {
    std::fprintf(stderr, "kwhost: %s\n", why.c_str());
    return 2;
}

bool ParseSize(const std::string& text, int* w, int* h) {
    int a = 0, b = 0;
    char x = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || x != 'x') return false;
    if (a < 1 || b < 1 || a > 4000 || b > 4000) return false;
    *w = a;
    *h = b;
    return true;
}

// Where the frame writes the control's events, when a script runs.
std::vector<std::string>* gEventLines = nullptr;

LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COMMAND && gEventLines && wParam == kw::host::kControlId) {
        gEventLines->push_back(kw::host::EventLine(LOWORD(lParam), HIWORD(lParam)));
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Drive C: of the session: a temporary folder with the system's profile, removed at the end,
// also when the run is stopped or runs out of memory.
struct Sandbox {
    std::string root;
    Sandbox() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kwhost-XXXXXX").string();
        root = pattern;
        if (!kw::host::MakeFolderRemovedOnExit(root.data())) {
            root.clear();
            return;
        }
        for (const char* sub : {"C/WINDOWS/SYSTEM", "C/TEMP", "C/SPOOL"})
            std::filesystem::create_directories(root + "/" + sub);
        std::ofstream(root + "/C/WINDOWS/WIN.INI", std::ios::binary)
            << "[windows]\r\ndevice=Test Printer,KWPRN,LPT1:\r\n";
        ext::MapDrive('C', root + "/C");
    }
    ~Sandbox() {
        if (root.empty()) return;
        kw::host::RemoveOnExit(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

void Show(HWND frame, HWND engine) {
    kw::host::PumpMessages();
    InvalidateRect(frame, nullptr, TRUE);
    UpdateWindow(frame);
    UpdateWindow(engine);
}

// The window and every window inside it paint what they have to.
void PaintTree(HWND hwnd) {
    if (!hwnd) return;
    UpdateWindow(hwnd);
    for (HWND w = GetWindow(hwnd, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) PaintTree(w);
}

// The engine opens its print preview, which is written as a picture, and closes it again.
int PreviewToPng(HWND frame, HWND engine, const std::string& previewPath) {
    if (previewPath.empty()) return 0;
    if (SendMessage(engine, kw::rtc::VXM_PREVIEW, 0, 0) != 1) return Fail("the print preview does not open");
    Show(frame, engine);
    PaintTree(GetDlgItem(engine, 3256));
    const bool written = ext::SnapshotWindow(frame, previewPath.c_str());
    SendMessage(engine, kw::rtc::VXM_PREVIEW, 0, 0);
    if (!written) return Fail("cannot write " + previewPath);
    return 0;
}

// The newest print job's PDF, spooled in the sandbox, is copied to the file named before the
// sandbox goes.
int CopyNewestPdf(const std::string& pdfPath) {
    const auto& jobs = ext::PrintJobs();
    if (jobs.empty() || jobs.back()->pdf.empty())
        return Fail(std::string("the print job ended without a PDF") +
                    (jobs.empty() ? "" : std::string(" (") + ext::JobEndName(jobs.back()->end) + ")"));
    std::error_code ec;
    std::filesystem::copy_file(ext::HostPath(jobs.back()->pdf), pdfPath,
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) return Fail("cannot write " + pdfPath + ": " + ec.message());
    return 0;
}

// The engine prints every page with its progress dialog.
int PrintToPdf(HWND engine, const std::string& pdfPath) {
    if (pdfPath.empty()) return 0;
    SendMessage(engine, kw::rtc::VXM_PRINT, 7, 0);
    kw::host::PumpMessages();
    return CopyNewestPdf(pdfPath);
}

// An engine window filling the frame takes the document through its messages and the keys.
// An RTF document is loaded as the file C:\DOCUMENT.RTF of the session's drive.
int RunEngine(HWND frame, HINSTANCE library, const std::string& root, bool rtf, const std::string& document,
              const std::string& docPath, std::vector<kw::host::KeyStep> steps, const std::string& outPath,
              const std::string& panesPath, const std::string& previewPath, const std::string& pdfPath) {
    if (rtf) std::ofstream(root + "/C/DOCUMENT.RTF", std::ios::binary) << document;
    RECT client{};
    GetClientRect(frame, &client);
    const DWORD panes = rtf ? kw::rtc::VXS_HEADERFOOTER : 0;
    const HWND engine = CreateWindow(kw::rtc::kEngineClass, "", WS_CHILD | WS_VISIBLE | panes, 0, 0, client.right,
                                     client.bottom, frame, 1, library, nullptr);
    if (!engine) return Fail("cannot create the engine window");
    // Nothing shows until the whole document is in; then it paints once.
    SendMessage(engine, WM_SETREDRAW, 0, 0);
    std::string error;
    if (!(rtf ? kw::host::LoadRtfFile(engine, "C:\\DOCUMENT.RTF", &error)
              : kw::host::LoadDocument(engine, document, &error)))
        return Fail(docPath + ": " + error);
    SendMessage(engine, WM_SETREDRAW, 1, 0);
    // The document is shown from its start, as a freshly opened one is.
    steps.insert(steps.begin(), kw::host::KeyStep{kw::host::KeyStep::Key, VK_HOME, false, true, {}});
    kw::host::ReplayKeys(engine, steps);
    Show(frame, engine);
    if (!ext::SnapshotWindow(frame, outPath.c_str())) return Fail("cannot write " + outPath);
    if (const int status = PreviewToPng(frame, engine, previewPath)) return status;
    if (!panesPath.empty()) {
        SendMessage(engine, kw::rtc::VXM_SHOWHEADERFOOTER, 1, 0);
        Show(frame, engine);
        if (!ext::SnapshotWindow(frame, panesPath.c_str())) return Fail("cannot write " + panesPath);
    }
    return PrintToPdf(engine, pdfPath);
}

// The control's events go to the lines while it lives in this scope.
struct EventLog {
    explicit EventLog(std::vector<std::string>* lines) { gEventLines = lines; }
    ~EventLog() { gEventLines = nullptr; }
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;
};

// The control saves, previews and prints through its own script functions: the saved RTF and
// text go to savedFolder (saved.rtf, saved.txt), the preview's picture to previewPath, the PDF of
// the printed pages 1 and 2 to pdfPath.
int ControlDocumentSteps(HWND frame, HINSTANCE library, HWND control, const std::string& root,
                         const std::string& savedFolder, const std::string& previewPath, const std::string& pdfPath,
                         std::vector<std::string>* lines) {
    std::string error;
    const HWND engine = GetDlgItem(control, 3232);
    if (!savedFolder.empty()) {
        if (!kw::host::SaveControlDocument(library, control, "C:\\saved.rtf", "C:\\saved.txt", lines, &error))
            return Fail(error);
        for (const char* name : {"saved.rtf", "saved.txt"}) {
            std::error_code ec;
            std::filesystem::copy_file(root + "/C/" + name, savedFolder + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) return Fail("cannot copy " + std::string(name) + ": " + ec.message());
        }
    }
    if (!previewPath.empty()) {
        const auto picture = [&] {
            Show(frame, engine);
            PaintTree(GetDlgItem(engine, 3256));
            return ext::SnapshotWindow(frame, previewPath.c_str());
        };
        if (!kw::host::PreviewControl(library, control, picture, lines, &error)) return Fail(error);
        Show(frame, engine);
    }
    if (!pdfPath.empty()) {
        if (!kw::host::PrintControl(library, control, lines, &error)) return Fail(error);
        kw::host::PumpMessages();
        return CopyNewestPdf(pdfPath);
    }
    return 0;
}

// The control, made without a file, loads the document from drive C: through rtcInsertDocument,
// runs the script, takes the keys at its focus and is written as the picture; then it saves,
// previews and prints through its script functions. The calls go to the script's file.
int RunControl(HWND frame, HINSTANCE library, const std::string& root, const std::string& document,
               const std::vector<kw::host::KeyStep>& steps, const std::string& scriptPath,
               const std::string& dialogsFolder, bool format, bool bold, const std::string& outPath,
               const std::string& rtfPath, const std::string& pdfPath, const std::string& previewPath,
               const std::string& savedFolder) {
    std::ofstream(root + "/C/DOCUMENT.RTF", std::ios::binary) << document;
    const HWND control = kw::host::CreateRichTextControl(frame, library, nullptr);
    if (!control) return Fail("cannot create the rich-text control");
    const HWND engine = GetDlgItem(control, 3232);
    if (!engine) return Fail("the rich-text control has no engine window");
    std::vector<std::string> lines;
    std::string error;
    {
        EventLog log(&lines);
        if (!kw::host::LoadControlDocument(library, control, "C:\\DOCUMENT.RTF", &lines, &error)) return Fail(error);
        if (!scriptPath.empty()) {
            SetFocus(control);
            bool ran = kw::host::RunControlScript(library, control, &lines, &error);
            if (ran) {
                kw::host::ClickTextStart(engine);
                kw::host::PumpMessages();
            }
            if (ran && !dialogsFolder.empty()) {
                ran = kw::host::RunEditorDialogs(library, engine, dialogsFolder, &lines, &error);
                kw::host::PumpMessages();
            }
            // The control's own property sheet, answered in the same folder.
            if (ran && !dialogsFolder.empty()) {
                ran = kw::host::RunControlSheet(control, dialogsFolder, &lines, &error);
                kw::host::PumpMessages();
            }
            if (ran && format) {
                ran = kw::host::RunFormattingScript(library, control, &lines, &error);
                kw::host::PumpMessages();
            }
            if (!ran) return Fail(error);
        }
    }
    const HWND focus = GetFocus();
    kw::host::ReplayKeys(focus && IsChild(control, focus) ? focus : engine, steps);
    if (bold) {
        EventLog log(&lines);
        if (!kw::host::RunBoldClick(library, control, &lines, &error)) return Fail(error);
    }
    Show(frame, engine);
    if (!ext::SnapshotWindow(frame, outPath.c_str())) return Fail("cannot write " + outPath);
    if (!rtfPath.empty() && !kw::host::WriteControlRtf(control, rtfPath, &error)) return Fail(error);
    {
        EventLog log(&lines);
        if (const int status =
                ControlDocumentSteps(frame, library, control, root, savedFolder, previewPath, pdfPath, &lines))
            return status;
    }
    if (!scriptPath.empty()) {
        std::ofstream out(scriptPath, std::ios::binary);
        for (const std::string& line : lines) out << line << "\n";
        if (!out) return Fail("cannot write " + scriptPath);
    }
    return 0;
}

int Run(int argc, char** argv) {
    // Wide enough for the sample's lines at its text width.
    int width = 820, height = 440;
    std::string keysPath, outPath = "kwhost.png", docPath, scriptPath, panesPath, previewPath, pdfPath, rtfPath;
    std::string dialogsFolder, savedFolder;
    bool control = false, format = false, bold = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--size") {
            if (!hasValue || !ParseSize(argv[++i], &width, &height))
                return Fail("--size takes WIDTHxHEIGHT, each from 1 to 4000");
        } else if (arg == "--keys") {
            if (!hasValue) return Fail("--keys takes a script file");
            keysPath = argv[++i];
        } else if (arg == "--preview") {
            if (!hasValue) return Fail("--preview takes a PNG file name");
            previewPath = argv[++i];
        } else if (arg == "--control") {
            control = true;
        } else if (arg == "--format") {
            format = true;
        } else if (arg == "--bold") {
            bold = true;
        } else if (arg == "--script") {
            if (!hasValue) return Fail("--script takes a file name for the calls and their results");
            scriptPath = argv[++i];
        } else if (arg == "--dialogs") {
            if (!hasValue) return Fail("--dialogs takes a folder for the dialogs' pictures");
            dialogsFolder = argv[++i];
        } else if (arg == "--saved") {
            if (!hasValue) return Fail("--saved takes a folder for the control's saved RTF and text");
            savedFolder = argv[++i];
        } else if (arg == "--panes") {
            if (!hasValue) return Fail("--panes takes a PNG file name");
            panesPath = argv[++i];
        } else if (arg == "--rtf-out") {
            if (!hasValue) return Fail("--rtf-out takes a file name for the control's RTF");
            rtfPath = argv[++i];
        } else if (arg == "--out") {
            if (!hasValue) return Fail("--out takes a PNG file name");
            outPath = argv[++i];
        } else if (arg == "--pdf") {
            if (!hasValue) return Fail("--pdf takes a PDF file name");
            pdfPath = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return Fail("unknown option " + arg);
        } else if (docPath.empty()) {
            docPath = arg;
        } else {
            return Fail("one document only");
        }
    }
    if (docPath.empty())
        return Fail("usage: kwhost [--size WxH] [--keys script] [--out picture.png] document.txt|.rtf");
    const bool rtf = kw::host::IsRtfName(docPath);
    if (control && !rtf) return Fail("--control loads an RTF document (*.rtf)");
    if (!scriptPath.empty() && !control) return Fail("--script needs --control");
    if (!dialogsFolder.empty() && scriptPath.empty()) return Fail("--dialogs needs --control and --script");
    if (format && scriptPath.empty()) return Fail("--format needs --control and --script");
    if (bold && scriptPath.empty()) return Fail("--bold needs --control and --script");
    if (!panesPath.empty() && (control || !rtf)) return Fail("--panes needs an RTF document in an engine window");
    if (!rtfPath.empty() && !control) return Fail("--rtf-out needs --control");
    if (!savedFolder.empty() && !control) return Fail("--saved needs --control");
    std::string document, script, error;
    if (!(rtf ? kw::host::ReadBytes(docPath, &document, &error)
              : kw::host::ReadText(docPath, &document, &error)))
        return Fail(error);
    std::vector<kw::host::KeyStep> steps;
    if (!keysPath.empty()) {
        if (!kw::host::ReadText(keysPath, &script, &error)) return Fail(error);
        if (!kw::host::ParseKeys(script, &steps, &error)) return Fail(keysPath + ": " + error);
    }

    ext::ResetLayer();
    // The screen is as large as the window asked for, so the picture shows all of it.
    if (width > GetSystemMetrics(SM_CXSCREEN) || height > GetSystemMetrics(SM_CYSCREEN))
        ext::SetScreenSize(std::max(width, GetSystemMetrics(SM_CXSCREEN)),
                           std::max(height, GetSystemMetrics(SM_CYSCREEN)));
    int status = 0;
    {
        Sandbox sandbox;
        if (sandbox.root.empty()) return Fail("cannot make a temporary folder");
        const HINSTANCE library = LoadLibrary("KWRTC60W.DLL");
        if (library < 32)
            return Fail("cannot load KWRTC60W.DLL (set KW_LIBRARY_PATH to the build's lib folder)");
        WNDCLASS wc{};
        wc.lpfnWndProc = FrameProc;
        wc.hbrBackground = static_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.lpszClassName = kFrameClass;
        RegisterClass(&wc);
        const HWND frame =
            CreateWindow(kFrameClass, "kwhost", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, 0, nullptr);
        if (!frame)
            status = Fail("cannot create the window");
        else if (control)
            status = RunControl(frame, library, sandbox.root, document, steps, scriptPath, dialogsFolder, format, bold,
                                outPath, rtfPath, pdfPath, previewPath, savedFolder);
        else
            status = RunEngine(frame, library, sandbox.root, rtf, document, docPath, steps, outPath, panesPath,
                               previewPath, pdfPath);
        if (frame) DestroyWindow(frame);
        FreeLibrary(library);
        ext::CloseDesktop();
        ext::ExitAllModules();
    }
    ext::ResetLayer();
    if (status == 0) std::printf("%s\n", std::filesystem::absolute(outPath).string().c_str());
    if (status == 0 && !panesPath.empty())
        std::printf("%s\n", std::filesystem::absolute(panesPath).string().c_str());
    if (status == 0 && !pdfPath.empty())
        std::printf("%s\n", std::filesystem::absolute(pdfPath).string().c_str());
    return status;
}

} // namespace

int main(int argc, char** argv) {
    kw::host::InstallExitGuards();
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        kw::host::OutOfMemory();
    }
}
