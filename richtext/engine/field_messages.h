/*
 * Declares the handlers for input field messages, which share one signature so that a dispatcher
 * can call them alike, and the argument block that one of them reads through lParam.
 */
#pragma once
// The engine messages of input fields.
#include "richtext/store/engine_block.h"
#include "richtext/store/rtc_api.h"
#include "win16/win16.h"

namespace kw::rtc {

// lParam of VXM_INSERTFIELD.
struct InsertFieldArgs {
    // Senders fill this structure themselves, so the order and sizes of its members are part of
    // the message's contract. Id and options have 16 bits each, against 8 in the packed message.
    uint16_t wId;
    uint16_t wOptions;
    // May be null, in which case the field is inserted with an empty name.
    const char* lpszName;
};

// Defined only for this list and removed after it, so that it does not leak into files that
// include the header.
#define KW_FIELD_MSG(name) win16::LRESULT name(win16::HWND, EngineBlock*, win16::WPARAM, win16::LPARAM)
KW_FIELD_MSG(InsertFieldPackedMsg);
KW_FIELD_MSG(InsertFieldMsg);
KW_FIELD_MSG(SetFieldNameMsg);
KW_FIELD_MSG(SetFieldDataMsg);
KW_FIELD_MSG(LockFieldTextMsg);
KW_FIELD_MSG(UnlockFieldTextMsg);
KW_FIELD_MSG(GetFieldIdMsg);
KW_FIELD_MSG(SetFieldOptionsMsg);
KW_FIELD_MSG(AddFieldOptionsMsg);
KW_FIELD_MSG(RemoveFieldOptionsMsg);
KW_FIELD_MSG(SetFieldListOptionsMsg);
KW_FIELD_MSG(AddFieldListOptionsMsg);
KW_FIELD_MSG(RemoveFieldListOptionsMsg);
KW_FIELD_MSG(SetFieldsOptionsMsg);
KW_FIELD_MSG(AddFieldsOptionsMsg);
KW_FIELD_MSG(RemoveFieldsOptionsMsg);
KW_FIELD_MSG(GetFieldOptionsMsg);
KW_FIELD_MSG(GetFieldWidthMsg);
KW_FIELD_MSG(SetFieldWidthMsg);
KW_FIELD_MSG(SetFieldListWidthMsg);
KW_FIELD_MSG(SetFieldsWidthMsg);
KW_FIELD_MSG(GetFieldTextMsg);
KW_FIELD_MSG(GetFieldTextLengthMsg);
KW_FIELD_MSG(GetFieldNumberMsg);
KW_FIELD_MSG(SetFieldNumberMsg);
KW_FIELD_MSG(FillFieldMsg);
KW_FIELD_MSG(DeleteFieldMsg);
KW_FIELD_MSG(SelectFieldListMsg);
KW_FIELD_MSG(LocateFieldMsg);
KW_FIELD_MSG(SetFieldNamesVisibleMsg);
KW_FIELD_MSG(SetFieldNumbersModeMsg);
KW_FIELD_MSG(CommitFieldEditMsg);
KW_FIELD_MSG(ScrollFieldEditorMsg);
#undef KW_FIELD_MSG

} // namespace kw::rtc
