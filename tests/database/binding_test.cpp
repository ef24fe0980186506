// The library binding with a stand-in library: loading, the refusal of a library that
// lacks an entry point, the pass-through calls and the reply checks of one transaction.
#include <gtest/gtest.h>

#include <memory>

#include "database/communications.h"
#include "platform/dialogs.h"
#include "platform/library.h"

namespace {

const char *kFull = "liblintrel_fixture_full.so";
const char *kWithoutIsOnline = "liblintrel_fixture_partial.so";

// The stand-in's test controls, bound from the same (already loaded) file.
struct FixtureControls {
    const char *(*Log)() = nullptr;
    void (*Script)(int, const uint8_t *, int, int) = nullptr;
    void (*Reset)() = nullptr;
    // Holds a load of its own on the file, so the log can still be read after a Communications
    // object has let go of the library. Both work on the same loaded copy and so share one log.
    platform::SharedLibrary lib;
    // Starts a new log: the file may still be loaded from an earlier case.
    explicit FixtureControls(const char *file)
    {
        // An ASSERT cannot be used in a constructor, so a failed load is only recorded here. The
        // function pointers may then still be null, hence the test before Reset is called.
        EXPECT_TRUE(lib.Load(QString::fromLatin1(file), {platform::Bind("FixtureLog", Log),
                                                         platform::Bind("FixtureScript", Script),
                                                         platform::Bind("FixtureReset", Reset)}));
        if (Reset)
            Reset();
    }
};

platform::ScriptedDialogService *InstallScriptedDialogs()
{
    auto dialogs = std::make_unique<platform::ScriptedDialogService>();
    // The plain pointer is taken before the move, which empties the unique_ptr. It is good only
    // while this service stays installed, so each case installs its own and reads that one.
    auto *raw = dialogs.get();
    platform::SetDialogs(std::move(dialogs));
    return raw;
}

} // namespace

TEST(BindingTest, LibraryMissingOrLackingAnEntryPointIsNeverCalled)
{
    struct Case {
        const char *file;
        const char *namedInError;
    };
    for (const Case &c : {Case{kWithoutIsOnline, "IsOnline"}, Case{"libnot_there.so", "libnot_there.so"}}) {
        SCOPED_TRACE(c.file);
        auto *dialogs = InstallScriptedDialogs();
        std::unique_ptr<FixtureControls> fixture;
        // Compares the pointers, not the text, which works because the case was built from the
        // same constant. The other file does not exist, so it has no log to open and the fixture
        // stays null.
        if (c.file == kWithoutIsOnline)
            fixture = std::make_unique<FixtureControls>(kWithoutIsOnline);
        {
            // The inner block ends this object before the log is read, so a call made by its
            // destructor would show up there as well.
            Communications comm{QString::fromLatin1(c.file)};
            EXPECT_FALSE(comm.Loaded());
            const QStringList texts = dialogs->Texts();
            // Stops the test on a wrong count, since both texts are indexed below.
            ASSERT_EQ(texts.size(), 2);
            EXPECT_TRUE(texts[0].contains(QLatin1String(c.namedInError))) << texts[0].toStdString();
            EXPECT_EQ(texts[1], QStringLiteral("Unable to load Lintrel.dll."));

            EXPECT_EQ(comm.CommConnect(), 1);
            comm.CommDisconnect(false);
            comm.SetUserCancel(true);
            comm.ShowCommSetup();
            // The first byte of a request is its own length and the second its type, so this is a
            // complete block of two bytes.
            uint8_t request[2] = {2, 0x0E}, reply[230] = {};
            try {
                comm.Transact(request, reply, sizeof reply, true);
                // Reached only when Transact returns instead of throwing.
                ADD_FAILURE() << "a transaction without a library must fail";
            } catch (const LinkError &error) {
                EXPECT_EQ(error.Code(), commerr::kPortNotOpen);
                EXPECT_STREQ(error.what(), "unknown error");
            }
            EXPECT_EQ(comm.ErrorText(2), "unknown error");
            // Code 21 has a text of the binding's own, available without a library, while the text
            // for code 2 has to come from the library and falls back to "unknown error".
            EXPECT_EQ(comm.ErrorText(21), "Unexpected response type received.");
        }
        if (fixture) {
            EXPECT_STREQ(fixture->Log(), "") << "no entry point, not even _Initialize or _Cleanup, was called";
        }
    }
}

TEST(BindingTest, LoadedLibraryIsInitialisedOnceAndEveryCallPassesThrough)
{
    auto *dialogs = InstallScriptedDialogs();
    // Created before the Communications object because its constructor clears the log; the other
    // way round, "init;" would be wiped before it could be checked.
    FixtureControls fixture(kFull);
    {
        Communications comm{QString::fromLatin1(kFull)};
        ASSERT_TRUE(comm.Loaded());
        EXPECT_TRUE(dialogs->Texts().isEmpty());
        comm.SetUserCancel(false);
        EXPECT_EQ(comm.CommConnect(), 0);
        comm.ShowCommSetup();
        comm.CommDisconnect(true);
        comm.SetUserCancel(true);
        EXPECT_EQ(comm.ErrorText(6), "text 6");
        EXPECT_EQ(comm.ErrorText(7), "");
        EXPECT_EQ(comm.ErrorText(-1), "");
        EXPECT_EQ(comm.ErrorText(20), "unknown error");
        EXPECT_EQ(comm.ErrorText(22), "unknown error");
        EXPECT_STREQ(fixture.Log(), "init;cancel(0);connect;setup;disconnect(1);cancel(1);");
    }
    EXPECT_STREQ(fixture.Log(), "init;cancel(0);connect;setup;disconnect(1);cancel(1);cleanup;");
}

TEST(BindingTest, TransactionCopiesOnlyAReplyThatFitsAndThrowsLibraryCodes)
{
    InstallScriptedDialogs();
    FixtureControls fixture(kFull);
    Communications comm{QString::fromLatin1(kFull)};
    ASSERT_TRUE(comm.Loaded());

    const uint8_t request[4] = {4, 0x01, 7, 0};
    uint8_t reply[16];
    // Folds both outcomes into one number: the reply's length on success, the negated error code
    // on a LinkError. The area is refilled with 0xEE each time, so a byte that was not written can
    // be recognised.
    auto transact = [&](int capacity) -> int {
        std::fill(std::begin(reply), std::end(reply), 0xEE);
        try {
            return comm.Transact(request, reply, capacity, false);
        } catch (const LinkError &error) {
            EXPECT_EQ(error.what(), comm.ErrorText(error.Code())) << "the library's own text travels with the code";
            return -error.Code();
        }
    };

    const uint8_t good[5] = {5, 0x02, 7, 0, 42};
    fixture.Script(0, good, 5, -1);
    EXPECT_EQ(transact(16), 5);
    EXPECT_EQ(reply[4], 42);
    EXPECT_EQ(reply[5], 0xEE) << "nothing beyond the reply is written";

    struct Case {
        const char *what;
        int result;
        int claimedLength;
        int capacity;
        int expected;
    };
    // The block is the same valid one each time; only what surrounds it changes. Its 5 bytes do
    // not fit a capacity of 4, a claimed length of 6 contradicts its first byte, and a claimed
    // length of 1 ends before the type byte.
    for (const Case &c : {
             Case{"library error", 4, -1, 16, -4},
             Case{"reply longer than the area", 0, -1, 4, -commerr::kInvalidResponse},
             Case{"length disagrees with the block", 0, 6, 16, -commerr::kInvalidResponse},
             Case{"no type byte", 0, 1, 16, -commerr::kInvalidResponse},
         }) {
        SCOPED_TRACE(c.what);
        fixture.Script(c.result, good, 5, c.claimedLength);
        EXPECT_EQ(transact(c.capacity), c.expected);
        EXPECT_EQ(reply[0], 0xEE) << "the reply area is left as it was";
    }
    EXPECT_NE(std::string(fixture.Log()).find("send(4,0);"), std::string::npos);
}
