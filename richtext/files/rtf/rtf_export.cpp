// Writing a document as RTF: the font and colour tables, the document information, the page
// set-up, the header and footer groups and the body, sent to a filter window made for the export.
#include "richtext/files/rtf/rtf_export.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/services_files.h"
#include "richtext/engine/services_print.h"
#include "richtext/files/native/target_file.h"
#include "richtext/files/rtf/rtf_import.h"
#include "richtext/store/font_table.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/module_data.h"

namespace kw::rtc {

using namespace win16;

namespace {

// The exports under way, so that the filter's hand-over of the memory block finds its export
// by the engine it calls back.
struct ActiveExport {
    // Key that RtfExportReady compares with the engine it is given.
    const EditState* es = nullptr;
    HWND filter = 0;
    // Block last fetched from the filter, 0 until then. SaveRtf hands it to its caller on success
    // and frees it on failure.
    HGLOBAL ready = 0;
};
// The pointers lead to locals of running SaveRtf calls, so each one has to be erased before its
// call returns.
std::vector<ActiveExport*> gActive;

// The low four bits are masked off before the choice: 0x22 is looked up as 0x20 and gives
// kRtfSwiss. A family outside the five cases gives kRtfNil.
int16_t FamilyCode(uint8_t pitchAndFamily) {
    switch (pitchAndFamily & 0xF0) {
    case 0x10: return kRtfRoman;
    case 0x20: return kRtfSwiss;
    case 0x30: return kRtfModern;
    case 0x40: return kRtfScript;
    case 0x50: return kRtfDecor;
    default: return kRtfNil;
    }
}

// State shared by the steps of one export. The page set-up is held by reference and must outlive
// this object.
struct Export {
    HWND hwnd;
    DocContext* doc;
    EditState* es;
    MemoryManager* heap;
    const PageSetup& ps;
    HWND filter = 0;
    WPARAM mode = kRtfMemoryMode;
    std::vector<ATOM> faces;   // an entry's index is its RTF font number
    std::vector<uint16_t> map; // body fonts, then the header's, then the footer's

    // SendMessage returns only after the filter has handled the message, so a record on the
    // caller's stack may be passed by address. A zero answer counts as failure and ends the
    // export.
    bool Send(UINT msg, LPARAM lParam = 0) const { return SendMessage(filter, msg, mode, lParam) != 0; }
    template <class T> bool SendRecord(UINT msg, const T& record) const {
        return Send(msg, reinterpret_cast<LPARAM>(&record));
    }
    int32_t Twips(int32_t documentUnits) const { return RtfTwips(documentUnits, es->wUnit); }

    // The face's RTF font number; a new face is written into the table first. -1 on failure.
    int32_t Face(ATOM atom, const LOGFONT& lf) {
        // Faces are told apart by atom alone, so font entries that differ only in size or style
        // share one number. Atoms A, B, A give 0, 1, 0 and two table entries.
        const auto at = std::find(faces.begin(), faces.end(), atom);
        if (at != faces.end()) return static_cast<int32_t>(at - faces.begin());
        faces.push_back(atom);
        // The name's length is bounded by the array, in case the name fills it without a
        // terminator.
        const RtfFontRecord record{static_cast<int16_t>(faces.size() - 1), FamilyCode(lf.lfPitchAndFamily),
                                   static_cast<int16_t>(strnlen(lf.lfFaceName, sizeof lf.lfFaceName)),
                                   const_cast<char*>(lf.lfFaceName)};
        return SendRecord(RTFM_FONTENTRY, record) ? record.number : -1;
    }
};

// Adds exactly one map word per font-table entry, so that a font index can be used directly as an
// index into the map. A document without a table adds none and still succeeds.
bool BodyFonts(Export& x) {
    FontTable* table = FontTableOf(x.doc);
    const uint16_t count = table ? table->wCount : 0;
    for (uint16_t i = 0; i < count; ++i) {
        LockedFontEntry e(table, i);
        if (!e) {
            // An entry that can't be locked still takes its place, otherwise all later indexes
            // would shift by one.
            x.map.push_back(0);
            continue;
        }
        const int32_t number = x.Face(e.key()->wFaceAtom, e->PrinterHalf.lf);
        if (number < 0) return false;
        x.map.push_back(static_cast<uint16_t>(number));
    }
    return true;
}

// A header or footer engine's fonts, asked of it by message.
bool CollectChildFonts(Export& x, HWND child) {
    // The first zero answer ends the list. The bound keeps the number of words added here within
    // the 16-bit fontMapCount.
    for (WPARAM k = 0; k < 0xFFFF; ++k) {
        FontRecord record{};
        if (!SendMessage(child, VXM_GETPRINTERFONT, k, reinterpret_cast<LPARAM>(&record))) break;
        // The child answers with a font description, not an atom, so the name is looked up to let
        // a face the body already uses keep its number.
        const int32_t number = x.Face(FindAtom(record.lf.lfFaceName), record.lf);
        if (number < 0) return false;
        x.map.push_back(static_cast<uint16_t>(number));
    }
    return true;
}

bool Colours(const Export& x) {
    const auto* colours = static_cast<const COLORREF*>(x.doc->lpColorTable);
    if (!colours) return true;
    if (!x.Send(RTFM_COLORTBL)) return false;
    for (uint16_t i = 0; i < x.es->wColorCount; ++i)
        if (!x.SendRecord(RTFM_COLORENTRY, RtfColorRecord{static_cast<int16_t>(i), colours[i]})) return false;
    return x.Send(RTFM_ENDFONTTBL);
}

// "yyyy-mm-dd-hh.mm.ss", as the engine writes it; false for any other text.
bool ParseInfoDate(const char* text, RtfDateRecord* date) {
    static const char kForm[] = "dddd-dd-dd-dd.dd.dd";
    // The length is settled first, so the fixed offsets used below stay inside the text.
    if (std::strlen(text) != sizeof kForm - 1) return false;
    for (size_t i = 0; kForm[i]; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kForm[i] == 'd' ? !digit : text[i] != kForm[i]) return false;
    }
    // Reads n digits from a fixed offset: in "1994-03-07-14.05.30", part(5, 2) gives 3 and
    // part(11, 2) gives 14.
    auto part = [text](int at, int n) {
        int v = 0;
        for (int i = 0; i < n; ++i) v = v * 10 + (text[at + i] - '0');
        return static_cast<int16_t>(v);
    };
    *date = RtfDateRecord{part(0, 4), part(5, 2), part(8, 2), part(11, 2), part(14, 2), part(17, 2)};
    return true;
}

bool Information(const Export& x) {
    // The order must match the slots of amhDocInfo, as one index serves both: six texts, then
    // three dates.
    static constexpr UINT kTexts[] = {RTFM_TITLE,   RTFM_SUBJECT, RTFM_OPERATOR, RTFM_AUTHOR, RTFM_KEYWORDS,
                                      RTFM_DOCCOMM, RTFM_CREATIM, RTFM_REVTIM,   RTFM_PRINTIM};
    if (!x.Send(RTFM_INFO)) return false;
    for (int i = 0; i < 9; ++i) {
        const MemHandle h = x.es->amhDocInfo[i];
        auto* text = h ? static_cast<char*>(LockBlock(x.heap, h)) : nullptr;
        // An empty slot or a block that can't be locked is left out without failing the export.
        if (!text) continue;
        bool ok = true;
        // A date slot whose text isn't in the engine's form sends nothing, and ok stays true.
        if (i < 6)
            ok = x.SendRecord(kTexts[i], RtfInfoText{static_cast<int32_t>(std::strlen(text)), text});
        else if (RtfDateRecord date{}; ParseInfoDate(text, &date))
            ok = x.SendRecord(kTexts[i], date);
        // The result is tested only after the unlock, so a failed message doesn't leave the block
        // locked.
        UnlockBlock(x.heap, h);
        if (!ok) return false;
    }
    return x.Send(RTFM_VERSION, static_cast<LPARAM>(x.es->dwSaveCount)) &&
           x.Send(RTFM_VERN, static_cast<LPARAM>(x.es->dwSavedWithVersion)) && x.Send(RTFM_ENDINFO);
}

bool PageValues(const Export& x) {
    const EditState* es = x.es;
    // The query takes a pointer it could write through, so it gets a copy and the export's own
    // set-up stays as it was.
    PageSetup copy = x.ps;
    const uint32_t page = QueryPrinterPageSize(const_cast<EditState*>(es), &copy);
    // Without a printer the page is a Letter page, as an import without page values takes it.
    const int32_t unit = es->wUnit ? es->wUnit : 1000;
    const auto width = static_cast<int16_t>(page ? LOWORD(page) : unit * 17 / 2),
               height = static_cast<int16_t>(page ? HIWORD(page) : unit * 11);
    // A text area beyond the page (a control's text follows its window) leaves no margin, as the
    // import takes margins wider than the paper.
    const auto rest = [](int32_t extent, uint16_t text, uint16_t margin) {
        // The subtraction is done in 32 bits so that a negative rest is seen before the cast: 8500
        // - 6000 - 1000 leaves 1500, while 8500 - 8000 - 1000 is taken as 0.
        return static_cast<uint16_t>(std::max<int32_t>(0, extent - text - margin));
    };
    const uint16_t right = rest(width, es->wTextWidthDoc, es->wLeftMarginDoc);
    const uint16_t bottom = rest(height, es->wTextHeightDoc, es->wTopMarginDoc);
    // The chain stops at the first message that fails. A text width of 0 sends a right margin of
    // 0, not the whole rest of the page.
    return x.Send(RTFM_PAPERW, x.Twips(width)) && x.Send(RTFM_PAPERH, x.Twips(height)) &&
           x.Send(RTFM_MARGL, x.Twips(es->wLeftMarginDoc)) &&
           x.Send(RTFM_MARGR, es->wTextWidthDoc ? x.Twips(right) : 0) &&
           x.Send(RTFM_MARGT, x.Twips(es->wTopMarginDoc)) && x.Send(RTFM_MARGB, x.Twips(bottom)) &&
           x.Send(RTFM_DEFTAB, x.Twips(es->wDefTabDoc));
}

// The request points into x.map, so it may be made only once all fonts are collected; a later
// push_back could move the words.
RtfExportRequest RequestFor(const Export& x, size_t mapFrom, size_t mapCount, uint8_t flags,
                            const Selection* sel) {
    RtfExportRequest r{};
    r.filter = x.filter;
    // Start and count are both cut to the map: with 5 words, a start of 3 and a count of 4 yield 2
    // words.
    r.fontMap = x.map.data() + std::min(mapFrom, x.map.size());
    r.fontMapCount =
        static_cast<uint16_t>(std::min(mapCount, x.map.size() - std::min(mapFrom, x.map.size())));
    r.mode = x.mode;
    r.flags = flags;
    if (sel) r.range = *sel;
    // The request carries a single range, so the link to a further one is cut.
    r.range.lpNextRange = nullptr;
    return r;
}

// Each pane's engine walks its own text and sees only its own part of the map, so its font indexes
// start at 0. The footer's part runs to the end of the map.
bool HeaderAndFooter(const Export& x, size_t headerFrom, size_t footerFrom) {
    const struct {
        HWND engine;
        UINT open, close;
        size_t from, count;
    } parts[] = {{x.es->hwndHeader, RTFM_HEADER, RTFM_ENDHEADER, headerFrom, footerFrom - headerFrom},
                 {x.es->hwndFooter, RTFM_FOOTER, RTFM_ENDFOOTER, footerFrom, x.map.size() - footerFrom}};
    for (const auto& p : parts) {
        const RtfExportRequest request = RequestFor(x, p.from, p.count, kRtfExportSent, nullptr);
        // The group words go out in file mode, which wParam 0 stands for.
        if (!SendMessage(x.filter, p.open, 0, 0) ||
            !SendMessage(p.engine, VXM_RTFEXPORTBODY, 0, reinterpret_cast<LPARAM>(&request)) ||
            !SendMessage(x.filter, p.close, 0, 0))
            return false;
    }
    return true;
}

} // namespace

int16_t SaveRtf(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                const PageSetup* given, const char* fileName, bool selectionOnly, bool memory, HGLOBAL* rtf) {
    // Cleared first, so that a caller finds 0 after any failure.
    if (rtf) *rtf = 0;
    PageSetup ps{};
    if (given)
        ps = *given;
    else
        ReadPageSetup(es->wPageSetupIndex, &ps, EngineModule().lpPageSetupTable);
    if (!memory) {
        // Done before anything is claimed or created, so its error code can be returned with
        // nothing to undo.
        if (const int16_t r = PrepareFile(heap, fileName)) return r;
    }
    RtfEngineClaim claim(es);
    if (!claim) return -2;
    Export x{hwnd, doc, es, heap, ps};
    x.mode = memory ? kRtfMemoryMode : kRtfFileMode;
    const auto instance = static_cast<HINSTANCE>(GetWindowWord(hwnd, GWW_HINSTANCE));
    x.filter = CreateWindow(kRtfFilterClass, "", WS_CHILD, 0, 0, 0, 0, hwnd, kRtfFilterId, instance, nullptr);
    if (!x.filter) return -2;
    ActiveExport active{es, x.filter, 0};
    // Registered before the first message, so that RtfExportReady can find this export whenever it
    // is called.
    gActive.push_back(&active);
    ProgressRecord progress{};
    // Keeps ProgressEnd paired with ProgressBegin when the very first message fails.
    bool started = false;
    // Gathers the early exits in one place, so that success and failure both pass through the
    // clean-up below.
    auto run = [&]() {
        if (!x.Send(RTFM_BEGIN, memory ? 0 : reinterpret_cast<LPARAM>(fileName))) return false;
        ProgressBegin(hwnd, es, &progress, IDS_SAVE);
        started = true;
        if (!x.Send(RTFM_DEFF) || !x.Send(RTFM_FONTTBL) || !BodyFonts(x)) return false;
        // Taken before the panes add their fonts. With 4 body, 2 header and 3 footer fonts,
        // bodyFonts is 4, footerFrom is 6 and the map ends at 9.
        const size_t bodyFonts = x.map.size();
        const bool panes = es->hwndHeader && es->hwndFooter;
        size_t footerFrom = bodyFonts;
        if (panes) {
            if (!CollectChildFonts(x, es->hwndHeader)) return false;
            footerFrom = x.map.size();
            if (!CollectChildFonts(x, es->hwndFooter)) return false;
        }
        // The font table can be closed only now, because Face writes its entries while fonts are
        // being collected.
        if (!x.Send(RTFM_ENDFONTTBL) || !Colours(x) || !Information(x) || !PageValues(x)) return false;
        if (!memory && panes && !HeaderAndFooter(x, bodyFonts, footerFrom)) return false;
        const uint8_t flags =
            static_cast<uint8_t>(kRtfExportSent | (selectionOnly ? kRtfExportSelection : 0));
        const RtfExportRequest body = RequestFor(x, 0, bodyFonts, flags, sel);
        return ExportRtfBody(hwnd, doc, es, heap, &ps, &progress, body) && x.Send(RTFM_END);
    };
    const bool ok = run();
    DestroyWindow(x.filter);
    if (started) ProgressEnd(hwnd, es, &progress);
    // The entry points to a local of this call and must be gone before any return below.
    gActive.erase(std::find(gActive.begin(), gActive.end(), &active));
    // A memory export also fails when all messages succeeded but no block was handed over.
    if (!ok || (memory && !active.ready)) {
        if (active.ready) GlobalFree(active.ready);
        return -2;
    }
    if (rtf) *rtf = active.ready;
    return 0;
}

int16_t SaveRtfToMemory(HWND hwnd, DocContext* doc, EditState* es, MemoryManager* heap, Selection* sel,
                        uint16_t, uint16_t, HGLOBAL* result) {
    // The handle goes through a local, so *result is written only on success. The return values
    // differ from SaveRtf's: 1 is success and 0 is failure.
    HGLOBAL rtf = 0;
    if (!result || SaveRtf(hwnd, doc, es, heap, sel, nullptr, nullptr, true, true, &rtf) != 0) return 0;
    *result = rtf;
    return 1;
}

// Fetches the block from the filter of each running export of this engine. The answer is 0 whether
// or not one was found.
int16_t RtfExportReady(const EditState* es) {
    for (ActiveExport* active : gActive) {
        if (active->es != es || !active->filter) continue;
        const auto block = static_cast<HGLOBAL>(LOWORD(SendMessage(active->filter, RTFM_GETARG, 0, 0)));
        // A repeated hand-over replaces the earlier block, which is freed unless it is the same
        // one.
        if (active->ready && active->ready != block) GlobalFree(active->ready);
        active->ready = block;
    }
    return 0;
}

} // namespace kw::rtc
