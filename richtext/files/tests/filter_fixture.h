#pragma once
// Filter windows as children of a recording parent that stands in for the engine: it fetches
// every callback's argument while the callback runs and keeps a readable copy of it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "richtext/files/rtf/rtf_protocol.h"
#include "testkit/desktop.h"
#include "testkit/testparent.h"
#include "win16/win16.h"

namespace kw::rtc::test {

// Reads RTF from memory, or from a sandbox file written with the same bytes.
enum class Source { Memory, File };
const char* SourceName(Source s);

struct Event {
    uint16_t code = 0;
    std::string text;           // "TEXT Hello", "FONTENTRY 1 1 Arial;", "PAPERW 12240", ...
    RtfRunRecord format{};      // the character format of TEXT and the end callbacks (text cleared)
    RtfPictureRecord picture{}; // pictures, with the handles cleared
    std::string bytes;          // RTFREADY: the block's text; pictures: the bitmap's or metafile's bytes
    win16::LPARAM value = 0;
};

class FilterDesk : public kw::test::Desktop {
protected:
    void SetUp() override;
    void TearDown() override;

    win16::HWND Filter();
    win16::LRESULT Send(win16::HWND filter, win16::UINT msg, win16::WPARAM w = 0, win16::LPARAM l = 0) {
        return win16::SendMessage(filter, msg, w, l);
    }
    // The events as text, without PROGRESS unless asked.
    std::vector<std::string> Texts(bool progress = false) const;
    std::vector<Event> Of(uint16_t code) const;

    // Reads `rtf` from memory or from a sandbox file; answers the read message's result.
    win16::LRESULT Read(const std::string& rtf, Source source);

    kw::test::TestParent& parent() { return *parent_; }
    // Runs after each callback is recorded, while it is being handled.
    std::function<void(win16::HWND filter, const Event&)> onEvent_;
    std::vector<Event> events_;
    win16::HINSTANCE library_ = 0;
    std::unique_ptr<kw::test::TestParent> parent_;
};

} // namespace kw::rtc::test
