#pragma once
// KWGFP60W, the report painter's support library, as a recording fake: its 23 entry points,
// found by name, record what they are given and answer what the test sets.
#include <cstdint>

#include "runtime/recorder.h"
#include "win16/kernel/modules.h"
#include "win16/types.h"

// The painter's record a control in the report painter carries (the control record's painter
// context): the object every entry takes first, the name shown as the caption of the sheets'
// messages (the handle of a global block holding the text, since a pointer does not fit the
// dword), the help context, and whether the input field sheet leaves out the validation page.
struct KgfPainterContext {
    uint32_t object;
    uint32_t nameText;
    uint32_t helpContext;
    uint16_t formatOnly;
};

// The parameter of the format page KGF_RTE_FormatPropSheet fills: the Compute page writes the
// new computed field's name, expression and expression check into it before the painter's own
// page reads it.
struct KgfFormatPageRecord {
    const char* computeName;
    const char* expression;
    int16_t expressionCheck;
};

namespace kw::gfp {

// The template of the blank pages the fake's KGF_RTE_FormatPropSheet and
// KGF_RTE_ValidationPropSheet fill their page records with.
constexpr int kPainterPageTemplate = 1;
// The record the fake's format page carries.
KgfFormatPageRecord& FormatPageRecord();

extern const char* const kEntryNames[23];
runtime::Recorder& Recorded();
const KwModuleDescriptor* Descriptor();

} // namespace kw::gfp
