/*
 * Runs the document format and document info dialogs over the fake engine, which supplies the
 * values shown and records what OK sends back. Lengths are thousandths in the engine and
 * three-decimal text in the fields, so 8500 appears as 8,500. The date rewriting is tested
 * directly, without a dialog.
 */
#include <cstring>
#include <string>

#include "dialog_fixture.h"
#include "richtext/control/dialogs/dialog_templates.h"
#include "richtext/control/dialogs/document_dialogs.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Dialog;
using kw::test::onDialog;

constexpr int kWidth = 1101, kHeight = 1102, kTop = 1103, kLeft = 1104, kBottom = 1105, kRight = 1106,
              kPrinterValue = 1107, kTab = 1108;

class DocumentFormat : public DialogDesk {
protected:
    // Registers the script before the modal call and returns the dialog's result. The font check
    // makes sure that the dialog leaves no font handle in the record, whichever way it was closed.
    int16_t Run(std::function<void(Dialog&)> answer) {
        onDialog(kDocFormatDialog, std::move(answer));
        RtcDocFormatData data{};
        data.engineWindow = engine_;
        const int16_t result = RtcShowDocFormatDialog(parent(), &data);
        EXPECT_EQ(data.font, 0);
        return result;
    }
};

TEST_F(DocumentFormat, OkSendsMarginsStandardTabAndTextArea) {
    EXPECT_EQ(Run([](Dialog& d) {
                  EXPECT_EQ(d.text(kWidth), "8,500");
                  EXPECT_EQ(d.text(kLeft), "1,000");
                  EXPECT_EQ(d.text(kBottom), "1,300");
                  EXPECT_EQ(d.text(kTab), "1,500");
                  d.setText(kTab, "0,75");
                  d.pressOk();
              }),
              1);
    EXPECT_EQ(fake_.LastParam(VXM_SETDEFAULTTAB), 750);
    // Both messages land in one list, so this also fixes their order: margins first, then text
    // area.
    ASSERT_EQ(fake_.longsSent.size(), 2u);
    EXPECT_EQ(fake_.longsSent[0], static_cast<uint32_t>(MAKELPARAM(1000, 1200)));
    // The right and bottom margins show up only in the area: 8500 - 1000 - 1100 gives a width of
    // 6400, and 11000 - 1200 - 1300 a height of 8500.
    EXPECT_EQ(fake_.longsSent[1], static_cast<uint32_t>(MAKELPARAM(8500 - 1000 - 1100, 11000 - 1200 - 1300)));
    EXPECT_EQ(fake_.LastParam(VXM_SETWORDWRAP), 1) << "word wrap restored";
}

// The right and bottom values are what the printable area leaves over: 8500 - 250 - 8000 is 250,
// and 11000 - 300 - 10400 is 300. The button only fills the fields, so Cancel still sends nothing.
TEST_F(DocumentFormat, PrinterValueTakesThePrintersOffsetsAndArea) {
    Run([](Dialog& d) {
        d.press(kPrinterValue);
        EXPECT_EQ(d.text(kLeft), "0,250");
        EXPECT_EQ(d.text(kTop), "0,300");
        EXPECT_EQ(d.text(kRight), "0,250");
        EXPECT_EQ(d.text(kBottom), "0,300");
        d.pressCancel();
    });
    EXPECT_FALSE(fake_.Sent(VXM_SETMARGINS));
}

TEST_F(DocumentFormat, ValuesTheEngineCannotTakeAreRefused) {
    struct Case {
        int id;
        // A left margin of 9000 is wider than the 8500 page, a bottom margin of 10000 plus the top
        // 1200 exceeds the height of 11000, 70000 does not fit in 16 bits, and -1 is negative.
        const char* text;
    } cases[] = {{kLeft, "9"}, {kBottom, "10"}, {kWidth, "70"}, {kTop, "-1"}};
    for (const Case& c : cases) {
        // The beep counter keeps running from case to case, so each case compares with its own
        // starting count.
        const int beeps = kw::test::beeps();
        Run([&](Dialog& d) {
            d.setText(c.id, c.text);
            d.pressOk();
            EXPECT_TRUE(d.isOpen()) << c.text;
            d.pressCancel();
        });
        EXPECT_EQ(kw::test::beeps(), beeps + 1) << c.text;
    }
    EXPECT_FALSE(fake_.Sent(VXM_SETMARGINS));
}

// Order 0 puts the month first, 1 the day and 2 the year; the unknown order 5 drops the date but
// keeps the blank before the time. A text that lacks the time or has a stray character stays as it
// is.
TEST(DocInfoDate, OnlyTheEnginesFormIsRewritten) {
    struct Case {
        const char* text;
        int order;
        const char* shown;
    } cases[] = {
        {"1996-12-31 23:59:05", 2, "1996.12.31 23:59:05"},
        {"1996-12-31 23:59:05", 1, "31.12.1996 23:59:05"},
        {"1996-12-31 23:59:05", 0, "12.31.1996 23:59:05"},
        {"1996-12-31 23:59:05", 5, " 23:59:05"},
        {"", 2, ""},
        {"1996-12-31", 2, "1996-12-31"},
        {"1996-12-31 23:59:0x", 2, "1996-12-31 23:59:0x"},
    };
    for (const Case& c : cases) {
        char text[32] = {};
        std::strcpy(text, c.text);
        RtcFormatDocInfoDate(text, c.order, '.', ':');
        EXPECT_STREQ(text, c.shown) << c.text << " order " << c.order;
    }
}

class DocumentInfo : public DialogDesk {};

TEST_F(DocumentInfo, ShowsTheTextsDatesAndVersionAndOkHandsBackTheSixTexts) {
    // Setting 2 asks for the year first, which gives the date expected in field 1507.
    WriteProfileString("intl", "iDate", "2");
    // The first six entries are the texts OK sends back. The last one is not in the engine's date
    // form, so it is shown unchanged.
    fake_.info = {"Title", "Theme", "Op", "Author", "Keys", "Note", "1996-12-31 23:59:05", "", "short"};
    onDialog(kDocInfoDialog, [](Dialog& d) {
        EXPECT_EQ(d.text(1501), "Title");
        EXPECT_EQ(d.text(1503), "Op");
        EXPECT_EQ(d.text(1507), "1996.12.31 23:59:05");
        EXPECT_EQ(d.text(1508), "");
        EXPECT_EQ(d.text(1509), "short");
        EXPECT_EQ(d.text(1510), "7");
        EXPECT_EQ(d.text(1511), "6.05a");
        d.setText(1504, "Someone");
        d.pressOk();
    });
    RtcDocInfoData data{};
    data.engineWindow = engine_;
    EXPECT_EQ(RtcShowDocInfoDialog(parent(), &data), 1);
    // One field was edited; the other five must come back as they were, in the same order.
    const std::vector<std::string> expected = {"Title", "Theme", "Op", "Someone", "Keys", "Note"};
    EXPECT_EQ(fake_.infoSent, expected);
}

} // namespace
} // namespace kw::rtc::test
