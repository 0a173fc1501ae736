/*
 * Runs an RTF filter window under a test parent and turns its callbacks into events that outlive
 * them. SetUp loads the library and installs the parent's handler, which must exist before a
 * filter is created. Read then sends the read message, and during that call each notification from
 * the filter reaches the handler, which fetches the argument, has it copied into an Event and runs
 * the test's hook. The events collect in one shared list, which Read empties at its start and from
 * which Texts and Of select afterwards.
 */
#include "filter_fixture.h"

#include <cstring>

namespace kw::rtc::test {

using namespace win16;

namespace {

// The records carry counted text, so the length decides and not a terminator. A null pointer or a
// length of 0 or less gives an empty string.
std::string Str(const char* p, long n) {
    return p && n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string();
}

std::string Name(uint16_t code) {
    const RtfCallbackRow* row = RtfFindCallback(code);
    // Skips the five characters RTFN_, so RTFN_TEXT becomes TEXT. A code without a row, say 999,
    // becomes CODE999.
    return row ? std::string(row->name + 5) : "CODE" + std::to_string(code);
}

// Must run while the callback is being handled and only once for it: it reads through the filter's
// pointers, and in some cases it frees the block it was handed.
Event Describe(uint16_t code, LPARAM arg) {
    Event e;
    e.code = code;
    e.value = arg;
    e.text = Name(code);
    const RtfCallbackRow* row = RtfFindCallback(code);
    const RtfArgKind kind = row ? row->arg : RtfArgKind::None;
    auto add = [&](const std::string& s) { e.text += " " + s; };
    switch (code) {
    case RTFN_TEXT: {
        const auto* r = reinterpret_cast<const RtfRunRecord*>(arg);
        e.format = *r;
        // The pointer belongs to the filter and may not be valid later; the characters are kept in
        // the event's text instead.
        e.format.text = nullptr;
        add(Str(r->text, r->textLength));
        return e;
    }
    case RTFN_FONTENTRY: {
        const auto* f = reinterpret_cast<const RtfFontRecord*>(arg);
        add(std::to_string(f->number) + " " + std::to_string(f->family) + " " + Str(f->name, f->nameLength));
        return e;
    }
    case RTFN_COLORENTRY: {
        const auto* c = reinterpret_cast<const RtfColorRecord*>(arg);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%06x", static_cast<unsigned>(c->color));
        add(std::to_string(c->number) + " " + hex);
        return e;
    }
    case RTFN_TITLE:
    case RTFN_SUBJECT:
    case RTFN_OPERATOR:
    case RTFN_AUTHOR:
    case RTFN_KEYWORDS:
    case RTFN_DOCCOMM: {
        const auto* t = reinterpret_cast<const RtfInfoText*>(arg);
        add(Str(t->text, t->length));
        return e;
    }
    case RTFN_CREATIM:
    case RTFN_REVTIM:
    case RTFN_PRINTIM: {
        const auto* d = reinterpret_cast<const RtfDateRecord*>(arg);
        char s[64];
        std::snprintf(s, sizeof s, "%d-%d-%d %d:%d:%d", d->year, d->month, d->day, d->hour, d->minute,
                      d->second);
        add(s);
        return e;
    }
    case RTFN_STYLEENTRY: {
        const auto* st = reinterpret_cast<const RtfStyleRecord*>(arg);
        add(std::to_string(st->number) + " " + Str(st->name, st->nameLength));
        return e;
    }
    case RTFN_PICTBITMAP: {
        const auto* p = reinterpret_cast<const RtfPictureRecord*>(arg);
        e.picture = *p;
        BITMAP bm{};
        GetObject(p->bitmap, sizeof bm, &bm);
        // Rows are padded, so the size comes from the bytes per row and not from the width: a
        // monochrome bitmap 10 wide and 4 high has 2 bytes per row, 8 in all.
        e.bytes.resize(static_cast<size_t>(bm.bmWidthBytes) * bm.bmHeight * bm.bmPlanes);
        GetBitmapBits(p->bitmap, static_cast<LONG>(e.bytes.size()), e.bytes.data());
        e.picture.bitmap = 0;
        add(std::to_string(p->extentWidth) + "x" + std::to_string(p->extentHeight));
        return e;
    }
    case RTFN_PICTMETAFILE: {
        const auto* p = reinterpret_cast<const RtfPictureRecord*>(arg);
        e.picture = *p;
        const HGLOBAL h = p->metafileBits;
        // The copy has to be complete before the block is unlocked and freed below.
        e.bytes.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
        GlobalUnlock(h);
        GlobalFree(h); // the receiver takes the block over
        e.picture.metafileBits = 0;
        add(std::to_string(p->extentWidth) + "x" + std::to_string(p->extentHeight));
        return e;
    }
    case RTFN_RTFREADY: {
        // The handle travels in the low word of the argument. This case also frees the block,
        // after copying its full size.
        const auto h = static_cast<HGLOBAL>(LOWORD(arg));
        const char* p = static_cast<const char*>(GlobalLock(h));
        e.bytes.assign(p, GlobalSize(h));
        GlobalUnlock(h);
        GlobalFree(h);
        return e;
    }
    default: break;
    }
    // Codes without a case of their own end here. A record argument is read as a run's format,
    // other kinds are added as a number, as in PAPERW 12240, and a code without an argument keeps
    // just its name.
    if (kind == RtfArgKind::Record) {
        const auto* r = reinterpret_cast<const RtfRunRecord*>(arg);
        e.format = *r;
    } else if (kind != RtfArgKind::None) {
        add(std::to_string(static_cast<long long>(arg)));
    }
    return e;
}

} // namespace

const char* SourceName(Source s) {
    return s == Source::Memory ? "memory" : "file";
}

void FilterDesk::SetUp() {
    Desktop::SetUp();
    library_ = LoadLibrary("KWRTC60W.DLL");
    // LoadLibrary reports an error as a value below 32, so TearDown uses the same limit before it
    // frees the library.
    ASSERT_GE(library_, 32);
    parent_ = std::make_unique<kw::test::TestParent>();
    parent_->onMessage(WM_COMMAND, [this](const kw::test::Recorded& r) -> LRESULT {
        if (r.id() != kRtfFilterId) return 0;
        // The notification does not carry the argument itself; it has to be asked for before the
        // handler returns.
        const LPARAM arg = SendMessage(r.control(), RTFM_GETARG, 0, 0);
        events_.push_back(Describe(r.code(), arg));
        if (onEvent_) onEvent_(r.control(), events_.back());
        return r.code() == RTFN_DONE ? 11 : (r.code() == RTFN_OPENFAILED ? 4 : 0);
    });
}

void FilterDesk::TearDown() {
    // The parent goes first, because its child filter windows run code from the library that is
    // freed next.
    parent_.reset();
    if (library_ >= 32) FreeLibrary(library_);
    Desktop::TearDown();
}

HWND FilterDesk::Filter() {
    // The id must be the one the parent's handler tests for, or the filter's notifications would
    // be ignored.
    return CreateWindow(kRtfFilterClass, "", WS_CHILD, 0, 0, 0, 0, *parent_, kRtfFilterId, library_, nullptr);
}

LRESULT FilterDesk::Read(const std::string& rtf, Source source) {
    const HWND f = Filter();
    EXPECT_NE(f, 0);
    events_.clear();
    LRESULT r;
    if (source == Source::Memory) {
        // No length is passed, so the text is handed over as a zero-terminated string.
        r = SendMessage(f, RTFM_READMEMORY, 0, reinterpret_cast<LPARAM>(rtf.c_str()));
    } else {
        writeFile("C:\\IN.RTF", rtf);
        r = SendMessage(f, RTFM_READFILE, 0, reinterpret_cast<LPARAM>("C:\\IN.RTF"));
    }
    // A test's hook may already have destroyed the filter during a callback.
    if (IsWindow(f)) DestroyWindow(f);
    return r;
}

std::vector<std::string> FilterDesk::Texts(bool progress) const {
    std::vector<std::string> out;
    for (const Event& e : events_)
        if (progress || e.code != RTFN_PROGRESS) out.push_back(e.text);
    return out;
}

std::vector<Event> FilterDesk::Of(uint16_t code) const {
    std::vector<Event> out;
    for (const Event& e : events_)
        if (e.code == code) out.push_back(e);
    return out;
}

} // namespace kw::rtc::test
