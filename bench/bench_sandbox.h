#pragma once
// A fresh layer with drive C: in a temporary folder (for swap files), removed afterwards.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "win16/kernel/files.h"
#include "win16/layer.h"

namespace kw::bench {

struct Sandbox {
    std::string root;
    Sandbox() {
        win16::ext::ResetLayer();
        std::string pattern = "/tmp/kw-bench-XXXXXX";
        if (mkdtemp(pattern.data())) {
            root = pattern;
            std::filesystem::create_directories(root + "/C/TEMP");
            win16::ext::MapDrive('C', root + "/C");
        }
    }
    ~Sandbox() {
        win16::ext::ResetLayer();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
};

// The layout measures against the default printer, as a program with one installed does.
struct PrinterProfile {
    explicit PrinterProfile(const Sandbox& sandbox) {
        std::filesystem::create_directories(sandbox.root + "/C/WINDOWS");
        std::ofstream(sandbox.root + "/C/WINDOWS/WIN.INI") << "[windows]\r\ndevice=Test Printer,KWPRN,LPT1:\r\n";
    }
};

} // namespace kw::bench
