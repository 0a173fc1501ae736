#pragma once
// The creation block of a "KWRTC60" window: the runtime fills it and passes its address as the
// creation parameter. Creation writes the resolved colours and unit back into it.
#include <cstdint>

namespace kw::rtc {

constexpr char kControlClass[] = "KWRTC60";

struct RtcCreateParams {
    uint32_t inputFieldBackColor; // RGB or a system colour code
    int16_t hScrollBar;
    int16_t vScrollBar;
    int16_t modified;
    int16_t wordWrap;
    int16_t pictureFrame;
    int16_t returnsVisible;
    int16_t spacesVisible;
    int16_t tabsVisible;
    int16_t inputFieldsVisible;
    int16_t inputFieldNamesVisible;
    int16_t rulerBar;
    int16_t tabBar;
    int16_t toolBar;
    int16_t headerFooter;
    int16_t popMenu;
    const char* bodyRtf;
    const char* headerRtf;
    const char* footerRtf;
    const char* fileName; // an RTF file to load
    uint32_t backColor;   // RGB or a system colour code
    int16_t undoDepth;
    uint32_t unused;
    const char* pointerName;
    void* computeList;    // the enclosing report's object, whose computed items are walked
    void* gridformObject; // the enclosing report's object, whose column items are walked
    void* painterContext;
    int16_t unit; // 1000 or 2540; anything else is taken from WIN.INI
    int16_t gridformMode;
    int16_t displayOnly;
    int32_t marginLeft;
    int32_t marginTop;
    int32_t marginRight;
    int32_t marginBottom;
    const char* documentName;
    int16_t keepTextWidth;
};

} // namespace kw::rtc
