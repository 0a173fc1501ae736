/*
 * Keeps the indent, bracket and tab-stop markers of a paragraph in a window, lets messages and the
 * mouse place and move them, and tells the parent of changes. The state block holds the handle of
 * a second block with the entries, and TabLock locks both. Fixed slots for indents and brackets
 * come first, then the tab stops in order of position. Positions are document pixels of a marker's
 * left edge, and answers about a marker's place are turned into document units. Locks are closed
 * before a repaint or a notification, since both can lead back into TABWNDFN; during a
 * notification the parent asks for the current entry and writes its keys back.
 */
#include "richtext/control/tools/tab_bar.h"

#include <cstring>

#include "richtext/control/tools/tab_bar_internal.h"
#include "richtext/control/tools/window_state.h"
#include "richtext/store/module_data.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc {

using namespace win16;

namespace tools {

namespace {

// The marker bitmaps belong to every bar: loaded with the first, deleted with the last.
struct TabBitmaps {
    int living = 0;
    HBITMAP bitmaps[kTabBarBitmapCount] = {};
};
TabBitmaps& Bitmaps() {
    static TabBitmaps b;
    return b;
}

// Only the step from no bar to one loads anything. A bitmap that fails to load stays 0, and
// DrawMarker skips it.
void TakeBitmaps() {
    TabBitmaps& b = Bitmaps();
    if (b.living++ > 0) return;
    for (int i = 0; i < kTabBarBitmapCount; ++i)
        b.bitmaps[i] = LoadBitmap(EngineModule().hInstance, MAKEINTRESOURCE(kTabBarFirstBitmap + i));
}

void DropBitmaps() {
    TabBitmaps& b = Bitmaps();
    // The test for zero keeps the count from falling below it; the bitmaps go only when the last
    // bar leaves.
    if (b.living == 0 || --b.living > 0) return;
    for (HBITMAP& bitmap : b.bitmaps) {
        if (bitmap) DeleteObject(bitmap);
        bitmap = 0;
    }
}

} // namespace

// The state is locked first because the handle of the entries is stored in it.
TabLock::TabLock(HWND hwnd) : h_(IsWindow(hwnd) ? StateHandle(hwnd) : 0) {
    if (!h_) return;
    s_ = static_cast<TabBarState*>(LocalLock(h_));
    if (s_ && s_->entries) e_ = static_cast<TabBarEntry*>(LocalLock(s_->entries));
}

void TabLock::release() {
    // The entries go first: their handle is read from the state, which must still be locked. With
    // both pointers cleared a second call does nothing.
    if (e_) LocalUnlock(s_->entries);
    if (s_) LocalUnlock(h_);
    e_ = nullptr;
    s_ = nullptr;
}

// Sizes the block for the fixed slots plus the given number of stops. It is unlocked first,
// because a locked movable block cannot move to grow, and then locked again, possibly elsewhere.
// References taken from entry() before the call must not be used after it. On failure the old
// block and the old count stay, and the answer is false.
bool TabLock::resize(int stops) {
    const DWORD bytes = static_cast<DWORD>((kTabSlotFirstStop + stops) * sizeof(TabBarEntry));
    LocalUnlock(s_->entries);
    const HLOCAL grown = LocalReAlloc(s_->entries, bytes, LMEM_MOVEABLE);
    if (grown) {
        s_->entries = grown;
        s_->tabCount = static_cast<uint16_t>(stops);
    }
    e_ = static_cast<TabBarEntry*>(LocalLock(s_->entries));
    return grown != 0;
}

bool Shown(const TabBarEntry& e) {
    return e.position != kTabNotShown;
}

// The distance from a marker's left edge to the point it marks. With a 9-pixel marker it is 9 for
// the begin marker and right indent, 0 for the end marker, left and first indent, and 4 for tab
// stops, so a tab at pixel 100 is stored at 96.
int Anchor(const TabBarState* s, uint8_t kind) {
    switch (kind) {
    case RULER_BEGINMARKER:
    case RULER_RIGHTINDENT: return s->markerWidth;
    case RULER_ENDMARKER:
    case RULER_LEFTINDENT:
    case RULER_FIRSTINDENT: return 0;
    default: return s->markerWidth / 2;
    }
}

namespace {

int PixelsPerInch(HWND hwnd) {
    const HDC dc = GetDC(hwnd);
    // The fallback also keeps PixelsToUnits from dividing by zero.
    if (!dc) return 96;
    const int dpi = GetDeviceCaps(dc, LOGPIXELSX);
    ReleaseDC(hwnd, dc);
    return dpi > 0 ? dpi : 96;
}

} // namespace

// The unit is the number of document units per inch. At 96 pixels per inch and unit 2540, 2540
// units give 96 pixels. The product is 64 bits wide so that long positions do not overflow.
int32_t UnitsToPixels(HWND hwnd, const TabBarState* s, int32_t units) {
    return static_cast<int32_t>(int64_t{PixelsPerInch(hwnd)} * units / s->unit);
}

// Both conversions cut off the fraction, so a round trip can lose a pixel: at 96 pixels per inch
// and unit 2540, 1 pixel gives 26 units, and 26 units give 0 pixels.
int32_t PixelsToUnits(HWND hwnd, const TabBarState* s, int32_t pixels) {
    return static_cast<int32_t>(int64_t{pixels} * s->unit / PixelsPerInch(hwnd));
}

// With scroll 50 and origin 10, document pixel 100 shows at client pixel 60.
int32_t ClientX(const TabBarState* s, int32_t position) {
    return position - s->scroll + s->origin;
}

// The first indent takes the upper half and the left indent the lower, so each can be grabbed when
// both stand at the same x. With height 13 they cover 1 to 7 and 7 to 14, where the shared 7
// belongs to the lower one only, as a RECT leaves out its bottom edge.
RECT HitArea(const TabBarState* s, uint8_t kind, int32_t x) {
    const int h = s->markerHeight;
    const int top = kind == RULER_LEFTINDENT ? h / 2 + 1 : 1;
    const int bottom = kind == RULER_FIRSTINDENT ? h / 2 + 1 : h + 1;
    return RECT{clamp16(x), clamp16(top), clamp16(x + s->markerWidth + 1), clamp16(bottom)};
}

RECT DrawnArea(const TabBarState* s, int32_t x) {
    return RECT{clamp16(x), 1, clamp16(x + s->markerWidth), clamp16(1 + s->markerHeight)};
}

// Returns the new slot, -1 when the stop would lie on or outside a shown bracket, or -2 when
// memory runs out. The marked points are compared, not the left edges. With 9-pixel markers a left
// bracket stored at 91 marks 100, so a tab stored at 96 (also 100) is refused and one at 97 is
// taken.
int StoreTabStop(TabLock& t, int32_t position, int32_t key, uint8_t kind) {
    const int32_t at = position + Anchor(t.get(), kind);
    const TabBarEntry& left = t.entry(kTabSlotLeftBracket);
    const TabBarEntry& right = t.entry(kTabSlotRightBracket);
    if (Shown(left) && at <= left.position + Anchor(t.get(), left.kind)) return -1;
    if (Shown(right) && at >= right.position + Anchor(t.get(), right.kind)) return -1;
    // The block may move here, so left and right are not to be read below this line.
    if (!t.resize(t->tabCount + 1)) return -2;
    // The last slot is the fresh one and holds nothing yet, so the search stops before it. A stop
    // at the same position as an older one lands after it.
    int slot = kTabSlotFirstStop;
    while (slot < t.count() - 1 && t.entry(slot).position <= position) ++slot;
    std::memmove(&t.entry(slot + 1), &t.entry(slot),
                 static_cast<size_t>(t.count() - 1 - slot) * sizeof(TabBarEntry));
    t.entry(slot) = TabBarEntry{key, position, kind, 0};
    t->current = static_cast<int16_t>(slot);
    return slot;
}

// Fixed slots keep their place in the array, and only stops are sorted again. The return value is
// the slot where the entry ends up; current is set here for stops only.
int MoveEntry(const TabLock& t, int slot, int32_t position) {
    TabBarEntry& e = t.entry(slot);
    if (slot < kTabSlotFirstStop) {
        e.position = position;
        // A companion follows the left indent or left bracket at the recorded distance, so the
        // pair moves as one.
        if (t->companionSlot >= 0 && (slot == kTabSlotLeftIndent || slot == kTabSlotLeftBracket)) {
            const int32_t distance = slot == kTabSlotLeftIndent ? t->firstLineDistance : t->bracketDistance;
            t.entry(t->companionSlot).position = position + distance;
        }
        return slot;
    }
    TabBarEntry moving = e;
    moving.position = position;
    // Takes the stop out, closes the gap, finds the new place and opens a gap there. With stops at
    // 10, 20 and 30, moving the first to 25 leaves 20 and 30, and it goes in between them. The
    // block keeps its size, so no allocation can fail here.
    std::memmove(&t.entry(slot), &t.entry(slot + 1),
                 static_cast<size_t>(t.count() - 1 - slot) * sizeof(TabBarEntry));
    int to = kTabSlotFirstStop;
    while (to < t.count() - 1 && t.entry(to).position <= position) ++to;
    std::memmove(&t.entry(to + 1), &t.entry(to),
                 static_cast<size_t>(t.count() - 1 - to) * sizeof(TabBarEntry));
    t.entry(to) = moving;
    t->current = static_cast<int16_t>(to);
    return to;
}

// Fixed slots are never removed, only hidden by their position. The later stops move down before
// the block shrinks, or the cut would take the last one.
void RemoveEntry(TabLock& t, int slot) {
    if (slot < kTabSlotFirstStop || slot >= t.count()) return;
    std::memmove(&t.entry(slot), &t.entry(slot + 1),
                 static_cast<size_t>(t.count() - 1 - slot) * sizeof(TabBarEntry));
    // Should the block not shrink, the count still says how much of it is used.
    if (!t.resize(t->tabCount - 1))
        t->tabCount = static_cast<uint16_t>(t->tabCount - 1);
    // When the last stop goes, current may point past the end and falls back to the left indent's
    // slot.
    if (t->current >= t.count()) t->current = kTabSlotLeftIndent;
}

// Takes x in client pixels and returns the lowest slot whose area meets the marker's, or -1.
// HitArea is one pixel wider than the marker and that pixel is taken off again, so 9-pixel markers
// at 0 and 9 only touch and do not count.
int OverlappedEntry(const TabLock& t, int except, uint8_t kind, int32_t x) {
    RECT mine = HitArea(t.get(), kind, x);
    mine.right -= 1;
    for (int slot = 0; slot < t.count(); ++slot) {
        const TabBarEntry& e = t.entry(slot);
        if (slot == except || !Shown(e)) continue;
        RECT other = HitArea(t.get(), e.kind, ClientX(t.get(), e.position));
        other.right -= 1;
        RECT both{};
        if (IntersectRect(&both, &mine, &other)) return slot;
    }
    return -1;
}

// The parent may destroy the bar while handling this. On false the caller must not touch the
// window or its state again.
bool NotifyTab(HWND hwnd, uint8_t code, uint8_t kind) {
    SendMessage(GetParent(hwnd), WM_COMMAND, static_cast<WPARAM>(GetWindowWord(hwnd, GWW_ID)),
                MAKELPARAM(hwnd, static_cast<WORD>(code << 8 | kind)));
    return IsWindow(hwnd) != 0;
}

HBITMAP MarkerBitmap(uint8_t kind) {
    // Maps kinds to resource order, which differs from kind 4 on: kind 4 uses bitmap 5 and kind 8
    // uses bitmap 4. Kinds above 9 have none.
    static constexpr int8_t kIndex[] = {0, 1, 2, 3, 5, 6, 7, 8, 4, 9};
    return kind < sizeof kIndex ? Bitmaps().bitmaps[kIndex[kind]] : 0;
}

HBITMAP DefaultMarkBitmap() {
    return Bitmaps().bitmaps[kTabBarBitmapCount - 1];
}

void DrawMarker(HDC dc, HBITMAP bitmap, int x, int y) {
    if (!bitmap) return;
    BITMAP info{};
    GetObject(bitmap, sizeof info, &info);
    const HDC mem = CreateCompatibleDC(dc);
    if (!mem) return;
    const HGDIOBJ old = SelectObject(mem, bitmap);
    // SRCAND keeps the ground where the bitmap is white and draws its dark pixels, so markers need
    // no mask.
    BitBlt(dc, x, y, info.bmWidth, info.bmHeight, mem, 0, 0, SRCAND);
    // The bitmap is shared by the bars and can be selected into only one device context at a time,
    // so it is freed before the context goes.
    SelectObject(mem, old);
    DeleteDC(mem);
}

} // namespace tools

using namespace tools;

namespace {

constexpr int kDefaultMarkerWidth = 9, kDefaultMarkerHeight = 13;

void Refresh(HWND hwnd) {
    InvalidateRect(hwnd, nullptr, TRUE);
    UpdateWindow(hwnd);
}

// The entries are allocated and locked before the state is made, so one failure path can undo
// whatever was reached.
LRESULT OnCreate(HWND hwnd) {
    const HLOCAL entries = LocalAlloc(LMEM_MOVEABLE, kTabSlotFirstStop * sizeof(TabBarEntry));
    auto* e = entries ? static_cast<TabBarEntry*>(LocalLock(entries)) : nullptr;
    TabBarState* s = e ? NewState<TabBarState>(hwnd) : nullptr;
    if (!s) {
        if (e) LocalUnlock(entries);
        if (entries) LocalFree(entries);
        DestroyWindow(hwnd);
        return -1;
    }
    static constexpr uint8_t kSlotKinds[kTabSlotFirstStop] = {
        RULER_LEFTINDENT, RULER_RIGHTINDENT, RULER_BEGINMARKER, RULER_ENDMARKER, RULER_FIRSTINDENT, 0};
    // The fixed slots always exist and carry their kinds from the start; hidden ones differ only
    // in position.
    for (int i = 0; i < kTabSlotFirstStop; ++i) e[i] = TabBarEntry{0, kTabNotShown, kSlotKinds[i], 0};
    LocalUnlock(entries);
    // Comes after the failure exit. OnDestroy returns before DropBitmaps when there is no state,
    // so a failed creation leaves the count of bars right.
    TakeBitmaps();
    s->entries = entries;
    // Must not be zero, because the conversions divide by it.
    s->unit = 2540;
    s->dragKind = kTabNoKind;
    s->companionSlot = -1;
    s->markerWidth = kDefaultMarkerWidth;
    s->markerHeight = kDefaultMarkerHeight;
    // Needs the bitmaps taken above. If the first is absent, the default size of 9 by 13 stays.
    if (const HBITMAP first = MarkerBitmap(0)) {
        BITMAP info{};
        if (GetObject(first, sizeof info, &info)) {
            s->markerWidth = info.bmWidth;
            s->markerHeight = info.bmHeight;
        }
    }
    LocalUnlock(StateHandle(hwnd));
    return 0;
}

void OnDestroy(HWND hwnd) {
    const HLOCAL h = StateHandle(hwnd);
    if (!h) return;
    if (auto* s = static_cast<TabBarState*>(LocalLock(h))) {
        // Runs while the state is still locked and whole. The entries are freed next, as their
        // handle is lost with the state.
        TabDropDrag(hwnd, s);
        if (s->entries) LocalFree(s->entries);
        LocalUnlock(h);
    }
    LocalFree(h);
    SetWindowWord(hwnd, 0, 0);
    DropBitmaps();
}

void EmptyFixedSlots(const TabLock& t) {
    for (int i = 0; i < kTabSlotFirstStop; ++i) t.entry(i).position = kTabNotShown;
}

// -1 means the kind has no fixed slot and is stored as a tab stop.
int FixedSlotOf(uint8_t kind) {
    switch (kind) {
    case RULER_LEFTINDENT: return kTabSlotLeftIndent;
    case RULER_RIGHTINDENT: return kTabSlotRightIndent;
    case RULER_BEGINMARKER: return kTabSlotLeftBracket;
    case RULER_ENDMARKER: return kTabSlotRightBracket;
    case RULER_FIRSTINDENT: return kTabSlotFirstIndent;
    default: return -1;
    }
}

// The entries of a locked global ruler block that lie inside it.
unsigned RulerCount(const uint8_t* ruler) {
    const HGLOBAL h = ruler ? GlobalHandle(ruler) : 0;
    const DWORD room = h ? GlobalSize(h) : 0;
    if (room < kRulerHeadBytes) return 0;
    const DWORD fits = (room - kRulerHeadBytes) / kRulerEntryBytes;
    // The first byte gives the number of entries, but no more are read than the block has room
    // for. A null pointer counts as none, so OnSetRuler with clear and no ruler just empties the
    // bar.
    return ruler[0] < fits ? ruler[0] : fits;
}

// Without clear the entries are added to those already there. Brackets limit only the stops that
// come after them in the block, because StoreTabStop tests against what is shown at that moment,
// and a stop it refuses is left out.
void OnSetRuler(HWND hwnd, bool clear, const uint8_t* ruler) {
    {
        TabLock t(hwnd);
        if (!t) return;
        if (clear) {
            EmptyFixedSlots(t);
            t.resize(0);
        }
        const unsigned count = RulerCount(ruler);
        for (unsigned i = 0; i < count; ++i) {
            RulerEntry in{};
            std::memcpy(&in, RulerEntryAt(ruler, i), sizeof in);
            // From document units to the marker's left edge: at 96 pixels per inch and unit 2540,
            // a tab at 2540 falls on pixel 96 and is stored at 92 with a 9-pixel marker. The
            // entry's lPos becomes its key.
            const int32_t position = UnitsToPixels(hwnd, t.get(), in.lPosDoc) - Anchor(t.get(), in.bKind);
            const int slot = FixedSlotOf(in.bKind);
            if (slot >= 0)
                t.entry(slot) = TabBarEntry{in.lPos, position, in.bKind, 0};
            else
                StoreTabStop(t, position, in.lPos, in.bKind);
        }
    }
    Refresh(hwnd);
}

// A marker of the new-tab kind at x (document pixels), as a click there would leave it.
void OnPlace(HWND hwnd, bool clear, int32_t x) {
    // Stays refused when the new stop falls on or outside a bracket; the parent is told of that
    // too.
    uint8_t code = TABN_REFUSED, kind = 0;
    {
        TabLock t(hwnd);
        if (!t) return;
        kind = t->newTabKind;
        // The parent reads this kind with TABM_GETKIND and lastPosition with TABM_GETCURRENT while
        // handling the notification, so both are set before it is sent.
        t->dragKind = kind;
        t->trackPosition = x;
        t->lastPosition = PixelsToUnits(hwnd, t.get(), x);
        const int32_t position = x - Anchor(t.get(), kind);
        int under = -1;
        // Clearing drops the stops and also skips the search, so a fixed marker under x is not
        // moved.
        if (clear) {
            t.resize(0);
        } else {
            for (int slot = 0; slot < t.count() && under < 0; ++slot) {
                const TabBarEntry& e = t.entry(slot);
                if (Shown(e) && x >= e.position && x <= e.position + t->markerWidth + 1) under = slot;
            }
        }
        if (under >= 0) {
            kind = t.entry(under).kind;
            // Moves the marker found, by its own kind's anchor. The assignment also makes a fixed
            // slot current, which MoveEntry does not do itself.
            t->current = static_cast<int16_t>(MoveEntry(t, under, x - Anchor(t.get(), kind)));
            code = TABN_MOVED;
        } else {
            const int slot = StoreTabStop(t, position, 0, kind);
            // Out of memory: nothing was stored, so there is neither a repaint nor a notification.
            if (slot == -2) return;
            if (slot >= 0) code = TABN_ADDED;
        }
    }
    Refresh(hwnd);
    NotifyTab(hwnd, code, kind);
}

// The answer pair handed out by pointer: a marker's place in document units and its key.
LRESULT AnswerFor(HWND hwnd, int slot) {
    TabLock t(hwnd);
    if (!t) return 0;
    const TabBarEntry& e = t.entry(slot);
    t->answer[0] =
        Shown(e) ? PixelsToUnits(hwnd, t.get(), e.position + Anchor(t.get(), e.kind)) : kTabNotShown;
    // The pair lives in the state and the next question overwrites it, so the caller copies it at
    // once.
    t->answer[1] = e.key;
    return reinterpret_cast<LRESULT>(t->answer);
}

LRESULT AnswerCurrent(HWND hwnd) {
    TabLock t(hwnd);
    if (!t) return 0;
    // This is the last tracked position, not the one stored in the entry. With no valid current
    // entry the key is 0.
    t->answer[0] = t->lastPosition;
    t->answer[1] = t->current >= 0 && t->current < t.count() ? t.entry(t->current).key : 0;
    return reinterpret_cast<LRESULT>(t->answer);
}

void OnSetKeys(HWND hwnd, const int32_t* keys) {
    TabLock t(hwnd);
    if (!t || !keys || t->current < 0 || t->current >= t.count()) return;
    t.entry(t->current).key = keys[0];
    // The left bracket and left indent each bring a partner, whose key arrives as the second
    // value.
    if (t->current == kTabSlotLeftBracket) t.entry(kTabSlotRightBracket).key = keys[1];
    if (t->current == kTabSlotLeftIndent) t.entry(kTabSlotFirstIndent).key = keys[1];
}

void SetFixed(HWND hwnd, int slot, int32_t position, bool withKey) {
    {
        TabLock t(hwnd);
        if (!t) return;
        t.entry(slot).position = position;
        // Hiding a marker leaves its key in place; setting a position clears it until the engine's
        // keys arrive.
        if (withKey) t.entry(slot).key = 0;
    }
    Refresh(hwnd);
}

void OnScroll(HWND hwnd, int16_t by) {
    {
        TabLock t(hwnd);
        if (!t) return;
        t->scrollAtDown = t->scroll;
        // Lowering scroll raises ClientX by the same amount, which matches the pixels that
        // ScrollWindow shifts.
        t->scroll -= by;
    }
    ScrollWindow(hwnd, by, 0, nullptr, nullptr);
    UpdateWindow(hwnd);
}

// Only the two document units are taken: everything the bar converts divides by its unit.
void OnSetUnit(HWND hwnd, WPARAM unit) {
    if (unit != 1000 && unit != 2540) return;
    TabLock t(hwnd);
    if (!t) return;
    // Keeps the default tab the same length: 1270 at unit 2540 becomes 500 at unit 1000. Entries
    // need no change, being stored in pixels.
    if (t->defaultTab)
        t->defaultTab =
            static_cast<uint16_t>((uint32_t{t->defaultTab} * unit * 10 + 5) / (uint32_t{t->unit} * 10));
    t->unit = static_cast<uint16_t>(unit);
}

int32_t Low32(LPARAM l) {
    return static_cast<int32_t>(l);
}

} // namespace

LRESULT TABWNDFN(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE: return OnCreate(hwnd);
    case WM_DESTROY: OnDestroy(hwnd); return 0;
    case WM_PAINT: {
        TabLock t(hwnd);
        if (t) {
            PaintTabBar(hwnd, t);
        } else {
            // Unlocks whatever was locked before validating; without ValidateRect, WM_PAINT would
            // keep coming.
            t.release();
            ValidateRect(hwnd, nullptr);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        TabButtonDown(hwnd, msg == WM_LBUTTONDOWN ? VK_LBUTTON : VK_RBUTTON,
                      POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        TabButtonUp(hwnd, msg == WM_LBUTTONUP ? VK_LBUTTON : VK_RBUTTON,
                    POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        return 0;
    case WM_MOUSEMOVE:
        TabMouseMove(hwnd, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
        return 0;
    case WM_CANCELMODE: TabCancelDrag(hwnd); return DefWindowProc(hwnd, msg, wParam, lParam);
    case TABM_HIDELEFTINDENT:
    case TABM_HIDELEFTINDENT2: SetFixed(hwnd, kTabSlotLeftIndent, kTabNotShown, false); return 0;
    case TABM_HIDERIGHTINDENT: SetFixed(hwnd, kTabSlotRightIndent, kTabNotShown, false); return 0;
    case TABM_GETLEFTINDENT: return AnswerFor(hwnd, kTabSlotLeftIndent);
    case TABM_GETRIGHTINDENT: return AnswerFor(hwnd, kTabSlotRightIndent);
    case TABM_GETFIRSTINDENT: return AnswerFor(hwnd, kTabSlotFirstIndent);
    case TABM_GETCURRENT: return AnswerCurrent(hwnd);
    case TABM_SETLEFTINDENT:
    case TABM_SETLEFTINDENT2: SetFixed(hwnd, kTabSlotLeftIndent, Low32(lParam), true); return 0;
    case TABM_SETRIGHTINDENT: {
        int32_t width = kDefaultMarkerWidth;
        {
            TabLock t(hwnd);
            if (!t) return 0;
            width = t->markerWidth;
        }
        // The caller gives the marked point, which for the right indent lies at the marker's right
        // edge: 500 is stored as 491 with a 9-pixel marker. The left indent marks its own left
        // edge and is stored as given.
        SetFixed(hwnd, kTabSlotRightIndent, Low32(lParam) - width, true);
        return 0;
    }
    case TABM_PLACE: OnPlace(hwnd, wParam != 0, Low32(lParam)); return 0;
    case TABM_SETRULER: OnSetRuler(hwnd, wParam != 0, reinterpret_cast<const uint8_t*>(lParam)); return 0;
    case TABM_SETORIGIN: {
        {
            TabLock t(hwnd);
            if (!t) return 0;
            t->origin = Low32(lParam);
        }
        if (wParam) Refresh(hwnd);
        return 0;
    }
    case TABM_SETKEYS: OnSetKeys(hwnd, reinterpret_cast<const int32_t*>(lParam)); return 0;
    case TABM_SCROLL: OnScroll(hwnd, static_cast<int16_t>(wParam)); return 0;
    case TABM_GETOFFSET: {
        TabLock t(hwnd);
        return t ? t->scroll : 0;
    }
    case TABM_SETUNIT: OnSetUnit(hwnd, wParam); return 0;
    case TABM_GETPOSITION: {
        TabLock t(hwnd);
        // The point the dragged marker stands for, in document pixels: the tracked position less
        // where the marker was grabbed, plus its anchor.
        return t ? t->trackPosition - t->grabOffset + Anchor(t.get(), t->dragKind) : 0;
    }
    case TABM_GETKIND: {
        TabLock t(hwnd);
        return t ? t->dragKind : 0;
    }
    case TABM_SETKIND: {
        TabLock t(hwnd);
        // Sets both kinds, so TABM_GETKIND gives the new one even before the next click.
        if (t) t->newTabKind = t->dragKind = static_cast<uint8_t>(wParam);
        return 0;
    }
    case TABM_GETDEFAULTTAB: {
        TabLock t(hwnd);
        return t ? t->defaultTab : 0;
    }
    case TABM_SETDEFAULTTAB: {
        TabLock t(hwnd);
        if (t) t->defaultTab = wParam;
        return 0;
    }
    case TABM_IGNORED: return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace kw::rtc
