// Feeds the dialogs' number and date texts, the file dialogs' name acceptance and the size box's
// parser with arbitrary bytes: nothing is read or written past a buffer, every formatted value
// reads back as itself, and an accepted name is an 8.3 name in a folder the record holds, accepted
// again as itself. Input: a selector byte, then the text (for the names: the folder, a newline,
// the typed name); a selector with its top bit set feeds the property sheets' measurement reader
// instead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "richtext/control/dialogs/dialog_shared.h"
#include "richtext/control/dialogs/document_dialogs.h"
#include "richtext/control/dialogs/file_dialogs.h"
#include "richtext/control/iconbar/icon_bar.h"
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

bool IsDosName(const char* name) {
    const size_t length = std::strlen(name);
    const char* dot = std::strchr(name, '.');
    const size_t base = dot ? static_cast<size_t>(dot - name) : length;
    if (base == 0 || base > 8 || (dot && (std::strchr(dot + 1, '.') || length - base - 1 > 3))) return false;
    for (const char* p = name; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || (*p != '.' && std::strchr(" \"*+,/:;<=>?[\\]|", *p))) return false;
    return true;
}

void CheckNameAcceptance(uint8_t selector, const char* text) {
    static const char* const kExtensions[] = {".RTF", ".TXT", ".VLX", ".BMP", ""};
    const char* extension = kExtensions[selector % 5];
    const char* newline = std::strchr(text, '\n');
    const std::string directory = newline ? std::string(text, newline) : std::string();
    const char* typed = newline ? newline + 1 : text;
    // Exactly the record's room, so that a write past it is caught.
    auto folder = std::make_unique<char[]>(kFileDirectorySize);
    auto name = std::make_unique<char[]>(kFileNameSize);
    if (!RtcAcceptFileName(typed, directory.c_str(), extension, folder.get(), name.get())) return;
    Check(std::memchr(folder.get(), 0, kFileDirectorySize) != nullptr);
    Check(std::strlen(folder.get()) <= static_cast<size_t>(kFileDirectoryLongest));
    Check(std::memchr(name.get(), 0, kFileNameSize) != nullptr);
    Check(IsDosName(name.get()));
    auto again = std::make_unique<char[]>(kFileDirectorySize);
    auto againName = std::make_unique<char[]>(kFileNameSize);
    Check(RtcAcceptFileName(name.get(), folder.get(), extension, again.get(), againName.get()) == 1);
    Check(std::strcmp(again.get(), folder.get()) == 0);
    Check(std::strcmp(againName.get(), name.get()) == 0);
}

// The icon bar's size box reads a size of its own way: never below 0 nor past 16 bits, and the
// text it shows for a size reads back as that size.
void CheckSizeBoxText(const char* text) {
    const int16_t quarters = RtcParseSizeText(text);
    Check(quarters >= 0);
    auto shown = std::make_unique<char[]>(kRtcNumberTextSize);
    RtcFormatQuarterPoints(shown.get(), quarters);
    Check(RtcParseSizeText(shown.get()) == quarters);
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
    auto names = Copy(data + 1, size - 1);
    CheckNameAcceptance(selector, names.get());
    CheckSizeBoxText(text.get());
    return 0;
}
