#pragma once
// The library's own file and picture selection dialogs (one procedure, five templates), the name
// they accept, and the Insert File command's question through the runtime's open-file dialog.
#include <cstdint>

#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t kFileOpenDialog = 1400;
constexpr uint16_t kInsertFileDialog = 300;
constexpr uint16_t kSaveFileDialog = 400;
constexpr uint16_t kInsertPictureDialog = 1200;
constexpr uint16_t kDeleteFileDialog = 1300;
// A second picture layout that the library carries and no routine runs.
constexpr uint16_t kSparePictureDialog = 1900;

// Room of the record's directory: at most 126 characters, so the "\" added after OK and the NUL fit.
constexpr int kFileDirectorySize = 128;
constexpr int kFileDirectoryLongest = kFileDirectorySize - 2;
constexpr int kFileNameSize = 14;

struct RtcFileDialogData {
    char directory[kFileDirectorySize]; // ends in "\" or ":" after OK
    char fileName[kFileNameSize];       // 8.3; on entry the proposed name
    char documentExtensions[4][6];      // ".VLX", ".TXT", ".TXT", ".RTF"
    char pictureExtensions[6][6];       // ".BMP", ".PCX", ".GIF", ".TIF", ".TGA", ".WMF"
    uint16_t format;                    // documents: native, ANSI, OEM, RTF; pictures: BMP ... WMF
    uint16_t saving;                    // the file need not exist
    uint16_t picture;
    uint16_t font; // the dialog's own font of its controls while it is open
};

// The name typed in the name field (no pattern, no folder to enter) against the dialog's folder
// ("C:\DOCS", "C:\") and the format's extension (".RTF"): 1 with the folder (a typed one taking
// precedence; no "\" at its end but at a root) and the 8.3 name (the base cut to eight characters,
// the format's extension added when it has none); 0 when the name is empty or not a DOS name, or
// the folder passes kFileDirectoryLongest characters.
KW_RTC_API int16_t RtcAcceptFileName(const char* typed, const char* directory, const char* extension,
                                     char* directoryOut, char* nameOut);

// 1 after OK with the record's directory and name, 0 after Cancel with the record as it came.
KW_RTC_API int16_t RtcRunFileDialog(win16::HWND owner, uint16_t templateId, RtcFileDialogData* data);
KW_RTC_API int16_t RtcFileOpenDialog(win16::HWND owner, RtcFileDialogData* data);
KW_RTC_API int16_t RtcInsertFileDialog(win16::HWND owner, RtcFileDialogData* data);
KW_RTC_API int16_t RtcSaveFileDialog(win16::HWND owner, RtcFileDialogData* data);
KW_RTC_API int16_t RtcDeleteFileDialog(win16::HWND owner, RtcFileDialogData* data);
KW_RTC_API int16_t RtcInsertPictureDialog(win16::HWND owner, RtcFileDialogData* data);
KW_RTC_API win16::BOOL RtcInsertPictureDlgProc(win16::HWND dialog, win16::UINT msg, win16::WPARAM wParam,
                                               win16::LPARAM lParam);

// The Insert File command: a name through the runtime's open-file dialog into `buffer` (256
// bytes); 0 when none was chosen.
KW_RTC_API int16_t RtcAskFileName(win16::HINSTANCE library, win16::HWND owner, char* buffer);
KW_RTC_API win16::LRESULT RtcFileDlgHook(win16::HWND dialog, win16::UINT msg, win16::WPARAM wParam,
                                         win16::LPARAM lParam);
// The first three characters after the last "." of the path into `buffer` (4 bytes).
KW_RTC_API void RtcFileExtension(const char* path, char* buffer);

extern const win16::ext::DialogTemplate kFileOpenDialogTemplate;
extern const win16::ext::DialogTemplate kInsertFileDialogTemplate;
extern const win16::ext::DialogTemplate kSaveFileDialogTemplate;
extern const win16::ext::DialogTemplate kDeleteFileDialogTemplate;
extern const win16::ext::DialogTemplate kInsertPictureDialogTemplate;
extern const win16::ext::DialogTemplate kSparePictureDialogTemplate;

} // namespace kw::rtc
