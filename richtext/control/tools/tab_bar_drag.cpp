// Dragging markers: a snapshot of the bar under the marker, a loop of its own over the bar's
// mouse messages, snapping to the document's grid, and the companion that moves along.
#include "richtext/control/tools/tab_bar_internal.h"
#include "richtext/store/ruler_block.h"

namespace kw::rtc::tools {

using namespace win16;

namespace {

RECT ClientOf(HWND hwnd) {
    RECT r{};
    GetClientRect(hwnd, &r);
    return r;
}

// Markers are drawn from y = 1, so a marker 9 pixels high accepts y from 1 to 10. Outside that
// band the mouse counts as off the bar, and releasing there removes a removable marker.
bool InsideVertically(const TabBarState* s, int y) {
    return y >= 1 && y <= s->markerHeight + 1;
}

// Kinds from RULER_BEGINMARKER up cannot be dragged off: they follow the mouse's x however far
// above or below the bar it goes.
bool Removable(uint8_t kind) {
    return kind < RULER_BEGINMARKER;
}

// Copies the client into a bitmap that the state then owns until Finish deletes it. If a step
// fails, no new snapshot is stored. The window must already be repainted without the dragged
// markers, or Restore would bring them back.
void TakeSnapshot(HWND hwnd, TabBarState* s) {
    const RECT client = ClientOf(hwnd);
    const HDC dc = GetDC(hwnd);
    if (!dc) return;
    if (const HDC mem = CreateCompatibleDC(dc)) {
        if (const HBITMAP copy = CreateCompatibleBitmap(dc, client.right, client.bottom)) {
            const HGDIOBJ old = SelectObject(mem, copy);
            BitBlt(mem, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
            // The bitmap has to leave this device context before it is kept, because Restore
            // selects it into another one and a bitmap can be selected into only one at a time.
            SelectObject(mem, old);
            s->snapshot = copy;
        }
        DeleteDC(mem);
    }
    ReleaseDC(hwnd, dc);
}

// Puts the snapshot back under a rectangle and empties it.
void Restore(HWND hwnd, const TabBarState* s, RECT* area) {
    // An empty rectangle means that nothing was drawn since the last restore.
    if (IsRectEmpty(area)) return;
    const HDC dc = s->snapshot ? GetDC(hwnd) : 0;
    if (dc) {
        if (const HDC mem = CreateCompatibleDC(dc)) {
            const HGDIOBJ old = SelectObject(mem, s->snapshot);
            BitBlt(dc, area->left, area->top, area->right - area->left, area->bottom - area->top, mem,
                   area->left, area->top, SRCCOPY);
            SelectObject(mem, old);
            DeleteDC(mem);
        }
        ReleaseDC(hwnd, dc);
    }
    // Emptied even when nothing could be copied back, so the same area is not restored twice.
    SetRectEmpty(area);
}

void RestoreBoth(HWND hwnd, TabBarState* s) {
    Restore(hwnd, s, &s->drag);
    Restore(hwnd, s, &s->companion);
}

// Paints straight onto the window, outside WM_PAINT. The caller records the area drawn in the
// state so that Restore can wipe it before the next step.
void Draw(HWND hwnd, uint8_t kind, int32_t x) {
    const HDC dc = GetDC(hwnd);
    if (!dc) return;
    DrawMarker(dc, MarkerBitmap(kind), x, 1);
    ReleaseDC(hwnd, dc);
}

// The nearest 1/16 inch or 1/4 centimetre.
int32_t Snap(int32_t units, uint16_t unit) {
    // The grid is counted in tenths of a unit, because 1/16 inch is 62.5 units. With unit 1000,
    // 1130 units give whole 1 and rest 1300; (312 + 1300) / 625 is 2, and 2 * 625 / 10 is 125, so
    // the result is 1125.
    const int32_t grid = unit == 1000 ? 625 : 2500;
    const int32_t whole = units / 1000, rest = units % 1000 * 10;
    return whole * 1000 + (grid / 2 + rest) / grid * grid / 10;
}

// Where the grabbed or new marker lands for a mouse at client x: its left edge in client
// pixels. Keeps the position it stands for, in document units, as the last position.
int32_t MarkerAt(HWND hwnd, TabBarState* s, int x) {
    // Undoes the shift for origin and scroll, giving document pixels. The grab offset is 0 except
    // for a marker grabbed with the right button.
    int32_t at = x - s->grabOffset - s->origin + s->scroll;
    // A left-button drag snaps to the grid, and the snapped value is turned back into pixels so
    // that the marker is seen to jump. A right-button drag stays free, to the pixel.
    if (s->button == VK_LBUTTON) {
        s->lastPosition = Snap(PixelsToUnits(hwnd, s, at), s->unit);
        at = UnitsToPixels(hwnd, s, s->lastPosition);
    } else {
        s->lastPosition = PixelsToUnits(hwnd, s, at);
    }
    return ClientX(s, at) - Anchor(s, s->dragKind);
}

// A hidden marker has no place on the bar, so there is nothing to repaint. Callers therefore
// invalidate first and only then set a position to kTabNotShown.
void Invalidate(HWND hwnd, const TabBarState* s, int32_t position) {
    if (position == kTabNotShown) return;
    const RECT r = DrawnArea(s, ClientX(s, position));
    InvalidateRect(hwnd, &r, TRUE);
}

// What every drag leaves behind: no flags, rectangles, capture or snapshot. Answers whether the
// bar scrolled while the button was down.
bool Finish(HWND hwnd, TabBarState* s) {
    s->dragFlags = 0;
    SetRectEmpty(&s->source);
    SetRectEmpty(&s->drag);
    SetRectEmpty(&s->companion);
    // The capture may already belong to another window, which must keep it.
    if (GetCapture() == hwnd) ReleaseCapture();
    if (s->snapshot) DeleteObject(s->snapshot);
    // Cleared along with the deletion, so that neither Restore nor a second Finish uses the dead
    // handle.
    s->snapshot = 0;
    s->companionSlot = -1;
    if (s->scroll == s->scrollAtDown) return false;
    s->dragKind = 0;
    return true;
}

void NotifyScrolled(HWND hwnd, bool scrolled) {
    if (scrolled) NotifyTab(hwnd, TABN_SCROLLED, 0);
}

// Takes the bar's queued mouse messages up to a button-up, which goes back to the queue; while
// the mouse is beside the bar, waits for it to come back. Answers false when the drag cannot
// go on: the capture went elsewhere, the button is no longer down, or the bar was destroyed.
bool FollowMouse(HWND hwnd, int button, int limit, POINT* pt) {
    // Each pass empties the queue, so a burst of moves ends in one redraw at the latest point.
    // With no move queued, the caller's own point is judged.
    for (;;) {
        MSG m{};
        bool up = false;
        while (!up && PeekMessage(&m, hwnd, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
            // The signed casts keep a captured mouse left of the bar negative: -5 would otherwise
            // read as 65531 and the range test below would misjudge it.
            if (m.message == WM_MOUSEMOVE) {
                *pt = POINT{static_cast<int16_t>(LOWORD(m.lParam)), static_cast<int16_t>(HIWORD(m.lParam))};
            } else if (m.message == WM_LBUTTONUP || m.message == WM_RBUTTONUP) {
                // Posted back so that the button-up is handled in its turn, after the caller has
                // drawn this move. Setting `up` ends the inner loop, which would otherwise fetch
                // the same message again.
                PostMessage(hwnd, m.message, m.wParam, m.lParam);
                up = true;
            }
        }
        // PeekMessage also delivers messages sent from elsewhere, and one of them may have
        // destroyed the bar.
        if (!IsWindow(hwnd)) return false;
        if (up) return true;
        if (pt->x >= 0 && pt->x <= limit) return true;
        // A negative result from GetAsyncKeyState means that the button is down at this moment,
        // whatever the queue still holds.
        if (GetCapture() != hwnd || GetAsyncKeyState(button) >= 0) return false;
    }
}

} // namespace

// Starts a drag of the marker under the mouse or, where there is none, of a new tab of the chosen
// kind. The order matters: hide the markers, repaint the bar, take the snapshot, then let
// TabMouseMove draw the marker for the first time.
void TabButtonDown(HWND hwnd, int button, POINT pt) {
    {
        TabLock t(hwnd);
        // A second button pressed during a drag is ignored; the first one keeps control.
        if (!t || (t->dragFlags & kTabButtonDown)) return;
        // Finish compares this with the scroll at the end to tell whether the bar scrolled
        // meanwhile.
        t->scrollAtDown = t->scroll;
        t->dragFlags = kTabButtonDown;
        t->button = static_cast<int16_t>(button);
        t->bracketDistance = t->firstLineDistance = 0;
        t->companionSlot = -1;
        t->grabOffset = 0;
        // TabMouseMove cancels the drag as soon as the bar no longer holds the capture.
        SetCapture(hwnd);
        int hit = -1;
        // The lowest slot wins where markers overlap, so indents and brackets are found before tab
        // stops.
        for (int slot = 0; slot < t.count() && hit < 0; ++slot) {
            const TabBarEntry& e = t.entry(slot);
            if (!Shown(e)) continue;
            const RECT area = HitArea(t.get(), e.kind, ClientX(t.get(), e.position));
            if (PtInRect(&area, pt)) hit = slot;
        }
        if (hit < 0) {
            t->dragKind = t->newTabKind;
        } else {
            TabBarEntry& e = t.entry(hit);
            const int32_t x = ClientX(t.get(), e.position);
            // The right button keeps the distance between the mouse and the marker's anchor: an
            // anchor at 100 pressed at 103 gives 3, which MarkerAt takes off again, so the marker
            // does not jump.
            if (button != VK_LBUTTON)
                t->grabOffset = static_cast<int16_t>(pt.x - (x + Anchor(t.get(), e.kind)));
            t->dragFlags |= kTabGrabbed;
            t->dragKind = e.kind;
            // Kept for a cancelled or refused drag, which puts the marker back here.
            t->savedPosition = e.position;
            t->current = static_cast<int16_t>(hit);
            t->source = DrawnArea(t.get(), x);
            Invalidate(hwnd, t.get(), e.position);
            e.position = kTabNotShown;
            // The left bracket takes the right bracket along, and the left indent takes the
            // first-line indent. Other markers, the right bracket and first-line indent included,
            // move alone.
            const int with = hit == kTabSlotLeftBracket  ? kTabSlotRightBracket
                             : hit == kTabSlotLeftIndent ? kTabSlotFirstIndent
                                                         : -1;
            // The companion keeps its distance through the drag: a left indent at 100 with a
            // first-line indent at 140 stores 40.
            if (with >= 0 && Shown(t.entry(with))) {
                TabBarEntry& companion = t.entry(with);
                (hit == kTabSlotLeftBracket ? t->bracketDistance : t->firstLineDistance) =
                    companion.position - t->savedPosition;
                t->companionSlot = static_cast<int16_t>(with);
                Invalidate(hwnd, t.get(), companion.position);
                companion.position = kTabNotShown;
            }
        }
    }
    // Paints at once, while the grabbed marker and its companion are hidden, so that the snapshot
    // shows the bar without them.
    UpdateWindow(hwnd);
    {
        TabLock t(hwnd);
        if (!t) return;
        TakeSnapshot(hwnd, t.get());
    }
    // Shows the marker under the mouse right away, even if the mouse never moves.
    TabMouseMove(hwnd, pt);
}

// Without a drag this only reports the mouse position. During one it wipes the last drawing,
// catches up with the queued mouse messages, draws the markers at the newest point and tells the
// parent.
void TabMouseMove(HWND hwnd, POINT pt) {
    int button = VK_LBUTTON, limit = 0;
    {
        TabLock t(hwnd);
        if (!t) return;
        if (!(t->dragFlags & kTabButtonDown)) {
            t->dragKind = kTabNoKind;
            t->trackPosition = pt.x;
            t.release();
            NotifyTab(hwnd, TABN_TRACK, kTabNoKind);
            return;
        }
        if (GetCapture() != hwnd) {
            t.release();
            TabCancelDrag(hwnd);
            return;
        }
        // Wiped before waiting, so that no marker stays on the bar while the mouse is beside it.
        RestoreBoth(hwnd, t.get());
        button = t->button;
        // The mouse may run one marker width past the right edge before the bar stops following
        // it.
        limit = ClientOf(hwnd).right + t->markerWidth;
    }
    if (!FollowMouse(hwnd, button, limit, &pt)) {
        TabCancelDrag(hwnd);
        return;
    }
    uint8_t kind = kTabNoKind;
    {
        TabLock t(hwnd);
        // The lock was not held while following the mouse, so the drag may have ended in between.
        if (!t || !(t->dragFlags & kTabButtonDown)) return;
        kind = t->dragKind;
        if (InsideVertically(t.get(), pt.y) || !Removable(kind)) {
            const int32_t x = MarkerAt(hwnd, t.get(), pt.x);
            if (t->companionSlot >= 0) {
                const int32_t distance =
                    t->companionSlot == kTabSlotFirstIndent ? t->firstLineDistance : t->bracketDistance;
                const uint8_t companionKind = t.entry(t->companionSlot).kind;
                // The companion is drawn first so that the grabbed marker lies on top where they
                // overlap.
                Draw(hwnd, companionKind, x + distance);
                t->companion = DrawnArea(t.get(), x + distance);
            }
            Draw(hwnd, kind, x);
            t->drag = DrawnArea(t.get(), x);
            t->trackPosition = pt.x;
        } else {
            // Nothing is drawn for a removable marker off the bar, which shows the user that
            // releasing now drops it.
            t->trackPosition = 0;
        }
    }
    NotifyTab(hwnd, TABN_TRACK, kind);
}

// Ends the drag with one outcome: moved, added, refused or removed. Only the button that began the
// drag can end it. The state is settled and unlocked before the parent is told.
void TabButtonUp(HWND hwnd, int button, POINT pt) {
    uint8_t code = 0, kind = 0;
    bool scrolled = false;
    {
        TabLock t(hwnd);
        if (!t || !(t->dragFlags & kTabButtonDown) || t->button != button) return;
        RestoreBoth(hwnd, t.get());
        kind = t->dragKind;
        // Read now because Finish clears the flags.
        const bool grabbed = (t->dragFlags & kTabGrabbed) != 0;
        const int slot = t->current;
        if (InsideVertically(t.get(), pt.y) || !Removable(kind)) {
            const int32_t x = MarkerAt(hwnd, t.get(), pt.x);
            // Back from client x to document pixels, the form entries are kept in: x 150 with
            // scroll 40 and origin 10 gives 180.
            const int32_t position = x + t->scroll - t->origin;
            // These two move together with their companion and are not tested for overlap, unlike
            // the other markers.
            if (grabbed && (slot == kTabSlotLeftIndent || slot == kTabSlotLeftBracket)) {
                MoveEntry(t, slot, position);
                code = TABN_MOVED;
                Invalidate(hwnd, t.get(), position);
                if (t->companionSlot >= 0) Invalidate(hwnd, t.get(), t.entry(t->companionSlot).position);
            } else if (OverlappedEntry(t, grabbed ? slot : -1, kind, x) >= 0) {
                code = TABN_REFUSED;
                // A refused marker returns to where it was grabbed; a refused new tab simply
                // vanishes, as it was never stored.
                if (grabbed) {
                    t.entry(slot).position = t->savedPosition;
                    Invalidate(hwnd, t.get(), t->savedPosition);
                }
            } else if (grabbed) {
                MoveEntry(t, slot, position);
                Invalidate(hwnd, t.get(), position);
                code = TABN_MOVED;
            } else {
                const int stored = StoreTabStop(t, position, 0, kind);
                if (stored >= 0) {
                    Invalidate(hwnd, t.get(), position);
                    code = TABN_ADDED;
                } else if (stored == -1) {
                    code = TABN_REFUSED;
                }
            }
        } else if (grabbed) {
            // The entry stays in the table, hidden, until the parent has been told, and is taken
            // out at the end.
            code = TABN_REMOVED;
        }
        scrolled = Finish(hwnd, t.get());
        if (code == TABN_MOVED && (slot == kTabSlotLeftIndent || slot == kTabSlotLeftBracket)) {
            // The first notification names the grabbed marker; afterwards the bar reports its companion.
            t.release();
            if (!NotifyTab(hwnd, code, kind)) return;
            TabLock again(hwnd);
            if (!again) return;
            const int with = slot == kTabSlotLeftIndent ? kTabSlotFirstIndent : kTabSlotRightBracket;
            // From here the state describes the companion instead of the grabbed marker.
            again->dragKind = again.entry(with).kind;
            if (Shown(again.entry(with)))
                again->trackPosition = ClientX(again.get(), again.entry(with).position);
            // The move has been reported already, so the common notification below is skipped.
            code = 0;
        }
    }
    UpdateWindow(hwnd);
    if (code && !NotifyTab(hwnd, code, kind)) return;
    if (code == TABN_REMOVED) {
        {
            TabLock t(hwnd);
            if (!t) return;
            RemoveEntry(t, t->current);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        UpdateWindow(hwnd);
    }
    NotifyScrolled(hwnd, scrolled);
}

// Puts the grabbed marker and its companion back and ends the drag; does nothing when none is
// under way.
void TabCancelDrag(HWND hwnd) {
    bool scrolled = false;
    {
        TabLock t(hwnd);
        if (!t || !(t->dragFlags & kTabButtonDown)) return;
        RestoreBoth(hwnd, t.get());
        if (t->dragFlags & kTabGrabbed) {
            t.entry(t->current).position = t->savedPosition;
            Invalidate(hwnd, t.get(), t->savedPosition);
            if (t->companionSlot >= 0) {
                const int32_t distance =
                    t->companionSlot == kTabSlotFirstIndent ? t->firstLineDistance : t->bracketDistance;
                // The companion's place is rebuilt from the stored distance: saved position 100
                // and distance 40 give 140.
                t.entry(t->companionSlot).position = t->savedPosition + distance;
                Invalidate(hwnd, t.get(), t->savedPosition + distance);
            }
        }
        t->dragKind = kTabNoKind;
        scrolled = Finish(hwnd, t.get());
    }
    UpdateWindow(hwnd);
    NotifyScrolled(hwnd, scrolled);
}

void TabDropDrag(HWND hwnd, TabBarState* s) {
    if (!(s->dragFlags & kTabButtonDown)) return;
    // Makes the scroll look unchanged, so that Finish only cleans up.
    s->scrollAtDown = s->scroll;
    Finish(hwnd, s);
}

} // namespace kw::rtc::tools
