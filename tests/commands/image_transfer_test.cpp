// Writing a firmware image into the simulated analyzer block by block and reading it back.
#include <gtest/gtest.h>

#include <QFile>

#include "commands/activeobjectengine.h"
#include "commands/commandnames.h"
#include "commands/imagecommands.h"
#include "commands/linkstate.h"
#include "database/commdbpointfacade.h"
#include "firmware_support.h"
#include "platform/dialogs.h"
#include "recorders.h"
#include "tests/database/model_link.h"

namespace {

// The defaulted comparison lets EXPECT_EQ match whole vectors of blocks, so a wrong address, count
// or order fails the same check.
struct Block {
    uint32_t address;
    int count;
    bool operator==(const Block &) const = default;
};

// Drives both image commands through the engine against one analyzer model. Several tests call
// TearDown and SetUp themselves inside a loop, so the pair must stay repeatable within one fixture
// object.
class ImageTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before the move gives up ownership, so the tests can still read
        // the message boxes. It is good only until TearDown.
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(&link));
        MyActiveObjectEngine &engine = MyActiveObjectEngine::Instance();
        // The pointers are kept so that Run can set the file names and the tests can read the
        // results. Each SetUp replaces them, so a test must not hold on to an older one.
        engine.AddCommand(cmdname::WriteImage, write = new WriteImageCommand(services));
        engine.AddCommand(cmdname::ReadImage, read = new ReadImageCommand(services));
        engine.SetFrameComm(&frame);
        engine.SetBusyDisplay(&busy);
        SetCurrentUpgradeProgress(&progress);
        LinkState::Instance().Set(LinkStatus::OnLine);
    }
    // The engine is shut down while the facade is still installed, so the commands end before the
    // link they use is taken away.
    void TearDown() override
    {
        SetCurrentUpgradeProgress(nullptr);
        MyActiveObjectEngine::Shutdown();
        CommDBPointFacade::Release();
        platform::SetDialogs(nullptr);
        LinkState::Release();
    }

    // Both commands get the file name whichever one runs, so one helper serves write and read. The
    // outcome is read afterwards from the command's own Result.
    void Run(const char *name, const QString &image)
    {
        write->SetFileName(image.toStdString());
        read->SetFileName(image.toStdString());
        MyActiveObjectEngine::Instance().RunCommand(name);
    }

public:
    // Address and count of every block request of a type, in order.
    std::vector<Block> Blocks(uint8_t type) const
    {
        // Byte 1 of a request is its type, bytes 2 to 5 the address with the lowest byte first,
        // and byte 6 the count. Address bytes 0x90, 0x01, 0, 0 and count 49 give {400, 49}.
        std::vector<Block> out;
        for (const sim::Bytes &r : link.requests)
            if (r[1] == type)
                out.push_back({static_cast<uint32_t>(r[2] | r[3] << 8 | r[4] << 16 | r[5] << 24), r[6]});
        return out;
    }
    QString ReadBackPath() const { return platform::DataFile(QString::fromLatin1(ReadBackFileName)); }

    // These members are public because the arrange lambdas reach them through an ImageTransfer
    // reference, which protected access would refuse from a derived test class. The model is
    // declared before the link, whose initialiser refers to it.
    sim::AnalyzerModel model;
    simlink::ModelLink link{model};
    fwtest::Services services;
    RecordingFrameComm frame;
    RecordingBusyDisplay busy;
    fwtest::ProgressRecorder progress;
    platform::ScriptedDialogService *dialogs = nullptr;
    WriteImageCommand *write = nullptr;
    ReadImageCommand *read = nullptr;
};

TEST_F(ImageTransfer, EveryImageLengthTransfersAllButItsLastByte)
{
    // The block count is the length divided by 200 and rounded up, while the bytes sent are one
    // fewer than the length. So 201 bytes make two blocks, the second with count 0.
    struct Case {
        int length;
        std::vector<Block> blocks;
    };
    const std::vector<Case> cases = {
        {450, {{0, 200}, {200, 200}, {400, 49}}},
        {201, {{0, 200}, {200, 0}}},
        {10, {{0, 9}}},
        {1, {{0, 0}}},
        // A multiple of 200 still leaves exactly its last byte behind.
        {400, {{0, 200}, {200, 199}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        // GoogleTest has already run SetUp for the first case, so each pass tears down before it
        // builds again. The last pass leaves a live fixture for the final TearDown.
        TearDown();
        // The model is assigned in place rather than replaced, because the link stays bound to
        // this object.
        model = sim::AnalyzerModel{};
        link.requests.clear();
        frame = RecordingFrameComm{};
        busy = RecordingBusyDisplay{};
        services = fwtest::Services{};
        SetUp();
        const QByteArray bytes = fwtest::ImageBytes(c.length);
        const QString image = fwtest::WriteFile(QStringLiteral("image.bin"), bytes);

        Run(cmdname::WriteImage, image);
        ASSERT_TRUE(write->Result().Succeeded());
        EXPECT_EQ(Blocks(reqtype::WriteImageBlock), c.blocks);
        // The analyzer answers busy once after each block: two polls, each followed by a pause.
        EXPECT_EQ(link.CountOf(reqtype::IsImageWriteBusy), 2 * static_cast<int>(c.blocks.size()));
        EXPECT_EQ(services.pauses, 2 * static_cast<int>(c.blocks.size()));
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(model.image.data()), static_cast<int>(model.image.size())),
                  bytes.left(c.length - 1));

        // The read depends on the write just before it: the model still holds those bytes, and the
        // same file supplies the length. Length reports the full file length although one byte
        // fewer is read back.
        Run(cmdname::ReadImage, image);
        ASSERT_TRUE(read->Result().Succeeded());
        EXPECT_EQ(Blocks(reqtype::ReadImageBlock), c.blocks);
        EXPECT_EQ(fwtest::ReadFile(ReadBackPath()), bytes.left(c.length - 1));
        EXPECT_EQ(read->Length(), c.length);

        const int requests = static_cast<int>(c.blocks.size());
        // The bar covers the write and the read together. For 450 bytes there are 3 blocks, so the
        // range and the final position are both 6.
        EXPECT_EQ(progress.maximum, 2 * requests);
        EXPECT_EQ(progress.position, 2 * requests);
        // The frame has recorded both runs by now, which is why the block count is expected twice.
        EXPECT_EQ(std::count(frame.calls.begin(), frame.calls.end(), "SetNumber localPBarMax=" + std::to_string(requests)), 2);
        const auto status = frame.StatusTexts();
        EXPECT_NE(std::find(status.begin(), status.end(), "Write Image Finished."), status.end());
        EXPECT_EQ(status.end()[-2], "Read Image Finished.");
        EXPECT_EQ(status.back(), "");
        // The recorder spans both runs and still holds a single busy and idle pair.
        EXPECT_EQ(busy.calls, (std::vector<std::string>{"SetBusy", "SetIdle"}));
        EXPECT_TRUE(frame.Has("SetFlag DisablePages=true"));
        EXPECT_TRUE(frame.Has("SetFlag EnablePages=true"));
        EXPECT_TRUE(dialogs->Texts().isEmpty());
    }
}

TEST_F(ImageTransfer, AFailureInTheMiddleOfAWriteEndsItAsAFailure)
{
    // The messages differ by a leading space: failures of a block request have it, failures while
    // polling do not. The comparison below is exact, so the space matters.
    struct Case {
        const char *name;
        std::function<void(ImageTransfer &)> arrange;
        const char *message;
        std::string progressMax;  // the last progress maximum set
        int blocksSent;
    };
    const std::vector<Case> cases = {
        // Requests: block 0, two polls, block 1, ...: the fourth request is block 1.
        {"link fails on the second block", [](ImageTransfer &t) { t.link.failAt = 4; }, " Write Image fail!", "3", 1},
        {"analyzer refuses the last block", [](ImageTransfer &t) { t.model.imageCapacity = 400; }, " Write Image fail!", "3", 3},
        {"block reply of the wrong type",
         [](ImageTransfer &t) { t.model.alter[reqtype::WriteImageBlock] = [](sim::Bytes &b) { b[1] = 0x55; }; },
         " Write Image fail!", "3", 1},
        {"a busy poll fails", [](ImageTransfer &t) { t.link.failAt = 2; }, "Write Image fail!", "0", 1},
        {"the analyzer stays busy", [](ImageTransfer &t) { t.model.imageBusyPolls = 1000; }, "Write Image fail!", "1", 1},
    };
    const QString image = fwtest::WriteFile(QStringLiteral("image.bin"), fwtest::ImageBytes(450));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        model = sim::AnalyzerModel{};
        link.requests.clear();
        // The link object outlives TearDown, so a failure position set by one case would carry
        // into the next.
        link.failAt = 0;
        frame = RecordingFrameComm{};
        busy = RecordingBusyDisplay{};
        services = fwtest::Services{};
        SetUp();
        // The arrangement must follow the resets above, which would otherwise wipe what it puts
        // into the model.
        c.arrange(*this);

        Run(cmdname::WriteImage, image);
        EXPECT_FALSE(write->Result().Succeeded());
        // A request on which the link fails is not among the recorded ones, so failing at block 1
        // counts one block. A block the analyzer refuses was received, so the refused third block
        // counts as three.
        EXPECT_EQ(static_cast<int>(Blocks(reqtype::WriteImageBlock).size()), c.blocksSent);
        // The box's first line as it always was, and why on the next.
        ASSERT_EQ(dialogs->Texts().size(), 1);
        const QStringList lines = dialogs->Texts().first().split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 2) << dialogs->Texts().first().toStdString();
        EXPECT_EQ(lines[0], QString::fromLatin1(c.message));
        EXPECT_FALSE(lines[1].isEmpty());
        const auto status = frame.StatusTexts();
        EXPECT_EQ(std::find(status.begin(), status.end(), "Write Image Finished."), status.end());
        // Later matches overwrite earlier ones, leaving the last maximum. The prefix "SetNumber
        // localPBarMax=" is 23 characters long, so substr(23) is the number alone.
        std::string lastMax;
        for (const auto &call : frame.calls)
            if (call.rfind("SetNumber localPBarMax=", 0) == 0)
                lastMax = call.substr(23);
        EXPECT_EQ(lastMax, c.progressMax);
        // Pages and the state manager are released on the way out.
        EXPECT_EQ(busy.calls, (std::vector<std::string>{"SetBusy", "SetIdle"}));
        EXPECT_EQ(frame.calls.back(), "SetFlag EnablePages=true");
    }
}

TEST_F(ImageTransfer, AStuckAnalyzerIsPolledEightyTimes)
{
    // The model would stay busy far longer than the command is willing to ask, so the limit of 80
    // comes from the command. Ten bytes make one block, so the polls all belong to it.
    model.imageBusyPolls = 1000;
    Run(cmdname::WriteImage, fwtest::WriteFile(QStringLiteral("image.bin"), fwtest::ImageBytes(10)));
    EXPECT_EQ(link.CountOf(reqtype::IsImageWriteBusy), 80);
    EXPECT_EQ(services.pauses, 80);
    EXPECT_EQ(frame.StatusTexts().back(), "Write Image fail!");
}

TEST_F(ImageTransfer, AFailedReadLeavesNoReadBackFile)
{
    const QString image = fwtest::WriteFile(QStringLiteral("image.bin"), fwtest::ImageBytes(450));
    // The model is filled directly, without a write first. It holds more than the 449 bytes a
    // 450-byte file asks for, so only the arranged fault can fail the read.
    model.image.assign(600, 0x5A);
    struct Case {
        const char *name;
        std::function<void(ImageTransfer &)> arrange;
    };
    const std::vector<Case> cases = {
        {"link fails on the second block", [](ImageTransfer &t) { t.link.failAt = 2; }},
        {"reply of the wrong type",
         [](ImageTransfer &t) { t.model.alter[reqtype::ReadImageBlock] = [](sim::Bytes &b) { b[1] = 0x55; }; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A file is planted before each run, so its absence afterwards shows that the failed read
        // removed it and did not merely skip creating one.
        fwtest::WriteFile(QString::fromLatin1(ReadBackFileName), "stale");
        link.failAt = 0;
        model.alter.clear();
        // This loop keeps one fixture, so the boxes pile up and each case checks for exactly one
        // more.
        const qsizetype boxes = dialogs->Texts().size();
        c.arrange(*this);

        Run(cmdname::ReadImage, image);
        EXPECT_FALSE(read->Result().Succeeded());
        EXPECT_FALSE(QFile::exists(ReadBackPath()));
        ASSERT_EQ(dialogs->Texts().size(), boxes + 1);
        EXPECT_TRUE(dialogs->Texts().back().startsWith(QStringLiteral(" Read Image fail!\n")))
            << dialogs->Texts().back().toStdString();
    }
}

TEST_F(ImageTransfer, ABadImageFileSendsNothing)
{
    struct Case {
        const char *name;
        bool offLine;
        QString file;
        QStringList messages;
    };
    const QString empty = fwtest::WriteFile(QStringLiteral("empty.bin"), {});
    const QString good = fwtest::WriteFile(QStringLiteral("image.bin"), fwtest::ImageBytes(450));
    // The off line case uses a good file, so the link state alone can stop it, and it is expected
    // to stop without a box.
    const std::vector<Case> cases = {
        {"off line", true, good, {}},
        {"missing", false, platform::DataFile(QStringLiteral("nowhere.bin")), {QStringLiteral("Image file doesn't exist!")}},
        {"a folder", false, platform::AppDataFolder(), {QStringLiteral("Image file doesn't exist!")}},
        {"empty", false, empty, {QStringLiteral("Image file length is zero!")}},
    };
    for (const Case &c : cases) {
        for (const char *command : {cmdname::WriteImage, cmdname::ReadImage}) {
            SCOPED_TRACE(std::string(c.name) + " " + command);
            TearDown();
            frame = RecordingFrameComm{};
            SetUp();
            // This has to come after SetUp, which puts the link on line.
            LinkState::Instance().Set(c.offLine ? LinkStatus::OffLine : LinkStatus::OnLine);

            Run(command, c.file);
            EXPECT_TRUE(link.requests.empty());
            EXPECT_EQ(dialogs->Texts(), c.messages);
            EXPECT_FALSE(QFile::exists(ReadBackPath()));
            // The names are compared as strings because comparing the two char pointers would
            // compare addresses. The casts give both branches of the conditional the same type.
            const Command *ran = std::string(command) == cmdname::WriteImage ? static_cast<Command *>(write)
                                                                              : static_cast<Command *>(read);
            EXPECT_TRUE(ran->Result().Failed());
            if (c.offLine) {
                EXPECT_TRUE(frame.StatusTexts().empty());
            }
        }
    }
}

} // namespace
