/*
 * Turns bytes into 16- and 32-bit numbers and back, low byte first, whatever the byte order or
 * alignment of the host. The free functions take a bare pointer and check no length, so their
 * caller must have 2 or 4 bytes there. The reader adds a position and a failure flag that stays
 * set, so a whole record can be read and ok() tested once at its end. The writer appends to a
 * vector the caller owns, which must outlive it.
 */
#pragma once
// Little-endian access to outside bytes: every read is checked against the bytes there are.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace win16::gdi {

inline uint16_t Get16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Get32(const uint8_t* p) {
    // Widened before the shift: a top byte of 0x80 or more would overflow a signed int at << 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void Put32(uint8_t* p, uint32_t v) {
    Put16(p, static_cast<uint16_t>(v));
    Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

// A cursor over a byte range; a read past the end fails and leaves the cursor failed.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ok() const { return ok_; }
    size_t pos() const { return pos_; }
    size_t left() const { return ok_ ? size_ - pos_ : 0; }
    const uint8_t* here() const { return data_ + pos_; }

    bool Skip(size_t n) {
        // Compared by subtraction because pos_ + n could wrap for a huge n; pos_ never exceeds
        // size_, so the difference cannot.
        if (!ok_ || n > size_ - pos_) return ok_ = false;
        pos_ += n;
        return true;
    }
    uint8_t U8() {
        // A failed read gives 0, which may also be real data; only ok() tells the two apart.
        if (!ok_ || size_ - pos_ < 1) return ok_ = false, 0;
        return data_[pos_++];
    }
    uint16_t U16() {
        if (!ok_ || size_ - pos_ < 2) return ok_ = false, 0;
        uint16_t v = Get16(data_ + pos_);
        pos_ += 2;
        return v;
    }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    uint32_t U32() {
        if (!ok_ || size_ - pos_ < 4) return ok_ = false, 0;
        uint32_t v = Get32(data_ + pos_);
        pos_ += 4;
        return v;
    }
    // The next n bytes, or nullptr (and failed) when there are fewer.
    const uint8_t* Bytes(size_t n) {
        const uint8_t* p = here();
        return Skip(n) ? p : nullptr;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
};

// Appends little-endian values.
class ByteWriter {
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : out_(out) {}
    void U8(uint8_t v) { out_.push_back(v); }
    void U16(uint16_t v) {
        out_.push_back(static_cast<uint8_t>(v));
        out_.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(static_cast<uint16_t>(v));
        U16(static_cast<uint16_t>(v >> 16));
    }
    void Bytes(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
    size_t size() const { return out_.size(); }

private:
    std::vector<uint8_t>& out_;
};

} // namespace win16::gdi
