#pragma once
// Little-endian byte lists for native files and records built by hand.
#include <cstdint>
#include <string>

namespace kw::rtc::test {

struct B {
    std::string s;
    B& u8(unsigned v) {
        s += static_cast<char>(v & 0xFF);
        return *this;
    }
    B& u16(unsigned v) { return u8(v).u8(v >> 8); }
    B& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    B& str(const std::string& t) {
        s += t;
        return *this;
    }
    template <class T> B& raw(const T& v) {
        s.append(reinterpret_cast<const char*>(&v), sizeof v);
        return *this;
    }
};

// A record: its tag, its length and its data.
inline std::string Rec(uint16_t tag, const std::string& data = {}) {
    return B().u16(tag).u16(static_cast<unsigned>(data.size())).str(data).s;
}

} // namespace kw::rtc::test
