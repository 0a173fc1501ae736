// The script functions that read and set the formatting of the selection: alignment, spacing,
// paragraph indents, text colour and text styles.
#include <algorithm>

#include "richtext/control/script/frame.h"
#include "richtext/control/script/script_rows.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/font_table.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc::script {

using namespace win16;

namespace {

// Script value -> engine code; the alignment table is its own inverse.
constexpr int16_t kAlignmentCodes[] = {0, 2, 1, 3};
constexpr int16_t kSpacingCount = 3;
// Script `paragraphsetting` -> the walk's setting: first-line indent, left margin, right margin.
constexpr int16_t kParagraphSettings[] = {3, 2, 1};
// Script `textstyle` -> style bit: bold, italic, strikeout, subscript, superscript, underlined.
constexpr uint16_t kTextStyleBits[] = {0x01, 0x04, 0x08, 0x10, 0x20, 0x02};

constexpr int16_t kSettingRight = 1, kSettingLeft = 2, kSettingFirstLine = 3;

template <class T, size_t N> constexpr bool InTable(const T (&)[N], int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(N);
}

LRESULT ToEngine(const Call& c, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendMessage(RtcGetControlRecord(c.window)->engineWindow, msg, wParam, lParam);
}

int32_t GetAlignment(Call c) {
    const auto code = static_cast<int16_t>(ToEngine(c, VXM_GETALIGNMENT));
    return InTable(kAlignmentCodes, code) ? kAlignmentCodes[code] : code;
}
int32_t SetAlignment(Call c, int16_t alignment) {
    if (!InTable(kAlignmentCodes, alignment)) return -1;
    ToEngine(c, VXM_SETALIGNMENT, static_cast<WPARAM>(kAlignmentCodes[alignment]));
    return 1;
}
int32_t GetSpacing(Call c) {
    return static_cast<int16_t>(ToEngine(c, VXM_GETSPACING));
}
int32_t SetSpacing(Call c, int16_t spacing) {
    if (spacing < 0 || spacing >= kSpacingCount) return -1;
    ToEngine(c, VXM_SETSPACING, static_cast<WPARAM>(spacing));
    return 1;
}

// Reads or writes one indent of the caret paragraph's ruler (setting 0: none, the ruler is still
// applied when writing). Positions are measured from the left edge of the text area; the right
// indent is answered as its distance from the right edge, the first-line indent from the left one.
int32_t ParagraphSetting(const Call& c, int16_t setting, bool set, int32_t value) {
    const auto width = static_cast<int32_t>(LOWORD(ToEngine(c, VXM_GETTEXTAREA)));
    HGLOBAL ruler = 0;
    if (!ToEngine(c, VXM_GETRULER, 0, reinterpret_cast<LPARAM>(&ruler)) || !ruler) return set ? 1 : 0;
    int32_t found = 0;
    if (auto* block = static_cast<uint8_t*>(GlobalLock(ruler))) {
        const DWORD size = GlobalSize(ruler);
        const unsigned count =
            size < kRulerHeadBytes
                ? 0
                : std::min<unsigned>(block[0], (size - kRulerHeadBytes) / kRulerEntryBytes);
        int32_t left = 0;
        bool leftSeen = false;
        for (unsigned i = 0; i < count; ++i) {
            RulerEntry* e = RulerEntryAt(block, i);
            if (e->bKind == RULER_LEFTINDENT) {
                left = e->lPosDoc;
                leftSeen = true;
                if (setting != kSettingLeft) continue;
                if (set)
                    e->lPosDoc = value;
                else
                    found = e->lPosDoc;
                break;
            }
            if (e->bKind == RULER_RIGHTINDENT && setting == kSettingRight) {
                if (set)
                    e->lPosDoc = width - value;
                else
                    found = width - e->lPosDoc;
                break;
            }
            if (e->bKind == RULER_FIRSTINDENT && setting == kSettingFirstLine) {
                for (unsigned j = i + 1; !leftSeen && j < count; ++j) {
                    if (RulerEntryAt(block, j)->bKind != RULER_LEFTINDENT) continue;
                    left = RulerEntryAt(block, j)->lPosDoc;
                    leftSeen = true;
                }
                if (set)
                    e->lPosDoc = value + left;
                else
                    found = e->lPosDoc - left;
                break;
            }
        }
        // The engine reads the ruler through lParam as an address, so the block stays locked.
        if (set) ToEngine(c, VXM_SETRULER, 0, reinterpret_cast<LPARAM>(block));
        GlobalUnlock(ruler);
    }
    GlobalFree(ruler);
    return set ? 1 : found;
}

int16_t SettingOf(int16_t scriptValue) {
    return InTable(kParagraphSettings, scriptValue) ? kParagraphSettings[scriptValue] : 0;
}
int32_t GetParagraphSetting(Call c, int16_t which) {
    return ParagraphSetting(c, SettingOf(which), false, 0);
}
int32_t SetParagraphSetting(Call c, int16_t which, int32_t value) {
    return ParagraphSetting(c, SettingOf(which), true, value);
}

int32_t GetTextColor(Call c) {
    FontRecord font{};
    ToEngine(c, VXM_GETSCREENFONT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&font));
    return static_cast<int32_t>(font.crColor);
}
int32_t SetTextColor(Call c, int32_t colour) {
    ToEngine(c, VXM_SETCHARFORMAT, 255, static_cast<LPARAM>(static_cast<uint32_t>(colour)));
    return 1;
}
int32_t GetTextStyle(Call c, int16_t style) {
    if (!InTable(kTextStyleBits, style)) return 0;
    return (static_cast<uint16_t>(ToEngine(c, VXM_GETCHARSTYLE)) & kTextStyleBits[style]) ? 1 : 0;
}
// The arguments in the order the script gives them, each counting when non-zero.
int32_t SetTextStyle(Call c, int16_t bold, int16_t underlined, int16_t subscript, int16_t superscript,
                     int16_t italic, int16_t strikeout) {
    const struct {
        int16_t on;
        uint16_t bit;
    } flags[] = {{bold, 0x01},        {underlined, 0x02}, {subscript, 0x10},
                 {superscript, 0x20}, {italic, 0x04},     {strikeout, 0x08}};
    WPARAM bits = 0;
    for (const auto& f : flags)
        if (f.on) bits |= f.bit;
    ToEngine(c, VXM_SETCHARFORMAT, bits, -1);
    return 1;
}

using arg::Int, arg::Long;
constexpr Result I = Result::Integer, L = Result::Long, B = Result::Boolean;

} // namespace

const KwExport* FormatFunctions(size_t* count) {
    static const KwExport rows[] = {
        SCRIPT_ROW(RTCGETALIGNMENT, Result::Alignment, -1, 0, GetAlignment, kPlain),
        SCRIPT_ROW(RTCSETALIGNMENT, I, -1, -1, SetAlignment, kPlain, Int),
        SCRIPT_ROW(RTCGETSPACING, Result::Spacing, -1, 0, GetSpacing, kPlain),
        SCRIPT_ROW(RTCSETSPACING, I, -1, -1, SetSpacing, kPlain, Int),
        SCRIPT_ROW(RTCGETPARAGRAPHSETTING, L, -1, -1, GetParagraphSetting, kPlain, Int),
        SCRIPT_ROW(RTCSETPARAGRAPHSETTING, I, -1, -1, SetParagraphSetting, kPlain, Int, Long),
        SCRIPT_ROW(RTCGETTEXTCOLOR, L, -1, -1, GetTextColor, kPlain),
        SCRIPT_ROW(RTCSETTEXTCOLOR, I, -1, -1, SetTextColor, kPlain, Long),
        SCRIPT_ROW(RTCGETTEXT, B, 0, 0, GetTextStyle, kPlain, Int),
        SCRIPT_ROW(RTCSETTEXTSTYLE, I, -1, -1, SetTextStyle, kPlain, Int, Int, Int, Int, Int, Int),
    };
    *count = sizeof rows / sizeof rows[0];
    return rows;
}

} // namespace kw::rtc::script
