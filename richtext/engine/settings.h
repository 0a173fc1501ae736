#pragma once
// The engine messages that the dispatcher answers itself: view and option flags, values of the
// EditState, the arguments of the last notifications, positions, the caret paragraph's flags,
// the panes and a few questions about the document. Each handler has the message table's shape.
#include <cstdint>
#include <type_traits>

#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

enum class AfterSet : uint8_t { Nothing, Refresh, RefreshErase };

// Redraws the window after a view setting changed.
void RefreshAfterSetting(win16::HWND hwnd, EngineBlock* block, bool erase);

// Flag setters: the bit follows wParam (non-zero sets it); the answer is 0.
template <uint16_t EditState::*Word, uint16_t Bit, AfterSet After = AfterSet::Nothing>
win16::LRESULT SetFlagMsg(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam, win16::LPARAM) {
    uint16_t& word = block->edit.*Word;
    word = static_cast<uint16_t>(wParam ? word | Bit : word & ~Bit);
    if (After != AfterSet::Nothing) RefreshAfterSetting(hwnd, block, After == AfterSet::RefreshErase);
    return 0;
}

template <uint16_t EditState::*Word, uint16_t Bit>
win16::LRESULT GetFlagMsg(win16::HWND, EngineBlock* block, win16::WPARAM, win16::LPARAM) {
    return (block->edit.*Word & Bit) ? 1 : 0;
}

// Value getters; 32-bit values travel sign-extended from 32 bits.
template <auto Field>
win16::LRESULT GetValueMsg(win16::HWND, EngineBlock* block, win16::WPARAM, win16::LPARAM) {
    const auto value = block->edit.*Field;
    if constexpr (sizeof(value) == 4) return static_cast<int32_t>(value);
    return static_cast<win16::LRESULT>(value);
}

// Pairs: the first value in the low word, the second in the high word.
template <auto First, auto Second>
win16::LRESULT GetPairMsg(win16::HWND, EngineBlock* block, win16::WPARAM, win16::LPARAM) {
    return win16::MAKELRESULT(static_cast<uint16_t>(block->edit.*First),
                              static_cast<uint16_t>(block->edit.*Second));
}

// The caret paragraph's flags.
win16::LRESULT SetParaEditableMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetParaEditableMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetParaFlag2000Msg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetParaFlag2000Msg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetParaFlag10Msg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetParaFlag08Msg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

// Positions returned through ResultPos.
win16::LRESULT GetCaretPosMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetPrintPosMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetSelStartMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetEventPosMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT MoveCaretByMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

// Pointers into the EngineBlock, valid until the next message to the window.
win16::LRESULT GetHeaderBandMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetFooterBandMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetStatusTextMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

// Panes and child engines.
win16::LRESULT IsHeaderFooterShownMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetActivePartMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetActivePartMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetPartWindowsMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT RefreshPartsMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT ShareFieldTableMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GrowFieldTableMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

// The rest.
win16::LRESULT NopMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetStatusValuesMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT CanCopyMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT CanPasteMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetModifiedMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetModifiedMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetFillCharMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT SetWordWrapMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetFieldBackColorMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetFieldCountMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT IsPreviewMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT GetGlobalPairMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);
win16::LRESULT ReportRulerMsg(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM);

} // namespace kw::rtc
