// The log setup as a user meets it against an analyzer that refuses one log's record: a
// rate typed on another log's tab is written, and the refusal is reported as a failure in
// the message box and in the status line alike.
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "commands/activeobjectengine.h"
#include "controls/Klabelededit.h"
#include "logs/archiveviewer.h"
#include "logs/logfrm.h"
#include "program_fixture.h"
#include "support/clicktab.h"

namespace programtest {
namespace {

// Scripted answers that also note what the status line showed while each message was up.
class StatusAtMessage : public platform::ScriptedDialogService {
public:
    explicit StatusAtMessage(const TFormMain &window) : window_(window) {}
    void ShowMessage(const QString &text) override
    {
        shown.push_back((text + QStringLiteral(" | ") + window_.SpecialPanel()->text()).toStdString());
        ScriptedDialogService::ShowMessage(text);
    }
    std::vector<std::string> shown;  // "message | status line"

private:
    const TFormMain &window_;
};

TEST_F(ProgramTest, ARefusedLogRecordReadsAsAFailureInTheStatusLineWhileItsMessageIsUp)
{
    auto watching = std::make_unique<StatusAtMessage>(*window);
    StatusAtMessage *watch = watching.get();
    UseDialogs(std::move(watching));

    model.refuseLogConfig[0] = true;
    const LogConfigEntry onRun = model.logConfig[0];
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Archive));
    auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
    ASSERT_TRUE(archive);

    // Once the form has read the configuration: the first periodic log's tab, a rate typed
    // and Enter, then the form is closed.
    QTimer poll;
    int polls = 0;
    bool typed = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (++polls < 500 && (!LogFrm()->isVisible() || LogFrm()->RecordLabels[0]->text() == QLatin1String("000000")))
            return;
        poll.stop();
        if (polls >= 500)
            return;
        QTabWidget *tabs = LogFrm()->pcArchives;
        const int periodic = tabs->indexOf(LogFrm()->Frames[3]);
        if (!testsupport::ClickTabAt(tabs, periodic))
            return;
        TKLabeledEdit *rate = LogFrm()->Frames[3]->edtFrequency;
        Retype(rate, QStringLiteral("300"));
        QTest::keyClick(rate, Qt::Key_Return);
        typed = true;
        LogFrm()->close();
    });
    poll.start(10);
    watch->shown.clear();
    QTest::mouseClick(archive->btnLogSetup, Qt::LeftButton);
    ASSERT_TRUE(typed);

    EXPECT_EQ(model.logConfig[3].Frequency, 300);
    EXPECT_EQ(model.logConfig[0], onRun);
    // The rate's write and the close's write were both refused, and both said so alike.
    const std::string refused =
        "Write Log Config. error!\nThe analyzer refused log configuration record 0. | Write Log Config. Fail";
    EXPECT_EQ(watch->shown, (std::vector<std::string>{refused, refused}));
}

TEST_F(ProgramTest, AFailedFixOfTheLogIdsIsReportedOnceWithItsReasonAndClosingWritesNothing)
{
    const struct {
        const char *reason;
        std::function<void(sim::AnalyzerModel &)> fault;
        int flashWrites;
    } cases[] = {
        // A refused record: the flash is not written over a half-fixed configuration.
        {"Write Log Config. error!\nThe analyzer refused log configuration record 2.", [](sim::AnalyzerModel &m) { m.refuseLogConfig[2] = true; }, 0},
        {"Write Flash fail!\nThe analyzer was still writing its flash after 70 polls.", [](sim::AnalyzerModel &m) { m.flashBusyPolls = 1000; }, 1},
    };
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Archive));
    auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
    ASSERT_TRUE(archive);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        // Two logs share an id, which the form offers to fix.
        for (std::size_t i = 0; i < 6; ++i)
            model.logConfig[i].LogIDCode = static_cast<uint8_t>(i + 1);
        model.logConfig[3].LogIDCode = 2;
        c.fault(model);
        model.flashWrites = 0;
        const std::size_t shown = dialogs->Records().size();
        dialogs->PushResult(platform::mrYes);

        // Once the form's activation has shown its question and what followed it, and no
        // command runs: note whether the form can be edited, then close it.
        QTimer poll;
        int polls = 0;
        bool editable = true;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            const bool ready = LogFrm()->isVisible() && dialogs->Records().size() >= shown + 2 &&
                               !MyActiveObjectEngine::Instance().IsRunning();
            if (++polls < 500 && !ready)
                return;
            poll.stop();
            editable = LogFrm()->pcArchives->isEnabled();
            LogFrm()->close();
        });
        poll.start(10);
        QTest::mouseClick(archive->btnLogSetup, Qt::LeftButton);
        ASSERT_LT(polls, 500);

        QStringList texts;
        for (std::size_t i = shown; i < dialogs->Records().size(); ++i)
            texts << dialogs->Records()[i].text;
        ASSERT_EQ(texts.size(), 2) << texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(texts[0].startsWith(QStringLiteral("Invalid Log Configuration was found.")));
        EXPECT_EQ(texts[1].toStdString(), std::string("The log configuration was not fixed.\n") + c.reason);
        EXPECT_FALSE(editable);
        EXPECT_EQ(model.flashWrites, c.flashWrites);
        EXPECT_NE(StatusText(), QStringLiteral("Write Flash Finished."));
        model.refuseLogConfig = {};
        model.flashBusyPolls = 2;
    }
}

} // namespace
} // namespace programtest
