// Typed points: text formatting and parsing per type, the bit rule, notification, and
// reads and writes through the codec.
#include <gtest/gtest.h>
#include <stdexcept>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include <QLocale>

#include "database/dbpoint.h"
#include "fake_point_codec.h"

namespace {

// Id 500 always has point index 0; id 7 has none before a synchronisation.
constexpr uint16_t kMappedId = 500;
constexpr uint16_t kUnmappedId = 7;

// Builds a point from a hand-made definition, so a test can pick a type code without looking for a
// catalogue record of that type. The default id gives point index 0, which is why the tests fill
// cell 0 of the codec. The result is null for a type code that has no class.
std::unique_ptr<DatabasePoint> MakePoint(int type, uint16_t id = kMappedId)
{
    PointDefinition def;
    def.type = type;
    def.id = id;
    def.writable = true;
    def.usage = 0x04;
    def.description = "test point";
    return DBPointFactory::Create(3, def);
}

// Keeps each text in the order it was told, so a test can check the number of notifications as
// well as their content.
struct Recorder : IDBPointObserver {
    std::vector<std::string> told;
    void Respond(const char *text) override { told.emplace_back(text); }
};

struct TextCase {
    int type;
    const char *start;  // pending value before the edit, given with AssignText
    const char *edit;   // the text passed to PutText
    const char *expect; // GetText afterwards; null: the edit is refused and the value stays
};

// GoogleTest finds this by argument-dependent lookup and uses it to print a failing case, so it
// must stay in the namespace of TextCase.
void PrintTo(const TextCase &c, std::ostream *os)
{
    *os << "type " << c.type << " edit \"" << c.edit << "\"" << (c.expect ? "" : " refused");
}

class EditText : public ::testing::TestWithParam<TextCase> {};

TEST_P(EditText, PendingTextAfterEdit)
{
    FakePointCodec::Install();
    const TextCase &c = GetParam();
    auto p = MakePoint(c.type);
    ASSERT_TRUE(p);
    // AssignText sets the pending and the committed value together, so the edit below starts from
    // a point that is not modified.
    p->AssignText(c.start);
    if (!c.expect) {
        // A refused edit must throw before it touches the pending value; the text afterwards is
        // still the start text.
        EXPECT_THROW(p->PutText(c.edit), std::out_of_range);
        EXPECT_EQ(std::string(p->GetText()), c.start) << "type " << c.type << " edit '" << c.edit << "'";
        return;
    }
    p->PutText(c.edit);
    EXPECT_EQ(std::string(p->GetText()), c.expect) << "type " << c.type << " edit '" << c.edit << "'";
}

// The bit sets need the start value to be understood. For type 21, 5 edited with 2 gives 7,
// because 2 is a single bit and is added. 7 edited with 65531 (0xFFFB) gives 3, because the
// complement is the single bit 4, which is cleared. 12 has two bits, so it replaces the 3. For
// type 22, 4294967294 and -2 are the same 32 bits, the complement of bit 0, so both turn 3 into 2.
// For the plain types, 65537 in 16 bits must be refused and not become 1. Boolean texts match by
// exact spelling: FALSE is false, fAlse is true.
INSTANTIATE_TEST_SUITE_P(
    EveryType, EditText,
    ::testing::Values(
        // float: shortest round-trip text in the look of %g; not a number reads as 0
        TextCase{0, "0", "0.1", "0.1"}, TextCase{0, "0", "1234567", "1234567"},
        TextCase{0, "0", "25.5abc", "25.5"}, TextCase{0, "0", "-1.5e-7", "-1.5e-07"},
        TextCase{0, "0", "100000", "100000"}, TextCase{0, "0", "abc", "0"}, TextCase{0, "0", "+2", "2"},
        TextCase{0, "0", "3.4028235e38", "3.4028235e+38"}, TextCase{0, "0", "0.3333333333", "0.33333334"},
        // unsigned 32: a number outside the width or sign is refused, never wrapped
        TextCase{1, "0", "4294967295", "4294967295"}, TextCase{1, "7", "4294967296", nullptr},
        TextCase{1, "7", "99999999999999999999999", nullptr},
        TextCase{19, "7", "-1", nullptr}, TextCase{20, "0", "12x", "12"},
        // unsigned 16 and 8; text that is not a number is 0
        TextCase{2, "7", "65537", nullptr}, TextCase{2, "7", "70000", nullptr}, TextCase{2, "7", "-5", nullptr},
        TextCase{2, "0", "65535", "65535"}, TextCase{2, "0", "  42", "42"}, TextCase{2, "5", "x1", "0"},
        TextCase{3, "7", "256", nullptr}, TextCase{3, "7", "-1", nullptr}, TextCase{24, "0", "7", "7"},
        TextCase{25, "7", "300", nullptr}, TextCase{15, "7", "256", nullptr},
        // signed
        TextCase{4, "0", "-2147483648", "-2147483648"}, TextCase{4, "7", "2147483648", nullptr},
        TextCase{5, "0", "-32768", "-32768"}, TextCase{5, "7", "40000", nullptr}, TextCase{6, "7", "-129", nullptr},
        TextCase{6, "0", "-5", "-5"},
        // boolean: false only for the listed texts
        TextCase{8, "True", "f", "False"}, TextCase{9, "True", "0", "False"}, TextCase{10, "True", "", "False"},
        TextCase{11, "True", "FALSE", "False"}, TextCase{12, "False", "no", "True"},
        TextCase{8, "False", "fAlse", "True"}, TextCase{8, "False", "1", "True"},
        // text and baud rate
        TextCase{13, "", "Stack 1 ", "Stack 1 "}, TextCase{15, "0", "9", "9"},
        // 16-bit bit set: one bit sets, the complement of one bit clears, else whole value
        TextCase{21, "5", "2", "7"}, TextCase{21, "7", "65531", "3"}, TextCase{21, "3", "12", "12"},
        TextCase{21, "0", "32768", "32768"}, TextCase{21, "65535", "-2", "65534"}, TextCase{21, "1", "0", "0"},
        // 32-bit bit set: the text read modulo 2^32, shown signed
        TextCase{22, "0", "-2147483648", "-2147483648"}, TextCase{22, "-2147483648", "2147483647", "0"},
        TextCase{22, "0", "2147483648", "-2147483648"}, TextCase{22, "3", "4294967294", "2"},
        TextCase{22, "3", "-2", "2"}, TextCase{22, "0", "4294967295", "-1"}, TextCase{22, "1", "6", "6"},
        // 8-bit bit set: the code of the first character
        TextCase{7, "\x05", "\x02", "\x07"}, TextCase{7, "\x07", "\xFB", "\x03"}, TextCase{7, "\x01", "\x80", "\x81"},
        TextCase{7, "\x81", "\x7F", "\x01"}, TextCase{7, "\x01", "65", "A"}, TextCase{7, "\x01", "", ""}));

// A load must not go through the bit rule of PutText: 2 put into 7 would leave 7, since that bit
// is already set, while the load gives 2. The 8-bit set also reads its text in two ways, by
// character in AssignText and as a decimal number in LoadText.
TEST(Points, BitSetLoadAndAssignTakeTheWholeValue)
{
    FakePointCodec::Install();
    auto b16 = MakePoint(21);
    b16->AssignText("7");
    b16->LoadText("2");  // a single bit, but a file load replaces the value
    EXPECT_STREQ(b16->GetText(), "2");
    auto b8 = MakePoint(7);
    b8->AssignText("65");  // the code of '6'
    EXPECT_STREQ(b8->GetText(), "6");
    b8->LoadText("65");  // decimal
    EXPECT_STREQ(b8->GetText(), "A");
}

// A file load refuses a number the point cannot hold and keeps the value; a 32-bit bit set
// takes either spelling of its 32 bits.
TEST(Points, FileLoadsRefuseNumbersOutsideThePointsWidth)
{
    FakePointCodec::Install();
    struct Load {
        int type;
        const char *text;
        const char *expect; // null: refused
    };
    // The rows sit at or just past the limits of a width. Type 22 takes -2147483648 up to
    // 4294967295, the signed and the unsigned spelling together, and shows the result signed:
    // 4294967294 is 2^32 - 2 and reads back as -2.
    const Load loads[] = {
        {2, "70000", nullptr}, {2, "-5", nullptr}, {2, "65535", "65535"}, {3, "256", nullptr},
        {7, "256", nullptr},   {7, "65", "A"},     {15, "300", nullptr},  {1, "4294967296", nullptr},
        {1, "-1", nullptr},    {6, "-128", "-128"}, {6, "128", nullptr},  {5, "-32769", nullptr},
        {4, "-2147483648", "-2147483648"}, {21, "65536", nullptr},
        {22, "4294967294", "-2"}, {22, "-2", "-2"}, {22, "4294967296", nullptr}, {22, "-2147483649", nullptr},
    };
    for (const Load &l : loads) {
        SCOPED_TRACE(std::string("type ") + std::to_string(l.type) + " \"" + l.text + "\"");
        auto p = MakePoint(l.type);
        Recorder told;
        p->Attach(&told);
        // AssignText takes a character for type 7, so the value 3 has to be given as the character
        // with code 3; the digit "3" would store 51.
        p->AssignText(l.type == 7 ? "\x03" : "3");
        // Copied into a string, so that the comparison after the refused load does not depend on
        // the point's own text buffer.
        const std::string before = p->GetText();
        if (!l.expect) {
            // CheckLoadText must refuse the same texts as LoadText, so that a caller can test a
            // text before changing the point.
            EXPECT_THROW(p->CheckLoadText(l.text), std::out_of_range);
            EXPECT_THROW(p->LoadText(l.text), std::out_of_range);
            EXPECT_EQ(p->GetText(), before);
            // A refused load is silent, since the value did not change.
            EXPECT_TRUE(told.told.empty());
        } else {
            EXPECT_NO_THROW(p->CheckLoadText(l.text));
            p->LoadText(l.text);
            EXPECT_EQ(std::string(p->GetText()), l.expect);
        }
        // The recorder is destroyed before the point, being declared later, so it is detached
        // while both still exist.
        p->Detach(&told);
    }
}

// German writes a decimal comma. Both the Qt default and the C locale are switched, because number
// conversion may follow either; point texts must keep the dot under both. Where the system lacks
// de_DE.UTF-8, setlocale returns null and leaves the C locale as it was.
TEST(Points, FloatTextsReadBackToTheSameValueInAnyLocale)
{
    FakePointCodec::Install();
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    auto p = MakePoint(0);
    // The values need many digits, a small exponent or a rounded fraction, so a text of six
    // digits, as plain %g writes, would lose some of them: 16777215 would become 1.67772e+07.
    for (float f : {0.1f, 1234.567f, 9.999999e-10f, 16777215.0f, -3.1415927f, 1.0f / 3.0f}) {
        p->AssignText(valuetext::FormatSingle(f));
        auto *fp = static_cast<FloatDatabasePoint *>(p.get());
        // Compared exactly and not within a tolerance, because the text has to give back the same
        // single-precision value.
        EXPECT_EQ(fp->Pending(), f);
        const std::string text = p->GetText();
        EXPECT_EQ(text.find(','), std::string::npos) << text;
        p->AssignText(text);
        EXPECT_EQ(fp->Committed(), f) << text;
    }
    // Both locales are process-wide, so they are set back before another test formats a number.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previous);
}

TEST(Points, ModifiedComparesPendingWithCommitted)
{
    FakePointCodec::Install();
    auto f = MakePoint(0);
    f->AssignText("nan");
    // By IEEE rules not-a-number differs from itself, so a plain comparison would report this
    // point as modified with no edit made.
    EXPECT_FALSE(f->IsModified());  // two not-a-number values count as equal
    f->PutText("1");
    EXPECT_TRUE(f->IsModified());  // an edit away from not-a-number is a change
    f->AssignText("1");
    f->PutText("nan");
    EXPECT_TRUE(f->IsModified());
    auto t = MakePoint(13);
    t->AssignText("abc");
    t->PutText("abd");
    EXPECT_TRUE(t->IsModified());
    // Typing the old text again ends the modified state, because it comes from comparing the two
    // values and is not a flag set by an edit.
    t->PutText("abc");
    EXPECT_FALSE(t->IsModified());
}

// Attaching the same observer twice is allowed and tells it twice for each event. Edits and
// assignments stay silent; a load, a read and a write that succeed notify.
TEST(Points, ObserversAreToldOnLoadReadAndWriteButNotOnEdit)
{
    FakePointCodec &codec = FakePointCodec::Install();
    codec.cells[0] = 17041417;
    auto p = MakePoint(1);
    Recorder a, b;
    p->Attach(&a);
    p->Attach(&b);
    p->Attach(&a);
    p->PutText("5");
    p->AssignText("6");
    EXPECT_TRUE(a.told.empty());
    p->LoadText("8");
    EXPECT_EQ(a.told, (std::vector<std::string>{"8", "8"}));
    EXPECT_EQ(b.told, (std::vector<std::string>{"8"}));
    // The read takes cell 0, since id 500 has point index 0, and replaces the value loaded before.
    p->ReadFromUnit();
    EXPECT_EQ(b.told.back(), "17041417");
    p->Detach(&a);
    p->PutText("9");
    EXPECT_EQ(p->WriteToUnit(), 0);
    // Two texts from the load and two from the read; the write comes after the detach and adds
    // none.
    EXPECT_EQ(a.told.size(), 4u);  // both occurrences detached
    EXPECT_EQ(b.told.back(), "9");
    // A successful write makes the pending value the committed one.
    EXPECT_FALSE(p->IsModified());
    EXPECT_EQ(codec.log.back(), "W0=9");
}

// Detaching inside Respond changes the observer list while the point is going through it. The
// second observer must still get the first text, and the first must not get the second one.
TEST(Points, AnObserverThatDetachesWhileToldDoesNotDisturbTheOthers)
{
    FakePointCodec::Install();
    auto p = MakePoint(3);
    struct SelfDetach : IDBPointObserver {
        DatabasePoint *point = nullptr;
        int told = 0;
        void Respond(const char *) override
        {
            ++told;
            point->Detach(this);
        }
    } first;
    first.point = p.get();
    Recorder second;
    p->Attach(&first);
    p->Attach(&second);
    p->LoadText("1");
    p->LoadText("2");
    EXPECT_EQ(first.told, 1);
    EXPECT_EQ(second.told, (std::vector<std::string>{"1", "2"}));
}

// A failed read or write leaves both values and the observers alone, for every width.
TEST(Points, FailedTransfersChangeNothing)
{
    FakePointCodec &codec = FakePointCodec::Install();
    // One type for each value width or kind, as each may have its own transfer code and must keep
    // the rule by itself.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 15, 21, 22}) {
        auto p = MakePoint(type);
        Recorder r;
        p->Attach(&r);
        p->AssignText("1");
        // The edit must differ from the assigned "1" for each type, or IsModified would prove
        // nothing. For a boolean "1" is True, and so would "3" be, hence "0". For the bit sets 3
        // has two bits and replaces the whole value.
        p->PutText(type == 13 ? "edited" : type == 8 ? "0" : "3");
        const std::string pending = p->GetText();
        codec.failWith = 4;
        EXPECT_THROW(p->ReadFromUnit(), LinkError) << type;
        EXPECT_EQ(p->GetText(), pending) << type;
        EXPECT_TRUE(p->IsModified()) << type;
        // A failed write must not commit: the point stays modified, so the edit is still there to
        // be sent again.
        EXPECT_THROW(p->WriteToUnit(), LinkError) << type;
        EXPECT_TRUE(p->IsModified()) << type;
        EXPECT_TRUE(r.told.empty()) << type;
        codec.failWith = 0;
    }
}

// Without a point index a transfer is skipped and not reported as an error: the read returns
// quietly, the write returns -1 and the codec sees neither. The edit stays pending, and nobody is
// told.
TEST(Points, WithoutAPointIndexNothingIsSent)
{
    FakePointCodec &codec = FakePointCodec::Install();
    auto p = MakePoint(2, kUnmappedId);
    Recorder r;
    p->Attach(&r);
    p->PutText("4");
    p->ReadFromUnit();
    EXPECT_EQ(p->WriteToUnit(), -1);
    EXPECT_TRUE(codec.log.empty());
    EXPECT_TRUE(r.told.empty());
    EXPECT_STREQ(p->GetText(), "4");
    EXPECT_TRUE(p->IsModified());
}

TEST(Points, ReadsTakeEachWidthFromTheCodec)
{
    FakePointCodec &codec = FakePointCodec::Install();
    // The cell holds raw bits, and the type decides how they are read. 0x3DCCCCCD is the
    // single-precision pattern of 0.1. 0x8000 is -32768 as a signed 16-bit number, while the
    // 16-bit set shows 0x8001 unsigned as 32769. The 32-bit set shows 0xFFFFFFFE signed as -2.
    struct Case {
        int type;
        uint32_t cell;
        const char *text;
    } cases[] = {{0, 0x3DCCCCCD, "0.1"},      {1, 0xFFFFFFFF, "4294967295"}, {2, 0xFFFF, "65535"},
                 {3, 0xFF, "255"},          {4, 0x80000000, "-2147483648"}, {5, 0x8000, "-32768"},
                 {6, 0x80, "-128"},         {8, 1, "True"},                {15, 7, "7"},
                 {21, 0x8001, "32769"},     {22, 0xFFFFFFFE, "-2"},        {7, 0x41, "A"}};
    for (const Case &c : cases) {
        codec.cells[0] = c.cell;
        auto p = MakePoint(c.type);
        p->ReadFromUnit();
        EXPECT_STREQ(p->GetText(), c.text) << c.type;
        // A read sets the committed value along with the pending one, so the point is not left
        // modified.
        EXPECT_FALSE(p->IsModified());
    }
    codec.texts[0] = "Stack 1";
    auto t = MakePoint(13);
    t->ReadFromUnit();
    EXPECT_STREQ(t->GetText(), "Stack 1");
}

// The loop runs one code below the valid range and two above it, and also meets the gaps 14, 16,
// 17, 18 and 23. All of these must give null, so callers have to check the result.
TEST(Points, FactoryMakesTheClassOfEachTypeCode)
{
    FakePointCodec::Install();
    for (int type = -1; type <= 27; ++type) {
        auto p = MakePoint(type);
        const bool none = type < 0 || type > 25 || type == 14 || type == 16 || type == 17 || type == 18 || type == 23;
        EXPECT_EQ(p == nullptr, none) << type;
    }
    // The temporary owner lives until the end of the statement, so the cast pointer is still valid
    // when it is tested.
    EXPECT_TRUE(dynamic_cast<BaudDatabasePoint *>(MakePoint(15).get()));
    EXPECT_TRUE(dynamic_cast<U32DatabasePoint *>(MakePoint(19).get()));
    EXPECT_TRUE(dynamic_cast<U8DatabasePoint *>(MakePoint(25).get()));
    EXPECT_TRUE(dynamic_cast<BoolDatabasePoint *>(MakePoint(12).get()));
    EXPECT_TRUE(dynamic_cast<Bits32DatabasePoint *>(MakePoint(22).get()));
}

} // namespace

namespace {

TEST(Points, FactoryBuildsFromTheOwnCatalogue)
{
    FakePointCodec::Install();
    // With one argument the factory takes the definition from the catalogue record at that index;
    // 64 is an index, and the id there is 20.
    auto streams = DBPointFactory::Create(64);
    ASSERT_TRUE(dynamic_cast<U8DatabasePoint *>(streams.get()));
    EXPECT_EQ(streams->GetId(), 20);
    EXPECT_EQ(streams->GetDescription(), "Streams");
    EXPECT_TRUE(streams->IsWritable());
    EXPECT_EQ(streams->GetUsage(), 0x04);
    EXPECT_EQ(streams->GetTypeName(), "unsigned char");
    ASSERT_TRUE(streams->GetGroup());
    EXPECT_EQ(DBPointFactory::Create(0)->GetCommIndex(), 0);  // id 500 before any map
    // Other ids have no point index until the map is built, so this point could not be read or
    // written yet.
    EXPECT_EQ(streams->GetCommIndex(), -1);
    EXPECT_FALSE(DBPointFactory::Create(0)->IsWritable());

    // 1359 is one past the last record. Unlike an unknown type code, it does not give null but a
    // float point with id 0 that names the bad index in its description.
    auto invalid = DBPointFactory::Create(1359);
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->GetDescription(), "**INVALID ROSETTA INDEX: 1359");
    EXPECT_EQ(invalid->GetType(), 0);
    EXPECT_EQ(invalid->GetId(), 0);
}

} // namespace

TEST(Points, FloatTextsAreReadWithTheEditsNumberGrammar)
{
    // The edits refuse a text unless it is wholly a number of this grammar; a point reads
    // the number at the start of a text by the same grammar.
    FakePointCodec::Install();
    // "1e" reads as 1, because an exponent without digits is not part of the number, and "7.x"
    // stops after the point. Two signs, a lone sign or a bare exponent hold no number and give 0.
    struct Case { const char *text; float value; } cases[] = {
        {"12.5", 12.5f}, {" -2E-3", -0.002f}, {"+.5", 0.5f}, {"7.x", 7.0f}, {"1e", 1.0f},
        {"+-5", 0.0f}, {"-+5", 0.0f}, {"-", 0.0f}, {"e5", 0.0f},
    };
    auto f = MakePoint(0);
    for (const auto &c : cases) {
        // The same point is used throughout, so a text without a number must really store 0 and
        // not leave the value before it.
        f->AssignText(c.text);
        EXPECT_EQ(static_cast<FloatDatabasePoint *>(f.get())->Committed(), c.value) << c.text;
    }
}
