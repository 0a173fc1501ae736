// The script functions of input fields, documents and pictures.
#include <string>
#include <vector>

#include "richtext/control/control_messages.h"
#include "richtext/control/input_fields.h"
#include "richtext/control/tests/script_fixture.h"
#include "win16/kernel/files.h"

namespace kw::rtc::test {
namespace {

using namespace win16;
using kw::test::Arg;
using kw::test::ScriptResult;

// Calls the script functions by name on the control's object and checks both their results and
// where the caret ends up. The engine and the field table are also read directly, to see what a
// script cannot.
class FieldFunctions : public ScriptControlTest {
protected:
    // Fields a, b and c with text between them; the caret at the start.
    void ThreeFields() {
        for (const char* name : {"a", "b", "c"}) {
            Type("x ");
            ASSERT_EQ(Call("rtcInputFieldInsert", {Arg::Text(name)}).asInt(), 1) << name;
            Type(" y");
        }
        // Inserting leaves the caret behind the last field; the searches need a known starting
        // point.
        SendMessage(engine_, VXM_SETCARETPOS, 0, 0);
    }
    // The location is 0 for first, 1 for last, 2 for next and 3 for prior. The name is added only
    // when given, so the function really sees one argument or two. The result names the field
    // reached, or is empty when there is none.
    std::string Locate(int16_t where, const char* name = nullptr) {
        std::vector<Arg> args{Arg::Int(where)};
        if (name) args.push_back(Arg::Text(name));
        return Call("rtcInputFieldLocate", args).text;
    }
};

// One name has two forms: the table keeps "{CUSTOMER}", in braces and upper case, while scripts
// get "customer" whatever case they used to insert it.
TEST_F(FieldFunctions, AFieldInsertedAsCustomerIsNamedInLowerCase) {
    ASSERT_EQ(Call("rtcInputFieldInsert", {Arg::Text("Customer")}).asInt(), 1);
    EXPECT_EQ(Locate(0), "customer");
    EXPECT_EQ(Call("rtcInputFieldCurrentName").text, "customer");
    ASSERT_NE(rec_->inputFields, nullptr);
    // With the caret in a field, the engine answers with the field's id, which is the key to the
    // control's table.
    const auto id = static_cast<uint16_t>(SendMessage(engine_, VXM_GETCARETOBJECTKIND, 0, 0));
    ASSERT_NE(RtcInputFieldName(rec_, id), nullptr);
    EXPECT_EQ(std::string(RtcInputFieldName(rec_, id)), "{CUSTOMER}");
    SendMessage(engine_, VXM_CARETTOEND, 0, 0);
    // Called as the runtime does, to see the result before the runtime takes its text over.
    using ScriptFunction = int16_t (*)(CallContext*, uint16_t);
    const auto fn = reinterpret_cast<ScriptFunction>(GetProcAddress(library_, "RTCINPUTFIELDCURRENTNAME"));
    ASSERT_NE(fn, nullptr);
    CallContext* ctx = vm::BeginCall(self_, false, {});
    EXPECT_EQ(fn(ctx, 0), 1);
    EXPECT_NE(ctx->resultValue.value.p, nullptr) << "outside a field the name is empty, not null";
    const vm::CallOutcome out = vm::EndCall(ctx);
    EXPECT_EQ(out.text, "");
}

TEST_F(FieldFunctions, LocateMovesFirstNextPriorAndLast) {
    ThreeFields();
    struct Case {
        int16_t where;
        const char* name;
        const char* at;
    } const cases[] = {
        {0, nullptr, "a"}, {2, nullptr, "b"}, {2, nullptr, "c"}, {3, nullptr, "b"},
        {1, nullptr, "c"}, {0, "b", "b"},     {1, "a", "a"},
        {7, nullptr, "a"},  // an unknown location moves nothing
        {-1, "c", "a"},     // with a name neither
        {2, "nosuch", "a"}, // no field carries the name
    };
    // The rows share one caret and must stay in order: first gives a, two steps forward give b and
    // c, one step back gives b. The row before the last three leaves the caret on a, so their "a"
    // shows that nothing moved.
    for (const Case& c : cases)
        EXPECT_EQ(Locate(c.where, c.name), c.at) << c.where << " " << (c.name ? c.name : "-");
}

TEST_F(FieldFunctions, DataOverTheLimitChangesNothing) {
    ASSERT_EQ(Call("rtcInputFieldInsert", {Arg::Text("note")}).asInt(), 1);
    // 15999 characters is the longest text taken; one more is refused with -1. The two texts use
    // different letters, so even a partly written refusal would show when the data is read back.
    const std::string fits(15999, 'a'), over(16000, 'b');
    EXPECT_EQ(Call("rtcInputFieldChangeData", {Arg::Text("note"), Arg::Text(fits)}).asInt(), 1);
    // The name is written here in another case on purpose: "Note", "NOTE" and "note" all reach the
    // same field.
    EXPECT_EQ(Call("rtcInputFieldChangeData", {Arg::Text("Note"), Arg::Text(over)}).asInt(), -1);
    EXPECT_EQ(Call("rtcInputFieldGetData", {Arg::Text("NOTE")}).text, fits);
    EXPECT_EQ(Call("rtcInputFieldChangeData", {Arg::Text("note"), Arg::Text("short")}).asInt(), 1);
    EXPECT_EQ(Call("rtcInputFieldGetData", {Arg::Text("note")}).text, "short");
}

TEST_F(FieldFunctions, DeletingTheCurrentFieldNeedsTheCaretInOne) {
    ASSERT_EQ(Call("rtcInputFieldInsert", {Arg::Text("gone")}).asInt(), 1);
    SendMessage(engine_, VXM_CARETTOEND, 0, 0);
    // Plain text behind the field, so that the caret clearly stands outside it and not at its
    // edge.
    Type(" tail");
    EXPECT_EQ(Call("rtcInputFieldDeleteCurrent").asInt(), -1);
    ASSERT_EQ(Locate(0), "gone");
    EXPECT_EQ(Call("rtcInputFieldDeleteCurrent").asInt(), 1);
    EXPECT_EQ(Locate(0), "") << "no field is left";
}

class DocumentFunctions : public ScriptControlTest {
protected:
    // _lcreat empties a file that already exists, so a test can write the same name again and find
    // only the new content.
    static void Write(const char* name, const std::string& content) {
        const HFILE f = _lcreat(name, 0);
        ASSERT_NE(f, HFILE_ERROR) << name;
        _lwrite(f, content.data(), static_cast<UINT>(content.size()));
        _lclose(f);
    }
    // A missing file reads as "(none)", which differs from an empty file.
    static std::string Read(const char* name) {
        OFSTRUCT of{};
        const HFILE f = OpenFile(name, &of, OF_READ);
        if (f == HFILE_ERROR) return "(none)";
        std::string out;
        char buffer[256];
        // _lread gives 0 at the end of the file and -1 on an error. As UINT is unsigned, the -1
        // has to be compared separately, or it would be taken for a length.
        for (UINT n; (n = _lread(f, buffer, sizeof buffer)) > 0 && n != static_cast<UINT>(-1);) out.append(buffer, n);
        _lclose(f);
        return out;
    }
    std::string named_; // the name the file-exists event saw
};

// Without a kind, the extension .txt in either case means plain text, and .doc or no extension
// means RTF. A given kind overrides the extension: 1 reads as RTF, while 0 and 5 read as text.
TEST_F(DocumentFunctions, TheKindFollowsTheArgumentOrTheExtension) {
    const std::string rtf = "{\\rtf1\\ansi plain}";
    struct Case {
        const char* file;
        int kind; // -1: not given
        bool asText;
    } const cases[] = {
        {"C:\\NOTE.TXT", -1, true}, {"C:\\note.txt", -1, true}, {"C:\\note.doc", -1, false},
        {"C:\\note", -1, false},    {"C:\\note.txt", 1, false}, {"C:\\note.rtf", 0, true},
        {"C:\\note.rtf", 5, true},
    };
    for (const Case& c : cases) {
        Write(c.file, rtf);
        // With 1 as the second argument the file replaces what the control held; the text is
        // compared with the last file alone.
        std::vector<Arg> args{Arg::Text(c.file), Arg::Int(1)};
        if (c.kind >= 0) args.push_back(Arg::Int(static_cast<int16_t>(c.kind)));
        EXPECT_EQ(Call("rtcInsertDocument", args).asInt(), 1) << c.file;
        // Read as text, the RTF source appears letter for letter; read as RTF, only its word
        // "plain" is left.
        EXPECT_EQ(TextOf(engine_), c.asText ? rtf : "plain") << c.file << " " << c.kind;
    }
}

TEST_F(DocumentFunctions, SavingWantsANameAndTellsOfAFileThatExists) {
    Type("saved text");
    EXPECT_EQ(Call("rtcSaveDocument", {Arg::Text("")}).asInt(), -1);
    // The format follows the extension here too: the .txt file starts with the typed words, the
    // .rtf file with an RTF header.
    EXPECT_EQ(Call("rtcSaveDocument", {Arg::Text("C:\\out.txt")}).asInt(), 1);
    EXPECT_EQ(Read("C:\\out.txt").rfind("saved text", 0), 0u);
    EXPECT_EQ(Call("rtcSaveDocument", {Arg::Text("C:\\out.rtf")}).asInt(), 1);
    EXPECT_EQ(Read("C:\\out.rtf").rfind("{\\rtf", 0), 0u);

    // Set only after the first saves, so that C:\out.txt already exists when the event is first
    // answered. Answering 1 makes the save return -1 and leaves the file alone.
    parent_->onNotify(RTCN_FILEEXISTS, [&](const kw::test::Recorded&) -> LRESULT {
        // The event's arguments are fetched from the control while the notification is running.
        // They form an array of strings whose first entry is the file name.
        const auto* args = reinterpret_cast<const char* const*>(SendMessage(control_, RTCM_GETEVENTARGS, 0, 0));
        named_ = args && *args ? *args : "(null)";
        return 1; // keep the file
    });
    Type(" more");
    EXPECT_EQ(Call("rtcSaveDocument", {Arg::Text("C:\\out.txt"), Arg::Int(0)}).asInt(), -1);
    EXPECT_EQ(named_, "C:\\out.txt");
    EXPECT_EQ(Read("C:\\out.txt").find("more"), std::string::npos) << "the file stays as it was";
    // Counted after one refused save and compared after another: a copy of the name left in the
    // pool would raise the number.
    const size_t blocks = vm::Stats(rec_->pool).blocks;
    EXPECT_EQ(Call("rtcSaveDocument", {Arg::Text("C:\\out.txt")}).asInt(), -1);
    EXPECT_EQ(vm::Stats(rec_->pool).blocks, blocks) << "the name's copy goes with its save";
}

TEST_F(DocumentFunctions, RestrictedModeRefusesTheFileFunctionsUntaken) {
    Type("kept");
    for (const char* f : {"rtcInsertPicture", "rtcInsertDocument", "rtcSaveDocument"}) {
        // The refusal comes before the arguments are taken: nothing is popped, there is no result,
        // and the only trace is error 20569. Its text is the function's name without the first
        // three letters, such as "InsertPicture".
        const ScriptResult r = Call(f, {Arg::Text("C:\\x.bmp"), Arg::Int(1)}, {.restricted = true});
        EXPECT_EQ(r.code, -1) << f;
        EXPECT_FALSE(r.hasValue) << f;
        EXPECT_EQ(r.popped, 0) << f;
        ASSERT_EQ(r.errors.size(), 1u) << f;
        EXPECT_EQ(r.errors[0].number, 20569) << f;
        EXPECT_EQ(r.errors[0].text, std::string(f).substr(3)) << f;
    }
    EXPECT_EQ(TextOf(engine_), "kept");
}

TEST_F(DocumentFunctions, ADatastoreFindsTheControlThroughItsWindow) {
    Write("C:\\ds.txt", "from the store");
    // This object's own window is the parent, which is not a control. Only the mapping below leads
    // from it to the control.
    VmObject* store = Object(*parent_);
    vm::MapObjectWindow(store, control_);
    const ScriptResult r = host_.call("rtcInsertDocument", store, {Arg::Text("C:\\ds.txt"), Arg::Int(1)});
    EXPECT_EQ(r.asInt(), 1);
    EXPECT_EQ(TextOf(engine_), "from the store");
    // The same kind of object without the mapping. The document function then answers 0 and the
    // picture function -1, so a caller cannot test both in the same way.
    VmObject* stranger = Object(*parent_);
    EXPECT_EQ(host_.call("rtcInsertDocument", stranger, {Arg::Text("C:\\ds.txt"), Arg::Int(1)}).asInt(), 0)
        << "the no-record value";
    EXPECT_EQ(host_.call("rtcInsertPicture", stranger, {Arg::Text("C:\\ds.bmp")}).asInt(), -1)
        << "the picture has no such way round";
}


TEST_F(FieldFunctions, TheFieldDocumentPreviewPrintAndRowFunctionsAreExported) {
    // Only the lookup under the upper-case name is checked; none of these functions is called
    // here.
    for (const char* name :
         {"RTCINPUTFIELDCHANGEDATA", "RTCINPUTFIELDGETDATA", "RTCINPUTFIELDDELETECURRENT", "RTCINPUTFIELDCURRENTNAME",
          "RTCINPUTFIELDINSERT", "RTCINPUTFIELDLOCATE", "RTCINSERTDOCUMENT", "RTCINSERTPICTURE", "RTCSAVEDOCUMENT",
          "RTCISPREVIEW", "RTCPREVIEW", "RTCPRINT", "RTCSHOWHEADFOOT", "RTCSCROLL", "RTCSCROLLNEXTPAGE",
          "RTCSCROLLPRIORPAGE", "RTCSCROLLNEXTROW", "RTCSCROLLPRIORROW", "RTCSCROLLTOROW", "RTCGFSHAREDATA"})
        EXPECT_NE(win16::GetProcAddress(library_, name), nullptr) << name;
}

// A null argument gives two things at once, the value -1 and a result marked null. The empty field
// table shows that the insertion itself did not run.
TEST_F(FieldFunctions, NullsGiveTheDefaultAndRunNoWorker) {
    using Kind = vm::Argument::Kind;
    const ScriptResult nullName = Call("rtcInputFieldInsert", {Arg::Null(Kind::String)});
    EXPECT_EQ(nullName.asInt(), -1);
    EXPECT_TRUE(nullName.isNull());
    EXPECT_EQ(rec_->inputFields->count, 0) << "nothing entered in the table";
    const ScriptResult nullRows = Call("rtcScrollToRow", {Arg::Null(Kind::Number)});
    EXPECT_EQ(nullRows.asInt(), -1);
    EXPECT_TRUE(nullRows.isNull());
    // The print's own nulls: only copies and the object count for the result's null bit.
    const ScriptResult print = Call("rtcPrint", {Arg::Number(1), Arg::Null(Kind::String), Arg::Null(Kind::Int),
                                                 Arg::Null(Kind::Int)});
    EXPECT_FALSE(print.isNull());
    EXPECT_EQ(rec_->printSetup.collate, 1) << "a null collate collates";
    // A null object is not a null argument in this sense: the answer is -1, but the result is not
    // marked null.
    const ScriptResult share = Call("rtcgfShareData", {Arg::Object(nullptr)});
    EXPECT_FALSE(share.isNull()) << "the object alone decides";
    EXPECT_EQ(share.asInt(), -1);
    // An object whose window is 0. The text result then has a null pointer and yet is not marked
    // null, unlike the empty text given outside a field.
    VmObject* unmade = Object(0);
    const ScriptResult noWindow = host_.call("rtcInputFieldGetData", unmade, {Arg::Text("x")});
    EXPECT_EQ(noWindow.value.value.p, nullptr);
    EXPECT_FALSE(noWindow.isNull());
}

} // namespace
} // namespace kw::rtc::test
