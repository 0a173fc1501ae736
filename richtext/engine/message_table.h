#pragma once
// The engine's message protocol as one table: for every engine message its number, name, routing class,
// guard, refusal value, how its result is widened and its handler. The window procedure routes by it and
// the dispatcher refuses and widens by it; nothing else keeps these facts.
#include <cstdint>
#include <span>

#include "richtext/store/rtc_api.h"
#include "win16/types.h"

namespace kw::rtc {

struct EngineBlock;

enum class Routing : uint8_t {
    Local,      // handled by the receiving window
    ActivePart, // passed to the header or footer engine while that part is active
    Broadcast,  // handled by the body with the part bits cleared, then repeated to both child engines
};

enum class Guard : uint8_t {
    None,
    Edit,          // SF_READY set, SF_FIELDEDITOR and OF_NOEDITS clear
    Editing,       // SF_FIELDEDITOR and OF_NOEDITS clear
    NoFieldEditor, // SF_FIELDEDITOR clear
    Ready,         // SF_READY set
    HostStyle,     // SF_HOSTSTYLE set, SF_FIELDEDITOR and OF_NOEDITS clear
    Undo,          // OF_UNDO set and the document has an UndoList
    UndoList,      // the document has an UndoList
};

// How the handler's value becomes the 32-bit message result.
enum class ResultExt : uint8_t {
    SignExtend, // a 16-bit value, widened with its sign
    ZeroExtend, // a 16-bit value (or a handle in the low word), widened with zeros
    Full,       // a 32-bit value, a pair of words or a pointer
};

// Row flags. A routed-only number is passed on to the active part but handled nowhere, so
// DefWindowProc answers it; a row that needs the store is refused while the line store is gone.
constexpr uint8_t kRowRoutedOnly = 0x01;
constexpr uint8_t kRowNeedsStore = 0x02;

using MessageHandler = win16::LRESULT (*)(win16::HWND hwnd, EngineBlock* block, win16::WPARAM wParam,
                                          win16::LPARAM lParam);

struct MessageRow {
    uint16_t number;
    const char* name; // null for the routed-only numbers, which have no name
    Routing routing;
    Guard guard;
    int32_t refusal; // result of a failed guard
    ResultExt ext;
    uint8_t flags;
    MessageHandler handler; // null: DefWindowProc answers
};

// The row of an engine message, or null for a number that is no engine message.
KW_RTC_API const MessageRow* FindMessageRow(uint16_t number);
KW_RTC_API std::span<const MessageRow> MessageRows();

// True when the row's guard (and, for rows that use it, the line store) lets the message through.
KW_RTC_API bool MessageGuardPasses(const MessageRow& row, const EngineBlock& block);

// The handler's value widened as the row says.
KW_RTC_API win16::LRESULT ExtendResult(const MessageRow& row, win16::LRESULT value);

} // namespace kw::rtc
