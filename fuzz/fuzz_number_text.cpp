// Feeds the dialogs' number and date texts with arbitrary bytes: nothing is read or written past
// a buffer, and every formatted value reads back as itself.
// Input: a selector byte, then the text; a selector with its top bit set feeds the property
// sheets' measurement reader instead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/document_dialogs.h"
#include "richtext/control/sheets/sheet_data.h"

namespace {

using namespace kw::rtc;

void Check(bool ok) {
    if (!ok) std::abort();
}

// A heap copy of exactly the text and its NUL, so that a read past it is caught.
std::unique_ptr<char[]> Copy(const uint8_t* data, size_t size) {
    auto text = std::make_unique<char[]>(size + 1);
    std::memcpy(text.get(), data, size);
    text[size] = 0;
    return text;
}

void CheckThousandths(int32_t value) {
    auto shown = std::make_unique<char[]>(kRtcNumberTextSize);
    RtcFormatDecimal(shown.get(), value / 1000, value % 1000, 3);
    Check(std::strlen(shown.get()) < static_cast<size_t>(kRtcNumberTextSize));
    int32_t fraction = 0;
    const int32_t integer = RtcParseDecimal(shown.get(), 3, &fraction);
    Check(static_cast<int32_t>(static_cast<uint32_t>(integer) * 1000u + static_cast<uint32_t>(fraction)) == value);
}

void CheckQuarterPoints(int32_t quarters) {
    if (quarters < 0) quarters = -(quarters + 1);
    auto shown = std::make_unique<char[]>(kRtcNumberTextSize);
    RtcFormatQuarterPoints(shown.get(), quarters);
    Check(RtcParseQuarterPoints(shown.get()) == quarters);
}

// Whatever is typed reads as some value, and that value's text, where it fits the field that
// is read, reads back as itself.
void CheckMeasurement(const char* text) {
    const int32_t value = RtcParseMeasurement(text);
    for (const char* decimal : {".", ","}) {
        auto shown = std::make_unique<char[]>(kRtcMeasurementSize);
        RtcFormatMeasurement(shown.get(), value, decimal);
        const size_t length = std::strlen(shown.get());
        Check(length < static_cast<size_t>(kRtcMeasurementSize));
        if (length <= kRtcMeasurementRead) Check(RtcParseMeasurement(shown.get()) == value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const uint8_t selector = data[0];
    auto text = Copy(data + 1, size - 1);
    if (selector & 0x80) {
        CheckMeasurement(text.get());
        return 0;
    }
    RtcParseInt(text.get());
    int32_t fraction = 0;
    const int32_t integer = RtcParseDecimal(text.get(), selector % 4, &fraction);
    CheckThousandths(static_cast<int32_t>(static_cast<uint32_t>(integer) * 1000u + static_cast<uint32_t>(fraction)));
    CheckThousandths(integer);
    CheckQuarterPoints(RtcParseQuarterPoints(text.get()));
    RtcFormatDocInfoDate(text.get(), selector % 5, static_cast<char>(selector), ':');
    return 0;
}
