/*
 * Gives each test a reset layer and a temporary folder mapped as drive C:, and turns what the test
 * leaves behind into failures. SetUp builds the folder before mapping it; TearDown closes windows
 * and modules, then collects reports, then decides whether the folder stays. The file helpers
 * translate DOS names to host paths before touching a file.
 */
#include "testkit/desktop.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "win16/gdi/gdi_ext.h"
#include "win16/kernel/files.h"
#include "win16/kernel/modules.h"
#include "win16/layer.h"
#include "win16/user/window.h"

namespace kw::test {

const char* const kTestWinIni = "[windows]\r\n"
                                "device=Test Printer,KWPRN,LPT1:\r\n"
                                "\r\n"
                                "[intl]\r\n"
                                "iMeasure=1\r\n"
                                "sDecimal=,\r\n"
                                "iDate=1\r\n"
                                "sDate=.\r\n"
                                "sTime=:\r\n";

namespace {

std::string MakeSandbox() {
    // mkdtemp replaces the Xs in place, so pattern ends up holding the real path; an empty result
    // tells SetUp that it failed.
    std::string pattern = (std::filesystem::temp_directory_path() / "kw-sandbox-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return {};
    namespace fs = std::filesystem;
    for (const char* sub : {"C/WINDOWS/SYSTEM", "C/TEMP", "C/SPOOL"})
        fs::create_directories(pattern + "/" + sub);
    // Binary mode keeps the CR LF line ends as written.
    std::ofstream(pattern + "/C/WINDOWS/WIN.INI", std::ios::binary) << kTestWinIni;
    return pattern;
}

} // namespace

void Desktop::SetUp() {
    win16::ext::ResetLayer();
    // Tests read what was drawn from the journals; programs leave them off.
    win16::gdi::SetJournalDefault(true);
    sandbox_ = MakeSandbox();
    ASSERT_FALSE(sandbox_.empty()) << "cannot make a sandbox folder";
    win16::ext::MapDrive('C', sandbox_ + "/C");
}

void Desktop::TearDown() {
    // A failed test leaves pictures of its windows where KW_DUMP_PNG points.
    if (const char* dump = getenv("KW_DUMP_PNG"); dump && *dump && HasFailure()) {
        // Taken before CloseDesktop, while the windows still exist; leaks found further down come
        // too late for a picture.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string prefix = std::string(info->test_suite_name()) + "." + info->name();
        std::filesystem::create_directories(dump);
        win16::ext::SnapshotAllWindows(dump, prefix.c_str());
    }
    win16::ext::CloseDesktop();
    win16::ext::ExitAllModules();
    // Collected after the shutdown, so misuse during it counts too, and before ResetLayer.
    // Failures added here also keep the sandbox.
    for (const auto& what : win16::ext::TakeMisuseReports()) ADD_FAILURE() << "platform misuse: " << what;
    for (const auto& what : win16::ext::CollectLeaks()) ADD_FAILURE() << "leaked: " << what;
    win16::ext::ResetLayer();
    if (sandbox_.empty()) return;
    if (HasFailure()) {
        std::cerr << "sandbox kept: " << sandbox_ << "\n";
    } else {
        // With an error code, a folder that cannot be removed neither throws nor fails the test.
        std::error_code ec;
        std::filesystem::remove_all(sandbox_, ec);
    }
}

bool SnapshotOnRequest(win16::HWND hwnd, const std::string& name) {
    const char* dump = getenv("KW_DUMP_PNG");
    if (!dump || !*dump || !hwnd) return false;
    win16::HWND top = hwnd;
    while (win16::HWND up = win16::GetParent(top)) top = up;
    std::error_code ec;
    std::filesystem::create_directories(dump, ec);
    return win16::ext::SnapshotWindow(top, (std::filesystem::path(dump) / (name + ".png")).string().c_str());
}

std::string Desktop::hostPath(const std::string& dosName) const {
    return win16::ext::HostPath(dosName);
}

void Desktop::writeFile(const std::string& dosName, const std::string& bytes) const {
    std::string path = hostPath(dosName);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec); // folders as needed
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Desktop::readFile(const std::string& dosName) const {
    // A missing file reads as an empty string; fileExists tells it from an empty file.
    std::ifstream in(hostPath(dosName), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool Desktop::fileExists(const std::string& dosName) const {
    std::string p = hostPath(dosName);
    // An empty host path counts as no file.
    return !p.empty() && std::filesystem::exists(p);
}

} // namespace kw::test
