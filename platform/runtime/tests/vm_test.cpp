/*
 * Checks the runtime calls that script libraries are written against: argument passing, memory
 * pools, run-time errors, the scanner, text conversion and dialog services. The script functions
 * at the top pop their arguments from a CallContext and may hand back a ValueRecord; they are
 * exported through kScriptModule, which SetUp registers, and ScriptHost calls them by name and
 * gathers the result, the errors and the memory problems. Other tests call the vm functions
 * directly, several on pools they create and destroy themselves. Block counts and problem lists
 * show who owns each text.
 */
#include <cstring>
#include <string>
#include <vector>

#include "runtime/kwvm60w/vm_ext.h"
#include "testkit/desktop.h"
#include "testkit/runtime/runtime_views.h"
#include "testkit/runtime/script_host.h"
#include "testkit/runtime/sheet.h"
#include "win16/faults.h"
#include "win16/win16.h"

namespace kw::test {
namespace {
using namespace win16;
using Kind = vm::Argument::Kind;

// A script function as a library writes one: object, then an integer, a long, a text and a
// number, each with its null flag; the result is a text naming what arrived.
int16_t TestEcho(CallContext* ctx, uint16_t count) {
    VmObject* self = nullptr;
    int16_t nulls[5] = {};
    // nulls[0] is the object's flag, nulls[1] to nulls[4] those of the arguments, popped in the
    // order they were passed.
    vm_get_this(ctx, &self, &nulls[0]);
    int16_t i = vm_pop_int(ctx, &nulls[1]);
    int32_t l = vm_pop_long(ctx, &nulls[2]);
    char* s = vm_pop_string(ctx, &nulls[3]);
    // count leaves the object out, so a fourth argument exists only when it is above 3; with
    // three, n is -1 and nulls[4] stays 0.
    int32_t n = count > 3 ? vm_pop_number(ctx, &nulls[4]) : -1;
    std::string text = "w=" + std::to_string(vm_get_field_long(ctx, self, 0)) + " i=" + std::to_string(i) +
                       " l=" + std::to_string(l) + " s=" + (s ? s : "-") + " n=" + std::to_string(n) +
                       " nulls=";
    for (int16_t f : nulls) text += f ? '1' : '0';
    // A popped text belongs to the function, which must free it or pass it on; TestLeak does
    // neither and is reported.
    vm_mem_free(ctx->pool, s);
    ValueRecord v{};
    // The result must live in the call's pool, because the local string is destroyed on return.
    v.value.p = vm_str_dup(ctx->pool, text.c_str(), ctx->group);
    v.storage = 0x0D;
    v.type = 6;
    vm_return_value(ctx, &v);
    return 1;
}

// Pops a text and keeps it.
int16_t TestLeak(CallContext* ctx, uint16_t) {
    int16_t isNull;
    vm_pop_string(ctx, &isNull);
    return 1;
}

// A restricted call records error 20569 and answers -1 without a result; an unrestricted one
// answers 1.
int16_t TestRestricted(CallContext* ctx, uint16_t) {
    if (ctx->restricted) return vm_runtime_error_text(ctx, 20569, "SaveDocument") ? -1 : -1;
    return 1;
}

// An attribute setter: the object keeps the text; and a function filling a reference.
int16_t TestSetName(CallContext* ctx, uint16_t) {
    VmObject* self = nullptr;
    int16_t isNull;
    vm_get_this(ctx, &self, &isNull);
    // The object takes the popped text over, so it is not freed here. The text must be popped
    // before the reference, matching the argument order.
    vm_set_field_string(ctx, self, 1, vm_pop_string(ctx, &isNull));
    ValueRecord scratch{};
    vm_value_set_long(ctx, vm_pop_ref(ctx, &scratch), 77, 0);
    return 1;
}

const KwExport kExports[] = {{"TESTECHO", 0, reinterpret_cast<FARPROC>(&TestEcho)},
                             {"TESTLEAK", 0, reinterpret_cast<FARPROC>(&TestLeak)},
                             {"TESTRESTRICTED", 0, reinterpret_cast<FARPROC>(&TestRestricted)},
                             {"TESTSETNAME", 0, reinterpret_cast<FARPROC>(&TestSetName)}};
// The 4 is the length of kExports and has to follow it when an export is added.
const KwModuleDescriptor kScriptModule = {kKwModuleAbi, "SCRIPTS", kExports, 4,       nullptr, 0,
                                          nullptr,      0,         nullptr,  nullptr, 0};

class VmTest : public Desktop {
protected:
    void SetUp() override {
        Desktop::SetUp();
        ext::RegisterModule("SCRIPTS", &kScriptModule);
        // Field 0 is 0x1234, which TestEcho prints as w=4660.
        self = vm::NewObject(3, 0x1234);
    }
    void TearDown() override {
        vm::DestroyObject(self);
        Desktop::TearDown();
    }
    VmObject* self = nullptr;
    ScriptHost host{"SCRIPTS.DLL"};
};

TEST_F(VmTest, AScriptFunctionIsFoundInAnyCaseAndGetsItsArgumentsWithNullFlags) {
    struct Case {
        const char* name;
        std::vector<Arg> args;
        const char* expect;
    };
    // In the second case the null integer and the null text set nulls[1] and nulls[3], giving
    // 01010. A null text prints as "-", while the empty one in the third case prints as nothing
    // and leaves its flag 0.
    const Case cases[] = {
        {"testEcho",
         {Arg::Int(-7), Arg::Long(70000), Arg::Text("abc"), Arg::Number(9)},
         "w=4660 i=-7 l=70000 s=abc n=9 nulls=00000"},
        {"TESTECHO",
         {Arg::Null(Kind::Int), Arg::Long(1), Arg::Null(Kind::String)},
         "w=4660 i=0 l=1 s=- n=-1 nulls=01010"},
        {"TestEcho",
         {Arg::Int(1), Arg::Null(Kind::Long), Arg::Text(""), Arg::Null(Kind::Number)},
         "w=4660 i=1 l=0 s= n=0 nulls=00101"},
    };
    for (const Case& c : cases) {
        ScriptResult r = host.call(c.name, self, c.args);
        ASSERT_TRUE(r.found) << c.name;
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.hasValue);
        EXPECT_EQ(r.value.type, 6);
        EXPECT_EQ(r.text, c.expect) << c.name;
        EXPECT_EQ(r.popped, static_cast<int>(c.args.size()));
    }
    EXPECT_EQ(host.call("testecho", self, {Arg::Int(1), Arg::Long(2), Arg::Text("x")}, {true}).text,
              "w=4660 i=1 l=2 s=x n=-1 nulls=10000")
        << "a null object";
    EXPECT_EQ(vm::Stats(vm::ProgramPool()).blocks, 0u) << "result and popped texts are gone";
}

TEST_F(VmTest, AnObjectKeepsATextItWasGivenAndAReferenceIsFilled) {
    ValueRecord var{};
    ScriptResult r = host.call("TestSetName", self, {Arg::Text("Pointer"), Arg::Ref(&var)});
    EXPECT_TRUE(r.problems.empty()) << "the object took the popped text over";
    EXPECT_STREQ(static_cast<const char*>(self->fields[1].value.p), "Pointer");
    EXPECT_EQ(var.value.l, 77);
    EXPECT_EQ(vm::Stats(vm::ProgramPool()).blocks, 1u);
    host.call("TestSetName", self, {Arg::Text("Cross"), Arg::Ref(&var)});
    EXPECT_EQ(vm::Stats(vm::ProgramPool()).blocks, 1u) << "the old text went with its field";
    vm::DestroyObject(self);
    // TearDown destroys self, so it needs a fresh object in place of the destroyed one.
    self = vm::NewObject(1);
    EXPECT_EQ(vm::Stats(vm::ProgramPool()).blocks, 0u) << "and the last with its object";
}

TEST_F(VmTest, TheAccountingNamesTextsNotReleasedDoubleFreesAndBlocksLeftInAPool) {
    ScriptResult r = host.call("TestLeak", self, {Arg::Text("kept")}, {.expectProblems = true});
    ASSERT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(r.problems[0], "the text of argument 1 was popped and not released");
    EXPECT_TRUE(
        host.call("TestLeak", self, {Arg::Long(5)}, {.expectProblems = true}).problems[0].find("is a long") !=
        std::string::npos)
        << "popping a text from a long argument is named";
    // Empties the list, so that the three problems counted below come only from the pools made
    // here.
    vm::TakePoolProblems();

    VmPool* a = vm_pool_create(0);
    VmPool* b = vm_pool_create(0);
    VmGroup* g = vm_pool_group_create(a);
    void* block = vm_mem_alloc(a, 10, g);
    void* other = vm_mem_alloc(a, 20, nullptr);
    EXPECT_EQ(vm::GroupStats(a, g).blocks, 1u);
    EXPECT_EQ(PoolContents(a), "2 blocks, 30 bytes");
    // The wrong pool refuses the block and it stays in a; the next free succeeds, and the one
    // after that is the double free. The second block, other, is never freed and is the one left
    // when a is destroyed.
    vm_mem_free(b, block);
    vm_mem_free(a, block);
    vm_mem_free(a, block);
    vm_pool_destroy(a);
    vm_pool_destroy(b);
    std::vector<std::string> problems = vm::TakePoolProblems();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("of pool 2 freed to pool 3"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("double free"), std::string::npos) << problems[1];
    EXPECT_EQ(problems[2], "pool 2 destroyed with 1 block(s) left");
    (void)other;
}

TEST_F(VmTest, AnInjectedPoolFailureReachesTheCaller) {
    VmPool* pool = vm_pool_create(0);
    ext::ArmFault(ext::FaultPoint::PoolAlloc, ext::FaultSpec{1});
    EXPECT_EQ(vm_str_dup(pool, "abc", nullptr), nullptr);
    EXPECT_NE(vm_list_create(pool, nullptr), nullptr) << "only the first call fails";
    vm_pool_destroy(pool);
    // The list was still in the pool when it was destroyed; the report of that is expected and
    // dropped.
    vm::TakePoolProblems();

    // The popped text is the first allocation, the result the second.
    ext::ArmFault(ext::FaultPoint::PoolAlloc, ext::FaultSpec{2});
    ScriptResult r = host.call("TESTECHO", self, {Arg::Int(1), Arg::Long(2), Arg::Text("x")});
    EXPECT_TRUE(r.hasValue);
    EXPECT_EQ(r.value.value.p, nullptr);
    EXPECT_EQ(r.text, "");
    vm::SetPoolBudget(8);
    pool = vm_pool_create(0);
    // Exactly 8 bytes fit the budget of 8; one more does not.
    EXPECT_NE(vm_mem_alloc(pool, 8, nullptr), nullptr);
    EXPECT_EQ(vm_mem_alloc(pool, 1, nullptr), nullptr) << "over the budget";
    vm_pool_destroy(pool);
    vm::TakePoolProblems();
}

TEST_F(VmTest, RunTimeErrorsAreRecordedWithTheTestsAnswer) {
    ScriptResult r = host.call("TESTRESTRICTED", self, {}, {.restricted = true});
    EXPECT_EQ(r.code, -1);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].number, 20569);
    EXPECT_EQ(r.errors[0].text, "SaveDocument");
    EXPECT_FALSE(r.hasValue);
    CallContext* ctx = vm::BeginCall(self, false, {});
    vm::SetErrorAnswer(1);
    EXPECT_EQ(vm_runtime_error(ctx, 7), 1);
    EXPECT_EQ(ctx->errorWord, 7);
    vm::EndCall(ctx);
    // The first error is from the host call above, the second is number 7.
    EXPECT_EQ(vm::Errors().size(), 2u);
}

TEST_F(VmTest, TheScannerGivesNumbersCharactersAndTheEnd) {
    struct Case {
        const char* text;
        std::vector<std::string> tokens; // kind:text
    };
    // Kind 3 is a number, 1 a single character and 11 the end, whose text is empty. Blanks
    // separate tokens without becoming one, and "3-2" passes as it is: the scanner does not check
    // the order of a range.
    const Case cases[] = {
        {"1-3,5", {"3:1", "1:-", "3:3", "1:,", "3:5", "11:"}},
        {"2 4", {"3:2", "3:4", "11:"}},
        {"3-2", {"3:3", "1:-", "3:2", "11:"}},
        {"x", {"1:x", "11:"}},
    };
    VmPool* pool = vm_pool_create(0);
    for (const Case& c : cases) {
        VmScanner* s = vm_lex_open(pool, nullptr, c.text);
        std::vector<std::string> got;
        // The bound stops the loop if the end token never comes; the longest case needs six
        // rounds.
        for (int guard = 0; guard < 10; ++guard) {
            bool end = vm_lex_peek(s, kLexEnd);
            VmToken* t = vm_lex_take(s);
            ASSERT_NE(t, nullptr);
            got.push_back(std::to_string(t->kind) + ":" + t->text);
            // A taken token is counted for the caller; lowering the count releases it, and a later
            // take or the close frees it.
            --t->count;
            if (end) break;
        }
        EXPECT_EQ(got, c.tokens) << c.text;
        vm_lex_close(s);
    }
    // Unget gives the same token back; a token the caller still counts survives the next take.
    VmScanner* s = vm_lex_open(pool, nullptr, "12,7");
    VmToken* first = vm_lex_take(s);
    EXPECT_EQ(first->count, 1);
    vm_lex_unget(s, first, 1);
    EXPECT_TRUE(vm_lex_peek(s, kLexNumber));
    EXPECT_EQ(vm_lex_take(s), first);
    VmToken* comma = vm_lex_take(s);
    EXPECT_STREQ(first->text, "12") << "still counted, still there";
    --first->count;
    size_t before = vm::Stats(pool).blocks;
    --comma->count;
    vm_lex_take(s);
    // Each token is two blocks: the two released ones give back 4, the new one adds 2.
    EXPECT_EQ(vm::Stats(pool).blocks, before - 4 + 2) << "both released tokens are freed, one made";
    // The last token is still counted, yet closing the scanner frees it too.
    vm_lex_close(s);
    EXPECT_EQ(vm::Stats(pool).blocks, 0u);
    vm_pool_destroy(pool);
}

TEST_F(VmTest, TextsNumbersAndNamesAsScriptsWriteThem) {
    struct Conv {
        std::string from;
        uint32_t size;
        std::string to;
    };
    // The size counts the NUL. With size 4, "ab" and the NUL take three bytes and the one left
    // cannot hold CR LF, so the text ends before the line end.
    const Conv convs[] = {
        {"a\nb\r\nc\rd", 64, "a\r\nb\r\nc\r\nd"},
        {"ab\ncd", 4, "ab"}, // a line end is never cut in half
        {"abc", 3, "ab"},
    };
    for (const Conv& c : convs) {
        char out[64];
        uint32_t n = vm_text_convert(c.from.data(), static_cast<uint32_t>(c.from.size()), out, c.size, 1, 0);
        EXPECT_EQ(std::string(out, n), c.to) << c.from;
        EXPECT_EQ(out[n], '\0');
    }
    // The characters a, CR, LF, b and the NUL make 5: this length includes the NUL, while
    // vm_text_convert's answer leaves it out.
    EXPECT_EQ(vm_text_convert_len("a\nb", 3, 1, 0), 5u);
    EXPECT_EQ(vm_str_to_int("  -12x"), -12);
    // Out-of-range numbers are clamped to the nearest limit, not wrapped.
    EXPECT_EQ(vm_str_to_int("99999"), 32767);
    EXPECT_EQ(vm_str_to_long("-2147483649"), INT32_MIN);
    char number[16];
    vm_number_text_fixup(" 1,25 ", number);
    EXPECT_STREQ(number, "1.25");
    double d = 0;
    EXPECT_DOUBLE_EQ(vm_str_to_double(number, &d), 1.25);
    EXPECT_DOUBLE_EQ(d, 1.25);
    char name[] = "  Arrow! ";
    vm_name_text_fixup(name);
    EXPECT_STREQ(name, "ARROW!");
}

TEST_F(VmTest, ServicesForDialogs) {
    char driver[kVmPrinterNameSize], device[kVmPrinterNameSize], port[kVmPrinterNameSize];
    // Starts at 1 so that the 0 written by vm_printer_get shows; the three names match the device
    // line of the fixture's WIN.INI.
    HGLOBAL setup = 1;
    EXPECT_EQ(vm_printer_get(driver, device, port, &setup), 1);
    EXPECT_STREQ(device, "Test Printer");
    EXPECT_STREQ(driver, "KWPRN");
    EXPECT_STREQ(port, "LPT1:");
    EXPECT_EQ(setup, 0);

    HFONT f = vm_font_create(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    LOGFONT lf{};
    lf.lfHeight = 10;
    HFONT g = vm_font_create_indirect(&lf);
    EXPECT_EQ(vm::LiveFonts(), 2);
    DeleteObject(f);
    DeleteObject(g);
    EXPECT_EQ(vm::LiveFonts(), 0);

    HWND popup = CreateWindow("Static", "", WS_POPUP, 0, 0, 100, 50, 0, 0, 0, nullptr);
    vm_dialog_init(popup);
    RECT rc;
    GetWindowRect(popup, &rc);
    EXPECT_EQ(rc.left, (GetSystemMetrics(SM_CXSCREEN) - 100) / 2) << "centred on the screen";
    EXPECT_EQ(rc.top, (GetSystemMetrics(SM_CYSCREEN) - 50) / 2);
    DestroyWindow(popup);

    HINSTANCE rt = vm_runtime_instance();
    ASSERT_GE(rt, 32);
    char title[32];
    EXPECT_EQ(LoadString(rt, 511, title, sizeof title), 4);
    EXPECT_STREQ(title, "Font");

    // The file dialog: answered by the hook, bounded by the caller's buffer.
    char file[16] = "";
    char fileTitle[8] = "";
    OPENFILENAME ofn;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    EXPECT_EQ(MisuseIn([&] { EXPECT_FALSE(vm_open_file_dialog(&ofn)); }), 1u) << "no hook";
    onOpenFile([](const OPENFILENAME&) { return std::optional<std::string>("C:\\DOCS\\A.RTF"); });
    EXPECT_TRUE(vm_open_file_dialog(&ofn));
    EXPECT_STREQ(file, "C:\\DOCS\\A.RTF");
    // Counted from 0, the folder part takes positions 0 to 7, so the name starts at 8 and its
    // extension at 10.
    EXPECT_EQ(ofn.nFileOffset, 8);
    EXPECT_EQ(ofn.nFileExtension, 10);
    EXPECT_STREQ(fileTitle, "A.RTF");
    // This path has 23 characters, while the buffer holds 15 and a NUL; the earlier choice must
    // stay in it untouched.
    onOpenFile([](const OPENFILENAME&) { return std::optional<std::string>("C:\\A\\VERY\\LONG\\NAME.RTF"); });
    EXPECT_FALSE(vm_open_file_dialog(&ofn)) << "a name that does not fit is no choice";
    EXPECT_STREQ(file, "C:\\DOCS\\A.RTF");
}

} // namespace
} // namespace kw::test
