// A full disk while the program saves: every file the program writes keeps its earlier
// content, and the message names the file and the reason. The disk is made full without
// root by a file-size limit of zero bytes on this process (see support/filesizelimit.h):
// each write fails as it would on a full disk, only with "File too large".
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>

#include "commands/logdb.h"
#include "commands/upgradewindow.h"
#include "commlib/addressbook.h"
#include "commlib/callprogress.h"
#include "commlib/tracelog.h"
#include "database/modbusmap.h"
#include "database/writelogrecords.h"
#include "logs/archivefile.h"
#include "pages/common/dispplace.h"
#include "pages/status/samplereport.h"
#include "platform/secrets.h"
#include "program_fixture.h"
#include "shell/advcolumngrid.h"
#include "shell/securitychk.h"
#include "shell/smallforms.h"
#include "support/clicktab.h"
#include "support/toolbar.h"
#include "support/filesizelimit.h"
#include "support/whenshown.h"

namespace programtest {
namespace {

using testsupport::FileSizeLimit;

// One program file: where it is, and how the program saves it. Arm runs before the disk
// fills (what the user did before saving) and gives the save, which returns the message the
// user is shown, or the error the saver reports to its caller; empty when it claims success.
// A saver whose caller names the file gives the reason alone.
struct Saver {
    // Serves twice: as the trace label on a failed check and as part of the old content, so a file
    // is recognised by its own text. For "legal CSV" the old content is "[Old]\nContent=legal
    // CSV\n".
    const char *name;
    // A function, so that it is asked only when the saver's turn comes; some entries ask the
    // program itself for its folder instead of using the test's directory.
    std::function<QString()> path;
    // Two steps on purpose: the outer call still writes freely, and only the function it returns
    // runs under the limit. Preparation that needs the disk belongs in the outer one.
    std::function<std::function<QString()>()> arm;
    QString reason = FileSizeLimit::Reason();
    // False drops only the check for the file name; the old content, the reason and the folder's
    // listing are still compared. An entry that sets it must write out `reason` too, because the
    // fields are filled in order.
    bool namesFile = true;
};

// The marker keeps a file that can't be opened apart from one cut to nothing: the first gives
// "<missing>", the second an empty array, and neither equals the old content.
QByteArray Content(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class FullDiskTest : public ProgramTest {
protected:
    // The newest message box's text since `from`; empty when none was shown.
    QString NewMessage(size_t from) const
    {
        // File dialogs are recorded as well as message boxes, so the newest record is taken, not
        // the one at `from`. With `from` at 3, a file dialog followed by a box makes 5 records,
        // and the fifth gives the text.
        const auto &records = dialogs->Records();
        return records.size() > from ? records.back().text : QString();
    }
    QTemporaryDir dir;
};

TEST_F(FullDiskTest, EverySaverKeepsTheOldFileAndSaysWhy)
{
    Logon();
    auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
    // The savers below use this pointer without a further check, so the test must stop here if the
    // page is of another type.
    ASSERT_TRUE(archive);
    // `name` is copied as a pointer into the function returned, so it must point to text that
    // outlives the loop, as literals do.
    const auto in = [this](const char *name) { return [this, name] { return dir.filePath(QLatin1String(name)); }; };
    // The grid's saves throw their message to the handler that reports it.
    const auto gridSave = [this, archive](const char *name, void (*save)(KAdvColumnGrid &, const QString &)) {
        // This level is the arm step and the one inside it the save. `save` is a plain function
        // pointer, so the lambdas handed in can't capture anything; they get the grid and the path
        // as arguments.
        return [this, archive, name, save] {
            return [archive, save, path = dir.filePath(QLatin1String(name))] {
                try {
                    save(*archive->gridArchive, path);
                } catch (const std::exception &e) {
                    return QString::fromLocal8Bit(e.what());
                }
                // No exception counts as a claim of success, which the loop reports as a failure.
                return QString();
            };
        };
    };

    // A running link trace with a line in it, written whole or appended.
    const auto linkTrace = [this](const char *name, bool append) {
        return [this, name, append] {
            // Shared, because the trace must live on after the arm step returns, and a
            // std::function needs a callable that can be copied.
            auto trace = std::make_shared<commlib::TraceLog>();
            trace->Start(dir.filePath(QLatin1String(name)), 100000);
            trace->AddLine(QStringLiteral("a line of the link"));
            return [trace, append] {
                QString error;
                return trace->WriteToFile(append, &error) ? QString() : error;
            };
        };
    };

    const std::vector<Saver> savers = {
        {"archive file", in("archive.xml"),
         [&] {
             return [&, path = dir.filePath(QStringLiteral("archive.xml"))] {
                 // Counted before the save, so that a box left by an earlier saver isn't taken for
                 // this one's message.
                 const size_t from = dialogs->Records().size();
                 // The answer to the file dialog has to be waiting before the save is called,
                 // since the dialog opens within that call.
                 dialogs->PushFile(path);
                 archive->SaveArchiveFile();  // "Save Veltranix Archive"
                 return NewMessage(from);
             };
         }},
        {"legal CSV", in("legal.csv"),
         [&] {
             return [&, path = dir.filePath(QStringLiteral("legal.csv"))] {
                 const size_t from = dialogs->Records().size();
                 // Set up before SaveCsv, which brings up the chooser: the click on its button
                 // then happens while the call is still running.
                 testsupport::WhenShown<TfmCSVConfig> saveAll(
                     [](TfmCSVConfig *chooser) { QTest::mouseClick(chooser->SaveExit, Qt::LeftButton); });
                 LogDBMgr::Instance()->SaveCsv(path);
                 return NewMessage(from);
             };
         }},
        {"grid file", in("archive.tvar"),
         gridSave("archive.tvar", [](KAdvColumnGrid &grid, const QString &path) { grid.SaveToFile(path); })},
        {"grid CSV export", in("grid.csv"),
         gridSave("grid.csv", [](KAdvColumnGrid &grid, const QString &path) { grid.SaveToCSV(path); })},
        {"spreadsheet export", in("grid.xls"),
         gridSave("grid.xls", [](KAdvColumnGrid &grid, const QString &path) { grid.SaveToXLS(path); })},
        {"configuration file", in("plant.cfg"),
         [&] {
             // The click needs the tab's position in the tab bar, so the sheet is looked up first.
             // The page is opened in the arm step, leaving only the save itself for the full disk.
             const int position = window->PageControl()->indexOf(FrameRegistry::Instance()->Sheet(page::Global));
             QTest::mouseClick(window->PageControl()->tabBar(), Qt::LeftButton, {},
                               testsupport::TabRect(window->PageControl(), position).center());
             return [&, path = dir.filePath(QStringLiteral("plant.cfg"))] {
                 const size_t from = dialogs->Records().size();
                 dialogs->PushFile(path);
                 testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnSaveAs")));
                 return NewMessage(from);
             };
         }},
        {"address book", in(commlib::PortAddrMgr::kFileName),
         [&] {
             auto book = std::make_shared<commlib::PortAddrMgr>();
             // SaveToFile is given the bare file name, so this folder must be the one the entry's
             // path is built from; otherwise the checks would look at a different file.
             book->SetFolder(dir.path());
             book->AddItem("10.0.0.1", "Plant", 502);
             return [book] { return book->SaveToFile(commlib::PortAddrMgr::kFileName) == 0 ? QString() : book->LastError(); };
         }},
        {"password file", [] { return SecurityChk::Instance()->GetDataFolder() + QStringLiteral("/Passw.dat"); },
         [] {
             return [] {
                 SecurityChk *check = SecurityChk::Instance();
                 return check->SetPassword(QStringLiteral("new-pw")) ? QString() : check->WriteError();
             };
         }},
        {"secrets file", [] { return platform::FileSecretStore().FilePath(QStringLiteral("Desktop640IX.Proxy.pw")); },
         [] {
             return [] {
                 // The error is read from the same store object that failed, so one object serves
                 // both calls.
                 platform::FileSecretStore store;
                 return store.Store(QStringLiteral("Desktop640IX.Proxy.pw"), QStringLiteral("s3cret")) ? QString()
                                                                                                    : store.LastError();
             };
         }},
        {"decimal places", [] { return dispplace::FilePath(); },
         [] {
             return [] {
                 QString error;
                 return dispplace::Write(3, &error) ? QString() : error;
             };
         }},
        {"Modbus map file", in("map.640mb"),
         [&] {
             return [&, path = dir.filePath(QStringLiteral("map.640mb"))] {
                 ModmapAdapter *map = ModmapAdapter::Instance();
                 return map->SaveToFile(path.toStdString()) == mbfOk ? QString() : QString::fromStdString(map->WriteError());
             };
         }},
        {"sample report", in("Report0.rpt"),
         [&] {
             return [&, path = dir.filePath(QStringLiteral("Report0.rpt"))] {
                 QString message;
                 return WriteSampleReport(path, SampleReportContent{}, &message) ? QString() : message;
             };
         }},
        {"upgrade status file", in("UpgradeStatus.dat"),
         [&] {
             return [&, path = dir.filePath(QStringLiteral("UpgradeStatus.dat"))] {
                 QString message;
                 return window->UpgradeWindow()->WriteStatusFile(path, &message) == 0 ? QString() : message;
             };
         }},
        // The link trace gives its caller the reason; the setup dialog names the file.
        {"link trace, replaced", in("TervoComm.LOG"), linkTrace("TervoComm.LOG", false), FileSizeLimit::Reason(), false},
        {"link trace, appended", in("Append.LOG"), linkTrace("Append.LOG", true), FileSizeLimit::Reason(), false},
        {"modem call history", in("APROTAPI.HIS"),
         [&] {
             // The history is appended to, so the comparison with the old content also catches a
             // part of the new line left at its end.
             return [&, path = dir.filePath(QStringLiteral("APROTAPI.HIS"))] {
                 QString error;
                 return commlib::AppendCallHistory(path, QDateTime(QDate(2026, 12, 17), QTime(9, 30)),
                                                   QStringLiteral("5551234"), QStringLiteral("CONNECT 9600"), error)
                            ? QString()
                            : error;
             };
         }},
        {"change trace", in("LogWrite.dbg"),
         [&] {
             return [&, path = dir.filePath(QStringLiteral("LogWrite.dbg"))] {
                 const size_t from = dialogs->Records().size();
                 ChangeTrace(path).Append("a written point");
                 return NewMessage(from);
             };
         }},
        {"settings file", [] { return platform::RegistryIni::Folder() + QStringLiteral("/Veltranix.ini"); },
         [] {
             auto settings = std::make_shared<platform::RegistryIni>(QStringLiteral("Veltranix"));
             // Changed in the arm step and flushed only on the full disk. Had the value reached
             // the file already here, the comparison with the old content would fail.
             settings->WriteInteger(QStringLiteral("ArchiveChart"), QStringLiteral("TraceColorData"), 0x332211);
             return [settings] { return settings->Flush() ? QString() : settings->ErrorString(); };
         }},
    };

    for (const Saver &saver : savers) {
        SCOPED_TRACE(saver.name);
        const QString path = saver.path();
        // The program's own folders may not exist yet, and the old file couldn't be created
        // without them.
        QDir().mkpath(QFileInfo(path).absolutePath());
        const QByteArray old = QByteArray("[Old]\nContent=") + saver.name + "\n";
        {
            // The inner block closes the file, so its buffered bytes are on disk before the limit
            // begins.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        // Taken after the old file is made and before the arm step, so a file left by either step
        // shows up as a difference. The savers share one directory, so earlier savers' files are
        // in both lists.
        const QStringList before = QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files);
        const std::function<QString()> save = saver.arm();
        QString message;
        {
            // The limit holds for the whole process, so it is lifted at the end of this block,
            // before the checks run and report.
            FileSizeLimit full(0);
            // Without a working limit the saves would succeed, and each check below would fail for
            // a misleading reason.
            ASSERT_TRUE(full.Active());
            message = save();
        }
        EXPECT_EQ(Content(path), old);
        EXPECT_FALSE(message.isEmpty());
        // Only the last part of the path is looked for, so a message may give the full path or the
        // bare name.
        EXPECT_TRUE(!saver.namesFile || message.contains(QFileInfo(path).fileName())) << qPrintable(message);
        EXPECT_TRUE(message.contains(saver.reason)) << qPrintable(message);
        EXPECT_EQ(QDir(QFileInfo(path).absolutePath()).entryList(QDir::Files), before);  // no file left behind
    }
}

} // namespace
} // namespace programtest
