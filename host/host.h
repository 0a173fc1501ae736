#pragma once
// The host's two inputs: a document in a small markup or in RTF, put into an engine window
// through its messages, and a script of keys and texts replayed into it.
#include <string>
#include <vector>

#include "win16/win16.h"

namespace kw::host {

// A file's bytes as they are. False with a one-line reason in *error (a folder, a file that
// cannot be read).
bool ReadBytes(const std::string& path, std::string* out, std::string* error);

// A text file in UTF-8 (with or without a byte-order mark) as cp1252: characters the code page
// lacks become '?', bytes that are not UTF-8 stay as the Windows-1252 they are. False with a
// one-line reason in *error (a folder, a file that cannot be read).
bool ReadText(const std::string& path, std::string* out, std::string* error);

// Fills the engine window; false with a one-line reason in *error.
bool LoadDocument(win16::HWND engine, const std::string& markup, std::string* error);

// A document named *.rtf (any case).
bool IsRtfName(const std::string& path);
// Pastes an RTF document into the engine window as the clipboard's RTF would go in; false with a
// one-line reason in *error.
bool LoadRtfDocument(win16::HWND engine, const std::string& rtf, std::string* error);
// Loads the RTF file (a DOS name) as the engine's document; false with a one-line
// reason in *error.
bool LoadRtfFile(win16::HWND engine, const std::string& path, std::string* error);

struct KeyStep {
    enum Kind { Key, Text } kind;
    int vk = 0;
    bool shift = false;
    bool ctrl = false;
    std::string text;
};

// Dispatches every message waiting, as the program's loop does between two inputs.
void PumpMessages();

// A script's lines: "key [shift+][ctrl+]NAME", NAME a key's name (LEFT, PGDN, ENTER ...) or the
// one character its key types without Shift (E, 8, =); "text WORDS" types the words; "#" starts
// a comment. Parses the whole script first, so a bad line stops the run before anything is replayed.
bool ParseKeys(const std::string& script, std::vector<KeyStep>* steps, std::string* error);
void ReplayKeys(win16::HWND engine, const std::vector<KeyStep>& steps);

// A run that is stopped (a signal) or runs out of memory still removes its temporary folder,
// and says why it ended. RemoveOnExit names the folder (nullptr: none); the path must outlive it.
void InstallExitGuards();
void RemoveOnExit(const char* folder);
// mkdtemp of `pattern`, named for removal at once; the pattern must outlive the run.
bool MakeFolderRemovedOnExit(char* pattern);
[[noreturn]] void OutOfMemory();

} // namespace kw::host
