// The text rules of the writer: numbers, runs, escaped text and the picture's hexadecimal data.
#include "richtext/files/rtf/rtf_keywords.h"
#include "richtext/files/rtf/rtf_writer.h"
#include "richtext/print/pictures/dib_routines.h"

namespace kw::rtc {

using namespace win16;

namespace {

const char kHex[] = "0123456789abcdef";

} // namespace

// The word must be a valid index into RtfKeywordTable. No delimiter is added; a number, another
// control word or a space has to follow before plain text.
void RtfWriteWord(std::string& out, int16_t word) {
    out += '\\';
    out += RtfKeywordTable[word];
}

void RtfWriteWordNumber(std::string& out, int16_t word, int32_t n) {
    RtfWriteWord(out, word);
    RtfWriteNumber(out, n);
}

void RtfWriteAttributes(std::string& out, uint16_t attributes) {
    // The order of the rows is the order of the words in the output. A clear bit writes nothing,
    // so attributes are switched on here and not off.
    static const struct {
        uint16_t bit;
        int16_t word;
    } kAttributes[] = {{kRtfBold, kwB},          {kRtfItalic, kwI},  {kRtfStrike, kwStrike},
                       {kRtfSmallCaps, kwScaps}, {kRtfCaps, kwCaps}, {kRtfHidden, kwV},
                       {kRtfUnderline, kwUl}};
    for (const auto& a : kAttributes)
        if (attributes & a.bit) RtfWriteWord(out, a.word);
}

void RtfWriteNumber(std::string& out, int32_t n) {
    uint32_t m = static_cast<uint32_t>(n);
    if (n < 0) {
        out += '-';
        // Unsigned arithmetic avoids the overflow of negating the lowest int32_t: -2147483648
        // yields the magnitude 2147483648.
        m = 0u - m;
    }
    char digits[12];
    int k = 0;
    // Digits come lowest first and are added in reverse: 120 is stored as 0, 2, 1. The body runs
    // once even for 0, which gives one digit.
    do {
        digits[k++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m);
    while (k) out += digits[--k];
}

void RtfWriteEscaped(std::string& out, const char* text, uint32_t length, bool lineBreaks) {
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<uint8_t>(text[i]);
        switch (c) {
        // With lineBreaks a CR LF pair counts as one paragraph end, and a lone LF is a line break.
        // Without it both bytes go out unchanged.
        case 0x0D:
            if (!lineBreaks) break;
            out += "\\par ";
            if (i + 1 < length && text[i + 1] == 0x0A) ++i;
            continue;
        case 0x0A:
            if (!lineBreaks) break;
            out += "\\line ";
            continue;
        case '\\':
        case '{':
        case '}': out += '\\'; break;
        default: break;
        }
        // Other readers drop or garble raw bytes from 0x80 up; escaped, every reader has them.
        if (c >= 0x80) {
            // Two hexadecimal digits follow, high half first: 0xE9 is written as \'e9.
            out += "\\'";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            continue;
        }
        out += static_cast<char>(c);
    }
}

void RtfWriteRun(std::string& out, const RtfRunRecord& run, bool braces) {
    if (braces) out += '{';
    RtfWriteAttributes(out, run.attributes);
    // A negative font, size or colour writes no word; 0 is a value and is written.
    if (run.font >= 0) RtfWriteWordNumber(out, kwF, run.font);
    if (run.size >= 0) RtfWriteWordNumber(out, kwFs, run.size);
    if (run.colour >= 0) RtfWriteWordNumber(out, kwCf, run.colour);
    // A raised run writes \\up alone: \\dn0 after it would cancel the raise for other readers.
    const bool plain = run.raise == 0 && run.lower == 0;
    if (run.raise > 0 || plain) RtfWriteWordNumber(out, kwUp, run.raise);
    if (run.lower > 0 || plain) RtfWriteWordNumber(out, kwDn, run.lower);
    if (run.text) {
        // The space ends the last control word, so that text starting with a letter or digit is
        // not read as part of it.
        out += ' ';
        RtfWriteEscaped(out, run.text, run.textLength > 0 ? static_cast<uint32_t>(run.textLength) : 0, true);
    }
    if (braces) out += '}';
}

namespace {

void WriteHex(std::string& out, HGLOBAL block) {
    const DWORD size = GlobalSize(block);
    const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
    out.reserve(out.size() + size * 2 + 2);
    for (DWORD i = 0; i < size; ++i) {
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
    GlobalUnlock(block);
}

// The size words after the picture's kind.
void WritePictureWords(std::string& out, const RtfPictureRecord& p) {
    RtfWriteWordNumber(out, kwPicw, p.width);
    RtfWriteWordNumber(out, kwPich, p.height);
    RtfWriteWordNumber(out, kwPicwgoal, p.goalWidth);
    RtfWriteWordNumber(out, kwPichgoal, p.goalHeight);
    // Without this space a goal height of 300 followed by the data 01 would read as 30001. Each
    // scale word brings its own space for the same reason.
    out += ' ';
    if (p.scaleX) {
        RtfWriteWordNumber(out, kwPicscalex, p.scaleX);
        out += ' ';
    }
    if (p.scaleY) {
        RtfWriteWordNumber(out, kwPicscaley, p.scaleY);
        out += ' ';
    }
}

} // namespace

// A bitmap goes out as the device-independent bitmap it is, a metafile as a copy of its bits.
bool RtfWritePicture(std::string& out, const RtfPictureRecord& p, bool fromBitmap) {
    if (fromBitmap) {
        // The conversion comes before the first append, so a false result leaves the output
        // unchanged; the metafile branch keeps the same rule.
        const HGLOBAL dib = p.bitmap ? BitmapToDib(p.bitmap) : 0;
        if (!dib) return false;
        out += "\\dibitmap0";
        WritePictureWords(out, p);
        WriteHex(out, dib);
        GlobalFree(dib);
        return true;
    }
    // GetMetaFileBits takes over the handle it is given, so it gets a copy and the record's
    // metafile stays usable. After success only the bits need freeing; after a failure the copy
    // must still be deleted.
    const HMETAFILE mf = p.metafile ? CopyMetaFile(p.metafile, nullptr) : 0;
    if (!mf) return false;
    const HGLOBAL bits = GetMetaFileBits(mf);
    if (!bits) {
        DeleteMetaFile(mf);
        return false;
    }
    RtfWriteWordNumber(out, kwWmetafile, 8);
    WritePictureWords(out, p);
    WriteHex(out, bits);
    GlobalFree(bits);
    return true;
}

} // namespace kw::rtc
