// Failure boxes keep their first line as it always was and say on the next line why, as far
// as the program knows: the link's own words, the folder that refused a file. Each failure is
// brought about the way a user meets it, through the window.
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include "commlib/comm.h"
#include "platform/timetoken.h"
#include "program_fixture.h"
#include "support/toolbar.h"

namespace programtest {
namespace {

class ReasonsTest : public ProgramTest {
protected:
    bool Click(const char *action)
    {
        return testsupport::ClickToolbarButton(*window, window->Action(QString::fromLatin1(action)));
    }
    // The first box since `from` whose text starts so; empty when none came.
    QString BoxSince(size_t from, const QString &start) const
    {
        const auto &records = dialogs->Records();
        for (size_t i = from; i < records.size(); ++i)
            if (records[i].text.startsWith(start))
                return records[i].text;
        return {};
    }
    // The analyzer falls silent once it has received `after` more requests of this type
    // (0: any type).
    void SilentAfter(int type, int after)
    {
        QObject::connect(&analyzer, &sim::SimAnalyzer::RequestReceived, &analyzer, [this, type, after, seen = 0]() mutable {
            const QByteArray block = analyzer.Requests().back().block;  // Requests() is a copy
            if (type != 0 && (block.size() < 2 || static_cast<uint8_t>(block[1]) != type))
                return;
            if (++seen == after) {
                sim::ShortNoResponseWait();
                analyzer.SetStandingFault(sim::Fault::Silence());
            }
        });
    }
};

TEST_F(ReasonsTest, ALinkFailureIsToldWithTheLinksOwnWords)
{
    const QString noResponse = QStringLiteral("No Response from unit.");
    // A logon whose synchronisation meets a silent analyzer.
    ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
    SilentAfter(0, 40);
    size_t from = dialogs->Records().size();
    ASSERT_TRUE(Click("tbtnLogon"));
    EXPECT_EQ(BoxSince(from, QStringLiteral("Communication error!")), QStringLiteral("Communication error!\n") + noResponse);
    EXPECT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());

    // A log download whose fifth block goes unanswered.
    QObject::disconnect(&analyzer, nullptr, &analyzer, nullptr);
    analyzer.ClearFaults();
    model.GenerateLogMemory(platform::DateTimeToTimeToken(platform::EncodeDateTime(2026, 12, 1)), 300);
    Logon();
    ClickTab(page::Archive);
    auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
    ASSERT_TRUE(archive);
    SilentAfter(0x28, 5);
    from = dialogs->Records().size();
    QTest::mouseClick(archive->btnReadFromUnit, Qt::LeftButton);
    EXPECT_EQ(BoxSince(from, QStringLiteral("read device memory fail.")),
              QStringLiteral("read device memory fail.\n") + noResponse);
}

// The settings are edited in a scratch copy in the temporary folder: when that folder takes
// nothing, the box names it, not the settings file's own folder.
TEST_F(ReasonsTest, ATemporaryFolderThatTakesNothingIsNamedAsTheOneThatFailed)
{
    // A temporary folder in which no file can be made (a file stands in its place; as root a
    // folder without permissions would still take one).
    QTemporaryDir parent;
    const QString missing = parent.filePath(QStringLiteral("not-a-folder"));
    {
        QFile blocker(missing);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray before = qgetenv("TMPDIR");
    ASSERT_TRUE(Click("tbtnComm"));
    ASSERT_TRUE(Comm() && Comm()->isVisible());
    const size_t from = dialogs->Records().size();
    qputenv("TMPDIR", missing.toLocal8Bit());
    QTest::mouseClick(Comm()->findChild<QPushButton *>(QStringLiteral("btnOK")), Qt::LeftButton);
    if (had)
        qputenv("TMPDIR", before);
    else
        qunsetenv("TMPDIR");
    const QString text = BoxSince(from, QStringLiteral("The communications settings could not be saved."));
    EXPECT_TRUE(text.startsWith(QStringLiteral("The communications settings could not be saved.\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("temporary folder \"%1\"").arg(QDir::toNativeSeparators(missing))))
        << text.toStdString();
}

} // namespace
} // namespace programtest
