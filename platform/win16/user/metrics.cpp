// Fixed metric and colour tables of a 96-dpi VGA-style display.
#include <array>
#include <utility>

#include "win16/gdi/gdi_ext.h"
#include "win16/layer.h"
#include "win16/user/focus.h"
#include "win16/user/metrics.h"
#include "win16/user/queue.h"

namespace win16::ext {
namespace {

constexpr int kScreenX = 1024, kScreenY = 768;

// Built at compile time. The array starts zeroed, so a metric without a line here, such as
// SM_DEBUG, reads as 0.
constexpr std::array<int, SM_CMETRICS> kMetrics = [] {
    std::array<int, SM_CMETRICS> m{};
    m[SM_CXSCREEN] = kScreenX;
    m[SM_CYSCREEN] = kScreenY;
    m[SM_CXVSCROLL] = 17;
    m[SM_CYHSCROLL] = 17;
    m[SM_CYCAPTION] = 20;
    m[SM_CXBORDER] = 1;
    m[SM_CYBORDER] = 1;
    m[SM_CXDLGFRAME] = 4;
    m[SM_CYDLGFRAME] = 4;
    m[SM_CYVTHUMB] = 17;
    m[SM_CXHTHUMB] = 17;
    m[SM_CXICON] = 32;
    m[SM_CYICON] = 32;
    m[SM_CXCURSOR] = 32;
    m[SM_CYCURSOR] = 32;
    m[SM_CYMENU] = 18;
    m[SM_CXFULLSCREEN] = kScreenX;
    // The screen height less one caption: 768 - 20 = 748.
    m[SM_CYFULLSCREEN] = kScreenY - m[SM_CYCAPTION];
    m[SM_MOUSEPRESENT] = 1;
    m[SM_CYVSCROLL] = 17;
    m[SM_CXHSCROLL] = 17;
    m[SM_CXMIN] = 100;
    m[SM_CYMIN] = 27;
    m[SM_CXSIZE] = 18;
    m[SM_CYSIZE] = 18;
    m[SM_CXFRAME] = 4;
    m[SM_CYFRAME] = 4;
    m[SM_CXMINTRACK] = 100;
    m[SM_CYMINTRACK] = 27;
    m[SM_CXDOUBLECLK] = 4;
    m[SM_CYDOUBLECLK] = 4;
    m[SM_CXICONSPACING] = 64;
    m[SM_CYICONSPACING] = 64;
    return m;
}();

// Position is meaning: the rows follow the COLOR_ numbers 0 to 20, so moving one changes the
// colours of others.
constexpr std::array<COLORREF, COLOR_ENDCOLORS + 1> kColors = {
    RGB(192, 192, 192), // scroll bar
    RGB(192, 192, 192), // desktop
    RGB(0, 0, 128),     // active caption
    RGB(255, 255, 255), // inactive caption
    RGB(255, 255, 255), // menu
    RGB(255, 255, 255), // window
    RGB(0, 0, 0),       // window frame
    RGB(0, 0, 0),       // menu text
    RGB(0, 0, 0),       // window text
    RGB(255, 255, 255), // caption text
    RGB(192, 192, 192), // active border
    RGB(192, 192, 192), // inactive border
    RGB(255, 255, 255), // application workspace
    RGB(0, 0, 128),     // highlight
    RGB(255, 255, 255), // highlight text
    RGB(192, 192, 192), // button face
    RGB(128, 128, 128), // button shadow
    RGB(128, 128, 128), // grey text
    RGB(0, 0, 0),       // button text
    RGB(0, 0, 0),       // inactive caption text
    RGB(255, 255, 255), // button highlight
};

// Working copies that the setters change; the constant tables stay intact for ResetMetrics.
std::array<int, SM_CMETRICS> metrics = kMetrics;
std::array<COLORREF, COLOR_ENDCOLORS + 1> colors = kColors;
int beeps = 0;
int boxes = 0;
MessageBoxHook boxHook;

} // namespace

void ResetMetrics() {
    metrics = kMetrics;
    colors = kColors;
    beeps = 0;
    boxes = 0;
    boxHook = nullptr;
}

void SetSystemMetric(int index, int value) {
    // An index outside the table is ignored.
    if (index >= 0 && index < SM_CMETRICS) metrics[index] = value;
}

void SetScreenSize(int cx, int cy) {
    metrics[SM_CXSCREEN] = metrics[SM_CXFULLSCREEN] = cx;
    metrics[SM_CYSCREEN] = cy;
    // Uses the default caption height, not one changed through SetSystemMetric: a height of 600
    // gives 580.
    metrics[SM_CYFULLSCREEN] = cy - kMetrics[SM_CYCAPTION];
    SetDisplaySize(cx, cy);
}
int BeepCount() {
    return beeps;
}
void SetMessageBoxHook(MessageBoxHook hook) {
    boxHook = std::move(hook);
}
int MessageBoxCount() {
    return boxes;
}

} // namespace win16::ext

namespace win16 {
using namespace win16::ext;

int GetSystemMetrics(int index) {
    // An unknown index gives 0, which a caller cannot tell from a metric that is really zero.
    return index >= 0 && index < SM_CMETRICS ? metrics[index] : 0;
}

COLORREF GetSysColor(int index) {
    // An unknown index gives 0, the same value as black.
    return index >= 0 && index <= COLOR_ENDCOLORS ? colors[index] : 0;
}

void SetSysColors(int count, const int* indexes, const COLORREF* values) {
    // Bad indexes are skipped one by one and the rest still apply. If an index is repeated, the
    // last value wins.
    for (int i = 0; i < count; ++i)
        if (indexes[i] >= 0 && indexes[i] <= COLOR_ENDCOLORS) colors[indexes[i]] = values[i];
}

UINT GetDoubleClickTime() {
    return 500;
}

void MessageBeep(UINT) {
    ++beeps;
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    AssertLayerThread();
    // Counted before the hook is asked, so answered and unanswered boxes both show in
    // MessageBoxCount.
    ++boxes;
    // The box takes the mouse from whoever had it.
    if (HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
    // The hook gets empty strings in place of null ones, and its result is returned unchecked.
    if (boxHook) return boxHook(owner, text ? text : "", caption ? caption : "", type);
    // The default button: the first, unless MB_DEFBUTTON2 or 3 names another.
    static constexpr int kButtons[][3] = {
        {IDOK, 0, 0},     {IDOK, IDCANCEL, 0},    {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
        {IDYES, IDNO, 0}, {IDRETRY, IDCANCEL, 0},
    };
    UINT kind = type & 0x000F;
    // Keeps kind inside the six rows of the table.
    if (kind > MB_RETRYCANCEL) return IDOK;
    // MB_YESNO | MB_DEFBUTTON2 is 0x0104: kind 4 and def 1 select IDNO.
    UINT def = (type >> 8) & 0x0F;
    int answer = def < 3 ? kButtons[kind][def] : 0;
    // A default that names an absent button falls back to the first: MB_OK | MB_DEFBUTTON2 finds 0
    // and returns IDOK.
    return answer ? answer : kButtons[kind][0];
}

} // namespace win16
