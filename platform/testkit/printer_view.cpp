#include "testkit/printer_view.h"

namespace kw::test {

const std::vector<std::shared_ptr<win16::ext::PrintJob>>& PrinterView::jobs() const {
    return win16::ext::PrintJobs();
}

const win16::ext::PrintJob* PrinterView::lastJob() const {
    const auto& all = jobs();
    return all.empty() ? nullptr : all.back().get();
}

int PrinterView::pagesSoFar() const {
    // A job refused at STARTDOC on another DC is newer than the one still printing.
    for (auto it = jobs().rbegin(); it != jobs().rend(); ++it)
        if ((*it)->end == JobEnd::Printing) return static_cast<int>((*it)->pages.size());
    const win16::ext::PrintJob* job = lastJob();
    return job ? static_cast<int>(job->pages.size()) : 0;
}

PrinterView& printer() {
    static PrinterView view;
    return view;
}

} // namespace kw::test
