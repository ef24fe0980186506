// Halcrest loaded by name as the program loads it: every entry point binds, the token
// routines pack and unpack the analyzer's time stamps (also from a worker thread), and
// the broadcast and status-line routines reach the controls of a form.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QVBoxLayout>
#include <atomic>
#include <thread>
#include <vector>

#include "halcrest/halcrest.h"
#include "platform/convert.h"
#include "platform/library.h"
#include "platform/timetoken.h"

namespace {

// Binds the library's eleven entry points to typed pointers and calls them as a program would.
// Load has to succeed before a pointer is used, since they are null until then. Token tests pack
// calendar fields into 32 bits and expect the same bits back after a trip through a date-time, on
// the main thread and on four workers; the mending of bad fields is tested on the platform routine
// directly. The last test builds a small widget tree and checks that messages, status text and
// enabling reach it.
struct Halcrest {
    halcrest::InitializeFn initialize = nullptr;
    halcrest::CleanupFn cleanup = nullptr;
    halcrest::EnableGroupFn enableGroup = nullptr;
    halcrest::DisableGroupFn disableGroup = nullptr;
    halcrest::LocalStatusBarMsgFn statusMsg = nullptr;
    halcrest::CharArr2AnsiStringFn charArr = nullptr;
    halcrest::DoMyBroadcastFn broadcast = nullptr;
    halcrest::FormatFltFn formatFlt = nullptr;
    halcrest::GetHelpContextTERVOFn helpContext = nullptr;
    halcrest::TimestampTokenToDateFn tokenToDate = nullptr;
    halcrest::DateToTimestampTokenFn dateToToken = nullptr;
    platform::SharedLibrary library;

    bool Load()
    {
        using platform::Bind;
        // Names and pointers are paired by index, so this order has to follow kExportNames; a
        // swapped pair would still compile and call one routine through another's signature.
        const auto &n = halcrest::kExportNames;
        return library.Load(QString::fromLatin1(halcrest::kLibraryFile),
                            {Bind(n[0], initialize), Bind(n[1], cleanup), Bind(n[2], enableGroup),
                             Bind(n[3], disableGroup), Bind(n[4], statusMsg), Bind(n[5], charArr), Bind(n[6], broadcast),
                             Bind(n[7], formatFlt), Bind(n[8], helpContext), Bind(n[9], tokenToDate),
                             Bind(n[10], dateToToken)});
    }
};

uint32_t Pack(int year, int month, int day, int hour, int minute, int second)
{
    // Six bits of years since 2000, four of month, five of day, five of hour, six each of minute
    // and second. Nothing is masked: month 15 or hour 25 fits its field and reaches the decoder,
    // while a larger value would spill into the next field.
    return (uint32_t(year - 2000) << 26) | (uint32_t(month) << 22) | (uint32_t(day) << 17) | (uint32_t(hour) << 12) |
           (uint32_t(minute) << 6) | uint32_t(second);
}

TEST(Halcrest, TimeTokensConvertBothWays)
{
    Halcrest h;
    ASSERT_TRUE(h.Load()) << h.library.Error().toStdString();
    h.initialize();
    struct Case {
        uint32_t token;
        platform::TDateTime date;
    } cases[] = {
        {Pack(2021, 3, 7, 9, 5, 3), platform::EncodeDateTime(2021, 3, 7, 9, 5, 3)},
        {Pack(2000, 1, 1, 0, 0, 0), platform::EncodeDateTime(2000, 1, 1)},
        {Pack(2063, 12, 31, 23, 59, 59), platform::EncodeDateTime(2063, 12, 31, 23, 59, 59)},
        {Pack(2024, 2, 29, 12, 0, 0), platform::EncodeDateTime(2024, 2, 29, 12)},
    };
    for (const Case &c : cases) {
        EXPECT_NEAR(h.tokenToDate(c.token), c.date, 1e-9) << std::hex << c.token;
        EXPECT_EQ(h.dateToToken(c.date), c.token) << std::hex << c.token;
    }
    // Half a second rounds to the next second, also across midnight.
    EXPECT_EQ(h.dateToToken(platform::EncodeDateTime(2021, 3, 7, 23, 59, 59, 500)), Pack(2021, 3, 8, 0, 0, 0));
    // Years a token cannot hold give 0.
    EXPECT_EQ(h.dateToToken(platform::EncodeDateTime(1999, 12, 31)), 0u);
    // 2064 would need 64 in the six year bits, which end at 63.
    EXPECT_EQ(h.dateToToken(platform::EncodeDateTime(2064, 1, 1)), 0u);
    h.cleanup();
}

TEST(Halcrest, OutOfRangeTokenFieldsAreMendedOrGiveZero)
{
    // Month 0 is January, day 0 the 1st; an impossible date or time is the date-time zero.
    EXPECT_DOUBLE_EQ(platform::TimeTokenToDateTime(Pack(2021, 0, 0, 1, 2, 3)), platform::EncodeDateTime(2021, 1, 1, 1, 2, 3));
    // Month 15 fits four bits but is no month; it becomes January and the day stays.
    EXPECT_DOUBLE_EQ(platform::TimeTokenToDateTime(Pack(2021, 15, 5, 0, 0, 0)), platform::EncodeDateTime(2021, 1, 5));
    EXPECT_EQ(platform::TimeTokenToDateTime(Pack(2021, 4, 31, 0, 0, 0)), 0.0);
    EXPECT_EQ(platform::TimeTokenToDateTime(Pack(2021, 4, 1, 25, 0, 0)), 0.0);
    EXPECT_EQ(platform::TimeTokenToDateTime(Pack(2021, 4, 1, 0, 60, 0)), 0.0);
    EXPECT_EQ(platform::TimeTokenToDateTime(Pack(2021, 4, 1, 0, 0, 63)), 0.0);
}

TEST(Halcrest, TokensDecodeOnWorkerThreads)
{
    Halcrest h;
    ASSERT_TRUE(h.Load());
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([&h, &wrong, t] {
            for (int i = 0; i < 2000; ++i) {
                // Days stop at 28 and the other fields stay in range, so the tokens are real dates
                // and must come back bit for bit; i = 13 gives month 2, day 14, 13:13:31.
                const uint32_t token = Pack(2001 + t, 1 + i % 12, 1 + i % 28, i % 24, i % 60, (i * 7) % 60);
                if (h.dateToToken(h.tokenToDate(token)) != token)
                    ++wrong;
            }
        });
    // The workers hold h and wrong by reference, so they are joined before the count is read and
    // before either is destroyed.
    for (auto &w : workers)
        w.join();
    EXPECT_EQ(wrong.load(), 0);
}

class Vetoing : public QLineEdit, public platform::MessageHandler {
public:
    explicit Vetoing(bool veto, QWidget *parent) : QLineEdit(parent), veto_(veto) {}
    int received = 0;
    void Dispatch(platform::TMessage &m) override
    {
        ++received;
        // Result is written on a refusal alone, so a control that accepts does not wipe out
        // another's veto.
        if (veto_)
            m.Result = 1;
    }

private:
    bool veto_;
};

TEST(Halcrest, BroadcastReachesNestedControlsAndReportsARefusal)
{
    Halcrest h;
    ASSERT_TRUE(h.Load());
    QMainWindow form;
    // The first call to statusBar creates the bar, so it exists before a message is sent.
    QStatusBar *status = form.statusBar();
    auto *central = new QWidget(&form);
    form.setCentralWidget(central);
    auto *nested = new QWidget(central);
    auto *first = new Vetoing(true, central);
    auto *deep = new Vetoing(false, nested);
    platform::TMessage m;
    m.Msg = platform::KM_EDIT;
    h.broadcast(&form, &m, false, 1);
    EXPECT_EQ(first->received, 1);
    EXPECT_EQ(deep->received, 1);  // delivery goes on after a refusal
    EXPECT_NE(m.Result, 0);

    h.statusMsg(&form, "Configuration successfully saved to file \"a.cfg\"", 0, 0);
    EXPECT_EQ(status->currentMessage().toStdString(), "Configuration successfully saved to file \"a.cfg\"");

    h.disableGroup(central);
    EXPECT_FALSE(deep->isEnabled());
    h.enableGroup(central);
    EXPECT_TRUE(deep->isEnabled());

    // No zero at the end: the length bounds the read, and the text stops at the inner zero,
    // dropping C.
    const char raw[] = {'A', 'B', 0, 'C'};
    EXPECT_EQ(h.charArr(raw, 4), "AB");
    EXPECT_EQ(h.formatFlt(0.1f), "0.1");
    first->setProperty("helpContext", 1234);
    EXPECT_EQ(h.helpContext(first), 1234);
}

} // namespace
