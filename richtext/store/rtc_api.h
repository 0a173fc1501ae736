#pragma once
// The library is built with hidden symbols; what other modules and the tests call is marked.
#define KW_RTC_API __attribute__((visibility("default")))
