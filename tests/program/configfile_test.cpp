// The configuration file's toolbar buttons as a user meets them with no analyzer: Open
// fills the pages, Save writes back to the opened file, a value a page refuses is never
// saved as its old value, Save As asks only in its own dialog, and a file that is not a
// configuration is refused and never becomes the file Save writes to.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <functional>

#include "controls/Kedit.h"
#include "database/modbuslist.h"
#include "logs/archivefile.h"
#include "program_fixture.h"
#include "shell/configfile.h"
#include "support/clicktab.h"
#include "support/toolbar.h"

namespace programtest {
namespace {

constexpr TDbId kPurgeTime = 10;  // Global page, 0 to 65535

class ConfigFileButtons : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        // A configuration saved earlier, with a purge time of 30.
        DataBase::Instance()->FindPoint(kPurgeTime)->LoadText("30");
        ASSERT_TRUE(ConfigFile(*DataBase::Instance(), nullptr).WriteConfigFile(Path("site.cfg")));
        DataBase::Instance()->FindPoint(kPurgeTime)->LoadText("0");
    }

    QString Path(const char *name) const { return dir.filePath(QLatin1String(name)); }
    static QByteArray Bytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Click(const char *name)
    {
        QAction *action = window->Action(QLatin1String(name));
        ASSERT_TRUE(action && action->isEnabled()) << name;
        ASSERT_TRUE(testsupport::ClickToolbarButton(*window, action)) << name;
    }
    void ClickTab(int pageIndex)
    {
        const int position = window->PageControl()->indexOf(FrameRegistry::Instance()->Sheet(pageIndex));
        ASSERT_GE(position, 0);
        QTest::mouseClick(window->PageControl()->tabBar(), Qt::LeftButton, {},
                          testsupport::TabRect(window->PageControl(), position).center());
    }
    // Opens a file with the toolbar's Open, answering the file dialog with it.
    void Open(const QString &path)
    {
        dialogs->PushFile(path);
        Click("tbtnOpen");
    }
    // Opens the file logged on and answers Yes to writing it into the unit: the messages
    // that followed the question, joined by " | ".
    std::string OpenIntoUnit(const QString &path)
    {
        const std::size_t shown = dialogs->Records().size();
        dialogs->PushFile(path);
        dialogs->PushResult(platform::mrYes);
        Click("tbtnOpen");
        QStringList texts;
        for (std::size_t i = shown + 1; i < dialogs->Records().size(); ++i)
            texts << dialogs->Records()[i].text;
        if (texts.isEmpty() || !texts[0].startsWith(QStringLiteral("Do you wish to write this configuration into the unit?")))
            return "no question before: " + texts.join(QStringLiteral(" | ")).toStdString();
        texts.removeFirst();
        return texts.join(QStringLiteral(" | ")).toStdString();
    }
    // The whole text of the status line's panel that reports a save.
    QString Saved() const { return window->SpecialPanel()->toolTip(); }
    // The purge time's edit on the Global tab, shown.
    TKEdit *PurgeTime()
    {
        ClickTab(page::Global);
        return Bound<TKEdit>(page::Global, kPurgeTime);
    }

    QTemporaryDir dir;
};

TEST_F(ConfigFileButtons, ARefusedValueIsNeverSavedAsTheOldOne)
{
    Open(Path("site.cfg"));
    ASSERT_EQ(Complaints(), QStringList());
    TKEdit *purge = PurgeTime();
    ASSERT_TRUE(purge);
    EXPECT_EQ(purge->text(), QStringLiteral("30"));

    // Beyond the point's 16 bits: the edit says why, Save says that nothing was saved, and the
    // file keeps what it held; the status line never claims a save.
    const QByteArray before = Bytes(Path("site.cfg"));
    Retype(purge, QStringLiteral("70000"));
    Click("tbtnSave");
    EXPECT_EQ(Complaints(), QStringList{QStringLiteral("A value on the pages was refused; nothing was saved.")});
    EXPECT_EQ(Bytes(Path("site.cfg")), before);
    EXPECT_EQ(StatusText(), QStringLiteral("Out of range.  Range is 0 to 65535."));
    EXPECT_FALSE(Saved().contains(QStringLiteral("saved"))) << Saved().toStdString();
    EXPECT_EQ(purge->text(), QStringLiteral("70000"));

    // Corrected, the value is saved to the opened file without a question.
    Retype(purge, QStringLiteral("45"));
    Click("tbtnSave");
    EXPECT_EQ(Complaints().size(), 1);
    EXPECT_TRUE(Bytes(Path("site.cfg")).contains(R"(Name="Purge Time" Value="45")"));
    EXPECT_EQ(Saved(), QStringLiteral("Configuration successfully saved to file \"%1\"").arg(Path("site.cfg")));
}

TEST_F(ConfigFileButtons, SaveAsOverAnExistingFileAsksNoSecondQuestion)
{
    Open(Path("site.cfg"));
    QFile other(Path("other.cfg"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("an older file the user chose to replace in the save dialog");
    other.close();

    Retype(PurgeTime(), QStringLiteral("12"));
    dialogs->PushFile(Path("other.cfg"));
    Click("tbtnSaveAs");
    // The open and the save dialog, and nothing else.
    ASSERT_EQ(dialogs->Records().size(), 2u);
    EXPECT_EQ(dialogs->Records()[1].file.Title, QStringLiteral("Save Veltranix Configuration"));
    EXPECT_TRUE(Bytes(Path("other.cfg")).contains(R"(Name="Purge Time" Value="12")"));
}

TEST_F(ConfigFileButtons, AFileThatIsNoConfigurationIsRefusedAndNeverSavedOver)
{
    // An archive file as the archive page saves it: an XML document of another kind.
    QString why;
    ASSERT_TRUE(archivefile::Write(Path("archive.cfg"), DataBase::Instance()->LogConfig(), {},
                                   [](uint16_t) { return QString(); }, why))
        << why.toStdString();
    const QByteArray archive = Bytes(Path("archive.cfg"));
    // And a configuration that lost its point section.
    QByteArray pointless = Bytes(Path("site.cfg"));
    pointless.remove(pointless.indexOf("<RosettaPoints>"),
                     pointless.indexOf("</RosettaPoints>") + 16 - pointless.indexOf("<RosettaPoints>"));
    QFile file(Path("pointless.cfg"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(pointless);
    file.close();
    // And an archive's root around an empty point section.
    const QByteArray empty = "<LOGDB><RosettaPoints/></LOGDB>";
    QFile emptyFile(Path("empty.cfg"));
    ASSERT_TRUE(emptyFile.open(QIODevice::WriteOnly));
    emptyFile.write(empty);
    emptyFile.close();

    Open(Path("site.cfg"));
    for (const char *name : {"archive.cfg", "pointless.cfg", "empty.cfg"}) {
        SCOPED_TRACE(name);
        const qsizetype shown = Complaints().size();
        Open(Path(name));
        ASSERT_EQ(Complaints().size(), shown + 1);
        EXPECT_TRUE(Complaints().last().startsWith(QStringLiteral("Configuration File Is Wrong!\nThis is not a configuration file")))
            << Complaints().last().toStdString();
    }
    EXPECT_EQ(PurgeTime()->text(), QStringLiteral("30"));

    // Save still writes to the configuration opened last, never over the refused files.
    Retype(PurgeTime(), QStringLiteral("7"));
    Click("tbtnSave");
    EXPECT_EQ(Bytes(Path("archive.cfg")), archive);
    EXPECT_EQ(Bytes(Path("pointless.cfg")), pointless);
    EXPECT_EQ(Bytes(Path("empty.cfg")), empty);
    EXPECT_TRUE(Bytes(Path("site.cfg")).contains(R"(Name="Purge Time" Value="7")"));
}

TEST_F(ConfigFileButtons, AFileWriteIntoTheUnitThatFailsSaysSoOnceWithItsReasonAndNothingFollows)
{
    Logon();
    ClickTab(page::Global);  // the file buttons serve the configuration tabs
    const struct {
        const char *reason;
        std::function<void(sim::AnalyzerModel &, sim::SimAnalyzer &)> fault;
        int flashWrites;
    } cases[] = {
        {"Error writing to database\nUnexpected response type received.",
         [](sim::AnalyzerModel &m, sim::SimAnalyzer &) { m.alter[0x42] = [](sim::Bytes &reply) { reply[1] = 0x77; }; }, 0},
        {"Write Log Config. error!\nThe analyzer refused log configuration record 2.", [](sim::AnalyzerModel &m, sim::SimAnalyzer &) { m.refuseLogConfig[2] = true; }, 0},
        {"Write Flash fail!\nThe analyzer was still writing its flash after 70 polls.", [](sim::AnalyzerModel &m, sim::SimAnalyzer &) { m.flashBusyPolls = 1000; }, 1},
        // The link drops at the sequencer's block (the last case: the analyzer stays silent).
        {"The sequencer was not written.\nNo Response from unit.",
         [](sim::AnalyzerModel &, sim::SimAnalyzer &a) {
             a.SetHandler(0x3E, [](const QByteArray &) { return sim::Reply::Silence(); });
         },
         0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        c.fault(model, analyzer);
        model.flashWrites = 0;
        // The question, then one message that says what failed and why.
        EXPECT_EQ(OpenIntoUnit(Path("site.cfg")),
                  std::string("Writing the configuration into the unit failed; the unit was not rebooted.\n") + c.reason);
        EXPECT_EQ(model.flashWrites, c.flashWrites);
        EXPECT_EQ(model.reboots, 0);
        EXPECT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
        model.alter.clear();
        model.refuseLogConfig = {};
        model.flashBusyPolls = 2;
    }
}

TEST_F(ConfigFileButtons, AFileSavedWithAMapOfAnUnknownModeOpensAgainAndTheMapIsNeverSentAsAnotherMode)
{
    model.modbusProfile[0] = 3;
    sim::SetPointNumber(model, kPurgeTime, 61);
    Logon();
    ClickTab(page::Global);
    dialogs->PushFile(Path("unknown.cfg"));
    Click("tbtnSaveAs");
    ASSERT_EQ(Complaints(), QStringList());
    // The file names no mode for a map of a mode the program does not know.
    const QByteArray saved = Bytes(Path("unknown.cfg"));
    ASSERT_TRUE(saved.contains("<ModbusList>")) << saved.toStdString();

    // Off line it opens without a refusal and the settings come back; the map stays as it was.
    Click("tbtnLogoff");
    ASSERT_TRUE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    DataBase::Instance()->FindPoint(kPurgeTime)->LoadText("0");
    Open(Path("unknown.cfg"));
    EXPECT_EQ(Complaints(), QStringList());
    EXPECT_EQ(PurgeTime()->text(), QStringLiteral("61"));
    EXPECT_EQ(DataBase::Instance()->GetModbusList()->ModeByte(), 3);

    // Logged on, written into the unit: the other settings go in, the map is not sent, and
    // the one message says why nothing was flashed.
    sim::SetPointNumber(model, kPurgeTime, 5);
    Logon();
    ClickTab(page::Global);
    analyzer.ClearRequests();
    EXPECT_EQ(OpenIntoUnit(Path("unknown.cfg")),
              "Writing the configuration into the unit failed; the unit was not rebooted.\nThe Modbus map was not "
              "written: its mode 3 is none this program knows (0 Enron, 1 Modicon 16-bit, 2 Modicon 32-bit); the "
              "other settings were written.");
    EXPECT_EQ(Number(kPurgeTime), 61);
    EXPECT_EQ(model.modbusProfile[0], 3);
    for (const sim::RecordedRequest &r : analyzer.Requests())
        EXPECT_TRUE(r.block[1] != 0x16 && r.block[1] != 0x18) << int(r.block[1]);
    EXPECT_EQ(model.reboots, 0);
}

} // namespace
} // namespace programtest
