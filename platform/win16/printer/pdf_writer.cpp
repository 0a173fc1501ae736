/*
 * Replays recorded page surfaces into a cairo PDF surface, one sheet per recording, and reports
 * whether the file was written.
 */
#include "win16/printer/pdf_writer.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <cstdio>

#include "win16/kernel/clock.h"
#include "win16/kernel/strings.h"

namespace win16::printer {
bool WritePdf(const std::string& hostPath, const std::string& title, const PdfPageSet& set) {
    // PDF units are points, 72 to the inch: 2550 pixels at 300 dpi give 612.
    const double w = set.physWidth * 72.0 / set.dpiX;
    const double h = set.physHeight * 72.0 / set.dpiY;
    cairo_surface_t* pdf = cairo_pdf_surface_create(hostPath.c_str(), w, h);
    if (cairo_surface_status(pdf) != CAIRO_STATUS_SUCCESS) {
        // cairo returns an error surface rather than null, so it still has to be destroyed.
        cairo_surface_destroy(pdf);
        return false;
    }
    const ext::LocalTime t = ext::GetLocalTime();
    char date[32];
    std::snprintf(date, sizeof date, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                  t.minute, t.second);
    cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_CREATE_DATE, date);
    if (!title.empty())
        cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, ext::Cp1252ToUtf8(title).c_str());
    cairo_t* cr = cairo_create(pdf);
    for (cairo_surface_t* page : set.pages) {
        cairo_save(cr);
        cairo_scale(cr, 72.0 / set.dpiX, 72.0 / set.dpiY);
        // Comes after the scale, so the offset is in device pixels: 75 at 300 dpi moves the page
        // 18 points.
        cairo_translate(cr, set.offsetX, set.offsetY);
        cairo_set_source_surface(cr, page, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(pdf);
    // Read after the finish, which flushes the output, so late write errors are caught too.
    const bool ok = cairo_surface_status(pdf) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(pdf);
    return ok;
}

} // namespace win16::printer
