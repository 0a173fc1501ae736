/*
 * Lets the user pick a file name, for documents and for pictures, with one dialog procedure for
 * both. The small entry functions set flags in the caller's record and go through
 * RtcRunFileDialog, which loads the extensions, runs the dialog and restores the record unless it
 * ends with 1. Inside, AcceptName is the centre: OK, double clicks, format changes and the first
 * listing when opening lead to it, and it either lists a folder through ListFolder or closes with
 * a name checked by RtcAcceptFileName. State per dialog lives in a map from WM_INITDIALOG to
 * WM_DESTROY. RtcAskFileName stands apart and uses the runtime's common dialog.
 */
#include "richtext/control/dialogs/file_dialogs.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/print/pictures/dib_routines.h"
#include "richtext/store/module_data.h"
#include "runtime/kwvm60w/kwvm.h"

namespace kw::rtc {

using namespace win16;

namespace {

// These numbers match the file dialog lists in dialog_templates.cpp. A format button's distance
// from the first one is the format index.
constexpr int kName = 201, kFiles = 202, kPath = 203, kFolders = 204, kFirstFormat = 205;
constexpr int kFirstPictureFormat = 1201, kPreview = 1207, kShowPreview = 1208, kPictureGroup = 1209;
constexpr int kDocumentFormats = 4, kPictureFormats = 6;
// The four document extensions take strings 53 to 56, so the six for pictures start right after
// them at 57.
constexpr UINT kFirstDocumentExtension = 53, kFirstPictureExtension = 57;
constexpr int kNameLimit = 64;
// DDL_EXCLUSIVE keeps ordinary files out, so this list holds folders and drives alone.
constexpr UINT kFolderList = DDL_EXCLUSIVE | DDL_DRIVES | DDL_DIRECTORY;
constexpr int kMetafileHeaderSize = 22;
// Window properties have to be removed before their window is gone; Destroy goes through this
// list.
const char* const kProperties[] = {"LOPARAM", "HIPARAM", "IMAGE", "METAFILEHEADER", "METAFILE"};

// Characters a DOS name cannot hold, besides the control characters.
constexpr char kNotInNames[] = " \"*+,/:;<=>?[\\]|";

// `data` belongs to the caller. `pattern` is kept because a click on a folder combines it with the
// folder's name.
struct DialogState {
    RtcFileDialogData* data = nullptr;
    std::string pattern; // of the file list, "*.RTF"
};

// References into a map stay valid while other entries come and go, so a handler may hold its
// state while another dialog opens.
std::map<HWND, DialogState>& States() {
    static std::map<HWND, DialogState> states;
    return states;
}

// Null before WM_INITDIALOG has made the entry and after Destroy has erased it.
DialogState* StateOf(HWND dialog) {
    auto it = States().find(dialog);
    return it == States().end() ? nullptr : &it->second;
}

// A format number beyond the list falls back to the first extension. The texts are used with their
// leading dot, as in "*" + ".RTF".
const char* FormatExtension(const RtcFileDialogData* data) {
    if (data->picture) return data->pictureExtensions[data->format < kPictureFormats ? data->format : 0];
    return data->documentExtensions[data->format < kDocumentFormats ? data->format : 0];
}

bool HasWildcard(const std::string& text) {
    return text.find_first_of("*?") != std::string::npos;
}

std::string ItemText(HWND dialog, int id) {
    char text[kFileDirectorySize + 16] = {};
    GetDlgItemText(dialog, id, text, sizeof text);
    return text;
}

// In 16-bit EM_SETSEL the low word of lParam is the start and the high word the end; 0x7FFF lies
// past any text the field takes, so everything is selected.
void SelectName(HWND dialog) {
    const HWND name = GetDlgItem(dialog, kName);
    SetFocus(name);
    SendMessage(name, EM_SETSEL, 0, MAKELPARAM(0, 0x7FFF));
}

// Measured without the closing "\\", for which RtcRunFileDialog still needs a place.
bool FitsDirectory(const std::string& directory) {
    return directory.size() <= static_cast<size_t>(kFileDirectoryLongest);
}

// The folder `typed` ("SUB\", "..\X", "\TOP", "D:\") names from `current`, with "." and ".."
// taken out; no "\" at its end but at a root.
std::string JoinFolder(const std::string& current, const std::string& typed) {
    // A drive in `typed` replaces the current folder altogether. "\TOP" keeps just the drive, so
    // from "C:\DOCS" it gives "C:\TOP".
    std::string joined = current;
    if (typed.size() >= 2 && typed[1] == ':') {
        joined = typed;
    } else if (!typed.empty() && typed[0] == '\\') {
        joined = (current.size() >= 2 && current[1] == ':' ? current.substr(0, 2) : std::string()) + typed;
    } else if (!typed.empty()) {
        if (!joined.empty() && joined.back() != '\\' && joined.back() != ':') joined += '\\';
        joined += typed;
    }
    size_t at = joined.size() >= 2 && joined[1] == ':' ? 2 : 0;
    std::string out = joined.substr(0, at);
    const bool rooted = at < joined.size() && joined[at] == '\\';
    if (rooted) {
        out += '\\';
        ++at;
    }
    std::vector<std::string> parts;
    // Running up to and including the size lets the last part, which has no "\\" after it, be
    // taken. "C:\DOCS" with "..\X" yields the parts DOCS, "..", X and ends as "C:\X".
    while (at <= joined.size()) {
        const size_t end = std::min(joined.find('\\', at), joined.size());
        const std::string part = joined.substr(at, end - at);
        if (part == "..") {
            // Above a root ".." has nowhere to go and is dropped. In a path without a root it is
            // kept: "SUB" with "..\.." becomes "..".
            if (!parts.empty() && parts.back() != "..") parts.pop_back();
            else if (!rooted) parts.push_back(part);
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
    return out;
}

// A drive only as the folder's first two characters ("C:"), no wildcard, no control character.
bool IsDosFolder(const std::string& folder) {
    // An empty folder passes. Setting bit 0x20 turns a capital drive letter into a small one, so
    // "C:" and "c:" are alike, while "1:" or a second colon further on is refused.
    for (size_t i = 0; i < folder.size(); ++i) {
        const auto c = static_cast<unsigned char>(folder[i]);
        if (c < 0x20 || c == '*' || c == '?') return false;
        const char drive = static_cast<char>(folder[0] | 0x20);
        if (c == ':' && (i != 1 || drive < 'a' || drive > 'z')) return false;
    }
    return true;
}

// The caller must have checked the length with FitsDirectory. Clearing the field first supplies
// the closing NUL.
void StoreDirectory(RtcFileDialogData* data, const std::string& directory) {
    std::memset(data->directory, 0, sizeof data->directory);
    std::memcpy(data->directory, directory.data(), directory.size());
}

// NoFolder still allows the text to be a file name; TooLong does not, and AcceptName refuses it at
// once.
enum class Listing { Listed, NoFolder, TooLong };

// Lists the folders of `search` ("C:\DOCS\*.RTF", "SUB\*.RTF", "*.TXT") and its files by the
// pattern the listing leaves. Nothing changes when the search names no folder, or one whose path
// is longer than the record can hold.
Listing ListFolder(HWND dialog, DialogState& s, const std::string& search) {
    const std::string before = ItemText(dialog, kPath);
    // DlgDirList writes into its argument: it strips the path and leaves the file pattern, so it
    // needs a writable copy.
    char buffer[kFileDirectorySize + 16] = {};
    if (search.size() >= sizeof buffer) return Listing::NoFolder;
    std::memcpy(buffer, search.data(), search.size());
    if (!DlgDirList(dialog, buffer, kFolders, kPath, kFolderList)) return Listing::NoFolder;
    const std::string folder = ItemText(dialog, kPath);
    // By now the listing has already moved to the new folder, so the old one is listed again to
    // bring the path field and folder list back.
    if (!FitsDirectory(folder)) {
        char back[kFileDirectorySize + 16] = {};
        std::memcpy(back, before.data(), std::min(before.size(), sizeof back - 1));
        if (!before.empty()) DlgDirList(dialog, back, kFolders, kPath, kFolderList);
        return Listing::TooLong;
    }
    std::string pattern = buffer;
    if (!HasWildcard(pattern)) pattern = std::string("*") + FormatExtension(s.data);
    s.pattern = pattern;
    // A second pass for the files in the folder just entered. The path control is 0, so the path
    // text stays as the first pass left it.
    char files[32] = {};
    std::memcpy(files, pattern.data(), std::min(pattern.size(), sizeof files - 1));
    DlgDirList(dialog, files, kFiles, 0, 0);
    SetDlgItemText(dialog, kName, s.pattern.c_str());
    // The record follows each listing at once; after Cancel, RtcRunFileDialog puts the caller's
    // directory back.
    StoreDirectory(s.data, folder);
    return Listing::Listed;
}

void RefuseName(HWND dialog) {
    MessageBeep(0);
    SelectName(dialog);
}

// OF_EXIST opens the file and closes it again, so there is no handle to release. A "\\" is added
// except after a root or a bare drive.
bool FileExists(const char* directory, const char* name) {
    std::string path = directory;
    if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
    path += name;
    OFSTRUCT of{};
    return OpenFile(path.c_str(), &of, OF_EXIST) != HFILE_ERROR;
}

// OK, a double click in a list, and the start: a folder or pattern is listed, a name closes the
// dialog when it may.
void AcceptName(HWND dialog, DialogState& s) {
    const std::string typed = ItemText(dialog, kName);
    const bool pattern = HasWildcard(typed);
    // Refused before anything is entered: as a folder its path would leave no room for the "\\"
    // after it, and as a name its path would pass what DOS opens.
    const size_t cut = typed.find_last_of("\\:");
    // Without a wildcard the whole text may still be a folder, so it is measured as one. With a
    // wildcard just the part up to the last "\\" or ":" counts: "SUB\" from "SUB\*.RTF".
    const std::string folderPart = !pattern ? typed : cut == std::string::npos ? std::string() : typed.substr(0, cut + 1);
    if (!FitsDirectory(JoinFolder(ItemText(dialog, kPath), folderPart))) {
        RefuseName(dialog);
        return;
    }
    if (pattern) {
        if (ListFolder(dialog, s, typed) != Listing::Listed) RefuseName(dialog);
        return;
    }
    // A folder lists all its files of the format.
    const bool endsFolder = !typed.empty() && (typed.back() == '\\' || typed.back() == ':');
    // A text is tried as a folder before it is taken for a file: "DOCS" is listed as "DOCS\*.RTF"
    // and "D:" as "D:*.RTF". If there is no such folder, it goes on as a name. An empty text skips
    // this and is refused below.
    if (!typed.empty()) {
        const Listing listing =
            ListFolder(dialog, s, typed + (endsFolder ? "*" : "\\*") + FormatExtension(s.data));
        if (listing == Listing::TooLong) RefuseName(dialog);
        if (listing != Listing::NoFolder) return;
    }
    char directory[kFileDirectorySize] = {}, name[kFileNameSize] = {};
    if (!RtcAcceptFileName(typed.c_str(), ItemText(dialog, kPath).c_str(), FormatExtension(s.data), directory,
                           name)) {
        RefuseName(dialog);
        return;
    }
    SetDlgItemText(dialog, kName, name);
    // For opening, a missing file keeps the dialog up with the name selected for correction. When
    // saving, the name may be new.
    if (!s.data->saving && !FileExists(directory, name)) {
        SelectName(dialog);
        return;
    }
    // Both parts must be in the record before EndDialog, since the caller reads them from there.
    std::memcpy(s.data->directory, directory, sizeof directory);
    std::memcpy(s.data->fileName, name, sizeof name);
    EndDialog(dialog, 1);
}

// Setting the property to 0 keeps a later call from freeing the same image twice.
void FreePreview(HWND dialog) {
    if (const auto image = static_cast<HGLOBAL>(GetProp(dialog, "IMAGE"))) GlobalFree(image);
    SetProp(dialog, "IMAGE", 0);
}

void DrawPreview(HWND dialog) {
    const HWND frame = GetDlgItem(dialog, kPreview);
    // The document dialogs have no preview frame and leave here.
    if (!frame) return;
    RECT r{};
    GetClientRect(frame, &r);
    // One unit less on each side spares the frame's border.
    InflateRect(&r, -1, -1);
    const HDC dc = GetDC(frame);
    const auto image = static_cast<HGLOBAL>(GetProp(dialog, "IMAGE"));
    BITMAPINFOHEADER header{};
    if (IsDlgButtonChecked(dialog, kShowPreview) && image && GetDibInfo(image, &header)) {
        // The old palette is selected back before the new one is deleted, because an object still
        // selected in a device context must not be deleted. The picture is stretched to the frame
        // without regard to its proportions.
        const HPALETTE palette = DibPaletteFromHandle(image);
        const HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : 0;
        if (palette) RealizePalette(dc);
        SetStretchBltMode(dc, COLORONCOLOR);
        DrawDibStretched(dc, r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1, image, 0, 0,
                         static_cast<int>(header.biWidth), static_cast<int>(header.biHeight), SRCCOPY);
        if (palette) {
            SelectPalette(dc, old, FALSE);
            DeleteObject(palette);
        }
    } else {
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
    }
    ReleaseDC(frame, dc);
}

// The chosen file as a BMP into "IMAGE"; a pattern, another format or a damaged file leaves none.
void LoadPreview(HWND dialog) {
    // The old image is freed first, so a file that cannot be shown leaves an empty preview and not
    // the previous picture. The property owns the new one until FreePreview.
    const HCURSOR cursor = SetCursor(LoadCursor(0, IDC_WAIT));
    FreePreview(dialog);
    const std::string name = ItemText(dialog, kName);
    if (!HasWildcard(name) && !name.empty()) {
        std::string path = ItemText(dialog, kPath);
        if (!path.empty() && path.back() != '\\' && path.back() != ':') path += '\\';
        path += name;
        SetProp(dialog, "IMAGE", ReadDibFile(path.c_str()));
    }
    SetCursor(cursor);
}

void ChooseFormat(HWND dialog, DialogState& s, int index) {
    const int first = s.data->picture ? kFirstPictureFormat : kFirstFormat;
    const int count = s.data->picture ? kPictureFormats : kDocumentFormats;
    CheckRadioButton(dialog, first, first + count - 1, first + index);
    s.data->format = static_cast<uint16_t>(index);
    // Writing a pattern and accepting it is what refills the file list for the new format; a name
    // typed before is lost. AcceptName leaves the field unselected after a listing, hence the call
    // after it.
    SetDlgItemText(dialog, kName, (std::string("*") + FormatExtension(s.data)).c_str());
    AcceptName(dialog, s);
    SelectName(dialog);
}

void InitDialog(HWND dialog, RtcFileDialogData* data) {
    // The state and its record must be in place before the field writes below, since these send
    // EN_CHANGE back into the procedure.
    DialogState& s = States()[dialog];
    s.data = data;
    RtcSetDialogRecord(dialog, data);
    SetProp(dialog, "IMAGE", 0);
    SetProp(dialog, "METAFILEHEADER", data->picture ? LocalAlloc(LMEM_ZEROINIT, kMetafileHeaderSize) : 0);
    SetProp(dialog, "METAFILE", 0);
    data->font = RtcSetDialogControlFont(dialog);
    if (data->picture) {
        // Clears the rectangle the preview frame shares with the format buttons.
        ShowWindow(GetDlgItem(dialog, kPictureGroup), SW_HIDE);
        for (int i = 0; i < kPictureFormats; ++i) ShowWindow(GetDlgItem(dialog, kFirstPictureFormat + i), SW_HIDE);
    } else {
        CheckRadioButton(dialog, kFirstFormat, kFirstFormat + kDocumentFormats - 1,
                         kFirstFormat + (data->format < kDocumentFormats ? data->format : 0));
    }
    RtcCentreDialog(GetParent(dialog), dialog);
    // Limits typing only; texts set by the program may be longer.
    SendDlgItemMessage(dialog, kName, EM_LIMITTEXT, kNameLimit, 0);
    const std::string directory(data->directory, strnlen(data->directory, sizeof data->directory));
    // A proposed name's own extension decides what is listed: "A.TXT" shows "*.TXT", while "A"
    // becomes "A.RTF" when ".RTF" is the format's extension. The directory is joined to the
    // pattern as it stands, so it must be empty or end in "\\" or ":".
    if (data->saving) {
        std::string proposed(data->fileName, strnlen(data->fileName, sizeof data->fileName));
        const size_t dot = proposed.find('.');
        const std::string extension = dot == std::string::npos ? FormatExtension(data) : proposed.substr(dot);
        if (!proposed.empty() && dot == std::string::npos) proposed += FormatExtension(data);
        // When the stored folder cannot be listed, the current one is. The proposed name is
        // written afterwards, because a listing puts its pattern into the name field.
        if (ListFolder(dialog, s, directory + "*" + extension) != Listing::Listed)
            ListFolder(dialog, s, "*" + extension);
        SetDlgItemText(dialog, kName, proposed.c_str());
    } else {
        SetDlgItemText(dialog, kName, (directory + "*" + FormatExtension(data)).c_str());
        AcceptName(dialog, s);
    }
}

BOOL Command(HWND dialog, DialogState& s, WPARAM id, WORD code) {
    switch (id) {
    // OK is available just while the name field holds something.
    case kName:
        if (code == EN_CHANGE)
            EnableWindow(GetDlgItem(dialog, IDOK), GetWindowTextLength(GetDlgItem(dialog, kName)) > 0);
        return TRUE;
    // The first click of a double click has already brought the name into the field, so AcceptName
    // finds it there. Text is copied to the record at once and undone by Cancel.
    case kFiles:
        if (code == LBN_SELCHANGE) {
            char name[kFileNameSize] = {};
            DlgDirSelectEx(dialog, name, sizeof name, kFiles);
            std::memcpy(s.data->fileName, name, sizeof name);
            SetDlgItemText(dialog, kName, name);
            if (s.data->picture && IsDlgButtonChecked(dialog, kShowPreview)) {
                LoadPreview(dialog);
                DrawPreview(dialog);
            }
        } else if (code == LBN_DBLCLK) {
            AcceptName(dialog, s);
        }
        return TRUE;
    case kFolders:
        if (code == LBN_SELCHANGE) {
            char folder[kFileDirectorySize] = {};
            // A folder comes back as "SUB\" and a drive as "D:", so the last pattern can follow
            // directly: "SUB\*.RTF".
            DlgDirSelectEx(dialog, folder, sizeof folder, kFolders);
            SetDlgItemText(dialog, kName, (std::string(folder) + s.pattern).c_str());
        } else if (code == LBN_DBLCLK) {
            AcceptName(dialog, s);
        }
        return TRUE;
    case IDOK:
        AcceptName(dialog, s);
        return TRUE;
    case IDCANCEL:
        EndDialog(dialog, 0);
        return TRUE;
    case kShowPreview:
        // The box has changed its own tick by now. When it is cleared the image is kept, but
        // DrawPreview paints grey.
        if (IsDlgButtonChecked(dialog, kShowPreview)) LoadPreview(dialog);
        DrawPreview(dialog);
        return TRUE;
    default:
        break;
    }
    // The picture flag decides which range of buttons counts as formats.
    if (!s.data->picture && id >= kFirstFormat && id < kFirstFormat + kDocumentFormats) {
        ChooseFormat(dialog, s, static_cast<int>(id) - kFirstFormat);
        return TRUE;
    }
    if (s.data->picture && id >= kFirstPictureFormat && id < kFirstPictureFormat + kPictureFormats) {
        ChooseFormat(dialog, s, static_cast<int>(id) - kFirstPictureFormat);
        return TRUE;
    }
    return FALSE;
}

// The image and header are freed while their properties can still be read, then the properties go.
// Erasing the state comes last and ends the reference the procedure holds, so it must not be used
// afterwards.
void Destroy(HWND dialog, RtcFileDialogData* data) {
    if (data && data->font) DeleteObject(data->font);
    if (data) data->font = 0;
    FreePreview(dialog);
    if (const auto header = static_cast<HLOCAL>(GetProp(dialog, "METAFILEHEADER"))) LocalFree(header);
    for (const char* name : kProperties) RemoveProp(dialog, name);
    RtcRemoveDialogRecord(dialog);
    States().erase(dialog);
}

} // namespace

int16_t RtcAcceptFileName(const char* typed, const char* directory, const char* extension, char* directoryOut,
                          char* nameOut) {
    // With "C:\DOCS" and ".RTF", the text " sub\letter.text" gives the folder "C:\DOCS\sub" and
    // the name "letter.tex". Both outputs stay untouched when the result is 0; they need room for
    // kFileDirectorySize and kFileNameSize bytes.
    if (!typed || !directoryOut || !nameOut) return 0;
    std::string text = typed;
    const size_t start = text.find_first_not_of(' '), end = text.find_last_not_of(' ');
    text = start == std::string::npos ? std::string() : text.substr(start, end - start + 1);
    const size_t cut = text.find_last_of("\\:");
    const std::string folderPart = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    const std::string namePart = cut == std::string::npos ? text : text.substr(cut + 1);

    // Splits at the first dot, so a second one lands in the suffix and is refused below: "A.B.C"
    // fails. "A" and "A." both take the given extension.
    const size_t dot = namePart.find('.');
    std::string base = namePart.substr(0, dot);
    std::string suffix = dot == std::string::npos ? std::string() : namePart.substr(dot + 1);
    if (suffix.empty()) {
        const char* given = extension && extension[0] == '.' ? extension + 1 : "";
        suffix = given;
    }
    if (base.empty()) return 0;
    for (const std::string* part : {&base, &suffix})
        for (const char c : *part)
            if (static_cast<unsigned char>(c) < 0x20 || c == '.' || std::strchr(kNotInNames, c)) return 0;
    // Cut to DOS lengths after the character test, so a forbidden character in the dropped part
    // still refuses the name. At most 8 + 1 + 3 = 12 characters remain.
    if (base.size() > 8) base.resize(8);
    if (suffix.size() > 3) suffix.resize(3);

    const std::string current = directory ? directory : "";
    if (!IsDosFolder(current) || !IsDosFolder(folderPart)) return 0;
    const std::string folder = JoinFolder(current, folderPart);
    if (!FitsDirectory(folder)) return 0;

    std::memset(directoryOut, 0, kFileDirectorySize);
    std::memcpy(directoryOut, folder.data(), folder.size());
    const std::string name = suffix.empty() ? base : base + "." + suffix;
    std::memset(nameOut, 0, kFileNameSize);
    std::memcpy(nameOut, name.data(), name.size());
    return 1;
}

// Serves the document dialogs as well as the picture one; the record's `picture` flag tells them
// apart.
BOOL RtcInsertPictureDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        InitDialog(dialog, reinterpret_cast<RtcFileDialogData*>(lParam));
        return TRUE;
    }
    DialogState* s = StateOf(dialog);
    if (!s) return FALSE;
    // A disabled edit field, such as the path, is painted grey; one that can be typed in keeps its
    // normal colours.
    if (msg == WM_CTLCOLOR && HIWORD(lParam) == CTLCOLOR_EDIT && !IsWindowEnabled(static_cast<HWND>(LOWORD(lParam)))) {
        BOOL result = FALSE;
        RtcGreyDialogMessage(dialog, msg, wParam, lParam, 1u << CTLCOLOR_EDIT, &result);
        return result;
    }
    BOOL result = FALSE;
    if (RtcGreyDialogMessage(dialog, msg, wParam, lParam, kGreyStaticsAndButtons, &result)) return result;
    switch (msg) {
    case WM_COMMAND:
        return Command(dialog, *s, wParam, HIWORD(lParam));
    case WM_PAINT:
        if (s->data->picture) {
            PAINTSTRUCT ps{};
            // The empty pair marks the window as painted; without it WM_PAINT would come again and
            // again. The preview is drawn afterwards on its own frame.
            BeginPaint(dialog, &ps);
            EndPaint(dialog, &ps);
            DrawPreview(dialog);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY:
        Destroy(dialog, s->data);
        return FALSE;
    default:
        return FALSE;
    }
}

int16_t RtcRunFileDialog(HWND owner, uint16_t templateId, RtcFileDialogData* data) {
    if (!data) return 0;
    // Taken before the extensions are loaded, so after a cancelled or failed dialog the record is
    // exactly what came in.
    const RtcFileDialogData kept = *data;
    const HINSTANCE library = EngineModule().hInstance;
    for (int i = 0; i < kDocumentFormats; ++i)
        LoadString(library, kFirstDocumentExtension + i, data->documentExtensions[i], sizeof data->documentExtensions[i]);
    for (int i = 0; i < kPictureFormats; ++i)
        LoadString(library, kFirstPictureExtension + i, data->pictureExtensions[i], sizeof data->pictureExtensions[i]);
    const int16_t result = RtcRunDialog(owner, templateId, reinterpret_cast<DLGPROC>(&RtcInsertPictureDlgProc), data);
    if (result == 1) {
        // "C:\DOCS" becomes "C:\DOCS\", ready to have a name or pattern joined to it. The length
        // test keeps the last byte for the NUL.
        const size_t length = strnlen(data->directory, sizeof data->directory);
        if (length > 0 && length + 1 < sizeof data->directory && data->directory[length - 1] != ':' &&
            data->directory[length - 1] != '\\')
            data->directory[length] = '\\';
    } else {
        *data = kept;
    }
    // An error from the dialog counts as Cancel.
    return result == 1 ? 1 : 0;
}

// Leaves `picture` as the caller set it, so a record for documents must arrive with 0 there.
int16_t RtcFileOpenDialog(HWND owner, RtcFileDialogData* data) {
    if (!data) return 0;
    data->saving = 0;
    return RtcRunFileDialog(owner, kFileOpenDialog, data);
}

int16_t RtcInsertFileDialog(HWND owner, RtcFileDialogData* data) {
    if (!data) return 0;
    data->saving = 0;
    return RtcRunFileDialog(owner, kInsertFileDialog, data);
}

// With `saving` set, the dialog proposes the record's file name and accepts one that does not
// exist yet.
int16_t RtcSaveFileDialog(HWND owner, RtcFileDialogData* data) {
    if (!data) return 0;
    data->saving = 1;
    return RtcRunFileDialog(owner, kSaveFileDialog, data);
}

int16_t RtcDeleteFileDialog(HWND owner, RtcFileDialogData* data) {
    if (!data) return 0;
    data->saving = 0;
    return RtcRunFileDialog(owner, kDeleteFileDialog, data);
}

int16_t RtcInsertPictureDialog(HWND owner, RtcFileDialogData* data) {
    if (!data) return 0;
    data->saving = 0;
    // Set before the snapshot in RtcRunFileDialog, so it stays set after Cancel too.
    data->picture = 1;
    return RtcRunFileDialog(owner, kInsertPictureDialog, data);
}

// The Insert File command asks through the runtime's common dialog, with a hook of its own.
namespace {
constexpr UINT kStringTitle = 520, kStringFilter = 521;
constexpr DWORD kAskFlags = 0x0420; // the hook, and 0x0400
constexpr size_t kAskNameSize = 256;
} // namespace

// Returning 0 leaves the messages to the dialog's own handling.
LRESULT RtcFileDlgHook(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_INITDIALOG) vm_dialog_init(dialog);
    return 0;
}

// Takes up to three characters after the last dot, "TEX" from "LETTER.TEXT", so `buffer` needs 4
// bytes. A null path or one without a dot gives an empty text.
void RtcFileExtension(const char* path, char* buffer) {
    buffer[0] = 0;
    const char* dot = path ? std::strrchr(path, '.') : nullptr;
    if (!dot) return;
    std::strncpy(buffer, dot + 1, 3);
    buffer[3] = 0;
}

int16_t RtcAskFileName(HINSTANCE library, HWND owner, char* buffer) {
    char filter[128] = {}, title[64] = {};
    LoadString(library, kStringFilter, filter, sizeof filter);
    LoadString(library, kStringTitle, title, sizeof title);
    // The filter's parts are separated, and the list ended, by NULs.
    for (char* p = filter; *p; ++p)
        if (*p == '\t') *p = 0;
    // The starting text is a pattern, and the chosen path replaces it in the same buffer.
    char file[kAskNameSize] = "*.rtf", fileTitle[kAskNameSize] = {};
    OPENFILENAME ofn{};
    ofn.lStructSize = 72;
    ofn.hwndOwner = owner;
    ofn.hInstance = library;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 0;
    ofn.lpstrFile = file;
    ofn.nMaxFile = kAskNameSize;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = kAskNameSize;
    ofn.lpstrInitialDir = "*.rtf";
    ofn.lpstrTitle = title;
    ofn.Flags = kAskFlags;
    ofn.nFileExtension = 3;
    ofn.lpstrDefExt = "rtf";
    ofn.lpfnHook = reinterpret_cast<void*>(RtcFileDlgHook);
    // When no file is chosen the caller's buffer is left alone. Otherwise 256 bytes are copied,
    // whatever the length of the path, so it must be that large.
    if (!vm_open_file_dialog(&ofn)) return 0;
    std::memcpy(buffer, file, kAskNameSize);
    return 1;
}

} // namespace kw::rtc
