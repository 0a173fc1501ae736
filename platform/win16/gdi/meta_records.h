#pragma once
// The WMF byte format without a device: a checked walk over the records of a metafile's bits,
// and a writer that builds them (header counts kept as records are added).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "win16/gdi/metafile.h"

namespace win16::gdi {

// GlobalTag of a global block that is a metafile.
constexpr uint16_t kMetafileTag = 0x4D46;

constexpr size_t kMetaHeaderBytes = 18;
constexpr size_t kMetaRecordHead = 6; // rdSize and rdFunction

struct MetaRecordView {
    uint16_t function = 0;
    const uint8_t* params = nullptr;
    size_t paramBytes = 0;
    size_t offset = 0; // of the record in the bits
};

struct MetaFileView {
    METAHEADER header{};
    std::vector<MetaRecordView> records; // up to META_EOF, which is not listed
};

// Checks the header and that every record lies inside the bits (and inside mtSize when that is
// smaller); false for anything else. Bits that end without META_EOF end at their last record.
bool ReadMetaFileBits(const void* bits, size_t size, MetaFileView& out);
// Only the header: what SetMetaFileBits asks of a block.
bool ReadMetaHeader(const void* bits, size_t size, METAHEADER& out);

// Whether a handle is a global block tagged as a metafile.
bool IsMetafile(HMETAFILE h);
// Plays metafile bits on hdc; false for damaged bits, with nothing drawn.
bool PlayMetaFileBits(HDC hdc, const uint8_t* bits, size_t size);

// Parameter words of one record, read in record order.
class MetaParams {
public:
    explicit MetaParams(const MetaRecordView& r) : p_(r.params), n_(r.paramBytes) {}
    bool ok() const { return ok_; }
    size_t left() const { return ok_ ? n_ - pos_ : 0; }
    uint16_t U16();
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32();                 // low word first
    const uint8_t* Bytes(size_t n); // nullptr (and failed) past the record
    // Text of `count` bytes padded to a whole word.
    const char* Text(size_t count);

private:
    const uint8_t* p_;
    size_t n_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Builds metafile bits: header, records, META_EOF.
class MetaWriter {
public:
    MetaWriter();
    // Parameters as words; bytes are appended as they are, padded to a whole word.
    void Record(uint16_t function, std::initializer_list<uint16_t> words);
    void Record(uint16_t function, const std::vector<uint16_t>& words, const uint8_t* bytes = nullptr,
                size_t byteCount = 0);
    void SetObjectCount(uint16_t n) { objects_ = n; }
    // The finished bits; the writer may be used again only after Reset.
    std::vector<uint8_t> Finish();
    size_t size() const { return bits_.size(); }

private:
    std::vector<uint8_t> bits_;
    uint32_t maxRecord_ = 3;
    uint16_t objects_ = 0;
};

} // namespace win16::gdi
