#pragma once
// The engine window procedure, its routing of every message (local, to the active header or
// footer child engine, or broadcast to all three) and the two dispatchers.
#include <cstdint>

#include "richtext/engine/message_table.h"
#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// The routing class of any message number: standard messages from the engine's own short
// list, engine messages from the message table.
KW_RTC_API Routing RoutingOf(uint16_t msg);

KW_RTC_API win16::LRESULT VELLUMIXWNDFN(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                        win16::LPARAM lParam);

KW_RTC_API win16::LRESULT DispatchEngineMessage(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                                                win16::LPARAM lParam, DocContext* doc, EditState* es,
                                                Selection* sel, FormatState* fs, ResultPos* rp);
KW_RTC_API win16::LRESULT DispatchWindowMessage(win16::HGLOBAL* phBlock, win16::HWND hwnd, win16::UINT msg,
                                                win16::WPARAM wParam, win16::LPARAM lParam, DocContext* doc,
                                                EditState* es, Selection* sel);

// The refusal rule of most document messages, and its two weaker forms.
inline bool EditGuardPasses(const EditState* es) {
    return es && (es->wStateFlags & SF_READY) && !(es->wStateFlags & SF_FIELDEDITOR) &&
           !(es->wOptionFlags & OF_NOEDITS);
}
inline bool EditingGuardPasses(const EditState* es) {
    return es && !(es->wStateFlags & SF_FIELDEDITOR) && !(es->wOptionFlags & OF_NOEDITS);
}
inline bool ReadyGuardPasses(const EditState* es) {
    return es && (es->wStateFlags & SF_READY);
}

} // namespace kw::rtc
