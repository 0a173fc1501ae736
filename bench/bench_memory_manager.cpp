// The engine's paged memory manager: the block traffic of editing, and a document larger than
// the in-memory limit going through the swap file.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "richtext/store/memory_manager.h"
#include "win16/kernel/files.h"
#include "win16/layer.h"

namespace {

using namespace kw::rtc;

// A fresh layer with a drive C: whose TEMP folder takes the swap file.
class Sandbox {
public:
    Sandbox() {
        win16::ext::ResetLayer();
        std::string pattern = "/tmp/kw-bench-XXXXXX";
        if (mkdtemp(pattern.data())) folder_ = pattern;
        std::filesystem::create_directories(folder_ + "/C/TEMP");
        win16::ext::MapDrive('C', folder_ + "/C");
    }
    ~Sandbox() {
        win16::ext::ResetLayer();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }

private:
    std::string folder_;
};

// Allocate, lock, write, unlock and free a set of blocks, as line and run edits do.
void BM_AllocLockFree(benchmark::State& state) {
    Sandbox sandbox;
    MemoryManager mm{};
    OpenSwapFile(0, &mm, kSegmentData);
    const auto size = static_cast<uint32_t>(state.range(0));
    constexpr int kBlocks = 256;
    std::vector<MemHandle> handles(kBlocks);
    for (auto _ : state) {
        for (MemHandle& h : handles) h = AllocBlock(&mm, size);
        for (MemHandle h : handles) {
            auto* p = static_cast<uint8_t*>(LockBlock(&mm, h));
            p[0] = 1;
            UnlockBlock(&mm, h);
        }
        for (MemHandle h : handles) FreeBlock(&mm, h);
    }
    state.SetItemsProcessed(state.iterations() * kBlocks);
    ReleaseAllBlocks(&mm);
}
BENCHMARK(BM_AllocLockFree)->Arg(16)->Arg(256)->Arg(4096);

// Growing a block 16 bytes at a time, as typing into a paragraph text does.
void BM_GrowBlock16(benchmark::State& state) {
    Sandbox sandbox;
    MemoryManager mm{};
    DocContext* noDoc = nullptr;
    OpenSwapFile(0, &mm, kSegmentData);
    for (auto _ : state) {
        MemHandle h = 0;
        for (uint32_t n = 0; n < 4096; n += 16) h = GrowBlock16(0, noDoc, &mm, h, n);
        FreeBlock(&mm, h);
    }
    state.SetItemsProcessed(state.iterations() * 256);
    ReleaseAllBlocks(&mm);
}
BENCHMARK(BM_GrowBlock16);

// A document of `range(0)` full segments with room for `range(1)` in memory: every block is
// written, then each is read once in order, so most locks swap one segment out and one in.
void BM_DocumentThroughSwapFile(benchmark::State& state) {
    Sandbox sandbox;
    const auto segments = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        MemoryManager mm{};
        OpenSwapFile(0, &mm, kSegmentData);
        mm.wMaxSegsInMemory = static_cast<uint16_t>(state.range(1));
        state.ResumeTiming();
        std::vector<MemHandle> blocks(segments);
        for (int i = 0; i < segments; ++i) {
            blocks[i] = AllocBlock(&mm, kSegmentData);
            auto* p = static_cast<uint8_t*>(LockBlock(&mm, blocks[i]));
            std::memset(p, i, kSegmentData);
            UnlockBlock(&mm, blocks[i]);
        }
        long sum = 0;
        for (MemHandle h : blocks) {
            auto* p = static_cast<uint8_t*>(LockBlock(&mm, h));
            sum += p[kSegmentData - 1];
            UnlockBlock(&mm, h);
        }
        benchmark::DoNotOptimize(sum);
        state.PauseTiming();
        ReleaseAllBlocks(&mm);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * segments * 2 * int64_t{kSegmentData});
}
BENCHMARK(BM_DocumentThroughSwapFile)->Args({256, 32})->Args({256, 300})->Args({4096, 300})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
