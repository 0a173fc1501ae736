#pragma once
// An engine window at Times New Roman 12 pt and a 600-pixel text width, and the text the
// benchmarks that load a large document give it: paragraphs of 20 to 120 random words, each
// ended by CR LF, with one word that stands only in the last paragraph.
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_engine_view.h"
#include "bench_sandbox.h"
#include "bench_words.h"
#include "richtext/engine/engine_messages.h"
#include "richtext/store/char_format.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/font_table.h"
#include "richtext/store/memory_manager.h"
#include "richtext/store/store_cursor.h"
#include "win16/win16.h"

namespace kw::bench {

constexpr size_t kMB = 1024 * 1024;
inline constexpr char kLastWord[] = "zebrafish";

inline const std::string& LoadText(size_t megabytes) {
    static std::map<size_t, std::string> made;
    std::string& t = made[megabytes];
    if (!t.empty()) return t;
    const size_t bytes = megabytes * kMB;
    t.reserve(bytes + 1024);
    std::mt19937 rng(11);
    while (t.size() < bytes) {
        const std::vector<std::string> words = ParagraphWords(rng);
        for (size_t w = 0; w < words.size(); ++w) t += words[w] + (w + 1 < words.size() ? " " : "\r\n");
    }
    t += "the last words ";
    t += kLastWord;
    t += " end here";
    return t;
}

struct LoadWindow {
    Sandbox sandbox;
    PrinterProfile profile{sandbox};
    EngineView view;

    LoadWindow() {
        using namespace kw::rtc;
        FontRecord record{};
        record.nSize = 12 * 4;
        record.lf.lfHeight = 12 * 4;
        record.lf.lfWeight = win16::FW_NORMAL;
        std::strncpy(record.lf.lfFaceName, "Times New Roman", win16::LF_FACESIZE - 1);
        Send(VXM_SETFONT, FM_FACE | FM_SIZE | kSizeQuarterPoints, reinterpret_cast<win16::LPARAM>(&record));
        Send(VXM_SETTEXTWIDTHPIXELS, 600);
    }
    win16::LRESULT Send(win16::UINT msg, win16::WPARAM wParam = 0, win16::LPARAM lParam = 0) {
        return win16::SendMessage(view.engine, msg, wParam, lParam);
    }
    bool Ready() const { return view.block != nullptr; }
    kw::rtc::MemoryManager* heap() const { return view.block->edit.lpHeap; }
    void Load(const std::string& text) { Send(win16::WM_SETTEXT, 0, reinterpret_cast<win16::LPARAM>(text.c_str())); }

    // Bytes of all segments the store holds, in memory or in the swap file.
    double StoreBytes() const {
        const kw::rtc::MemoryManager* mm = heap();
        double total = 0;
        for (uint16_t i = 0; i < mm->wSegCount; ++i)
            if (mm->lpSegmentTable[i]->wSegState != kw::rtc::SEG_RELEASED) total += mm->wSegSize;
        return total;
    }
    // What the swap file would take to hold the segments in memory that it does not hold as they
    // are: the writes a load leaves for whatever needs their memory next.
    double DirtyBytesInMemory() const {
        const kw::rtc::MemoryManager* mm = heap();
        double total = 0;
        for (uint16_t i = 0; i < mm->wSegCount; ++i) {
            const kw::rtc::MemSegment* seg = mm->lpSegmentTable[i];
            const bool inMemory = seg->wSegState == kw::rtc::SEG_INMEMORY || seg->wSegState == kw::rtc::SEG_LOCKED;
            if (inMemory && !seg->fClean) total += 2.0 + mm->wSegSize;
        }
        return total;
    }
    // How often a walk over the lines in document order enters a text segment other than the one
    // it is in, and how many text segments there are: what a find reads back when few fit.
    struct TextOrder {
        double entered = 0, segments = 0;
    };
    TextOrder TextSegmentOrder() const {
        using namespace kw::rtc;
        TextOrder out;
        std::set<uint16_t> segments;
        LineCursor lines(heap(), view.block->doc.hglbLineTable, LineCursor::ToRead{});
        const LineRecord* line = lines.At(0, 0);
        uint16_t last = 0;
        for (uint32_t pos = line ? PackPos(line->wNextBlock, line->wNextOffset) : 0; line;) {
            line = lines.At(PosBlock(pos), PosOffset(pos));
            if (!line) break;
            if (line->mhText && line->UsedLen) {
                const uint16_t segment = static_cast<uint16_t>(line->mhText >> 16);
                out.entered += segment != last;
                last = segment;
                segments.insert(segment);
            }
            if (pos == 0) break;
            pos = PackPos(line->wNextBlock, line->wNextOffset);
        }
        out.segments = static_cast<double>(segments.size());
        return out;
    }
};

} // namespace kw::bench
