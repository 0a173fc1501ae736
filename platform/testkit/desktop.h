#pragma once
// The per-test fixture: a fresh layer that journals what is drawn, a sandbox folder with drive C:
// (WIN.INI in C:\WINDOWS, C:\TEMP, C:\SPOOL), and a failed test for every leak and misuse left behind.
// The sandbox of a failed test is kept for a look; a passing test's is removed.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "win16/layer.h"
#include "win16/types.h"

namespace kw::test {

class Desktop : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& sandbox() const { return sandbox_; } // host folder of drive C: is sandbox()/C
    // Host path of a DOS name on the sandbox's drives.
    std::string hostPath(const std::string& dosName) const;
    // Writes (making its folders) or reads a whole sandbox file by its DOS name.
    void writeFile(const std::string& dosName, const std::string& bytes) const;
    std::string readFile(const std::string& dosName) const;
    bool fileExists(const std::string& dosName) const;

private:
    std::string sandbox_;
};

// When KW_DUMP_PNG names a folder, writes the top-level window that holds hwnd there as
// <name>.png, so that a drawing can be looked at whether or not the test fails; answers
// whether a picture was written.
bool SnapshotOnRequest(win16::HWND hwnd, const std::string& name);

// The WIN.INI the fixture writes.
extern const char* const kTestWinIni;

// Runs `fn` with misuse expected and answers how many misuse reports it caused; they do not
// fail the test.
template <class F> size_t MisuseIn(F&& fn) {
    bool was = win16::ext::MisuseExpected();
    size_t before = win16::ext::MisuseCount();
    win16::ext::SetMisuseExpected(true);
    std::forward<F>(fn)();
    win16::ext::SetMisuseExpected(was);
    return win16::ext::MisuseCount() - before;
}

} // namespace kw::test
