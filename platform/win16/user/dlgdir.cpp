// Directory lists: a list box filled from a DOS folder of the sandbox, and the choice read back.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "win16/kernel/files.h"
#include "win16/kernel/strings.h"
#include "win16/user/dialog.h"
#include "win16/user/lists.h"
#include "win16/user/window.h"

namespace win16 {
namespace {

// Fills a dialog's list box with the files, folders and drives of a DOS folder, and turns the
// selected entry back into a path. DlgDirList splits the caller's path into folder and pattern,
// makes that folder the current directory and lists what it maps to on the host. The bracketed
// forms it inserts, "[DOCS]" and "[-c-]", are what DlgDirSelectEx goes by to tell folders and
// drives from files, so the two must change together. No state is kept here between calls: it
// lives in the list box and in the current directory.
constexpr int kDirSelectSize = 128;

std::string Upper(std::string s) {
    for (char& c : s) c = AnsiUpper(c);
    return s;
}

std::string Lower(std::string s) {
    for (char& c : s) c = AnsiLower(c);
    return s;
}

bool HasWildcard(const std::string& s) {
    return s.find_first_of("*?") != std::string::npos;
}

// One part of a DOS pattern: '?' any one character (or none at the end), '*' the rest.
bool MatchPart(const std::string& pat, const std::string& name) {
    size_t i = 0;
    for (; i < pat.size(); ++i) {
        if (pat[i] == '*') return true;
        // The name has run out: "A?" still matches "A", while "AB" does not.
        if (i >= name.size()) return pat[i] == '?';
        if (pat[i] != '?' && pat[i] != name[i]) return false;
    }
    // The pattern has run out, so the name must have too: "AB" does not match "ABC".
    return i >= name.size();
}

// Base and extension are matched separately, split at the last dot, and case counts, so DlgDirList
// upper-cases both sides first. "*.*" also takes "README", since '*' matches an empty extension. A
// pattern without a dot, such as "*", takes "README" but not "README.TXT".
bool Matches(const std::string& pattern, const std::string& name) {
    auto split = [](const std::string& s, std::string& base, std::string& ext) {
        size_t dot = s.rfind('.');
        base = dot == std::string::npos ? s : s.substr(0, dot);
        ext = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    };
    std::string pb, pe, nb, ne;
    split(pattern, pb, pe);
    split(name, nb, ne);
    if (pattern.find('.') == std::string::npos) return MatchPart(pb, nb) && ne.empty();
    return MatchPart(pb, nb) && MatchPart(pe, ne);
}

// The current directory, "C:\" or "C:\DOCS", from what a bare name maps to.
std::string CurrentFolder() {
    ext::DosPath probe = ext::MapDosPath("X");
    if (probe.error || probe.full.size() < 4) return "C:\\";
    // Takes off the "\X" of the probe: "C:\DOCS\X" gives "C:\DOCS", while "C:\X" gives "C:", which
    // needs its backslash back to mean the root.
    std::string dir = probe.full.substr(0, probe.full.size() - 2);
    return dir.size() == 2 ? dir + "\\" : dir;
}

std::string SelectedText(HWND list) {
    LRESULT cur = SendMessage(list, LB_GETCURSEL, 0, 0);
    if (cur < 0) return {};
    LRESULT len = SendMessage(list, LB_GETTEXTLEN, static_cast<WPARAM>(cur), 0);
    if (len < 0) return {};
    // One byte more than the length, for the NUL that LB_GETTEXT writes; the resize below drops it
    // again.
    std::string text(static_cast<size_t>(len) + 1, '\0');
    LRESULT got =
        SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(cur), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got < 0 ? 0 : std::min(static_cast<size_t>(got), static_cast<size_t>(len)));
    return text;
}

} // namespace

// Answers 0 on failure and 1 on success. The current directory changes before the folder is read
// and the list box is looked up, so a 0 from those later steps leaves the new directory in force.
int DlgDirList(HWND hDlg, char* pathSpec, int idListBox, int idStaticPath, UINT fileType) {
    if (!IsWindow(hDlg)) return 0;
    std::string spec = pathSpec ? pathSpec : "";
    size_t cut = spec.find_last_of("\\/:");
    // The separator stays with the folder: "C:\DOCS\*.TXT" splits into "C:\DOCS\" and "*.TXT", and
    // "C:*.TXT" into "C:" and "*.TXT".
    std::string folder = cut == std::string::npos ? std::string() : spec.substr(0, cut + 1);
    std::string pattern = cut == std::string::npos ? spec : spec.substr(cut + 1);
    if (!pattern.empty() && !HasWildcard(pattern)) {
        // A folder named without a pattern lists all of it.
        ext::DosPath whole = ext::MapDosPath(spec);
        std::error_code ec;
        if (!whole.error && std::filesystem::is_directory(whole.host, ec)) {
            folder = spec + "\\";
            pattern.clear();
        }
    }
    if (pattern.empty()) pattern = "*.*";
    if (!folder.empty()) {
        std::string dir = folder;
        // Drops the trailing separator, "C:\DOCS\" to "C:\DOCS", but keeps it for the roots "\"
        // and "C:\", where it is the path itself.
        if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/') && dir[dir.size() - 2] != ':')
            dir.pop_back();
        if (!ext::SetDosCurrentDirectory(dir)) return 0;
    }
    std::string current = CurrentFolder();
    ext::DosPath where = ext::MapDosPath(current);
    if (where.error) return 0;

    std::vector<std::string> files, dirs;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(where.host, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = Upper(it->path().filename().string());
        // An error on one entry is kept apart from `ec`, so it does not end the walk; that entry
        // counts as a file.
        std::error_code kindError;
        if (it->is_directory(kindError))
            dirs.push_back("[" + name + "]");
        else if (Matches(Upper(pattern), name))
            files.push_back(name);
    }
    if (ec) return 0;
    auto byName = [](const std::string& a, const std::string& b) {
        return lstrcmpi(a.c_str(), b.c_str()) < 0;
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(dirs.begin(), dirs.end(), byName);
    // "C:\" is three characters long, so anything longer has a parent. Inserted after the sort to
    // stay first.
    if (current.size() > 3) dirs.insert(dirs.begin(), "[..]");
    std::vector<std::string> drives;
    for (char d = 'a'; d <= 'z'; ++d)
        if (!ext::DriveFolder(static_cast<char>(d - 'a' + 'A')).empty())
            drives.push_back(std::string("[-") + d + "-]");

    if (idListBox) {
        HWND list = GetDlgItem(hDlg, idListBox);
        if (!list) return 0;
        SendMessage(list, LB_RESETCONTENT, 0, 0);
        auto add = [&](const std::vector<std::string>& names) {
            for (const std::string& n : names)
                SendMessage(list, LB_INSERTSTRING, static_cast<WPARAM>(-1),
                            reinterpret_cast<LPARAM>(n.c_str()));
        };
        bool exclusive = (fileType & DDL_EXCLUSIVE) != 0;
        // Files are listed unless DDL_EXCLUSIVE is set without an attribute bit: DDL_EXCLUSIVE
        // with DDL_DRIVES gives the drives alone.
        if (!exclusive || (fileType & (DDL_READONLY | DDL_HIDDEN | DDL_SYSTEM | DDL_ARCHIVE))) add(files);
        if (fileType & DDL_DIRECTORY) add(dirs);
        if (fileType & DDL_DRIVES) add(drives);
        InvalidateRect(list, nullptr, TRUE);
    }
    if (idStaticPath) SetDlgItemText(hDlg, idStaticPath, Lower(current).c_str());
    // The caller is left with the pattern, "C:\DOCS\*.TXT" becoming "*.TXT". The length of the
    // string passed in, plus its NUL, is the only buffer size known here.
    if (pathSpec) ext::CopyBounded(pattern, pathSpec, static_cast<int>(spec.size() + 1));
    return 1;
}

BOOL DlgDirSelectEx(HWND hDlg, char* buffer, int size, int idListBox) {
    // Cleared first, so that a missing list box leaves an empty string behind.
    if (buffer && size > 0) buffer[0] = '\0';
    HWND list = GetDlgItem(hDlg, idListBox);
    if (!list || !buffer || size <= 0) return FALSE;
    std::string text = SelectedText(list);
    BOOL folder = FALSE;
    // Drives are tested before folders because "[-c-]" also fits the folder test. It becomes "c:",
    // and "[DOCS]" becomes "DOCS\", so a pattern can be appended to either and given to
    // DlgDirList.
    if (text.size() >= 5 && text.compare(0, 2, "[-") == 0 && text.compare(text.size() - 2, 2, "-]") == 0) {
        text = text.substr(2, text.size() - 4) + ":";
        folder = TRUE;
    } else if (text.size() >= 2 && text.front() == '[' && text.back() == ']') {
        text = text.substr(1, text.size() - 2) + "\\";
        folder = TRUE;
    }
    ext::CopyBounded(text, buffer, size);
    return folder;
}

BOOL DlgDirSelect(HWND hDlg, char* buffer, int idListBox) {
    return DlgDirSelectEx(hDlg, buffer, kDirSelectSize, idListBox);
}

} // namespace win16
