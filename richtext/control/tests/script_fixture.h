/*
 * Wraps the base fixture's control window in a VM object and calls exported script functions on it
 * by name. SetUp needs the control first; TearDown destroys the VM objects before the base takes
 * the control down.
 */
#pragma once
// A control driven through its script functions as the runtime calls them.
#include <string>
#include <utility>
#include <vector>

#include "richtext/control/tests/control_fixture.h"
#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/runtime/script_host.h"

namespace kw::rtc::test {

constexpr uint16_t kScriptObjectFields = 36;

class ScriptControlTest : public ControlTest {
protected:
    void SetUp() override {
        ControlTest::SetUp();
        // If the base failed, self_ stays null and TearDown skips it.
        if (HasFatalFailure()) return;
        self_ = vm::NewObject(kScriptObjectFields, control_);
    }
    void TearDown() override {
        for (VmObject* o : objects_) vm::DestroyObject(o);
        if (self_) vm::DestroyObject(self_);
        ControlTest::TearDown();
    }
    kw::test::ScriptResult Call(const char* name, std::vector<kw::test::Arg> args = {},
                                kw::test::CallOptions options = {}) {
        return host_.call(name, self_, std::move(args), options);
    }
    // The fixture owns the object and destroys it in TearDown, so a test must not destroy it too.
    VmObject* Object(win16::HWND window) {
        objects_.push_back(vm::NewObject(kScriptObjectFields, window));
        return objects_.back();
    }

    kw::test::ScriptHost host_{"KWRTC60W.DLL"};
    VmObject* self_ = nullptr;
    std::vector<VmObject*> objects_;
};

} // namespace kw::rtc::test
