#pragma once
// The native document format: a sequence of records {u16 tag, u16 length, data}, little-endian,
// the same bytes in a file and in a memory block. Its layout is a stored contract: every fixed
// part below is checked for size, and readers of any later version read what is written here.
#include <cstdint>

#include "richtext/files/native/doc_stream.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

constexpr uint16_t NREC_OLDHEADER = 0xC000;
constexpr uint16_t NREC_HEADER = 0xC001;
constexpr uint16_t NREC_END = 0xC002;
constexpr uint16_t NREC_OLDLINE = 0xC003;
constexpr uint16_t NREC_OLDRUN = 0xC00A;
constexpr uint16_t NREC_HEADER2 = 0xC010;
constexpr uint16_t NREC_FONTCOUNT = 0xC012;
constexpr uint16_t NREC_FONT = 0xC013;
constexpr uint16_t NREC_OLDFONT = 0xC014; // to 0xC017
constexpr uint16_t NREC_OLDOBJECT = 0xC018;
constexpr uint16_t NREC_RULER = 0xC019;
constexpr uint16_t NREC_LINEKIND = 0xC01B;
constexpr uint16_t NREC_ENDLINE = 0xC01C;
constexpr uint16_t NREC_OLDBITMAP = 0xC01D;
constexpr uint16_t NREC_OLDFIELD = 0xC021;
constexpr uint16_t NREC_RESOLUTION = 0xC022;
constexpr uint16_t NREC_PAGE = 0xC023;
constexpr uint16_t NREC_OLDBITMAPPART = 0xC024;
constexpr uint16_t NREC_COLORS = 0xC025;
constexpr uint16_t NREC_OLDFIELDNAME = 0xC026;
constexpr uint16_t NREC_UNIT = 0xC027;
constexpr uint16_t NREC_INFO = 0xC028; // + the item's index, 0 to 8
constexpr uint16_t NREC_FIELD = 0xC03E;
constexpr uint16_t NREC_FIELDNAME = 0xC03F;
constexpr uint16_t NREC_TEXTRUN = 0xC040;
constexpr uint16_t NREC_OBJECT = 0xC041;
constexpr uint16_t NREC_LINE = 0xC042;
constexpr uint16_t NREC_RESERVED43 = 0xC043;
constexpr uint16_t NREC_OLDFIELDRUN = 0xC046;
constexpr uint16_t NREC_DIB = 0xC048;
constexpr uint16_t NREC_DIBPART = 0xC049;
constexpr uint16_t NREC_HEADERDOC = 0xC04B;
constexpr uint16_t NREC_HEADERDOCPART = 0xC04C;
constexpr uint16_t NREC_FOOTERDOC = 0xC04D;
constexpr uint16_t NREC_FOOTERDOCPART = 0xC04E;
constexpr uint16_t NREC_METAFILE = 0xC04F;
constexpr uint16_t NREC_METAFILEPART = 0xC050;
constexpr uint16_t NREC_SCREENFONT = 0xC051;
constexpr uint16_t NREC_SCREENRES = 0xC052;
constexpr uint16_t NREC_OBJECT7 = 0xC053;

constexpr uint16_t kNativeChunk = 0xFFFF;
constexpr uint16_t kNativeBufferBytes = 4096;
constexpr uint16_t kDocInfoItems = 9;

#pragma pack(push, 1)
struct NativeRecordHeader {
    uint16_t wTag;
    uint16_t wLength;
};

struct NativeHeaderData {
    uint32_t dwLineCount;
    uint32_t dwVersion;
    uint32_t dwSaveCount;
};

struct NativeResolution {
    uint16_t wHorizontal;
    uint16_t wVertical;
};

struct NativePage {
    uint16_t wLeftMargin;
    uint16_t wTopMargin;
    uint16_t wTextWidth;
    uint16_t wPageHeight;
    uint16_t wDefTab;
};

struct NativeScreenFont {
    int16_t nSize; // quarter points
    win16::LOGFONT lf;
};

struct NativeFont {
    int16_t nSize;
    win16::LOGFONT lf; // the printer's
    uint8_t bStyle;
};

// The field-table entry as it stands; its two handle words carry nothing for a reader.
struct NativeFieldEntry {
    uint16_t wFieldId;
    uint32_t dwData;
    uint32_t dwName;
};

struct NativeLineKind {
    uint8_t bKindParam;
    uint8_t bKind;
};

struct NativeTextRun {
    uint16_t wKind;
    uint16_t wLength;
    uint8_t bAttr;
    uint8_t bColor;
    uint16_t wFont;
};

// The kind, then the object record's first 11 bytes; its text follows.
struct NativeObjectHead {
    uint16_t wKind;
    uint8_t abRecord[11];
};
#pragma pack(pop)

static_assert(sizeof(NativeRecordHeader) == 4);
static_assert(sizeof(NativeHeaderData) == 12);
static_assert(sizeof(NativeResolution) == 4);
static_assert(sizeof(NativePage) == 10);
static_assert(sizeof(win16::LOGFONT) == 50);
static_assert(sizeof(NativeScreenFont) == 52);
static_assert(sizeof(NativeFont) == 53);
static_assert(sizeof(NativeFieldEntry) == 10);
static_assert(sizeof(NativeLineKind) == 2);
static_assert(sizeof(NativeTextRun) == 8);
static_assert(sizeof(NativeObjectHead) == 13);

constexpr uint16_t kPictureFixedBytes = 36 + 4; // the PictureObject, then a u32
constexpr uint16_t kObjectTextOffset = 12;      // where an object record's text starts
constexpr uint16_t kObjectTextLengthOffset = 6;
constexpr uint16_t kLabelTextOffset = 4; // a label block: u16 length, u16, the text

// A record frame and `length` bytes of data given in up to two pieces; 1 when the stream took
// them all.
KW_RTC_API int16_t WriteRecord(DocStream* s, uint16_t tag, const void* data, uint16_t length,
                               const void* more = nullptr, uint16_t moreLength = 0);
template <class T> int16_t WriteFixedRecord(DocStream* s, uint16_t tag, const T& data) {
    static_assert(sizeof(T) < 0x10000);
    return WriteRecord(s, tag, &data, static_cast<uint16_t>(sizeof(T)));
}

// A record whose data may pass one record: total = fixed part + data bytes; below 0x10000 the
// single tag, else a chain of chunked records of 0xFFFF bytes, the last shorter (0 when the total
// is a multiple of 0xFFFF).
KW_RTC_API void WriteNativeRecord(DocStream* s, const void* data, uint32_t total, const void* fixed,
                                  uint16_t fixedLength, uint16_t singleTag, uint16_t chunkTag);

} // namespace kw::rtc
