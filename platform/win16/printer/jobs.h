#pragma once
// The print jobs of the run, kept as a journal per page; tests read them through the test
// kit's printer view.
#include <memory>
#include <string>
#include <vector>

#include "win16/gdi/journal.h"

namespace win16::ext {

enum class JobEnd : uint8_t {
    Printing, // started, not ended yet
    Done,     // ENDDOC, the PDF written
    Aborted,  // ABORTDOC, the abort procedure, or the DC deleted mid-job: no PDF
    Failed,   // STARTDOC refused, a page that could not be spooled, or the PDF not written
};
const char* JobEndName(JobEnd end);

struct PrintJob {
    int number = 0;   // JOBnnnn; 0 for a job STARTDOC refused
    std::string name; // the document name STARTDOC was given
    std::string device;
    std::string port;
    JobEnd end = JobEnd::Printing;
    int dpiX = 0, dpiY = 0;
    int physWidth = 0, physHeight = 0; // device pixels
    int offsetX = 0, offsetY = 0;      // where device (0, 0) is on the physical page
    int width = 0, height = 0;         // printable area
    // Ended pages; while printing, the page being drawn is `current`.
    std::vector<std::shared_ptr<gdi::Journal>> pages;
    std::shared_ptr<gdi::Journal> current;
    std::string pdf; // DOS path of the PDF, "" when none was written
};

// Every job since the layer's reset, oldest first.
const std::vector<std::shared_ptr<PrintJob>>& PrintJobs();

} // namespace win16::ext
