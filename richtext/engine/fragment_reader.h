#pragma once
// The reader behind a fragment insertion: the two blocks walked in step, the font and colour maps,
// and the pieces one line record is rebuilt with in a document line. Both layouts (the current one
// with its version-dependent record sizes, and the older one with marker 0) go through it; the
// fragment has passed CheckFragment, and every read is bounded all the same.
#include <cstdint>
#include <functional>
#include <vector>

#include "richtext/store/fragment_check.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/ruler_block.h"
#include "win16/win16.h"

namespace kw::rtc {

// What an insertion needs of the picture room; filled when the library starts.
struct FragmentPictureRoutines {
    win16::HGLOBAL (*bitmapToDib)(win16::HBITMAP bitmap);
};
KW_RTC_API FragmentPictureRoutines& FragmentPictures();

uint16_t ReadU16(const uint8_t* p);
uint32_t ReadU32(const uint8_t* p);

// Opens a gap for one record's bytes at the caret column of a line and fills it run by run, each
// run in the caret style; the caret column moves on with what went in. A gap a failure left
// unfilled closes again, so the text and the runs always agree.
class LineFill {
public:
    LineFill(const FitContext& w, LineRecord* line) : w_(w), line_(line) {}
    ~LineFill() { Close(); }
    LineFill(const LineFill&) = delete;
    LineFill& operator=(const LineFill&) = delete;

    bool Open(uint16_t length);
    bool Text(const uint8_t* bytes, uint16_t n);
    // A one-column run of the caret kind holding the record; the line grows to the heights given.
    bool Object(uint8_t placeholder, MemHandle record, uint16_t ascent, uint16_t descent);
    void Close();

private:
    bool Put(const uint8_t* bytes, uint16_t n);

    const FitContext& w_;
    LineRecord* line_;
    uint16_t gapAt_ = 0, gapLength_ = 0, filled_ = 0;
    bool open_ = false;
};

struct FragmentReader {
    FitContext w;
    FragmentCursor frag;
    FragmentCursor text;
    bool older = false;
    FragmentLayout layout{4, 0};
    uint32_t lines = 0;
    uint8_t firstState = 2, firstMark = 0;
    uint16_t xDpi = 0; // the writer's; 0 when unknown
    std::vector<uint16_t> fonts;
    std::vector<uint8_t> colours;
    std::vector<win16::COLORREF> colourValues;

    // Header, fonts and colours; false when the blocks do not hold them.
    bool Begin();
    uint16_t NextLength() const;
    uint16_t NextFlags() const;
    // One record into the line at pos at the caret column. 1, or 0 on failure.
    int16_t InsertLine(uint32_t pos, LineRecord* line, bool keepEnd, uint8_t state);

    // Shared by both layouts.
    void MapColour(uint8_t* colour) const;
    uint16_t MapFont(uint16_t index) const;
    void SkipLineEnds(uint16_t flags, LineRecord* line);
    // A fresh copy of `n` entries, each kind-6 entry followed by an equal kind 9 when `addFirst`
    // or when there is none; attached to the line's paragraph when `attach`, else dropped. The
    // lines after a record that is not the fragment's last (`keepEnd` false) are the fragment's
    // tail, of another paragraph, and keep their ruler.
    int16_t PutRuler(uint32_t pos, LineRecord* line, std::vector<RulerEntry> entries, uint8_t spare,
                     bool alwaysAddFirst, bool attach, bool keepEnd);
    // A line's ruler entries of `entrySize` bytes; entries of 4 bytes hold a pixel position that is
    // brought to document units. False when the fragment ends first.
    bool ReadRulerEntries(uint32_t entrySize, std::vector<RulerEntry>* entries, uint8_t* spare);
    // Builds records for object runs; 0 when memory ran out.
    MemHandle SegmentRecord(const uint8_t* record16, uint32_t firstLink);
    MemHandle PictureRecord(uint8_t* record36, win16::HGLOBAL dib, win16::HMETAFILE metafile);
    win16::HGLOBAL BitmapData();
    // Lists the handles of a picture whose run now holds the record.
    void KeepPicture(MemHandle record, win16::HGLOBAL dib, win16::HMETAFILE metafile);
    MemHandle HeapCopy(const uint8_t* bytes, uint32_t n);
    // Frees a record that never reached a run, with its chain or its picture.
    void DropRecord(uint16_t kind, MemHandle record);
    void NewLineFlags(LineRecord* line, uint16_t header, bool keepEnd, uint16_t clear) const;

private:
    bool BeginCurrent();
    bool BeginOlder();
    int16_t InsertCurrentLine(uint32_t pos, LineRecord* line, bool keepEnd, uint8_t state);
    int16_t InsertOlderLine(uint32_t pos, LineRecord* line, bool keepEnd);
    int16_t CurrentRuns(LineFill& fill, bool* demoted);
    int16_t CurrentObject(LineFill& fill, uint16_t kind);
    int16_t OlderRuns(LineFill& fill, bool* demoted);
    void OlderStyle(uint8_t style, uint8_t colour);
};

win16::HMETAFILE MetafileFromBits(const uint8_t* bits, uint32_t n);
win16::HGLOBAL GlobalBlockOf(const uint8_t* bytes, uint32_t n);
// Removes the empty text runs of a line that has other runs, and joins neighbouring runs of one
// style.
void TidyRuns(DocContext* doc, MemoryManager* heap, LineRecord* line);
// Calls fn for the other lines of the paragraph of the line at pos (locked), each locked for the call;
// for those before it only unless `after`.
void ForOtherParagraphLines(const FitContext& w, uint32_t pos, const LineRecord* line,
                            const std::function<void(LineRecord*)>& fn, bool after = true);
// Calls fn for the lines in front of the line at pos (locked) that end softly, nearest first, each
// locked for the call: the wrapped lines of its paragraph up to a line break or paragraph end.
void ForWrappedLinesInFront(const FitContext& w, const LineRecord* line,
                            const std::function<void(LineRecord*)>& fn);
// Frees a picture's handles that never reached the document's lists.
void FreePictureHandles(win16::HGLOBAL dib, win16::HMETAFILE metafile);

} // namespace kw::rtc
