// The real Korrin executable under a file-size limit (RLIMIT_FSIZE, what "ulimit -f" sets),
// started as a child process with the limit set between fork and exec. A write past the
// limit would end it with SIGXFSZ; the program ignores that signal, so the write fails with
// "File too large", the program says so as it says a full disk, keeps the old file and runs
// on. The user is a stand-in loaded into the program as a Qt input plugin (user/user.cpp): it
// clicks and types through the platform's events and tells on its output every box it saw.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "support/filesizelimit.h"

namespace {

// Only a hang meets this: longer than the stand-in user takes to report itself stuck, so its
// report comes first, and under CTest's 120 s for the case, so the test gives the report.
constexpr int kDeadlineMs = 100000;

QString BinFile(const char *name)
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(name);
}

class KorrinUnderALimit : public ::testing::Test {
protected:
    void SetUp() override
    {
        analyzer_.setProgram(BinFile("korrin-analyzer"));
        analyzer_.setArguments({QStringLiteral("--tcp"), QStringLiteral("0")});
        analyzer_.start();
        ASSERT_TRUE(analyzer_.waitForStarted(kDeadlineMs));
        QByteArray said;
        while (!said.contains('\n') && analyzer_.waitForReadyRead(kDeadlineMs))
            said += analyzer_.readAllStandardOutput();
        const QRegularExpressionMatch port = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"))
                                                 .match(QString::fromLatin1(said));
        ASSERT_TRUE(port.hasMatch()) << said.constData();
        // The link aimed at the simulator, as a user sets it in "Communications Setup". The
        // simulator answers every request; the longest wait for a reply (about 55 s) is met only
        // by a hang, never by a busy machine that answers late.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/korrin");
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile ini(folder + QStringLiteral("/Desktop640IX.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Comm]\nConnectType=3\nModbusNodeAddress=1\nBackoffTimer=1000\n[WinSock]\nAddress=127.0.0.1\nPort=%1\n")
                      .arg(port.captured(1))
                      .toLatin1());
        // The installation's master password, which opens update mode (where Save As is).
        QFile access(folder + QStringLiteral("/Korrin.ini"));
        ASSERT_TRUE(access.open(QIODevice::WriteOnly));
        access.write("[Access]\nMasterPasswordMD5=" +
                     QCryptographicHash::hash("master-pw", QCryptographicHash::Md5).toHex() + "\n");
    }
    void TearDown() override
    {
        analyzer_.kill();
        analyzer_.waitForFinished();
    }

    // Runs Korrin under a file-size limit of `bytes` with the user's steps; what the user
    // said, once the program has ended with `status`. `extra` is added to its environment.
    QString Run(rlim_t bytes, const QString &steps, int status = 0, const QProcessEnvironment &extra = {})
    {
        QProcess korrin;
        korrin.setProgram(BinFile("Korrin"));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_PLUGIN_PATH"), BinFile("testplugins"));
        env.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("korrinuser"));
        env.insert(QStringLiteral("KORRIN_USER"), steps);
        env.insert(extra);
        // The leaks of a whole program's run are not this test's subject (the sanitizer
        // build's test cases check their own); its survival is. Nor are the races the thread
        // checker would report in it: the program has none of the test executables'
        // adaptations to Qt (tests/support/tsanqt.cpp), so Qt's own threads (the file
        // dialog's, the painting pool) would be reported, and the child end with its status.
        if (env.contains(QStringLiteral("ASAN_OPTIONS")))
            env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) +
                                                           QStringLiteral(":detect_leaks=0"));
        if (env.contains(QStringLiteral("TSAN_OPTIONS")))
            env.insert(QStringLiteral("TSAN_OPTIONS"), env.value(QStringLiteral("TSAN_OPTIONS")) +
                                                           QStringLiteral(":report_bugs=0"));
        korrin.setProcessEnvironment(env);
        korrin.setChildProcessModifier([bytes] {
            // The signal's default action, whatever this process does with it: an ignored
            // signal would stay ignored across exec and hide a program that dies of it.
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = bytes;
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        korrin.start();
        EXPECT_TRUE(korrin.waitForStarted(kDeadlineMs));
        const bool ended = korrin.waitForFinished(kDeadlineMs);
        if (!ended)
            korrin.kill(), korrin.waitForFinished();
        const QString said = QString::fromUtf8(korrin.readAllStandardOutput());
        EXPECT_TRUE(ended) << "the program did not end; it said:\n" << said.toStdString();
        EXPECT_EQ(korrin.exitStatus(), QProcess::NormalExit)
            << "ended by signal " << korrin.exitCode() << "; it said:\n" << said.toStdString();
        EXPECT_EQ(korrin.exitCode(), status) << said.toStdString()
                                         << korrin.readAllStandardError().toStdString();
        return said;
    }

    QProcess analyzer_;
    QTemporaryDir dir_;
};

TEST_F(KorrinUnderALimit, StartsAndEndsWhenNoFileMayGrowAtAll)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread checker's runtime writes a file of its own while the program loads, "
                    "before the program's first line can ignore SIGXFSZ";
#endif
    const QString said = Run(0, QStringLiteral("exit"));
    EXPECT_TRUE(said.contains(QStringLiteral("click: tbtnExit"))) << said.toStdString();
}

TEST_F(KorrinUnderALimit, ASaveAsPastTheLimitSaysWhyAndKeepsTheOldFile)
{
    const QString path = dir_.filePath(QStringLiteral("plant.cfg"));
    const QByteArray old = "<the configuration saved before>\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // The configuration file is larger than this (some 88 KB); every other file the program
    // writes on the way is smaller.
    const QString said = Run(64 * 1024, QStringLiteral("update=master-pw;tab=Streams;saveas=%1;exit").arg(path));
    EXPECT_TRUE(said.contains(QStringLiteral("logged on"))) << said.toStdString();
    const QString reason = testsupport::FileSizeLimit::Reason();
    bool told = false;
    for (const QString &line : said.split(QLatin1Char('\n')))
        told = told || (line.startsWith(QStringLiteral("box: ")) && line.contains(reason) &&
                        line.contains(QDir::toNativeSeparators(dir_.path())));
    EXPECT_TRUE(told) << "no box named the file and \"" << reason.toStdString() << "\":\n" << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("click: tbtnExit"))) << said.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{QStringLiteral("plant.cfg")});
}

// The stand-in user itself: one that can do nothing says what it sees and ends the program,
// so a test fails with that at once instead of at its deadline.
using StandInUser = KorrinUnderALimit;

TEST_F(StandInUser, GivesUpOnAStepItCannotTakeAndSaysWhatIsInFront)
{
    QProcessEnvironment patience;
    patience.insert(QStringLiteral("KORRIN_USER_PATIENCE"), QStringLiteral("20"));
    const QString said = Run(RLIM_INFINITY, QStringLiteral("tab=No Such Page;exit"), 3, patience);
    const QString last = said.trimmed().section(QLatin1Char('\n'), -1);
    EXPECT_TRUE(last.startsWith(QStringLiteral("stuck: the main window")) &&
                last.endsWith(QStringLiteral("next step: tab=No Such Page")))
        << said.toStdString();
}

} // namespace
