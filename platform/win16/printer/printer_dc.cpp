// Printer DCs and ICs of the built-in driver, the printing escapes, and the jobs they make.
#include <cairo.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "win16/faults.h"
#include "win16/gdi/dc_internal.h"
#include "win16/kernel/files.h"
#include "win16/layer.h"
#include "win16/printer/driver.h"
#include "win16/printer/jobs.h"
#include "win16/printer/pdf_writer.h"
#include "win16/printer/profiles.h"

namespace win16::printer {
namespace {

// What one printer DC carries. Shared with the escapes in flight, because an abort
// procedure may delete the DC while NEWFRAME waits for it.
struct Session {
    const PrinterProfile* profile = nullptr;
    // Computed once when the DC is created; a later change of the driver's stored settings does
    // not reach it.
    PageGeometry g;
    std::string device;
    std::string port;
    // Set for an information context, on which StartDoc refuses to start a job.
    bool info = false;
    // Set by Deleting, so a NewFrame still waiting for the abort procedure can tell that its DC is
    // gone.
    bool dcGone = false;
    ABORTPROC abortProc = nullptr;
    // Null when no job is open. The registry holds its own reference, so the record outlives the
    // session.
    std::shared_ptr<ext::PrintJob> job;
    std::vector<cairo_surface_t*> ended; // recordings of the job's ended pages
    cairo_surface_t* page = nullptr;     // the page being drawn
    cairo_t* cr = nullptr;

    // Can run more than once: the pointers are nulled and the list cleared, so the destructor
    // finds nothing left after EndJob has been here.
    void DropPages() {
        if (cr) cairo_destroy(cr);
        if (page) cairo_surface_destroy(page);
        for (cairo_surface_t* s : ended) cairo_surface_destroy(s);
        cr = nullptr;
        page = nullptr;
        ended.clear();
    }
    ~Session() { DropPages(); }
};

struct JobRegistry {
    std::vector<std::shared_ptr<ext::PrintJob>> jobs;
    int nextNumber = 1;
};

JobRegistry& Registry() {
    static JobRegistry r;
    return r;
}

// Needs s.job to be set, because the page's journal is stored there. The recording covers just the
// printable area, so the margin offset is added later, when the PDF is written. dc.journal is a
// plain pointer into job->current and must be redirected before that is reset.
void BeginPage(gdi::DC& dc, Session& s) {
    cairo_rectangle_t extents{0, 0, static_cast<double>(s.g.width), static_cast<double>(s.g.height)};
    s.page = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    s.cr = cairo_create(s.page);
    s.job->current = std::make_shared<gdi::Journal>();
    s.job->current->enabled = gdi::JournalDefault();
    dc.target = gdi::NewVectorTarget(s.cr, s.g.width, s.g.height);
    dc.journal = s.job->current.get();
}

// Detaches the page from the DC; `keep` moves it to the ended pages, else it is dropped.
void FinishPage(gdi::DC* dc, Session& s, bool keep) {
    // The DC may be null when its handle no longer resolves. Otherwise its target, which draws
    // through s.cr, is released before s.cr itself, and its journal goes back to the DC's own one.
    if (dc) {
        dc->target.reset();
        dc->journal = dc->ownJournal.get();
    }
    if (s.cr) cairo_destroy(s.cr);
    s.cr = nullptr;
    if (keep && s.page) {
        // The recording and its journal are appended together, so both lists keep the same length
        // and order.
        s.ended.push_back(s.page);
        s.job->pages.push_back(s.job->current);
    } else if (s.page) {
        cairo_surface_destroy(s.page);
    }
    s.page = nullptr;
    s.job->current.reset();
}

// Closes the open job with the given result. The result is stored before the session lets go of
// the job, and the ended recordings are freed in every case, so anything that reads them, such as
// WritePdf, has to run first.
void EndJob(gdi::DC* dc, Session& s, ext::JobEnd end) {
    if (s.page) FinishPage(dc, s, false);
    s.job->end = end;
    s.job.reset();
    s.DropPages();
}

// A recording with nothing drawn on it has ink extents of zero width and height.
bool PageDrawn(cairo_surface_t* page) {
    double x, y, w = 0, h = 0;
    cairo_recording_surface_ink_extents(page, &x, &y, &w, &h);
    return w > 0 && h > 0;
}

// Tells a file path from a port name: "C:\OUT.PDF" passes, while "LPT1:" fails because its second
// character is not a colon.
bool IsDosPath(const std::string& port) {
    return port.size() >= 3 && ((port[0] >= 'A' && port[0] <= 'Z') || (port[0] >= 'a' && port[0] <= 'z')) &&
           port[1] == ':' && (port[2] == '\\' || port[2] == '/');
}

// Reads at most count characters, or 255 when count is not positive, and stops earlier at a NUL:
// count 20 over "Report" and its NUL gives six characters. Null input gives an empty name.
std::string DocumentName(int count, const void* in) {
    if (!in) return {};
    const char* p = static_cast<const char*>(in);
    size_t limit = count > 0 ? static_cast<size_t>(count) : 255;
    return std::string(p, strnlen(p, limit));
}

class PrinterDriver final : public gdi::DcDriver {
public:
    explicit PrinterDriver(std::shared_ptr<Session> s) : s_(std::move(s)) {}

    int Escape(gdi::DC& dc, int escape, int inCount, const void* in, void* out) override {
        Session& s = *s_;
        switch (escape) {
        case QUERYESCSUPPORT: {
            if (!in || inCount < 2) return 0;
            uint16_t asked;
            // Copied out because the input pointer need not be aligned for a 16-bit read.
            std::memcpy(&asked, in, sizeof asked);
            switch (asked) {
            case NEWFRAME:
            case ABORTDOC:
            case QUERYESCSUPPORT:
            case SETABORTPROC:
            case STARTDOC:
            case ENDDOC:
            case GETPHYSPAGESIZE:
            case GETPRINTINGOFFSET: return 1;
            default: return 0;
            }
        }
        case GETPHYSPAGESIZE: return PutPoint(out, s.g.physWidth, s.g.physHeight);
        case GETPRINTINGOFFSET: return PutPoint(out, s.g.offsetX, s.g.offsetY);
        // A null pointer removes the procedure, since NewFrame calls it only when set. It stays
        // installed from one job to the next.
        case SETABORTPROC: s.abortProc = reinterpret_cast<ABORTPROC>(const_cast<void*>(in)); return 1;
        case STARTDOC: return StartDoc(dc, DocumentName(inCount, in));
        case NEWFRAME: return NewFrame(dc);
        case ENDDOC: return EndDoc(dc);
        case ABORTDOC:
            if (!s.job) return SP_ERROR;
            EndJob(&dc, s, ext::JobEnd::Aborted);
            return 1;
        default: return 0;
        }
    }

    void Deleting(gdi::DC& dc) override {
        // Tells a NewFrame higher up the call stack that its DC is gone; an open job then ends as
        // aborted, without a PDF.
        s_->dcGone = true;
        if (s_->job) EndJob(&dc, *s_, ext::JobEnd::Aborted);
    }

private:
    static int PutPoint(void* out, int x, int y) {
        if (!out) return SP_ERROR;
        POINT pt{clamp16(x), clamp16(y)};
        std::memcpy(out, &pt, sizeof pt);
        return 1;
    }

    int StartDoc(gdi::DC& dc, std::string name) {
        Session& s = *s_;
        // Refused here, the call leaves no job record at all.
        if (s.info || s.job) return SP_ERROR;
        auto job = std::make_shared<ext::PrintJob>();
        job->name = std::move(name);
        job->device = s.device;
        job->port = s.port;
        job->dpiX = s.g.dpiX;
        job->dpiY = s.g.dpiY;
        job->physWidth = s.g.physWidth;
        job->physHeight = s.g.physHeight;
        job->offsetX = s.g.offsetX;
        job->offsetY = s.g.offsetY;
        job->width = s.g.width;
        job->height = s.g.height;
        // Listed before the fault check, so a job refused there still shows up, as Failed and with
        // number 0.
        Registry().jobs.push_back(job);
        if (ext::ShouldFail(ext::FaultPoint::PrinterStartDoc, {job->name, 0})) {
            job->end = ext::JobEnd::Failed;
            return SP_ERROR;
        }
        // Taken only once the job really starts, so refused jobs leave no gaps in the numbering.
        job->number = Registry().nextNumber++;
        // Has to come before BeginPage, which puts the page's journal into the job.
        s.job = job;
        BeginPage(dc, s);
        return job->number;
    }

    // Ends the current page and opens the next. The abort procedure is asked first and may delete
    // the DC, or end the job and start another, so afterwards everything goes through the local
    // session and a fresh handle lookup.
    int NewFrame(gdi::DC& dc) {
        std::shared_ptr<Session> keep = s_; // `this` and `dc` may be gone after the abort procedure
        Session& s = *keep;
        if (!s.job) return SP_ERROR;
        const HDC hdc = dc.handle;
        // Holding a reference keeps the old job alive, so the pointer comparison below cannot
        // mistake a newly started job for it.
        const std::shared_ptr<ext::PrintJob> job = s.job;
        // When this fault fires, the procedure is skipped as if none were installed.
        if (s.abortProc && !ext::ShouldFail(ext::FaultPoint::PrinterAbortProc, {s.device, 0})) {
            const BOOL goOn = s.abortProc(hdc, 0);
            if (s.dcGone || s.job != job) return SP_ERROR; // deleted or ended meanwhile
            if (!goOn) {
                // The DC is looked up again by handle, because the reference passed in may no
                // longer be valid.
                EndJob(gdi::LookupDC(hdc), s, ext::JobEnd::Aborted);
                return SP_APPABORT;
            }
        }
        gdi::DC* live = gdi::LookupDC(hdc);
        if (ext::ShouldFail(ext::FaultPoint::PrinterNewFrame, {s.device, 0})) {
            EndJob(live, s, ext::JobEnd::Failed);
            return SP_OUTOFDISK;
        }
        // Kept whether or not anything was drawn, so blank pages inside a document survive.
        FinishPage(live, s, true);
        // The next page starts at once and may stay empty; EndDoc sorts that out.
        if (live) BeginPage(*live, s);
        return 1;
    }

    int EndDoc(gdi::DC& dc) {
        Session& s = *s_;
        if (!s.job) return SP_ERROR;
        // Drops the empty page the last NEWFRAME opened: three NEWFRAMEs followed by ENDDOC give
        // three pages, not four. Drawing left without a final NEWFRAME still becomes a page.
        FinishPage(&dc, s, s.page && PageDrawn(s.page));
        // A job without pages counts as done, but no file is written and its pdf stays empty.
        if (s.ended.empty()) {
            EndJob(&dc, s, ext::JobEnd::Done);
            return 1;
        }
        char spool[32];
        // Used unless the port is a DOS path; job 7 goes to C:\SPOOL\JOB0007.PDF.
        std::snprintf(spool, sizeof spool, "C:\\SPOOL\\JOB%04d.PDF", s.job->number);
        const std::string dos = IsDosPath(s.port) ? s.port : std::string(spool);
        const std::string host = ext::HostPath(dos);
        // Borrows the surface pointers; the session still owns them, and EndJob frees them after
        // the write.
        PdfPageSet set{s.g.dpiX, s.g.dpiY, s.g.physWidth, s.g.physHeight, s.g.offsetX, s.g.offsetY, s.ended};
        if (host.empty() || !WritePdf(host, s.job->name, set)) {
            EndJob(&dc, s, ext::JobEnd::Failed);
            return SP_ERROR;
        }
        // Set before EndJob, which clears s.job.
        s.job->pdf = dos;
        EndJob(&dc, s, ext::JobEnd::Done);
        return 1;
    }

    std::shared_ptr<Session> s_;
};

gdi::DeviceInfo PrinterDeviceInfo(const PageGeometry& g) {
    gdi::DeviceInfo d;
    d.technology = DT_RASPRINTER;
    d.horzRes = g.width;
    d.vertRes = g.height;
    // Millimetres rounded to nearest by adding half the divisor: 2400 pixels at 300 dpi give
    // 611100 / 3000 = 203.
    d.horzSize = (g.width * 254 + g.dpiX * 5) / (g.dpiX * 10);
    d.vertSize = (g.height * 254 + g.dpiY * 5) / (g.dpiY * 10);
    d.logPixelsX = g.dpiX;
    d.logPixelsY = g.dpiY;
    d.bitsPixel = g.color ? 24 : 1;
    d.colorRes = g.color ? 24 : 1;
    d.numColors = g.color ? -1 : 2;
    d.numFonts = 1;
    d.curveCaps = gdi::DisplayDevice().curveCaps;
    d.lineCaps = gdi::DisplayDevice().lineCaps;
    d.polygonalCaps = gdi::DisplayDevice().polygonalCaps;
    d.textCaps = TC_OP_CHARACTER | TC_CP_STROKE | (g.scalesText ? TC_SA_CONTIN : 0) | TC_IA_ABLE |
                 TC_UA_ABLE | TC_SO_ABLE | TC_RA_ABLE;
    d.rasterCaps = RC_BITBLT | RC_BITMAP64 | RC_GDI20_OUTPUT | RC_DI_BITMAP | RC_DIBTODEV | RC_BIGFONT |
                   RC_STRETCHBLT | RC_STRETCHDIB;
    // A pixel is 1/dpiX wide and 1/dpiY high, so width to height is as dpiY to dpiX, hence the
    // swap.
    d.aspectX = g.dpiY;
    d.aspectY = g.dpiX;
    // Integer square root, rounded down: 300 by 300 dpi gives 424, as 425 squared exceeds 180000.
    int xy = 0;
    while ((xy + 1) * (xy + 1) <= g.dpiX * g.dpiX + g.dpiY * g.dpiY) ++xy;
    d.aspectXY = xy;
    d.fontDevice = fonts::PrinterDevice(g.dpiX, g.dpiY, g.deviceRasterFaces);
    return d;
}

HDC CreatePrinterDevice(const char* driver, const char* device, const char* port, const void* devMode,
                        bool info) {
    if (ext::ShouldFail(ext::FaultPoint::PrinterCreateDC, {device ? device : "", 0})) return 0;
    // Only the layer's own driver answers, whatever file a profile names.
    if (!IsOurDriver(driver) || !device) return 0;
    const PrinterProfile* profile = FindProfile(device);
    if (!profile) return 0;
    auto s = std::make_shared<Session>();
    s->profile = profile;
    // The caller's DEVMODE is merged over the device's current settings for this DC alone and is
    // not stored.
    s->g = GeometryOf(*profile, CurrentDevMode(*profile, static_cast<const DEVMODE*>(devMode)));
    s->device = profile->device;
    // A missing port becomes an empty string, which sends the output to the spool name in EndDoc.
    s->port = port ? std::string(TrimBlanks(port)) : std::string();
    s->info = info;
    gdi::DC* dc = gdi::NewDC(info ? gdi::DcKind::Info : gdi::DcKind::Printer);
    if (!dc) return 0;
    dc->device = PrinterDeviceInfo(s->g);
    dc->vis.SetRect({0, 0, s->g.width, s->g.height});
    dc->driver = std::make_unique<PrinterDriver>(std::move(s));
    return dc->handle;
}

void InstallDevice() {
    gdi::Devices().createDevice = CreatePrinterDevice;
}

// After the DCs are gone (their jobs aborted), so the jobs of the last test go too.
const ext::ResetHook kReset(static_cast<ext::ResetOrder>(static_cast<int>(ext::ResetOrder::Gdi) + 1), [] {
    Registry() = JobRegistry{};
    // Set again so that createDevice points here after each reset, whatever was stored in it
    // meanwhile.
    InstallDevice();
});
const bool kInstalled = (InstallDevice(), true);

} // namespace
} // namespace win16::printer

namespace win16::ext {

const char* JobEndName(JobEnd end) {
    switch (end) {
    case JobEnd::Printing: return "printing";
    case JobEnd::Done: return "done";
    case JobEnd::Aborted: return "aborted";
    case JobEnd::Failed: return "failed";
    }
    // Reached only by a value outside the enum, such as one made by a cast.
    return "?";
}

// Refers to the live list, so a later STARTDOC can move its elements and a reset empties it; copy
// the shared pointers to keep jobs longer.
const std::vector<std::shared_ptr<PrintJob>>& PrintJobs() {
    return printer::Registry().jobs;
}

} // namespace win16::ext
