#pragma once
// What the printer received: the jobs since the test began, each a journal per page.
#include <memory>
#include <vector>

#include "win16/printer/jobs.h"

namespace kw::test {

using win16::ext::JobEnd;
using win16::ext::PrintJob;

class PrinterView {
public:
    const std::vector<std::shared_ptr<win16::ext::PrintJob>>& jobs() const;
    // The newest job, or nullptr.
    const win16::ext::PrintJob* lastJob() const;
    // Pages ended so far in the running job, or in the newest one when none runs.
    int pagesSoFar() const;
};

PrinterView& printer();

} // namespace kw::test
