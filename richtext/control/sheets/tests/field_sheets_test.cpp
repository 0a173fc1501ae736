/*
 * Works the sheets for input fields and computed fields and checks what OK sends to the engine,
 * the control and the painter. A test puts a field at the caret, opens the sheet with
 * RTCM_SELECTIONPROPERTIES, or with RTCM_NEWCOMPUTEFIELD for a new computed field, edits the page
 * and looks at the recorded messages. PainterFieldSheet adds a painter context; the KGF_RTE_
 * entries are then recorded too and answer with results that must be set before the sheet opens.
 */
#include <string>
#include <vector>

#include "richtext/control/sheets/tests/field_fixture.h"
#include "runtime/kwgfp60w/gfp.h"
#include "testkit/hooks.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Sheet;

constexpr int kFixedSize = 2003, kWidth = 2004, kAlignment = 2006, kName = 2010, kData = 2011,
              kExpression = 2022;

// Option bit 0x04 makes the difference between 0x20 and 0x24, but a computed field stays read-only
// even with 0x24.
TEST_F(FieldSheetTest, TheDataIsEditableOnlyWhereTheFieldAllowsIt) {
    struct Case {
        const char* what;
        uint16_t options;
        bool computed;
        bool editable;
    } const cases[] = {
        {"plain field", 0x20, false, false},
        {"editable field", 0x24, false, true},
        {"computed field", 0x24, true, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own control, so field 10 is not inserted twice into one text.
        Fresh();
        if (c.computed) {
            ComputedField("TOTAL", "a+b");
        } else {
            Field(10, "{NAME}", c.options);
        }
        SendMessage(engine_, VXM_SETFIELDDATA, 10, reinterpret_cast<LPARAM>("42"));
        // The sheet works on the object at the caret, so the caret is put back on the field after
        // its data was set.
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        std::string shown;
        // Starts at the opposite of the expected answer, so a sheet that was not reached fails the
        // case.
        bool editable = !c.editable;
        Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
            [&](Sheet& s) {
                shown = s.page().text(kData);
                editable = s.page().isEnabled(kData);
                s.cancel();
            });
        EXPECT_EQ(editable, c.editable) << c.what;
        EXPECT_EQ(shown, "42") << c.what;
    }
}

TEST_F(FieldSheetTest, OkSendsTheOptionsAndAFixedWidth) {
    struct Case {
        bool fixed;
        size_t widths;
    } const cases[] = {{false, 0}, {true, 1}};
    for (const Case& c : cases) {
        Fresh();
        Field(10, "{NAME}", 0x24);
        // Fixes the decimal separator, so the width typed below does not depend on what the
        // profile held before.
        WriteProfileString("intl", "sDecimal", ".");
        Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
            [&](Sheet& s) {
                // Box 2009 is the multiline box, which stands for option bit 0x100.
                s.page().check(2009, true);
                if (c.fixed) {
                    s.page().check(kFixedSize, true);
                    s.page().setText(kWidth, "1.5");
                    s.page().select(kAlignment, "Right");
                }
                EXPECT_TRUE(s.ok());
            });
        // The options go out once in both cases; a width message goes out only with the fixed
        // size.
        const auto options = SheetEngine::Of(VXM_SETFIELDOPTIONS);
        ASSERT_EQ(options.size(), 1u) << c.fixed;
        // Bit 0x80 follows the fixed size box.
        EXPECT_EQ(options[0].wParam & 0x80, c.fixed ? 0x80u : 0u);
        // 0x124 is the 0x100 of the multiline box on top of the 0x24 the field was created with.
        EXPECT_EQ(options[0].wParam & 0x124, 0x124u) << "multiline, and the bits without a box stay";
        const auto widths = SheetEngine::Of(VXM_SETFIELDWIDTH);
        ASSERT_EQ(widths.size(), c.widths) << c.fixed;
        if (c.fixed) {
            // Widths are sent in thousandths: 1.5 becomes 1500.
            EXPECT_EQ(widths[0].wParam, 1500u);
            EXPECT_EQ(options[0].wParam & 1, 1u) << "Right";
        }
    }
}

TEST_F(FieldSheetTest, TogglingFixedSizeKeepsTwoAlignments) {
    for (bool computed : {false, true}) {
        Fresh();
        if (computed)
            ComputedField("TOTAL", "a+b");
        else
            Field(10, "{NAME}", 0x24);
        LRESULT items = 0;
        Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
            [&](Sheet& s) {
                // Three rounds of on and off, then on once more. If a toggle added alignments
                // without removing the old ones, the count would pass 2.
                for (int i = 0; i < 3; ++i) {
                    s.page().check(kFixedSize, true);
                    s.page().check(kFixedSize, false);
                }
                s.page().check(kFixedSize, true);
                items = SendDlgItemMessage(s.page().hwnd(), kAlignment, CB_GETCOUNT, 0, 0);
                s.cancel();
            });
        EXPECT_EQ(items, 2) << (computed ? "Compute" : "Input Field");
    }
}

TEST_F(FieldSheetTest, ChangedDataGoesToTheFieldAndItsColumn) {
    Field(10, "{NAME}", 0x24);
    ControlSpy::Attach(control_);
    Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
        [](Sheet& s) {
            s.page().setText(kData, "new data");
            EXPECT_TRUE(s.ok());
        });
    EXPECT_EQ(DataOf(10), "new data");
    // Besides the engine's field, the control is told once, with the field id in wParam.
    const auto column = ControlSpy::Of(RTCM_SETCOLUMNDATA);
    ASSERT_EQ(column.size(), 1u);
    EXPECT_EQ(column[0].wParam, 10u);
}

// The data worker takes at most 15999 characters; the page holds no more.
TEST_F(FieldSheetTest, TheLongestDataThePageTakesIsApplied) {
    Field(10, "{NAME}", 0x24);
    // One character more than the limit: the extra one is dropped and the rest is applied, rather
    // than the whole text being refused.
    const std::string typed(16000, 'x');
    Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
        [&](Sheet& s) {
            s.page().setText(kData, typed);
            EXPECT_TRUE(s.ok());
        });
    EXPECT_EQ(DataOf(10), std::string(15999, 'x'));
}

TEST_F(FieldSheetTest, ANewComputedFieldNeedsThePainter) {
    ControlSpy::Attach(control_);
    // The callable for the sheet is empty because no sheet should open, which opened_ confirms.
    EXPECT_EQ(Run([&] { return Send(RTCM_NEWCOMPUTEFIELD); }, [](Sheet&) {}), 0);
    EXPECT_EQ(opened_, 0);
}

// In the painter of a report: the sheet reads and writes through the painter's entries.
class PainterFieldSheet : public FieldSheetTest {
protected:
    // The context and its caption have to be in place before the painter support is loaded.
    void SetUp() override {
        FieldSheetTest::SetUp();
        if (HasFatalFailure()) return;
        // The context takes a memory handle, not a pointer, so the text is written under a lock.
        // Its 16 bytes hold the six letters and the terminator.
        caption_text_ = GlobalAlloc(GMEM_MOVEABLE, 16);
        std::strcpy(static_cast<char*>(GlobalLock(caption_text_)), "Orders");
        GlobalUnlock(caption_text_);
        context_ = {0x77, caption_text_, 5, 0};
        rec_->painterContext = &context_;
        ASSERT_EQ(RtcLoadPainterSupport(rec_), 0);
        // Leaves the calls of the load out of the counts. Both checks then answer 1, acceptance,
        // unless a test sets another result.
        gfp::Recorded().clear();
        gfp::Recorded().setResult("KGF_RTE_VerifyComputeName", 1);
        gfp::Recorded().setResult("KGF_RTE_VerifyExpr", 1);
    }
    void TearDown() override {
        // The record lets go of the context before the caption is freed and the base class tears
        // down. The record may be null if SetUp stopped early.
        if (rec_) rec_->painterContext = nullptr;
        GlobalFree(caption_text_);
        FieldSheetTest::TearDown();
    }
    HGLOBAL caption_text_ = 0;
    // A member and not a local of SetUp, because the record keeps a pointer to it during the test.
    KgfPainterContext context_{};
};

// The member fresh is the painter's answer about the name, 1 for new and 0 for already known. The
// blank name is paired with 1, so its refusal can come only from the name being blank.
TEST_F(PainterFieldSheet, ABadNameKeepsTheComputePage) {
    struct Case {
        const char* name;
        intptr_t fresh;
        const char* message;
    } const cases[] = {
        {" \t ", 1, "No name has been entered."},
        {"Total", 0, "Name chosen is a duplicate of existing column/computed column name."},
    };
    for (const Case& c : cases) {
        gfp::Recorded().setResult("KGF_RTE_VerifyComputeName", c.fresh);
        std::vector<kw::test::MessageBoxCall> boxes;
        // Answering IDOK here stands in for the user, and each box is kept so its text and caption
        // can be checked.
        kw::test::onMessageBox([&](const kw::test::MessageBoxCall& box) {
            boxes.push_back(box);
            return IDOK;
        });
        bool closed = true;
        int page = -1;
        const LRESULT result = Run([&] { return Send(RTCM_NEWCOMPUTEFIELD); },
                                   [&](Sheet& s) {
                                       EXPECT_EQ(s.pageCount(), 3);
                                       s.page().setText(kName, c.name);
                                       // A refused OK leaves the sheet open on the first page, so
                                       // it has to be cancelled below for Run to return.
                                       closed = s.ok();
                                       page = s.current();
                                       s.cancel();
                                   });
        EXPECT_EQ(result, 0) << c.name;
        EXPECT_FALSE(closed) << c.name;
        EXPECT_EQ(page, 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes[0].text, c.message);
        // The box takes its caption from the memory handle in the painter context.
        EXPECT_EQ(boxes[0].caption, "Orders");
        EXPECT_TRUE(gfp::Recorded().callsOf("KGF_RTE_AddCompute").empty());
    }
}

TEST_F(PainterFieldSheet, ANewComputedFieldIsAddedToThePainterAndTheControl) {
    ControlSpy::Attach(control_);
    const LRESULT result = Run([&] { return Send(RTCM_NEWCOMPUTEFIELD); },
                               [&](Sheet& s) {
                                   s.page().setText(kName, "  Sum");
                                   s.page().setText(kExpression, "a+b");
                                   EXPECT_TRUE(s.ok());
                               });
    EXPECT_EQ(result, 1);
    const auto added = gfp::Recorded().callsOf("KGF_RTE_AddCompute");
    ASSERT_EQ(added.size(), 1u);
    // The name reaches the painter in lower case with its leading blanks kept: "  Sum" arrives as
    // "  sum".
    EXPECT_STREQ(reinterpret_cast<const char*>(added[0].args[1]), "  sum");
    EXPECT_STREQ(reinterpret_cast<const char*>(added[0].args[2]), "a+b");
    // The options travel in the high word of argument 3.
    EXPECT_EQ(static_cast<uint32_t>(added[0].args[3]) >> 16, 0x24u);
    // The format page's record must hold the same name and expression as the call to the painter.
    const KgfFormatPageRecord& format = gfp::FormatPageRecord();
    EXPECT_STREQ(format.computeName, "  sum");
    EXPECT_STREQ(format.expression, "a+b");
    EXPECT_EQ(format.expressionCheck, 1);
    // The control inserts the field with the same options and is then given its computation, one
    // message each.
    const auto insert = ControlSpy::Of(RTCM_INSERTINPUTFIELD);
    ASSERT_EQ(insert.size(), 1u);
    EXPECT_EQ(insert[0].wParam, 0x24u);
    EXPECT_EQ(ControlSpy::Of(RTCM_SETCOMPUTEFIELD).size(), 1u);
}

// An existing computed field keeps its name: the painter knowing it is no refusal.
TEST_F(PainterFieldSheet, AnExistingComputedFieldIsModified) {
    ComputedField("TOTAL", "a+b");
    // Static because its address is handed out as a plain number and has to stay valid while the
    // sheet reads it. It differs from the control's a+b, so the text shown proves that the
    // painter's expression wins.
    static const char kProduct[] = "a*b";
    gfp::Recorded().setResult("KGF_RTE_GetComputeExpression", reinterpret_cast<intptr_t>(kProduct));
    gfp::Recorded().setResult("KGF_RTE_GetComputeAttributes", 0x24);
    // The answer that refuses a new name as a duplicate must not stop this one.
    gfp::Recorded().setResult("KGF_RTE_VerifyComputeName", 0);
    std::string shown;
    const LRESULT result = Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
                               [&](Sheet& s) {
                                   shown = s.page().text(kExpression);
                                   s.page().check(2009, true);
                                   EXPECT_TRUE(s.ok());
                               });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(shown, "a*b");
    const auto modified = gfp::Recorded().callsOf("KGF_RTE_ModifyCompute");
    ASSERT_EQ(modified.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(modified[0].args[1]), "total");
    // Checking the multiline box turns the painter's 0x24 into 0x124.
    EXPECT_EQ(static_cast<uint32_t>(modified[0].args[3]) >> 16, 0x124u);
    EXPECT_TRUE(gfp::Recorded().callsOf("KGF_RTE_AddCompute").empty());
}

TEST_F(PainterFieldSheet, TheInputFieldSheetWritesQuestionMarksAsData) {
    Field(10, "{NAME}", 0x24);
    // The painter's attributes and width count here, not the 0x24 the field was inserted with.
    // 0xA4 is that value plus the fixed size bit 0x80.
    gfp::Recorded().setResult("KGF_RTE_GetColumnAttributes", 0xA4);
    gfp::Recorded().setResult("KGF_RTE_GetColumnWidth", 2000);
    int pages = 0;
    Run([&] { return Send(RTCM_SELECTIONPROPERTIES); },
        [&](Sheet& s) {
            pages = s.pageCount();
            s.page().check(2009, true);
            EXPECT_TRUE(s.ok());
        });
    EXPECT_EQ(pages, 4);
    // Nothing was typed as data; the question marks come from the sheet.
    EXPECT_EQ(DataOf(10), "??");
    const auto modify = gfp::Recorded().callsOf("KGF_RTE_ModifyColumn");
    ASSERT_EQ(modify.size(), 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(modify[0].args[1]), "NAME");
    // The width sits in the low word and the options in the high word: 2000, and 0xA4 with the
    // multiline bit 0x100 added gives 0x1A4.
    EXPECT_EQ(static_cast<uint32_t>(modify[0].args[2]), 2000u | (0x1A4u << 16));
    EXPECT_FALSE(gfp::Recorded().callsOf("KGF_RTE_SetNeedSave").empty());
}

} // namespace
} // namespace kw::rtc::test
