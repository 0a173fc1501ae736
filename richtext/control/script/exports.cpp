/*
 * Joins the export rows of the script function groups into one contiguous table, in the order the
 * groups are listed. The table is built on the first call and then shared by later ones.
 */
#include <vector>

#include "richtext/control/script/script_rows.h"
#include "richtext/control/script_exports.h"

namespace kw::rtc {

const KwExport* RtcScriptExports(size_t* count) {
    static const std::vector<KwExport> all = [] {
        std::vector<KwExport> list;
        for (auto group : {script::SelectionFunctions, script::AttributeFunctions, script::FormatFunctions,
                           script::ClipboardFunctions, script::RtfFunctions, script::FieldFunctions,
                           script::DocumentFunctions, script::PreviewFunctions}) {
            // Each group sets n to its own row count before its rows are copied.
            size_t n = 0;
            const KwExport* rows = group(&n);
            list.insert(list.end(), rows, rows + n);
        }
        return list;
    }();
    *count = all.size();
    return all.data();
}

} // namespace kw::rtc
