#pragma once
// The load and print trace hooks that the file and printing code call with a format text and
// its values. This build records nothing.
namespace kw::rtc {

template <typename... Values>
inline void TraceLoad(const char*, const Values&...) {}

template <typename... Values>
inline void TracePrint(const char*, const Values&...) {}

} // namespace kw::rtc
