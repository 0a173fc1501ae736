#pragma once
// What the tab-stop bar's procedure, its painting and its dragging share.
#include "richtext/control/tools/tab_bar.h"

namespace kw::rtc::tools {

// The state of a live bar and its entry table, locked until release(). Anything that may send
// to another window releases it first: the parent may destroy the bar, which frees the state.
class TabLock {
public:
    explicit TabLock(win16::HWND hwnd);
    ~TabLock() { release(); }
    TabLock(const TabLock&) = delete;
    TabLock& operator=(const TabLock&) = delete;
    void release();
    explicit operator bool() const { return s_ != nullptr && e_ != nullptr; }
    TabBarState* operator->() const { return s_; }
    TabBarState* get() const { return s_; }
    TabBarEntry& entry(int slot) const { return e_[slot]; }
    int count() const { return kTabSlotFirstStop + s_->tabCount; }
    // The table with `stops` tab stops; false, with the table as it was, when it cannot grow.
    bool resize(int stops);

private:
    win16::HLOCAL h_ = 0;
    TabBarState* s_ = nullptr;
    TabBarEntry* e_ = nullptr;
};

bool Shown(const TabBarEntry& e);
// How far a marker of this kind lies left of the position it stands for.
int Anchor(const TabBarState* s, uint8_t kind);
int32_t UnitsToPixels(win16::HWND hwnd, const TabBarState* s, int32_t units);
int32_t PixelsToUnits(win16::HWND hwnd, const TabBarState* s, int32_t pixels);
// Client x of a marker left edge kept in document pixels.
int32_t ClientX(const TabBarState* s, int32_t position);
// The area of a marker at client x that a press or another marker meets.
win16::RECT HitArea(const TabBarState* s, uint8_t kind, int32_t x);
win16::RECT DrawnArea(const TabBarState* s, int32_t x);

// Stores a tab stop in ascending order when it lies strictly between the brackets that are
// shown; answers its slot, or -1 when it is refused or the table cannot grow.
int StoreTabStop(TabLock& t, int32_t position, int32_t key, uint8_t kind);
// Moves a marker (a left indent or bracket with its companion, a tab stop to its place in the
// order); answers the marker's slot afterwards.
int MoveEntry(const TabLock& t, int slot, int32_t position);
void RemoveEntry(TabLock& t, int slot);
// The shown marker, other than `except`, whose area meets a marker of `kind` at client x; -1.
int OverlappedEntry(const TabLock& t, int except, uint8_t kind, int32_t x);

// WM_COMMAND to the parent; false when the bar did not survive it.
bool NotifyTab(win16::HWND hwnd, uint8_t code, uint8_t kind);

win16::HBITMAP MarkerBitmap(uint8_t kind); // 0 for a kind without one
win16::HBITMAP DefaultMarkBitmap();
void DrawMarker(win16::HDC dc, win16::HBITMAP bitmap, int x, int y);
void PaintTabBar(win16::HWND hwnd, const TabLock& t);

void TabButtonDown(win16::HWND hwnd, int button, win16::POINT pt);
void TabMouseMove(win16::HWND hwnd, win16::POINT pt);
void TabButtonUp(win16::HWND hwnd, int button, win16::POINT pt);
// Ends a drag whose button-up cannot come: the grabbed marker goes back where it was.
void TabCancelDrag(win16::HWND hwnd);
// Frees what a drag holds when the bar goes while one is under way.
void TabDropDrag(win16::HWND hwnd, TabBarState* s);

} // namespace kw::rtc::tools
