/*
 * Turns DOS names into host paths through a table of mapped drives and one current folder. A name
 * is split into a drive and plain components, with relative parts and dots worked out on the text
 * alone. From these come two results: an upper-case DOS path, and a host path found by matching
 * one folder level at a time against the disk without regard to case. Failures come back as DOS
 * error codes in the result.
 */
#include <dirent.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "win16/kernel/files.h"
#include "win16/kernel/strings.h"
#include "win16/layer.h"

namespace win16::ext {
namespace {

struct PathConfig {
    std::array<std::string, 26> drives;
    char currentDrive = 'C';
    // Belongs to currentDrive alone; other drives have no remembered folder.
    std::vector<std::string> currentDir; // components, as given
};

PathConfig& config() {
    static PathConfig c;
    return c;
}

ResetHook resetPaths(ResetOrder::Kernel, [] { config() = PathConfig{}; });

bool ValidComponent(const std::string& c) {
    for (unsigned char ch : c)
        if (ch < 0x20 || std::strchr("<>|\"*?:", ch)) return false;
    return true;
}

// The entry of `folder` that matches `name` without regard to case; an exact match wins, then
// the first in name order, so the answer does not depend on the host's directory order.
std::string ResolveEntry(const std::string& folder, const std::string& name) {
    // DOS names are in code page 1252 and host names in UTF-8, so the name is converted for the
    // exact test and each entry is converted back for the folded one.
    std::string exact = Cp1252ToUtf8(name);
    DIR* d = opendir(folder.c_str());
    // An unreadable or absent folder gives the name as spelled, which lets a path to something not
    // yet created be formed.
    if (!d) return exact;
    std::string best;
    bool found = false;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == exact) {
            closedir(d);
            return exact;
        }
        if (FoldEqual(Utf8ToCp1252(entry), name) && (!found || entry < best)) {
            best = entry;
            found = true;
        }
    }
    closedir(d);
    return found ? best : exact;
}

// Splits a DOS folder or file name into drive and components; false on a bad path.
bool Split(std::string_view name, char& drive, std::vector<std::string>& comps) {
    std::string s(name);
    for (char& c : s)
        if (c == '/') c = '\\';
    drive = config().currentDrive;
    size_t pos = 0;
    if (s.size() >= 2 && s[1] == ':') {
        char letter = static_cast<char>(FoldChar(static_cast<unsigned char>(s[0])));
        if (letter < 'A' || letter > 'Z') return false;
        drive = letter;
        pos = 2;
    }
    // A leading backslash starts at the root. Otherwise the current folder is the base, but just
    // on the current drive: with C current, "D:X" means D:\X.
    if (pos < s.size() && s[pos] == '\\') {
        comps.clear();
    } else if (drive == config().currentDrive) {
        comps = config().currentDir;
    } else {
        comps.clear();
    }
    // The bound includes s.size() so that a last component is handled; a trailing backslash yields
    // an empty one, which is skipped.
    while (pos <= s.size()) {
        size_t end = s.find('\\', pos);
        if (end == std::string::npos) end = s.size();
        std::string c = s.substr(pos, end - pos);
        pos = end + 1;
        if (c.empty() || c == ".") continue;
        if (c == "..") {
            // Climbing above the root is a bad path and is not clamped: in C:\GAMES, "..\DATA"
            // gives DATA, while "..\..\DATA" fails.
            if (comps.empty()) return false;
            comps.pop_back();
            continue;
        }
        if (!ValidComponent(c)) return false;
        comps.push_back(std::move(c));
    }
    return true;
}

} // namespace

void MapDrive(char letter, std::string hostFolder) {
    int i = FoldChar(static_cast<unsigned char>(letter)) - 'A';
    if (i < 0 || i >= 26) return;
    while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();
    // An empty folder marks a drive as unmapped, so mapping a letter to an empty string removes
    // it.
    config().drives[static_cast<size_t>(i)] = std::move(hostFolder);
}

std::string DriveFolder(char letter) {
    int i = FoldChar(static_cast<unsigned char>(letter)) - 'A';
    return i >= 0 && i < 26 ? config().drives[static_cast<size_t>(i)] : std::string();
}

bool SetDosCurrentDirectory(std::string_view dosFolder) {
    char drive;
    std::vector<std::string> comps;
    // The settings change after both checks pass, so a failed call keeps the old folder. The disk
    // is not consulted, and a folder that does not exist is accepted.
    if (!Split(dosFolder, drive, comps) || DriveFolder(drive).empty()) return false;
    config().currentDrive = drive;
    config().currentDir = std::move(comps);
    return true;
}

DosPath MapDosPath(std::string_view name) {
    DosPath r;
    if (name.empty()) {
        r.error = kDosFileNotFound;
        return r;
    }
    // A UNC name (\\SERVER\SHARE) has no drive here; it never falls back to the current one.
    const auto separator = [](char c) { return c == '\\' || c == '/'; };
    if (name.size() >= 2 && separator(name[0]) && separator(name[1])) {
        r.error = kDosPathNotFound;
        return r;
    }
    char drive;
    std::vector<std::string> comps;
    std::string root;
    if (!Split(name, drive, comps) || (root = DriveFolder(drive)).empty()) {
        r.error = kDosPathNotFound;
        return r;
    }
    r.full = std::string(1, drive) + ":\\";
    for (size_t i = 0; i < comps.size(); ++i) {
        if (i) r.full += '\\';
        r.full += FoldKey(comps[i]);
    }
    // Reaching the limit already fails, which leaves room for a closing NUL in a buffer of
    // OFS_MAXPATHNAME characters.
    if (r.full.size() >= OFS_MAXPATHNAME) {
        r.error = kDosPathNotFound;
        r.full.clear();
        return r;
    }
    r.host = root;
    for (const std::string& c : comps) {
        // Each lookup uses the host path built so far, so a folder must be resolved to its real
        // spelling before its contents can be searched.
        const std::string entry = ResolveEntry(r.host, c);
        r.host += '/';
        r.host += entry;
    }
    return r;
}

std::string HostPath(std::string_view dosName) {
    DosPath p = MapDosPath(dosName);
    return p.error ? std::string() : p.host;
}

} // namespace win16::ext
