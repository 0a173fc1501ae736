#pragma once
// The editor dialogs over a stand-in engine window: it answers the engine's questions from a
// small state and keeps what the dialogs send, so a test sees exactly the batch a dialog writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "richtext/engine/engine_messages.h"
#include "richtext/engine/tests/engine_fixture.h"
#include "testkit/dialog_hooks.h"
#include "testkit/hooks.h"
#include "win16/win16.h"

namespace kw::rtc::test {

struct RulerStop {
    int32_t position;
    uint8_t kind;
    bool operator==(const RulerStop&) const = default;
};

struct FakeEngine {
    // Answers.
    uint16_t textWidth = 6000, textHeight = 9000;
    int32_t defaultTab = 1500;
    int alignment = 0, spacing = 0, wordWrap = 1;
    std::vector<RulerStop> ruler;
    // A one-line document for the search walks: the selection, with the caret at its start after a
    // backward search and at its end after a forward one, or at its start either way.
    std::string text;
    size_t selStart = 0, selEnd = 0, caret = 0;
    bool refuseReplace = false, caretAtStart = false;
    int finds = 0;
    // The page, in document units, and the document's info texts.
    uint16_t paperWidth = 8500, paperHeight = 11000, left = 1000, top = 1200, right = 1100, bottom = 1300;
    uint16_t printLeft = 250, printTop = 300, printWidth = 8000, printHeight = 10400;
    std::vector<std::string> info = std::vector<std::string>(9);
    uint32_t saveCount = 7;
    uint16_t versionWord = 0x0561, majorVersion = 6; // 6.05a
    std::vector<std::string> infoSent;
    uint8_t caretPos[8] = {};
    // What was sent, in order: message number and wParam; the rulers sent decoded.
    std::vector<std::pair<win16::UINT, win16::WPARAM>> sent;
    std::vector<std::vector<RulerStop>> rulersSent;
    std::vector<uint32_t> longsSent; // lParam of VXM_SETMARGINS and VXM_SETTEXTAREA, in order

    bool Sent(win16::UINT msg) const {
        for (const auto& s : sent)
            if (s.first == msg) return true;
        return false;
    }
    win16::WPARAM LastParam(win16::UINT msg) const {
        for (auto it = sent.rbegin(); it != sent.rend(); ++it)
            if (it->first == msg) return it->second;
        return 0xFFFF;
    }
};

inline FakeEngine*& CurrentFake() {
    static FakeEngine* fake = nullptr;
    return fake;
}

inline win16::LRESULT FakeEngineProc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam, win16::LPARAM lParam) {
    using namespace win16;
    FakeEngine* f = CurrentFake();
    if (msg == WM_SETREDRAW && f) f->sent.emplace_back(msg, wParam);
    if (!f || msg < WM_USER) return DefWindowProc(hwnd, msg, wParam, lParam);
    switch (msg) {
    case VXM_GETTEXTAREA:
        return MAKELPARAM(f->textWidth, f->textHeight);
    case VXM_GETDEFAULTTAB:
        return f->defaultTab;
    case VXM_GETALIGNMENT:
        return f->alignment;
    case VXM_GETSPACING:
        return f->spacing;
    case VXM_GETWORDWRAP:
        return f->wordWrap;
    case VXM_FIND: {
        // A walk that never ends is cut short here and shows as a runaway count.
        if (++f->finds > 1000) return 0;
        const std::string needle = reinterpret_cast<const char*>(lParam);
        size_t at = std::string::npos;
        if (wParam & 0x10) {
            if (f->caret >= needle.size()) at = f->text.rfind(needle, f->caret - needle.size());
        } else {
            at = f->text.find(needle, (wParam & 0x08) ? f->caret : 0);
        }
        if (at == std::string::npos || needle.empty()) return 0;
        f->selStart = at;
        f->selEnd = at + needle.size();
        f->caret = (wParam & 0x10) || f->caretAtStart ? at : f->selEnd;
        return 1;
    }
    case VXM_REPLACESELECTION: {
        if (f->refuseReplace) return 0;
        const std::string with = reinterpret_cast<const char*>(lParam);
        f->text.replace(f->selStart, f->selEnd - f->selStart, with);
        f->caret = f->selStart + with.size();
        f->selEnd = f->selStart = f->caret;
        return 1;
    }
    case VXM_GETCARETPOS: {
        const auto column = static_cast<uint16_t>(f->caret);
        std::memcpy(f->caretPos, &column, 2);
        return reinterpret_cast<LRESULT>(f->caretPos);
    }
    case VXM_SETCARETPOS:
        f->caret = wParam;
        f->selStart = f->selEnd = f->caret;
        return 1;
    case VXM_GETPAPERSIZE:
        return MAKELPARAM(f->paperWidth, f->paperHeight);
    case VXM_GETMARGINS:
        return MAKELPARAM(f->left, f->top);
    case VXM_GETRIGHTBOTTOMMARGINS:
        return MAKELPARAM(f->right, f->bottom);
    case VXM_GETPRINTOFFSET:
        return MAKELPARAM(f->printLeft, f->printTop);
    case VXM_GETPRINTABLEAREA:
        return MAKELPARAM(f->printWidth, f->printHeight);
    case VXM_GETDOCINFO: {
        auto* words = reinterpret_cast<uint8_t*>(lParam);
        for (int i = 0; i < 9; ++i) {
            HGLOBAL h = 0;
            if (!f->info[i].empty()) {
                h = GlobalAlloc(GMEM_MOVEABLE, f->info[i].size() + 1);
                std::memcpy(GlobalLock(h), f->info[i].c_str(), f->info[i].size() + 1);
                GlobalUnlock(h);
            }
            std::memcpy(words + 2 * i, &h, 2);
        }
        std::memcpy(words + 18, &f->saveCount, 4);
        std::memcpy(words + 22, &f->versionWord, 2);
        std::memcpy(words + 24, &f->majorVersion, 2);
        return 1;
    }
    case VXM_SETDOCINFO: {
        const auto* texts = reinterpret_cast<const char* const*>(lParam);
        f->infoSent.assign(texts, texts + 6);
        break;
    }
    case VXM_SETMARGINS:
    case VXM_SETTEXTAREA:
        f->sent.emplace_back(msg, wParam);
        f->longsSent.push_back(static_cast<uint32_t>(lParam));
        return 1;
    case VXM_GETRULER: {
        const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 + 10 * f->ruler.size());
        auto* p = static_cast<uint8_t*>(GlobalLock(block));
        p[0] = static_cast<uint8_t>(f->ruler.size());
        for (size_t i = 0; i < f->ruler.size(); ++i) {
            std::memcpy(p + 2 + 10 * i + 4, &f->ruler[i].position, 4);
            p[2 + 10 * i + 8] = f->ruler[i].kind;
        }
        GlobalUnlock(block);
        *reinterpret_cast<HGLOBAL*>(lParam) = block;
        return 1;
    }
    case VXM_SETRULER: {
        // As the engine takes it: the address of the caller's locked block.
        const auto* p = reinterpret_cast<const uint8_t*>(lParam);
        std::vector<RulerStop> stops;
        for (int i = 0; i < p[0]; ++i) {
            RulerStop s{};
            std::memcpy(&s.position, p + 2 + 10 * i + 4, 4);
            s.kind = p[2 + 10 * i + 8];
            stops.push_back(s);
        }
        f->rulersSent.push_back(stops);
        break;
    }
    default:
        break;
    }
    f->sent.emplace_back(msg, wParam);
    return 1;
}

// With KW_DUMP_PNG naming a folder, the dialog itself (a popup, not its owner) as <name>.png.
inline void DialogPicture(win16::HWND dialog, const std::string& name) {
    const char* folder = std::getenv("KW_DUMP_PNG");
    if (folder && *folder) win16::ext::SnapshotWindow(dialog, (std::string(folder) + "/" + name + ".png").c_str());
}

class DialogDesk : public EngineDesk {
protected:
    void SetUp() override {
        EngineDesk::SetUp();
        if (HasFatalFailure()) return;
        win16::WriteProfileString("intl", "sDecimal", ",");
        CurrentFake() = &fake_;
        win16::WNDCLASS wc{};
        wc.lpfnWndProc = FakeEngineProc;
        wc.hInstance = library_;
        wc.lpszClassName = "KwFakeEngine";
        win16::RegisterClass(&wc);
        engine_ = win16::CreateWindow("KwFakeEngine", "", win16::WS_CHILD, 0, 0, 10, 10, parent(), 9, library_,
                                      nullptr);
    }
    void TearDown() override {
        if (engine_) win16::DestroyWindow(engine_);
        CurrentFake() = nullptr;
        EngineDesk::TearDown();
    }

    FakeEngine fake_;
    win16::HWND engine_ = 0;
};

} // namespace kw::rtc::test
