#pragma once
// Whole paragraphs that a load puts in front of the document's empty last line, built there at
// once: each paragraph's lines fitted from its bytes and runs, then the line and run slots and text
// blocks taken together and each record written once. Put in one by one, each paragraph would go
// into the last line, be split off it and then be broken into its lines. The caret, view, heights,
// counts, undo list and the parent's notices are left as that way leaves them; a window in any
// other state, and any paragraph not of plain text, goes that way.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "richtext/engine/typing.h"
#include "richtext/store/line_fit.h"
#include "richtext/store/line_measure.h"
#include "richtext/store/line_store.h"
#include "richtext/store/page_setup.h"
#include "richtext/store/rtc_api.h"

namespace kw::rtc {

// Off, every paragraph goes in one by one (the tests' reference).
KW_RTC_API void SetDirectParagraphLoad(bool on);

// One paragraph of pieces in their own styles, ended as a hard break (keeping the ruler on the
// last line when keepRuler) and laid out: 1 done, 0 failed, -1 not taken (nothing changed) when
// the window or the pieces are not as a direct build needs them. Undo must be off.
KW_RTC_API int16_t BuildStyledParagraph(const FitContext& w, const TextPiece* pieces, size_t count,
                                        bool keepRuler);

class ParagraphLoad {
public:
    // `oneByOne` puts a paragraph's bytes in and ends it the general way: 1 done, 0 failed.
    using OneByOne = std::function<int16_t(const std::string&)>;
    ParagraphLoad(const FitContext& w, bool wrap, OneByOne oneByOne);
    ~ParagraphLoad();
    ParagraphLoad(const ParagraphLoad&) = delete;
    ParagraphLoad& operator=(const ParagraphLoad&) = delete;

    // A paragraph's bytes in the caret's style, its line end left out: 1 taken (built now or with
    // the next ones), 0 failed, -1 not taken: what was taken before went in, and this one is the
    // caller's to put.
    int16_t Put(const std::string& bytes);
    // What was taken goes in: 1 done, 0 failed.
    int16_t Flush();
    // Whether the paragraphs last built went in at once.
    bool BuiltLast() const { return builtLast_; }
    // After paragraphs built at once ended the text, the last line needs no walk to lay it out:
    // it holds only its end mark. The caret is left on it as the walk leaves it: 1 done, 0 the
    // window went.
    int16_t SettleOnLastLine();

private:
    friend int16_t BuildStyledParagraph(const FitContext&, const TextPiece*, size_t, bool);
    struct Piece {
        uint32_t at; // in its paragraph
        uint16_t length;
        uint16_t font;
        uint8_t attr, colour;
    };
    struct Paragraph {
        uint32_t from; // in bytes_
        uint16_t length;
        uint32_t firstPiece, pieceCount;
        uint32_t firstLine, lineCount;
        BreakParam fit; // as the fit of its first line leaves it
    };
    struct Line {
        uint16_t at; // in its paragraph
        uint16_t length;
        uint8_t fitBits; // of the fit that ended it
    };

    bool Ready(bool styled);
    int16_t Build();
    int16_t Settle();
    bool Fit();
    void Reset();

    const FitContext& w_;
    bool wrap_;
    OneByOne oneByOne_;
    // A styled paragraph: its notices and caret places are had as the walks have them, not taken
    // as the same for every paragraph; the last line's ruler goes to the paragraph.
    bool styled_ = false;
    bool builtLast_ = false;
    // The bytes of a styled paragraph where the caller holds them, or null for bytes_.
    const char* text_ = nullptr;
    const char* Bytes() const { return text_ ? text_ : bytes_.data(); }
    bool keepRuler_ = false;
    // What a build works in, kept from build to build; a build that a notice starts inside another
    // has its own.
    struct Scratch {
        bool busy = false;
        std::string bytes;
        std::vector<Piece> pieces;
        std::vector<Paragraph> paragraphs;
        std::vector<Line> lines;
        std::vector<TextRun> runs;
        std::vector<uint32_t> lineSlots, runSlots;
        std::vector<uint16_t> sizes, wholeHeights;
        std::vector<MemHandle> blocks;
        std::vector<LineRecord> records;
        std::vector<LineExtent> extents; // of the pieces
    };
    static Scratch* Lease(std::unique_ptr<Scratch>* own);
    std::unique_ptr<Scratch> own_;
    Scratch& s_;
    std::string& bytes_;
    std::vector<Piece>& pieces_;
    std::vector<Paragraph>& paragraphs_;
    std::vector<Line>& lines_;
    std::vector<Paragraph> left_; // for the general way, after those built
    PageSetup layoutCopy_{};
    const PageSetup* layout_ = nullptr; // the page set-up the layout reads
    LineRecord last_{};                 // the document's last line
    TextRun lastRun_{};                 // its run
    uint32_t lastRunPos_ = 0;
    MemHandle textBefore_ = 0; // of the line in front of it
};

} // namespace kw::rtc
