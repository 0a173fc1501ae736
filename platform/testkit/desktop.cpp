#include "testkit/desktop.h"

#include "win16/layer.h"

namespace kw::test {

void Desktop::SetUp() { win16::ext::ResetLayer(); }

void Desktop::TearDown() {
    for (const auto& what : win16::ext::TakeMisuseReports()) ADD_FAILURE() << "platform misuse: " << what;
    for (const auto& what : win16::ext::CollectLeaks()) ADD_FAILURE() << "leaked: " << what;
    win16::ext::ResetLayer();
}

} // namespace kw::test
