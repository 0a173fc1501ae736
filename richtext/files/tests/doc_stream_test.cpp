// The document stream over a file and over a memory block: the same calls give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "richtext/files/native/doc_stream.h"
#include "testkit/desktop.h"
#include "win16/faults.h"
#include "win16/win16.h"

namespace kw::rtc::test {
namespace {

using namespace win16;

enum class Backing { Memory, File };
constexpr char kFile[] = "C:\\STREAM.VLX";
// Small enough that the short strings below fill the buffer exactly, overrun it or force the
// memory block to grow.
constexpr uint16_t kBuffer = 8;

// One call on the stream with its expected result. The default of 1 is the success answer of a
// write or a read; a seek expects the new position instead.
struct Op {
    enum Kind { Write, Read, Seek } kind;
    std::string bytes;  // written, or expected from a read
    int32_t offset = 0; // seek offset, or read count
    int16_t origin = 0;
    int32_t expect = 1; // the call's result
};

Op W(std::string b) {
    return {Op::Write, std::move(b)};
}
Op R(std::string b) {
    // The length is taken before the string is moved from, because the moved-from string no longer
    // has a dependable size.
    const auto n = static_cast<int32_t>(b.size());
    return {Op::Read, std::move(b), n};
}
// The expected result is 0, and the table test then leaves the read bytes uncompared.
Op RFails(int32_t n) {
    return {Op::Read, "", n, 0, 0};
}
// The origin is 0 for the start, 1 for the current place and 2 for the end of the data. The last
// argument is the resulting position, or -1 for a refused seek.
Op S(int32_t offset, int16_t origin, int32_t at) {
    return {Op::Seek, "", offset, origin, at};
}

struct Case {
    const char* name;
    std::vector<Op> ops;
    std::string bytes; // the target's contents after closing
};

// Each row runs on a fresh stream for both backings. For the seek from the end, 10 and 2 bytes
// make 12, so -4 lands on 8 and XY replaces the characters 8 and 9. In the last row both refused
// seeks leave the position at 3, so d is appended.
const Case kCases[] = {
    {"small writes stay in order", {W("abc"), W("de")}, "abcde"},
    {"a write of exactly the free room", {W("abc"), W("defgh"), W("i")}, "abcdefghi"},
    {"a write larger than the buffer", {W("x"), W("0123456789AB")}, "x0123456789AB"},
    {"a seek inside the buffer only moves", {W("abcdef"), S(2, 0, 2), W("XY")}, "abXYef"},
    {"a seek outside the buffer", {W("0123456789ABCDEF"), W("gh"), S(3, 0, 3), W("Z")}, "012Z456789ABCDEFgh"},
    {"a seek from the current place", {W("abcdef"), S(-3, 1, 3), W("X")}, "abcXef"},
    {"a seek from the end measures from the data's end",
     {W("0123456789"), W("ab"), S(-4, 2, 8), W("XY")},
     "01234567XYab"},
    {"a seek from the end while the buffer holds an earlier part",
     {W("0123456789"), W("ab"), S(0, 0, 0), R("01"), S(-1, 2, 11), W("Z")},
     "0123456789aZ"},
    {"the header patch: seek back, read, write",
     {W("HDR:0000"), W("body of the document"), S(0, 0, 0), R("HDR:"), W("1234")},
     "HDR:1234body of the document"},
    {"a read of 0 bytes", {W("ab"), S(0, 0, 0), R("")}, "ab"},
    {"a read past the end", {W("abc"), S(0, 0, 0), R("abc"), RFails(1)}, "abc"},
    {"a seek before the start is refused", {W("abc"), S(-5, 1, -1), S(-1, 0, -1), W("d")}, "abcd"},
};

class DocStreamTest : public kw::test::Desktop, public ::testing::WithParamInterface<Backing> {
protected:
    bool memory() const { return GetParam() == Backing::Memory; }
    // Memory mode passes the address of the handle, not the handle, so that the stream can store a
    // new block there when it allocates or grows one.
    const void* Target() const { return memory() ? static_cast<const void*>(&block_) : kFile; }
    int16_t Open(DocStream* s, UINT mode = OF_CREATE | OF_READWRITE) {
        // The sixth argument selects memory or file. The last one asks for the hand-over and is 0
        // here, so the block stays with the fixture, which frees it.
        return DocStreamOpen(s, kBuffer, Target(), &of_, mode, memory() ? 1 : 0, 0);
    }
    // What the stream wrote: the file, or the block's first `fill` bytes.
    std::string Contents(uint32_t fill) {
        if (!memory()) return readFile(kFile);
        std::string out;
        if (const auto* p = static_cast<const char*>(GlobalLock(block_))) {
            // The block grows in steps and can be larger than what was written: 9 bytes sit in a
            // block of 16. Only the filled part is compared.
            out.assign(p, std::min<uint32_t>(fill, GlobalSize(block_)));
            GlobalUnlock(block_);
        }
        return out;
    }
    void TearDown() override {
        // Faults go first, so that a test stopped by a failed ASSERT cannot leave one armed during
        // the clean-up.
        ext::DisarmAllFaults();
        if (block_) GlobalFree(block_);
        Desktop::TearDown();
    }

    HGLOBAL block_ = 0;
    OFSTRUCT of_{};
};

TEST_P(DocStreamTest, CallsGiveTheBytesOfTheTable) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        if (block_) GlobalFree(block_);
        // A zero handle makes the open allocate a new block, so no row sees the bytes of the row
        // before.
        block_ = 0;
        DocStream s{};
        ASSERT_GE(Open(&s), 0);
        for (const Op& op : c.ops) {
            switch (op.kind) {
            case Op::Write:
                EXPECT_EQ(DocStreamWrite(&s, op.bytes.data(), static_cast<uint16_t>(op.bytes.size())),
                          op.expect)
                    << op.bytes;
                break;
            case Op::Read: {
                std::string got(static_cast<size_t>(op.offset), '\0');
                EXPECT_EQ(DocStreamRead(&s, got.data(), static_cast<uint16_t>(op.offset)), op.expect);
                // After a refused read the buffer's contents are not specified by the table, so
                // only the result counts.
                if (op.expect) {
                    EXPECT_EQ(got, op.bytes);
                }
                break;
            }
            case Op::Seek: EXPECT_EQ(DocStreamSeek(&s, op.offset, op.origin), op.expect) << op.offset; break;
            }
            // For a file this holds after every call, refused ones included: the position lies in
            // the filled part, and the filled part lies in the buffer.
            if (!memory()) {
                EXPECT_LE(s.dwPosition, s.dwFill);
                EXPECT_LE(s.dwFill, s.dwCapacity);
            }
        }
        // Taken while the stream is still open; after the close it tells Contents how much of the
        // block is data. The file is read only after the close, which writes out what is still
        // buffered.
        const uint32_t fill = s.dwFill;
        EXPECT_EQ(DocStreamClose(&s), 0);
        EXPECT_EQ(Contents(fill), c.bytes);
    }
}

TEST_P(DocStreamTest, ReadsGoAcrossTheBufferAndStopAtTheEnd) {
    const std::string text = "0123456789abcdefghijklmnopqrstuvwxyz";
    if (memory()) {
        // The block is exactly as long as the text, 36 bytes, so the end of the data lies at the
        // same place as in the file.
        block_ = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(text.size()));
        std::memcpy(GlobalLock(block_), text.data(), text.size());
        GlobalUnlock(block_);
    } else {
        writeFile(kFile, text);
    }
    DocStream s{};
    ASSERT_GE(Open(&s, OF_READ), 0);
    std::string got(5, '\0');
    EXPECT_EQ(DocStreamRead(&s, got.data(), 0), 1);
    ASSERT_EQ(DocStreamRead(&s, got.data(), 5), 1);
    EXPECT_EQ(got, "01234");
    got.assign(20, '\0');
    // The read starts at 5 and ends at 25, which takes it over several fillings of the 8-byte
    // buffer.
    ASSERT_EQ(DocStreamRead(&s, got.data(), 20), 1) << "more than the buffer holds";
    EXPECT_EQ(got, "56789abcdefghijklmno");
    EXPECT_EQ(DocStreamSeek(&s, 30, 0), 30);
    got.assign(6, '\0');
    ASSERT_EQ(DocStreamRead(&s, got.data(), 6), 1);
    EXPECT_EQ(got, "uvwxyz");
    // The seek to 30 and the read of 6 used up all 36 bytes, so even one more byte is refused.
    EXPECT_EQ(DocStreamRead(&s, got.data(), 1), 0);
    EXPECT_EQ(DocStreamClose(&s), 0);
    if (memory()) {
        EXPECT_NE(GlobalLock(block_), nullptr) << "the caller's block stays the caller's";
        GlobalUnlock(block_);
    }
}

TEST_P(DocStreamTest, AFailedWriteIsRememberedUntilTheClose) {
    DocStream s{};
    ASSERT_GE(Open(&s), 0);
    ASSERT_EQ(DocStreamWrite(&s, "abcde", 5), 1);
    if (memory()) {
        // Five bytes are in a block of 8, so five more need a larger block. The fault stays armed
        // after its first hit, so a further allocation attempt would fail too.
        ext::ArmFault(ext::FaultPoint::GlobalAlloc, {.nth = 1, .andAfter = true});
        EXPECT_EQ(DocStreamWrite(&s, "fghij", 5), 0) << "the block cannot grow";
        ext::DisarmAllFaults();
        // One byte would fit, since 5 + 1 is below 8, and allocation works again. The refusal can
        // only come from the remembered failure.
        EXPECT_EQ(DocStreamWrite(&s, "f", 1), 0) << "nor is anything written after it";
    } else {
        // The disk fills up while the buffer is written out; the write that caused it went well.
        ext::ArmFault(ext::FaultPoint::FileWrite, {.nth = 1, .shortAfter = 2});
        // Only 3 of the 8 buffer bytes are free, so this write forces the buffer out and meets the
        // short write.
        EXPECT_EQ(DocStreamWrite(&s, "fghij", 5), 0);
        ext::DisarmAllFaults();
        EXPECT_EQ(DocStreamWrite(&s, "k", 1), 0);
    }
    EXPECT_EQ(DocStreamClose(&s), -1);
}

TEST_P(DocStreamTest, AShortWriteThatOnlyTheCloseMeetsIsReported) {
    DocStream s{};
    ASSERT_GE(Open(&s), 0);
    ASSERT_EQ(DocStreamWrite(&s, "abc", 3), 1);
    ext::ArmFault(ext::FaultPoint::FileWrite, {.nth = 1, .shortAfter = 1});
    // The 3 bytes stay in the buffer, so the first file write is the one made by the close. Memory
    // mode writes no file and never meets the fault.
    EXPECT_EQ(DocStreamClose(&s), memory() ? 0 : -1);
}

INSTANTIATE_TEST_SUITE_P(Backings, DocStreamTest, ::testing::Values(Backing::Memory, Backing::File),
                         [](const auto& info) { return info.param == Backing::Memory ? "Memory" : "File"; });

class DocStreamFileTest : public kw::test::Desktop {
protected:
    void TearDown() override {
        // Switched off here rather than in the test, so that tracing also ends when an ASSERT
        // leaves the test early.
        ext::TraceFiles(false);
        Desktop::TearDown();
    }
    OFSTRUCT of_{};
};

TEST_F(DocStreamFileTest, OnlyStrictlySmallerWritesGoThroughTheBuffer) {
    DocStream s{};
    ASSERT_GE(DocStreamOpen(&s, kBuffer, kFile, &of_, OF_CREATE | OF_READWRITE, 0, 0), 0);
    ext::TraceFiles(true);
    ASSERT_EQ(DocStreamWrite(&s, "abc", 3), 1);
    ASSERT_EQ(DocStreamWrite(&s, "defg", 4), 1);
    // The buffer holds 3 + 4 = 7 bytes and has room for 1. A write equal to the free room does not
    // count as smaller, so it goes past the buffer.
    ASSERT_EQ(DocStreamWrite(&s, "h", 1), 1) << "exactly the free room";
    std::vector<long> writes;
    // The trace is taken before the close, so writes made by the close are not in the list.
    for (const auto& call : ext::TakeFileTrace())
        if (call.call == "_lwrite") writes.push_back(call.requested);
    EXPECT_EQ(writes, (std::vector<long>{7, 1})) << "the buffer written out, then the byte straight";
    EXPECT_EQ(DocStreamClose(&s), 0);
    EXPECT_EQ(readFile(kFile), "abcdefgh");
}

TEST_F(DocStreamFileTest, AppendModeWritesOverTheLastFourBytes) {
    // The length is given because the bytes include zeros, at which a plain literal would end. 12
    // characters and 4 trailing bytes make 16, so appending starts at 12.
    writeFile(kFile, std::string("first record\x02\xC0\x00\x00", 16));
    DocStream s{};
    ASSERT_GE(DocStreamOpen(&s, kBuffer, kFile, &of_, kDocStreamAppend, 0, 0), 0);
    EXPECT_EQ(DocStreamTell(&s), 12u);
    ASSERT_EQ(DocStreamWrite(&s, "+more", 5), 1);
    EXPECT_EQ(DocStreamClose(&s), 0);
    EXPECT_EQ(readFile(kFile), "first record+more");
    EXPECT_EQ(DocStreamOpen(&s, kBuffer, kFile, &of_, kDocStreamAppend, 0, 1), -1)
        << "append mode has no hand-over";
}

TEST_F(DocStreamFileTest, ASharingViolationLeavesItsCodeForTheCaller) {
    ext::ArmFault(ext::FaultPoint::FileOpen, {.nth = 1, .dosError = kDosSharingViolation});
    DocStream s{};
    EXPECT_EQ(DocStreamOpen(&s, kBuffer, kFile, &of_, OF_CREATE | OF_READWRITE, 0, 0), -1);
    // The caller's OFSTRUCT carries the DOS error, since the result itself is just -1.
    EXPECT_EQ(of_.nErrCode, kDosSharingViolation);
    EXPECT_EQ(s.hBuffer, 0) << "the buffer is freed";
    ext::DisarmAllFaults();
}

class DocStreamMemoryTest : public kw::test::Desktop {};

TEST_F(DocStreamMemoryTest, TheBlockGrowsByTheStepOrToTheExactSizeAndTheWordFollowsIt) {
    HGLOBAL word = 0;
    DocStream s{};
    ASSERT_EQ(DocStreamOpen(&s, kBuffer, &word, nullptr, OF_WRITE, 1, 0), 0);
    ASSERT_NE(word, 0);
    struct Step {
        uint16_t bytes;
        uint32_t capacity;
    } steps[] = {{5, 8}, {3, 8}, {1, 16}, {7, 16}, {20, 36}, {1, 44}};
    std::string all;
    for (const Step& st : steps) {
        // The letter depends on the offset, so neighbouring pieces differ and a misplaced one
        // shows in the final comparison.
        const std::string piece(st.bytes, static_cast<char>('a' + all.size() % 26));
        ASSERT_EQ(DocStreamWrite(&s, piece.data(), st.bytes), 1);
        all += piece;
        EXPECT_EQ(s.dwCapacity, st.capacity) << all.size();
        EXPECT_EQ(GlobalSize(word), st.capacity);
        EXPECT_EQ(word, s.hBuffer) << "the caller's word names the block after each growth";
    }
    EXPECT_EQ(s.dwFill, all.size());
    EXPECT_EQ(DocStreamClose(&s), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(GlobalLock(word)), all.size()), all);
    GlobalUnlock(word);
    // The low byte of GlobalFlags is the lock count.
    EXPECT_EQ(GlobalFlags(word) & 0xFF, 0) << "closed unlocked";
    GlobalFree(word);
}

TEST_F(DocStreamMemoryTest, HandOverLeavesAWrittenBlockLockedAndFreesARead) {
    HGLOBAL word = 0;
    DocStream s{};
    ASSERT_EQ(DocStreamOpen(&s, kBuffer, &word, nullptr, OF_WRITE, 1, 1), 0);
    ASSERT_EQ(DocStreamWrite(&s, "abc", 3), 1);
    EXPECT_EQ(DocStreamClose(&s), 0);
    EXPECT_EQ(GlobalFlags(word) & 0xFF, 1) << "locked for its new owner";
    // Releases the lock that the close left for the new owner, before the same block is opened for
    // reading.
    GlobalUnlock(word);
    ASSERT_EQ(DocStreamOpen(&s, kBuffer, &word, nullptr, OF_READ, 1, 1), 0);
    char got[3] = {};
    EXPECT_EQ(DocStreamRead(&s, got, 3), 1);
    EXPECT_EQ(DocStreamClose(&s), 0);
    EXPECT_EQ(word, 0) << "the read block is freed";
}

} // namespace
} // namespace kw::rtc::test
