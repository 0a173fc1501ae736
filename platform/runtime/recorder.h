#pragma once
// The recording fakes' shared shape: every call of an entry point is kept with its raw
// arguments (as many as the caller passed are meaningful) and answered with a result the test
// sets, by entry name without regard to case.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "win16/kernel/strings.h"

namespace kw::runtime {

struct RecordedCall {
    std::string name;
    std::vector<intptr_t> args;
};

class Recorder {
public:
    intptr_t record(const char* name, std::vector<intptr_t> args) {
        calls_.push_back(RecordedCall{name, std::move(args)});
        auto it = results_.find(win16::ext::FoldKey(name));
        return it == results_.end() ? fallback_ : it->second;
    }
    void setResult(const std::string& name, intptr_t result) { results_[win16::ext::FoldKey(name)] = result; }
    void setDefaultResult(intptr_t result) { fallback_ = result; }
    const std::vector<RecordedCall>& calls() const { return calls_; }
    std::vector<RecordedCall> callsOf(const std::string& name) const {
        std::vector<RecordedCall> out;
        for (const RecordedCall& c : calls_)
            if (win16::ext::FoldEqual(c.name, name)) out.push_back(c);
        return out;
    }
    void clear() { *this = Recorder{}; }

private:
    std::vector<RecordedCall> calls_;
    std::map<std::string, intptr_t> results_;
    intptr_t fallback_ = 0;
};

} // namespace kw::runtime
