#pragma once
// Fault points armed by tests: the n-th call fails, or every call from the n-th on, or the
// calls a predicate picks. Unarmed, a point costs one branch.
#include <cstdint>
#include <functional>
#include <string>

namespace win16::ext {

enum class FaultPoint : uint8_t {
    GlobalAlloc,
    LocalAlloc,
    PoolAlloc,
    FileOpen,
    FileWrite,
    FileRead,
    PrinterCreateDC,
    PrinterStartDoc,
    PrinterNewFrame,
    PrinterAbortProc,
    LoadLibrary,
    GetProcAddress,
    MakeProcInstance,
    Count
};

// What the failing call is about, for predicates.
struct FaultContext {
    std::string name;  // file, module or export name
    uint32_t size = 0; // bytes asked for
};

struct FaultSpec {
    uint32_t nth = 1;                                   // 1 = the next call
    bool andAfter = false;                              // keep failing from the n-th on
    std::function<bool(const FaultContext&)> predicate; // only matching calls count
    int16_t dosError = 0;                               // files: the DOS error to report (2, 3, 4, 5, 0x20)
    uint32_t shortAfter = 0; // reads, writes: bytes the first failing call passes; later ones pass none
};

void ArmFault(FaultPoint point, FaultSpec spec);
void DisarmFault(FaultPoint point);
void DisarmAllFaults();

// Counts the call; true when it must fail. `spec` receives the armed spec when it does.
bool ShouldFail(FaultPoint point, const FaultContext& ctx = {}, const FaultSpec** spec = nullptr);
uint32_t FaultCalls(FaultPoint point); // calls counted since armed (or reset)
uint32_t FaultsFired(FaultPoint point);

} // namespace win16::ext
