#pragma once
// What the picture-file fuzz targets share: a fresh layer with drive C: on a folder of this
// process, a memory DC with a small bitmap to draw on (journaled or not), and the input written as a file
// there.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "win16/gdi/gdi.h"
#include "win16/kernel/files.h"
#include "win16/layer.h"

namespace kw::fuzz {

struct PictureDevice {
    std::string folder;
    win16::HDC dc = 0;
    win16::HBITMAP bitmap = 0;
    win16::HGDIOBJ old = 0;

    PictureDevice(const char* tag, int width, int height, bool journal) {
        win16::ext::ResetLayer();
        if (!journal) win16::gdi::SetJournalDefault(false);
        folder = (std::filesystem::temp_directory_path() /
                  (std::string("kw-fuzz-") + tag + "-" + std::to_string(getpid())))
                     .string();
        std::filesystem::create_directories(folder);
        win16::ext::MapDrive('C', folder);
        win16::HDC screen = win16::CreateDC("DISPLAY", nullptr, nullptr, nullptr);
        dc = win16::CreateCompatibleDC(screen);
        bitmap = win16::CreateCompatibleBitmap(screen, width, height);
        old = win16::SelectObject(dc, bitmap);
        win16::DeleteDC(screen);
    }
    ~PictureDevice() {
        win16::SelectObject(dc, old);
        win16::DeleteObject(bitmap);
        win16::DeleteDC(dc);
        std::filesystem::remove_all(folder);
    }

    // The input as the file C:\<name>; false when it could not be written.
    bool WriteInput(const char* name, const uint8_t* data, size_t size) const {
        FILE* f = std::fopen((folder + "/" + name).c_str(), "wb");
        if (!f) return false;
        const bool ok = std::fwrite(data, 1, size, f) == size;
        return std::fclose(f) == 0 && ok;
    }
};

inline void Check(bool ok) {
    if (!ok) std::abort();
}

} // namespace kw::fuzz
