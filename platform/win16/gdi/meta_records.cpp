/*
 * Splits WMF bits into records and builds such bits. Reading checks the header and each record
 * length before producing views, whose parameters MetaParams then takes in order; the views point
 * into the caller's bits, so those must outlive them. MetaWriter works the other way, appending
 * records behind space kept for the header, which Finish fills in last.
 */
#include "win16/gdi/meta_records.h"

#include <algorithm>

#include "win16/gdi/dib_bytes.h"

namespace win16::gdi {

// Fields are read first and checked after, so h is overwritten even on failure. The header size is
// in words: 18 bytes are stored as 9.
bool ReadMetaHeader(const void* bits, size_t size, METAHEADER& h) {
    ByteReader r(static_cast<const uint8_t*>(bits), size);
    h.mtType = r.U16();
    h.mtHeaderSize = r.U16();
    h.mtVersion = r.U16();
    h.mtSize = r.U32();
    h.mtNoObjects = r.U16();
    h.mtMaxRecord = r.U32();
    h.mtNoParameters = r.U16();
    if (!r.ok()) return false;
    if (h.mtType != 1 && h.mtType != 2) return false;
    if (h.mtHeaderSize != kMetaHeaderBytes / 2) return false;
    return h.mtVersion == 0x0100 || h.mtVersion == 0x0300;
}

bool ReadMetaFileBits(const void* bits, size_t size, MetaFileView& out) {
    METAHEADER h;
    if (!ReadMetaHeader(bits, size, h)) return false;
    const auto* base = static_cast<const uint8_t*>(bits);
    size_t end = size;
    const uint64_t declared = uint64_t{h.mtSize} * 2;
    // mtSize counts words. It can shorten the walk but not extend it, and a value smaller than the
    // header is ignored.
    if (declared >= kMetaHeaderBytes && declared < end) end = static_cast<size_t>(declared);
    std::vector<MetaRecordView> records;
    size_t pos = kMetaHeaderBytes;
    while (end - pos >= kMetaRecordHead) {
        const uint64_t words = Get32(base + pos);
        const uint16_t fn = Get16(base + pos + 4);
        // The length includes the 3-word head. Rejecting less than 3 also stops a zero length from
        // looping forever, and the upper bound keeps pos within end, so end - pos cannot wrap.
        if (words < 3 || words * 2 > end - pos) return false;
        if (fn == META_EOF) break;
        const size_t bytes = static_cast<size_t>(words * 2);
        records.push_back({fn, base + pos + kMetaRecordHead, bytes - kMetaRecordHead, pos});
        pos += bytes;
    }
    // A few stray bytes (less than a record head) after the last record are ignored.
    out.header = h;
    // Reached only after the whole walk succeeds, so a failed read leaves out untouched.
    out.records = std::move(records);
    return true;
}

uint16_t MetaParams::U16() {
    // Failure sticks: later reads also give 0, so a caller can read several values and test ok()
    // once.
    if (!ok_ || n_ - pos_ < 2) return ok_ = false, 0;
    uint16_t v = Get16(p_ + pos_);
    pos_ += 2;
    return v;
}

uint32_t MetaParams::U32() {
    // Two statements fix the order of the reads; inside one expression it would be unspecified.
    uint32_t lo = U16();
    uint32_t hi = U16();
    return lo | (hi << 16);
}

const uint8_t* MetaParams::Bytes(size_t n) {
    if (!ok_ || n > n_ - pos_) return ok_ = false, nullptr;
    const uint8_t* p = p_ + pos_;
    pos_ += n;
    return p;
}

const char* MetaParams::Text(size_t count) {
    // 5 characters consume 6 bytes. The result is not null-terminated.
    const uint8_t* p = Bytes((count + 1) & ~size_t{1});
    return reinterpret_cast<const char*>(p);
}

MetaWriter::MetaWriter() {
    bits_.assign(kMetaHeaderBytes, 0);
}

void MetaWriter::Record(uint16_t function, std::initializer_list<uint16_t> words) {
    Record(function, std::vector<uint16_t>(words));
}

void MetaWriter::Record(uint16_t function, const std::vector<uint16_t>& words, const uint8_t* bytes,
                        size_t byteCount) {
    // Two words and 5 bytes give 3 + 2 + 3 = 8 words.
    const size_t paramWords = words.size() + (byteCount + 1) / 2;
    const uint32_t size = static_cast<uint32_t>(3 + paramWords);
    ByteWriter w(bits_);
    w.U32(size);
    w.U16(function);
    for (uint16_t v : words) w.U16(v);
    if (byteCount) {
        w.Bytes(bytes, byteCount);
        if (byteCount & 1) w.U8(0);
    }
    maxRecord_ = std::max(maxRecord_, size);
}

std::vector<uint8_t> MetaWriter::Finish() {
    // Goes first because it can move the buffer h points into, and because the total size includes
    // it.
    Record(META_EOF, {});
    uint8_t* h = bits_.data();
    Put16(h, 1);
    Put16(h + 2, kMetaHeaderBytes / 2);
    Put16(h + 4, 0x0300);
    Put32(h + 6, static_cast<uint32_t>(bits_.size() / 2));
    Put16(h + 10, objects_);
    Put32(h + 12, maxRecord_);
    Put16(h + 16, 0);
    return std::move(bits_);
}

} // namespace win16::gdi
