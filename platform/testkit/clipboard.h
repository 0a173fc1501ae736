#pragma once
// What is on the clipboard, read as another application would, and the owner-display
// messages a clipboard viewer sends.
#include <string>
#include <vector>

#include "win16/win16.h"

namespace kw::test {

class ClipboardView {
public:
    std::vector<win16::UINT> formats() const;
    bool has(win16::UINT format) const { return win16::IsClipboardFormatAvailable(format) != 0; }
    // The block's bytes (rendered on demand), all GlobalSize of them; "" when absent.
    std::string bytes(win16::UINT format) const;
    // The bytes up to the first NUL.
    std::string text(win16::UINT format = win16::CF_TEXT) const;
    win16::HWND owner() const { return win16::GetClipboardOwner(); }
    void clear() const;

    // As the viewer `viewer` would ask the owner of CF_OWNERDISPLAY data.
    win16::LRESULT paint(win16::HWND viewer, const win16::RECT& rc) const;
    win16::LRESULT size(win16::HWND viewer, const win16::RECT& rc) const;
    win16::LRESULT scroll(win16::HWND viewer, bool vertical, win16::WPARAM code, int pos) const;
    std::string formatName(int bufferSize = 64) const;
};

const ClipboardView& clipboard();

} // namespace kw::test
