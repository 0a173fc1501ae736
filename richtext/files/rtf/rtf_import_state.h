#pragma once
// The state of one engine taking part in an import (the body, the header, the footer): found by
// its engine's EditState while the import runs, gone when it ends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "richtext/engine/typing.h"
#include "richtext/files/rtf/rtf_protocol.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/notify.h"
#include "richtext/store/page_setup.h"

namespace kw::rtc {

struct ImportFont {
    int16_t number;
    int16_t family;
    std::string face;      // at most 31 characters, the entry's closing ";" left out
    int8_t onPrinter = -1; // -1 not looked up yet
};

struct RtfImportState {
    EditState* es = nullptr;
    win16::HWND filter = 0;
    PageSetup ps{};
    win16::HDC printerIC = 0;
    ProgressRecord* progress = nullptr;

    bool hasFontTable = false;
    std::vector<ImportFont> fonts;
    bool hasColourMap = false;
    std::vector<uint8_t> colourMap; // document colour index per RTF colour number
    uint16_t highestColour = 0;

    bool hasInstruction = false;
    std::string instruction; // "{" + the instruction text + "}"
    RtfRunRecord instructionRun{};
    bool hasResult = false;
    bool resultSpilled = false; // a single-line result that came in pieces went in as text
    std::string result;
    RtfRunRecord resultRun{};

    int16_t headerSkip = 0, footerSkip = 0, styleDepth = 0, fieldDepth = 0;
    bool insert = false, rulerChanged = false, pagePending = true, inInstruction = false, inResult = false,
         headerOpen = false, footerOpen = false, ignorable = false, multiLine = false, listText = false,
         dirty = false;

    // Twips: paper width and height, left, top, right and bottom margins.
    int32_t paperWidth = 12240, paperHeight = 15840, left = 1800, top = 1440, right = 1800, bottom = 1440;
    uint8_t nextTabKind = 0;
    int16_t fieldWidth = 0; // printer pixels
    uint16_t savedInsertMode = 0;
    // Runs of text leave the caret unsettled until the next other code or the import's end.
    std::optional<FitContext> unsettled;
    // The runs of text taken since the last other code, put in together before anything else
    // happens to an engine of the import; `holder` is the import's note of the state holding them.
    struct QueuedRun {
        size_t offset;
        uint16_t length, font;
        uint8_t attr, colour;
    };
    std::optional<FitContext> queuedAt;
    std::string queuedText;
    std::vector<QueuedRun> queued;
    RtfImportState** holder = nullptr;
    // The queued runs as a paragraph built at once takes them, kept from paragraph to paragraph.
    std::vector<TextPiece> builtPieces;

    // The font table entries the last runs' formats came to, while the table keeps its count:
    // an import asks for the same few again and again.
    struct FontChoice {
        std::string face;
        int16_t size = 0;
        uint8_t style = 0;
        uint16_t tableCount = 0;
        uint16_t index = 0;
    };
    std::vector<FontChoice> fontChoices;
    size_t nextFontChoice = 0;
    size_t lastFontChoice = 0; // the choice that fitted last, looked at first

    // The caret format the last run format came to, while nothing it came from has changed: most
    // runs have the format of the one before but one.
    struct FormatMemo {
        bool known = false;
        int16_t font = 0, size = 0, colour = 0;
        uint8_t style = 0;
        const void* table = nullptr;
        uint16_t tableCount = 0, colourCount = 0;
        uint32_t tableChanges = 0;
        bool setsFont = false;
        uint16_t caretFont = 0;
        uint8_t caretColour = 0;
    };
    FormatMemo formats[8];
    uint8_t nextFormat = 0;
    uint8_t recentFormats[2] = {0, 1}; // the last format found, and the one before
    uint32_t tableChanges = 0; // one more with each change to the font or colour table or map
};

// Settles the caret the runs of text went in before.
void SettleImportCaret(RtfImportState& st);
// Puts in the runs of text the import holds for any of its engines.
// False when one of them did not go in.
bool PutQueuedRuns(RtfImportState& st);

// The state of the engine with this EditState in the import under way, or null.
RtfImportState* FindImportState(const EditState* es);
// RtfImportSink for a callback of the state's filter while the filter is there; given the
// argument the filter would answer RTFM_GETARG with, it is asked only when the filter has
// another window procedure.
int16_t TakeImportCallback(win16::HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap,
                           Selection* sel, PageSetup* ps, RtfImportState& st, uint16_t code,
                           const win16::LPARAM* argument);

} // namespace kw::rtc
