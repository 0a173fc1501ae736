#pragma once
// The control's private messages, as the runtime, the script functions and the tool windows send
// them to a "KWRTC60" frame.
#include "win16/win16.h"

namespace kw::rtc {

constexpr win16::UINT RTCM_GETCURRENTPAGE = 3055;
constexpr win16::UINT RTCM_EDITHEADER = 3057;
constexpr win16::UINT RTCM_EDITFOOTER = 3058;
constexpr win16::UINT RTCM_EDITBODY = 3059;
constexpr win16::UINT RTCM_GETACTIVEPANE = 3117;

} // namespace kw::rtc
