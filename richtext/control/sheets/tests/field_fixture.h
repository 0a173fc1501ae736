/*
 * Puts a recording window procedure in front of the control's engine and offers helpers that place
 * one object at the caret. SheetEngine holds its state in statics, so one engine is watched at a
 * time and each Attach starts with an empty record. FieldSheetTest attaches it during SetUp and
 * again in Fresh, whose new control has a new engine window. A test then calls one helper and
 * opens the sheet.
 */
#pragma once
// A control with something at its caret (an input field, a computed field, a selection, a
// picture) whose engine messages are recorded; the alignment the engine reports can be set.
#include <cstring>
#include <string>
#include <vector>

#include "richtext/control/input_fields.h"
#include "richtext/control/sheets/tests/sheet_fixture.h"
#include "richtext/engine/field_messages.h"
#include "richtext/store/font_table.h"

namespace kw::rtc::test {

struct SheetEngine {
    static inline win16::WNDPROC original = nullptr;
    static inline std::vector<kw::test::Recorded> sent;
    static inline win16::LRESULT alignment = -1; // -1: the engine's own answer
    static inline int16_t fontSize = 0;
    static win16::LRESULT Proc(win16::HWND hwnd, win16::UINT msg, win16::WPARAM wParam,
                               win16::LPARAM lParam) {
        // Recorded before it is passed on, so messages the engine sends itself while handling this
        // one come later in the list.
        sent.push_back({hwnd, msg, wParam, lParam});
        // A value of 0 or more is answered here and the engine does not see the message, though it
        // is still recorded.
        if (msg == VXM_GETALIGNMENT && alignment >= 0) return alignment;
        // The size is copied at once because lParam points to the sender's record. A zero lParam
        // leaves the last size standing.
        if (msg == VXM_SETFONT && lParam) fontSize = reinterpret_cast<const FontRecord*>(lParam)->nSize;
        return win16::CallWindowProc(original, hwnd, msg, wParam, lParam);
    }
    // Call it once per window: a second call would store Proc as its own original and every
    // message would recurse.
    static void Attach(win16::HWND engine) {
        sent.clear();
        alignment = -1;
        fontSize = 0;
        original = reinterpret_cast<win16::WNDPROC>(
            win16::SetWindowLong(engine, win16::GWL_WNDPROC, reinterpret_cast<win16::LRESULT>(&Proc)));
    }
    static std::vector<kw::test::Recorded> Of(win16::UINT msg) {
        std::vector<kw::test::Recorded> out;
        for (const auto& r : sent)
            if (r.msg == msg) out.push_back(r);
        return out;
    }
};

class FieldSheetTest : public SheetTest {
protected:
    void SetUp() override {
        SheetTest::SetUp();
        if (HasFatalFailure()) return;
        SheetEngine::Attach(engine_);
    }
    // A new control in place of the fixture's.
    void Fresh() {
        // The record and engine handle belong to the destroyed control, so both are fetched again
        // and the recorder attached anew.
        win16::DestroyWindow(control_);
        params_ = PlainParams();
        control_ = CreateControl(&params_);
        rec_ = RtcGetControlRecord(control_);
        ASSERT_NE(rec_, nullptr);
        engine_ = rec_->engineWindow;
        SheetEngine::Attach(engine_);
    }
    // The field at the start of the text, the caret on it. The engine reports a field as the
    // caret's object while its option 0x20 is set.
    void Field(uint16_t id, const char* braced, uint16_t options) {
        win16::SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        InsertFieldArgs args{id, options, braced};
        ASSERT_EQ(win16::SendMessage(engine_, VXM_INSERTFIELD, 0, reinterpret_cast<win16::LPARAM>(&args)), 1);
        // The field went straight to the engine, past the control, so the control has to be
        // brought into step.
        RtcResyncInputFields(control_, 0);
        win16::SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        ASSERT_EQ(win16::SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0), id);
        // Drops the messages of the setup, so that tests count what the sheet sends.
        SheetEngine::sent.clear();
    }
    void ComputedField(const char* name, const char* expression) {
        // The engine gets the name in braces, TOTAL as {TOTAL}, and 0x24 includes the 0x20 that
        // Field relies on.
        Field(10, (std::string("{") + name + "}").c_str(), 0x24);
        RtcComputeFieldRequest request{name, expression, {}, nullptr};
        win16::SendMessage(control_, RTCM_SETCOMPUTEFIELD, 0, reinterpret_cast<win16::LPARAM>(&request));
        ASSERT_NE(RtcInputFieldCompute(rec_, 10), nullptr);
    }
    void Selection() {
        Type("some text");
        win16::SendMessage(engine_, VXM_SELECTALL, 0, 0);
    }
    void Picture() {
        win16::HBITMAP bitmap = win16::CreateBitmap(60, 40, 1, 1, nullptr);
        ASSERT_EQ(win16::SendMessage(engine_, VXM_INSERTBITMAP, bitmap, 0), 1);
        win16::DeleteObject(bitmap);
        win16::SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
        ASSERT_EQ(win16::SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0), 6);
    }
    std::string DataOf(uint16_t id) {
        const auto* text =
            reinterpret_cast<const char*>(win16::SendMessage(engine_, VXM_LOCKFIELDTEXT, id, 0));
        // Copied while the text is still locked; a null pointer counts as empty.
        std::string data = text ? text : "";
        win16::SendMessage(engine_, VXM_UNLOCKFIELDTEXT, id, 0);
        return data;
    }
};

} // namespace kw::rtc::test
