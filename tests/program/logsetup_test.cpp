// The log setup as a user meets it against an analyzer that refuses one log's record: a
// rate typed on another log's tab is written, and the refusal is reported as a failure in
// the message box and in the status line alike.
#include <QLabel>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>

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
    platform::SetDialogs(std::move(watching));
    dialogs = watch;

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
    const std::string refused = "Write Log Config. error! | Write Log Config. Fail";
    EXPECT_EQ(watch->shown, (std::vector<std::string>{refused, refused}));
}

} // namespace
} // namespace programtest
