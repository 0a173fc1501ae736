#pragma once
// Writes a job's pages, recorded with cairo in device pixels, as one PDF.
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace win16::printer {

struct PdfPageSet {
    int dpiX = 300, dpiY = 300;
    int physWidth = 0, physHeight = 0;
    int offsetX = 0, offsetY = 0;
    std::vector<cairo_surface_t*> pages; // recording surfaces of the printable area
};

// `hostPath` is written; the creation date comes from the virtual clock, so the same job
// gives the same bytes. False when cairo cannot write the file.
bool WritePdf(const std::string& hostPath, const std::string& title, const PdfPageSet& set);

} // namespace win16::printer
