/*
 * Checks how modules are loaded, searched and unloaded, using a real shared library and
 * descriptors registered from this process. The library records its start-up and exit in global
 * atoms, which can still be read after it is unloaded, while the in-process fakes bump plain
 * counters. A load answers a handle of at least 32 or an error code below that, and the handle
 * then serves the lookups of procedures, strings and resources until the last FreeLibrary.
 */
#include <gtest/gtest.h>

#include <string>

#include "testkit/desktop.h"
#include "win16/faults.h"
#include "win16/kernel/kernel.h"

namespace win16 {
namespace {

using kw::test::MisuseIn;
using Modules = kw::test::Desktop;

// The atom's reference count serves as an event counter, since the module adds the same name once
// per event. A name not yet added must count as 0, which the check before the last free depends
// on.
int GlobalCount(const char* name) {
    return ext::AtomReferences(GlobalFindAtom(name), true);
}

// Both spellings lead to one instance with a usage count of 2 and a single start-up.
TEST_F(Modules, ASharedLibraryStartsOnceAndExitsAtTheLastFree) {
    HINSTANCE a = LoadLibrary("KwTestMod.DLL");
    ASSERT_GE(a, 32) << "kwtestmod.so on the search path";
    HINSTANCE b = LoadLibrary("kwtestmod");
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetModuleUsage(a), 2);
    EXPECT_EQ(GlobalCount("KWTESTMOD INIT"), 1);
    EXPECT_EQ(GetModuleHandle("KWTESTMOD.DLL"), a);

    auto add = reinterpret_cast<int (*)(int, int)>(GetProcAddress(a, "TestAdd"));
    ASSERT_NE(add, nullptr) << "found by a name of other case";
    EXPECT_EQ(add(2, 3), 5);
    // The export table gives TESTADD the ordinal 5, so name and ordinal must lead to the same
    // address. Ordinal 6 is in no entry.
    EXPECT_EQ(reinterpret_cast<int (*)(int, int)>(GetProcAddress(a, MAKEINTRESOURCE(5))), add);
    EXPECT_EQ(GetProcAddress(a, MAKEINTRESOURCE(6)), nullptr);
    EXPECT_EQ(GetProcAddress(a, "TESTADDX"), nullptr);

    char text[8];
    // The resource is "Zeile: %lu", ten characters. A buffer of 8 keeps the first seven and a NUL,
    // and the answer counts the seven.
    EXPECT_EQ(LoadString(a, 20, text, sizeof text), 7) << "size - 1 bytes plus the NUL";
    EXPECT_STREQ(text, "Zeile: ");
    EXPECT_EQ(LoadString(a, 21, text, sizeof text), 0);
    EXPECT_STREQ(text, "");
    char path[64];
    EXPECT_EQ(GetModuleFileName(a, path, sizeof path), 31);
    EXPECT_STREQ(path, "C:\\WINDOWS\\SYSTEM\\KWTESTMOD.DLL");

    // The first free only lowers the usage count. The second brings it to zero and runs the exit
    // procedure, which adds the atom.
    FreeLibrary(a);
    EXPECT_EQ(GlobalCount("KWTESTMOD FREE"), 0);
    FreeLibrary(b);
    EXPECT_EQ(GlobalCount("KWTESTMOD FREE"), 1);
    EXPECT_EQ(GetModuleHandle("KWTESTMOD"), 0);
    EXPECT_EQ(MisuseIn([&] { FreeLibrary(a); }), 1u);
    EXPECT_EQ(GetProcAddress(a, "TESTADD"), nullptr) << "a freed module is gone";
}

int fakeInits = 0, fakeExits = 0;
// Counts the start-up and returns 1 through the comma operator, since a result of 0 would make the
// load fail.
int FakeMain(HINSTANCE, WORD, WORD, const char*) {
    return ++fakeInits, 1;
}
int FakeExit(int) {
    return ++fakeExits, 1;
}
// A result of 0 refuses the load, which LoadLibrary then reports as 20.
int RefusingMain(HINSTANCE, WORD, WORD, const char*) {
    return 0;
}
UINT Capabilities() {
    return 91;
}
// One entry has a name and no ordinal, the other an ordinal and no name, so each kind of lookup
// can match only one of them.
const KwExport kFakeExports[] = {{"EXTDEVICEMODE", 0, reinterpret_cast<FARPROC>(&Capabilities)},
                                 {nullptr, 91, reinterpret_cast<FARPROC>(&Capabilities)}};
const ext::StringResource kFakeStrings[] = {{501, "Printeradjustment: "}};
const int kDialog100 = 100;
// The dialog is given as a pointer to a record and the cursor as raw bytes with a length. The test
// recognises the dialog by the address of kDialog100, not by its value.
const ext::ResourceRecord kFakeResources[] = {
    {RT_DIALOG, MAKEINTRESOURCE(100), nullptr, 0, &kDialog100},
    {RT_CURSOR, "SPLITH_CURSOR", "\x01\x02", 2, nullptr},
};
const KwModuleDescriptor kFake = {
    kKwModuleAbi, "KWPRN", kFakeExports, 2, kFakeStrings, 1, kFakeResources, 2, &FakeMain, &FakeExit, 0};
const KwModuleDescriptor kRefusing = {kKwModuleAbi, "BAD", nullptr,       0,       nullptr, 0,
                                      nullptr,      0,     &RefusingMain, nullptr, 0};

TEST_F(Modules, InProcessFakesResolveFirstAndCarryResources) {
    // The counters are globals that outlast a single test, so they start again from zero here.
    fakeInits = fakeExits = 0;
    ext::RegisterModule("kwprn", &kFake);
    // Registered in lower case without an extension, the fake is still found as KWPRN.DRV, and its
    // file name below keeps the .DRV it was loaded with.
    HINSTANCE h = LoadLibrary("KWPRN.DRV");
    ASSERT_GE(h, 32);
    EXPECT_EQ(fakeInits, 1);
    EXPECT_NE(GetProcAddress(h, "ExtDeviceMode"), nullptr);
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCE(91)), reinterpret_cast<FARPROC>(&Capabilities));
    const ext::ResourceRecord* dlg = ext::FindResourceRecord(h, RT_DIALOG, MAKEINTRESOURCE(100));
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(static_cast<const int*>(dlg->record), &kDialog100);
    const ext::ResourceRecord* cur = ext::FindResourceRecord(h, RT_CURSOR, "splith_cursor");
    ASSERT_NE(cur, nullptr);
    EXPECT_EQ(cur->size, 2u);
    // The id 100 exists, but as a dialog; type and name must both match.
    EXPECT_EQ(ext::FindResourceRecord(h, RT_MENU, MAKEINTRESOURCE(100)), nullptr);
    char text[64];
    EXPECT_EQ(LoadString(h, 501, text, sizeof text), 19);
    char buf[32];
    GetModuleFileName(h, buf, sizeof buf);
    EXPECT_STREQ(buf, "C:\\WINDOWS\\SYSTEM\\KWPRN.DRV");

    ext::ExitAllModules();
    EXPECT_EQ(fakeExits, 1) << "the fixture's teardown runs the exits of what is left";
    EXPECT_EQ(GetModuleHandle("KWPRN"), 0);
}

// Names with a path answer 2, even where the last part names a module that would load on its own.
// BAD is found but refuses its start-up, which gives 20 and leaves no module behind.
TEST_F(Modules, FailuresAnswerValuesBelow32) {
    ext::RegisterModule("BAD", &kRefusing);
    struct Case {
        const char* name;
        HINSTANCE expected;
    } cases[] = {
        {"NOSUCH.DLL", 2},
        {"C:\\WINDOWS\\KWTESTMOD.DLL", 2},
        {"../lib/kwtestmod.dll", 2},
        {"/tmp/kwtestmod.so", 2},
        {"", 2},
        {nullptr, 2},
        {"BAD.DLL", 20},
        {"a.b.c", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "null");
        EXPECT_EQ(LoadLibrary(c.name), c.expected);
    }
    EXPECT_EQ(GetModuleHandle("BAD"), 0);
    // The armed dosError becomes the answer of LoadLibrary. The fault is used up by that call, so
    // the next load succeeds.
    ext::ArmFault(ext::FaultPoint::LoadLibrary, {.nth = 1, .dosError = 8});
    EXPECT_EQ(LoadLibrary("KWTESTMOD.DLL"), 8);
    HINSTANCE h = LoadLibrary("KWTESTMOD.DLL");
    ASSERT_GE(h, 32);
    ext::ArmFault(ext::FaultPoint::GetProcAddress, {.nth = 1});
    EXPECT_EQ(GetProcAddress(h, "TESTADD"), nullptr);
    EXPECT_NE(GetProcAddress(h, "TESTADD"), nullptr);
    FARPROC p = GetProcAddress(h, "TESTADD");
    // MakeProcInstance hands back the procedure itself, without a thunk around it.
    EXPECT_EQ(MakeProcInstance(p, h), p);
    ext::ArmFault(ext::FaultPoint::MakeProcInstance, {.nth = 1});
    EXPECT_EQ(MakeProcInstance(p, h), nullptr);
    FreeLibrary(h);
}

TEST_F(Modules, VersionTaskAndResources) {
    DWORD v = GetVersion();
    // The major version is in the low byte of the low word and the minor in the high byte, so this
    // reads as 3.10.
    EXPECT_EQ(LOBYTE(LOWORD(v)), 3);
    EXPECT_EQ(HIBYTE(LOWORD(v)), 10);
    HTASK t = GetCurrentTask();
    EXPECT_NE(t, 0);
    EXPECT_EQ(GetCurrentTask(), t);
    HTASK other = ext::NewTask();
    ext::SetCurrentTask(other);
    EXPECT_EQ(GetCurrentTask(), other);
    EXPECT_EQ(GetFreeSystemResources(0), 80u);
    ext::SetFreeSystemResources(5);
    EXPECT_EQ(GetFreeSystemResources(0), 5u);
    HINSTANCE app1 = ext::NewAppInstance("APP", &kFake);
    HINSTANCE app2 = ext::NewAppInstance("APP", &kFake);
    EXPECT_NE(app1, app2) << "application instances are separate";
    char text[8];
    // A buffer of one byte has room for the NUL alone, so the answer is 0 although the string
    // exists.
    EXPECT_EQ(LoadString(app2, 501, text, 1), 0);
    EXPECT_EQ(LoadString(0, 501, text, sizeof text), 0);
    FreeLibrary(app1);
    FreeLibrary(app2);
}

} // namespace
} // namespace win16
