// The firmware upgrade reached from the main window, against the simulated analyzer: the
// toolbar button connects, asks for the update-mode password, writes the image, reads it
// back, compares, records the stage, reboots and restarts; a failed transfer ends off
// line without a verification; every other end says how it ended; the last question opens
// over the status window, which says first that the verification passed; an interrupted
// upgrade shows its window at the next start.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

#include "commands/polling.h"
#include "commands/upgradewindow.h"
#include "database/commdbpointfacade.h"
#include "livelink.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "simanalyzer.h"
#include "support/grab.h"
#include "support/toolbar.h"
#include "support/quickcommands.h"
#include "support/mainwindow_fixture.h"
#include "support/whenshown.h"

namespace {

QByteArray Image(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + 7 + i / 251) & 0xFF);
    return bytes;
}

// The height of a title bar's letters: the least room a window manager's title bar takes.
int TitleBarLetters()
{
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);
    return QFontMetrics(font).height();
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpgradeFromMainWindow : public testsupport::LiveMainWindow {
protected:
    void Open()
    {
        Build();
        ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
    }
    bool OffLine() const { return window->Action(QStringLiteral("tbtnLogon"))->isEnabled(); }
    // An image in the data folder.
    QString WriteImage(int size)
    {
        const QString path = platform::DataFile(QStringLiteral("new.bin"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(Image(size));
        return path;
    }
    void ClickUpgrade()
    {
        ASSERT_TRUE(window->Action(QStringLiteral("tbtnUpgrade"))->isEnabled());
        window->Action(QStringLiteral("tbtnUpgrade"))->trigger();
    }
    int Requests(uint8_t type) const
    {
        int n = 0;
        for (const sim::RecordedRequest &r : analyzer.Requests())
            n += r.block.size() > 1 && static_cast<uint8_t>(r.block[1]) == type;
        return n;
    }
};

TEST_F(UpgradeFromMainWindow, ToolButtonWritesVerifiesRecordsRebootsAndRestarts)
{
    Open();
    const QByteArray image = Image(450);
    const QString imagePath = platform::DataFile(QStringLiteral("new.bin"));
    {
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
    }
    dialogs->PushResult(platform::mrYes);  // no old configuration: go on anyway
    dialogs->PushFile(imagePath);
    dialogs->PushResult(platform::mrOk);   // reboot
    ASSERT_TRUE(window->Action(QStringLiteral("tbtnUpgrade"))->isEnabled());
    window->Action(QStringLiteral("tbtnUpgrade"))->trigger();

    EXPECT_EQ(prompts->asked, (std::vector<std::string>{"Update Mode Logon"}));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(model.image.data()), static_cast<int>(model.image.size())),
              image.left(449));
    EXPECT_EQ(Requests(0x3A), 3);  // read back in three blocks
    EXPECT_EQ(ReadAll(platform::DataFile(QStringLiteral("UpgradeStatus.dat"))), QByteArray("1\n1\n0\n"));
    EXPECT_FALSE(QFile::exists(platform::DataFile(QStringLiteral("640rb.tmp"))));
    EXPECT_EQ(model.reboots, 1);
    EXPECT_TRUE(RestartRequested);
    EXPECT_TRUE(OffLine());
}

TEST_F(UpgradeFromMainWindow, AFailedTransferEndsOffLineWithoutVerification)
{
    Open();
    model.imageCapacity = 300;  // the second block does not fit
    const QString imagePath = platform::DataFile(QStringLiteral("big.bin"));
    {
        QFile file(imagePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Image(450));
    }
    dialogs->PushResult(platform::mrYes);
    dialogs->PushFile(imagePath);
    window->Action(QStringLiteral("tbtnUpgrade"))->trigger();

    EXPECT_EQ(Requests(0x3A), 0);  // never read back
    EXPECT_EQ(model.reboots, 0);
    EXPECT_FALSE(RestartRequested);
    EXPECT_TRUE(OffLine());
    EXPECT_EQ(window->ModeDisp()->text(), QStringLiteral("OFF LINE"));
    EXPECT_TRUE(dialogs->Texts().join(QLatin1Char('\n')).contains(QStringLiteral("Write Image fail!")));
    EXPECT_FALSE(window->UpgradeWindow()->isVisible());
}

// The link drops in the middle of the write: the box says why under "Write Image fail!".
TEST_F(UpgradeFromMainWindow, ALinkThatDropsDuringTheWriteIsToldWithItsReason)
{
    Open();
    const quint16 port = analyzer.ListenTcp();
    const QString imagePath = WriteImage(1000);
    QObject::connect(&analyzer, &sim::SimAnalyzer::RequestReceived, &analyzer, [this] {
        if (Requests(0x2E) == 3) {
            sim::ShortNoResponseWait();
            // The analyzer goes away with the third block unanswered (once the request's own
            // handling has returned).
            QTimer::singleShot(0, &analyzer, [this] { analyzer.Close(); });
        }
    });
    dialogs->PushResult(platform::mrYes);  // no old configuration: go on anyway
    dialogs->PushFile(imagePath);
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnUpgrade"))));
    EXPECT_TRUE(OffLine());
    QString told;
    for (const QString &text : dialogs->Texts())
        if (text.trimmed().startsWith(QStringLiteral("Write Image fail!")))
            told = text;
    const QStringList lines = told.split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << dialogs->Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[1] == QStringLiteral("No Response from unit.") ||
                lines[1].contains(QStringLiteral("127.0.0.1, port %1").arg(port)))
        << lines[1].toStdString();
}

TEST_F(UpgradeFromMainWindow, AWrongPasswordWritesNothing)
{
    Open();
    prompts->password = QStringLiteral("guess");
    window->Action(QStringLiteral("tbtnUpgrade"))->trigger();
    EXPECT_EQ(Requests(0x2E), 0);
    EXPECT_TRUE(OffLine());
    EXPECT_TRUE(dialogs->Texts().join(QLatin1Char('\n')).contains(QStringLiteral("Invalid password!")));
}

TEST_F(UpgradeFromMainWindow, AnInterruptedUpgradeShowsItsWindowAtTheNextStart)
{
    {
        QFile status(platform::DataFile(QStringLiteral("UpgradeStatus.dat")));
        ASSERT_TRUE(status.open(QIODevice::WriteOnly));
        status.write("1\n1\n0\n");
    }
    Open();
    ASSERT_TRUE(window->UpgradeWindow());
    startTick->Fire(10);
    EXPECT_FALSE(window->UpgradeWindow()->isVisible());
    startTick->Fire(1);
    EXPECT_TRUE(window->UpgradeWindow()->isVisible());
    EXPECT_TRUE(window->Action(QStringLiteral("UpgradeWindow"))->isChecked());
    EXPECT_FALSE(startTick->Active());

    // The menu item hides it again.
    window->Action(QStringLiteral("UpgradeWindow"))->trigger();
    EXPECT_FALSE(window->UpgradeWindow()->isVisible());
}

TEST_F(UpgradeFromMainWindow, AnUpgradeThatDoesNotFinishSaysHowItEnded)
{
    using Outcome = CommandResult::Outcome;
    struct Case {
        const char *name;
        std::function<void()> arrange;
        Outcome outcome;
        QString reason;  // how the result starts
    };
    const std::vector<Case> cases = {
        {"the logon fails", [this] { connection.connectThrows = true; }, Outcome::Failed,
         QStringLiteral("Logon fail!\nthe port could not be opened")},
        {"the logon is refused", [this] { analyzer.Close(); }, Outcome::Failed,
         QStringLiteral("Logon fail!\nNo connection to the analyzer at 127.0.0.1, port")},
        {"the file dialog is cancelled",
         [this] {
             dialogs->PushResult(platform::mrYes);  // no old configuration: go on anyway
             dialogs->PushCancel();
         },
         Outcome::Cancelled, QStringLiteral("Upgrade firmware was terminated.")},
        {"the read-back differs",
         [this] {
             dialogs->PushResult(platform::mrYes);
             dialogs->PushFile(WriteImage(450));
             model.alter[reqtype::ReadImageBlock] = [](sim::Bytes &b) {
                 if (b.size() > 20)
                     b[20] ^= 0x01;
             };
         },
         Outcome::Failed, QStringLiteral("Verification fail! Please Write Image again.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        connection.connectThrows = false;
        model.alter.clear();
        Open();
        c.arrange();
        ClickUpgrade();

        const CommandResult &result = window->LastUpgrade();
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_TRUE(QString::fromStdString(result.reason).startsWith(c.reason)) << result.reason;
        // The status line keeps how it ended; the program is off line and nothing rebooted.
        EXPECT_EQ(window->SpecialPanel()->toolTip(), QString::fromStdString(result.reason));
        EXPECT_TRUE(OffLine());
        EXPECT_EQ(model.reboots, 0);
        EXPECT_FALSE(RestartRequested);
        EXPECT_FALSE(window->UpgradeWindow()->isVisible());
    }
}

// The last question, with real message boxes: it opens over the status window, stays on top
// as that window does, and leaves it readable; the status window says first that the
// verification passed.
TEST_F(UpgradeFromMainWindow, TheLastQuestionOpensOverTheStatusWindowOnceTheVerificationPassed)
{
    // The question is a real box; everything before it is answered from the script.
    class RealLastQuestion : public platform::ScriptedDialogService {
    public:
        int MessageDlg(const QString &text, platform::MsgDlgType type, platform::MsgDlgButtons buttons, int help) override
        {
            if (text.startsWith(QStringLiteral("If firmware writing")))
                return platform::QtDialogService().MessageDlg(text, type, buttons, help);
            return ScriptedDialogService::MessageDlg(text, type, buttons, help);
        }
    };
    UseDialogs(std::make_unique<RealLastQuestion>());
    Open();
    window->show();
    dialogs->PushResult(platform::mrYes);  // no old configuration: go on anyway
    dialogs->PushFile(WriteImage(450));

    TfmUpgrade *status = window->UpgradeWindow();
    QString verdictWhenAsked;
    bool statusShown = false;
    bool onTop = false;
    QWidget *owner = nullptr;
    QRect boxArea;
    const QString shot = testsupport::ShotsFolder() + QStringLiteral("/upgrade_last_question.png");
    testsupport::WhenShown<QMessageBox> answer([&](QMessageBox *box) {
        verdictWhenAsked = status->Verdict();
        statusShown = status->isVisible();
        onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
        owner = box->parentWidget();
        boxArea = box->frameGeometry();
        // What the user sees, window by window from the bottom: the main window, the
        // background, the status window, the question.
        QRect all = window->frameGeometry().united(boxArea);
        QImage picture(all.size(), QImage::Format_RGB32);
        picture.fill(Qt::darkGray);
        QPainter painter(&picture);
        for (QWidget *w : {static_cast<QWidget *>(window.get()), static_cast<QWidget *>(status->Background()),
                           static_cast<QWidget *>(status), static_cast<QWidget *>(box)})
            painter.drawPixmap(w->geometry().topLeft() - all.topLeft(), w->grab());
        painter.end();
        picture.save(shot);
        box->button(QMessageBox::Cancel)->click();  // no reboot: the program just ends
    });
    ClickUpgrade();

    ASSERT_TRUE(answer.Done());
    EXPECT_TRUE(statusShown);
    EXPECT_TRUE(verdictWhenAsked.startsWith(QStringLiteral("Verification passed"))) << verdictWhenAsked.toStdString();
    EXPECT_EQ(owner, status);
    EXPECT_TRUE(onTop);
    EXPECT_FALSE(boxArea.intersects(status->frameGeometry()));
    // A window manager puts the box's title bar above the place the box is given: that room
    // is left free, so that the title bar does not cover the progress bar and the Hide button.
    EXPECT_GE(boxArea.top(), status->frameGeometry().bottom() + TitleBarLetters());
    EXPECT_TRUE(window->LastUpgrade().Cancelled());
    EXPECT_EQ(model.reboots, 0);
    EXPECT_TRUE(QFile::exists(shot));
}

} // namespace
