// korrin-analyzer: the simulated analyzer as a program, so the desktop program can be
// tried without an instrument. It listens on loopback TCP, or holds a pseudo-terminal
// whose device path a serial connection opens, and answers until stopped. It starts as a
// configured analyzer that is running: its clock advances and stream 1 runs samples on the
// program's own one-second timer.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "platform/savefile.h"
#include "plausible.h"
#include "requests_model.h"
#include "simanalyzer.h"

// Checks the options before it creates the analyzer or opens a link. It returns 2 for an option it
// cannot use, 1 when the port or the pseudo-terminal cannot be opened, and otherwise the result of
// the event loop.
int main(int argc, char **argv)
{
    // Its output sent to a file under a file-size limit fails there, and the analyzer
    // answers on.
    platform::KeepRunningPastFileSizeLimit();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("korrin-analyzer"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated analyzer for the Korrin desktop program."));
    parser.addHelpOption();
    const QCommandLineOption tcp(QStringList{QStringLiteral("t"), QStringLiteral("tcp")},
                                 QStringLiteral("Listen on 127.0.0.1:<port> (0 picks a free port)."), QStringLiteral("port"));
    const QCommandLineOption pty(QStringList{QStringLiteral("p"), QStringLiteral("pty")},
                                 QStringLiteral("Open a pseudo-terminal and print its device path."));
    const QCommandLineOption address(QStringList{QStringLiteral("a"), QStringLiteral("address")},
                                     QStringLiteral("Station address 1..255 (default 1)."), QStringLiteral("n"), QStringLiteral("1"));
    // The default is text that parses as a number, so the check below needs no special case when
    // the option is absent.
    const QCommandLineOption baud(QStringList{QStringLiteral("b"), QStringLiteral("baud")},
                                  QStringLiteral("Send replies at this baud rate (default: at once)."), QStringLiteral("rate"),
                                  QStringLiteral("0"));
    const QCommandLineOption blank(QStringList{QStringLiteral("blank")},
                                   QStringLiteral("Start with every point at 0 and stand still (as the tests' analyzer does)."));
    const QCommandLineOption modbusMode(QStringList{QStringLiteral("modbus-mode")},
                                        QStringLiteral("Hold a Modbus map of this mode byte 0..255 (0 Enron, 1 Modicon "
                                                       "16-bit, 2 Modicon 32-bit; any other is a mode the program does "
                                                       "not know)."),
                                        QStringLiteral("n"), QStringLiteral("0"));
    const QCommandLineOption refuseLog(QStringList{QStringLiteral("refuse-log-record")},
                                       QStringLiteral("Refuse every write of this log-configuration record 0..5 "
                                                      "(may be given more than once)."),
                                       QStringLiteral("n"));
    const QCommandLineOption catalogueHex(QStringList{QStringLiteral("catalogue-hex")},
                                          QStringLiteral("Hold the catalogue version as 0x17041417 (386143255), the "
                                                         "number whose hexadecimal digits read 17041417, instead of "
                                                         "the decimal 17041417."));
    const QCommandLineOption shortReplies(QStringList{QStringLiteral("short-replies")},
                                          QStringLiteral("Send only the bytes each reply needs (no trailing zeros, "
                                                         "no padding after counted values)."));
    // Has no default on purpose: 0 is a size that may be asked for, so only isSet can tell whether
    // the option was given.
    const QCommandLineOption logSize(QStringList{QStringLiteral("log-size")},
                                     QStringLiteral("Report this many bytes of log memory (0..4294967295) whatever "
                                                    "it holds; blocks past its contents carry no bytes."),
                                     QStringLiteral("bytes"));
    const QCommandLineOption eventSize(QStringList{QStringLiteral("event-size")},
                                       QStringLiteral("Report this many bytes of event memory (0..4294967295) "
                                                      "whatever it holds."),
                                       QStringLiteral("bytes"));
    const QCommandLineOption dropAt(QStringList{QStringLiteral("drop-at-block")},
                                    QStringLiteral("The link drops at this block (0 is the first) of a log or event "
                                                   "memory download: no block read from there on is answered."),
                                    QStringLiteral("k"));
    const QCommandLineOption modem(QStringList{QStringLiteral("modem")},
                                   QStringLiteral("With --pty: a modem stands in front of the analyzer. The program "
                                                  "dials it (connection type \"Modem\", any dial number); a dial is "
                                                  "answered after two seconds."));
    const QCommandLineOption modemAnswer(QStringList{QStringLiteral("modem-answer")},
                                         QStringLiteral("The modem's answer to a dial: \"CONNECT 9600\" (default), or a "
                                                        "failure such as BUSY, \"NO CARRIER\" or \"NO ANSWER\"."),
                                         QStringLiteral("text"), QStringLiteral("CONNECT 9600"));
    const QCommandLineOption printReplies(QStringList{QStringLiteral("print-replies")},
                                          QStringLiteral("Print a line \"reply <n>\" for every reply sent, n counting "
                                                         "them (for scripts that watch the link)."));
    parser.addOptions({tcp, pty, address, baud, blank, modbusMode, refuseLog, catalogueHex, shortReplies, logSize,
                       eventSize, dropAt, modem, modemAnswer, printReplies});
    // Ends the program itself for --help or an unknown option, so nothing below runs then.
    parser.process(app);

    // Shared by the conversions below; each one sets it anew, so it must be tested before the next
    // conversion.
    bool ok = false;
    const int station = parser.value(address).toInt(&ok);
    // The address is later narrowed to one byte, where 256 would turn into 0. Text that is no
    // number gives 0 with ok false.
    if (!ok || station < 1 || station > 255) {
        std::fprintf(stderr, "korrin-analyzer: the address must be a number from 1 to 255\n");
        return 2;
    }
    const int rate = parser.value(baud).toInt(&ok);
    // 0 is accepted: it is the default and means that replies are sent at once.
    if (!ok || rate < 0) {
        std::fprintf(stderr, "korrin-analyzer: the baud rate must be a positive number\n");
        return 2;
    }
    const int mode = parser.value(modbusMode).toInt(&ok);
    if (!ok || mode < 0 || mode > 255) {
        std::fprintf(stderr, "korrin-analyzer: the Modbus mode must be a number from 0 to 255\n");
        return 2;
    }
    // Collected here because the analyzer does not exist yet. The range test matters later, when
    // each number is used as an index into refuseLogConfig; a number given twice only sets the
    // same entry again.
    std::vector<int> refused;
    for (const QString &value : parser.values(refuseLog)) {
        const int log = value.toInt(&ok);
        if (!ok || log < 0 || log >= LogConfigEntry::kLogCount) {
            std::fprintf(stderr, "korrin-analyzer: a log-configuration record is a number from 0 to 5\n");
            return 2;
        }
        refused.push_back(log);
    }
    // Entry 0 is the log memory and entry 1 the event memory, in the order of sizeOptions. An
    // empty entry means the option was not given, which differs from a reported size of 0.
    std::optional<uint32_t> reportedSizes[2];
    const QCommandLineOption *sizeOptions[2] = {&logSize, &eventSize};
    for (int i = 0; i < 2; ++i) {
        if (!parser.isSet(*sizeOptions[i]))
            continue;
        // The conversion fails for anything that does not fit 32 bits, so 4294967296 is refused
        // rather than wrapped to 0.
        const uint32_t bytes = parser.value(*sizeOptions[i]).toUInt(&ok);
        if (!ok) {
            std::fprintf(stderr, "korrin-analyzer: a memory size is a number from 0 to 4294967295\n");
            return 2;
        }
        reportedSizes[i] = bytes;
    }
    // -1 stands for no drop, as 0 already names the first block.
    int dropAtBlock = -1;
    if (parser.isSet(dropAt)) {
        dropAtBlock = parser.value(dropAt).toInt(&ok);
        if (!ok || dropAtBlock < 0) {
            std::fprintf(stderr, "korrin-analyzer: the block the link drops at is a number from 0 on\n");
            return 2;
        }
    }
    // At least one link is needed, but both may be given; the analyzer then opens the TCP port and
    // the pseudo-terminal.
    if (!parser.isSet(tcp) && !parser.isSet(pty)) {
        std::fprintf(stderr, "korrin-analyzer: choose --tcp <port> or --pty\n");
        return 2;
    }
    // --modem-answer on its own also switches the modem on below, so it needs --pty just as
    // --modem does.
    if ((parser.isSet(modem) || parser.isSet(modemAnswer)) && !parser.isSet(pty)) {
        std::fprintf(stderr, "korrin-analyzer: a modem answers on the pseudo-terminal: add --pty\n");
        return 2;
    }

    sim::SimAnalyzer analyzer;
    // The analyzer is set up completely before a link is opened, so the first request already
    // meets the chosen address, sizes and refusals.
    analyzer.SetAddress(static_cast<uint8_t>(station));
    analyzer.SetBaud(rate);
    sim::Model(analyzer).modbusProfile[0] = static_cast<uint8_t>(mode);
    sim::Model(analyzer).shortReplies = parser.isSet(shortReplies);
    sim::Model(analyzer).reportedLogBytes = reportedSizes[0];
    sim::Model(analyzer).reportedEventBytes = reportedSizes[1];
    sim::Model(analyzer).dropAtBlock = dropAtBlock;
    if (parser.isSet(catalogueHex))
        sim::Model(analyzer).SetValue(0, sim::AnalyzerModel::kCatalogueVersionHex);
    for (int log : refused)
        sim::Model(analyzer).refuseLogConfig[static_cast<size_t>(log)] = true;
    if (parser.isSet(printReplies)) {
        QObject::connect(&analyzer, &sim::SimAnalyzer::ReplySent, &analyzer, [&analyzer] {
            std::printf("reply %d\n", analyzer.RepliesSent());
            // Output to a pipe or a file is buffered in blocks, so without the flush a script
            // watching the link would see the lines late and in bunches.
            std::fflush(stdout);
        });
    }
    std::unique_ptr<sim::LiveRun> life;
    // Declared after life and so destroyed before it: the timer's handler refers to life and must
    // not outlive it.
    QTimer clock;
    if (!parser.isSet(blank)) {
        sim::AnalyzerModel &model = sim::Model(analyzer);
        // Taken once, so that the state and the run that continues it start from the same moment.
        const QDateTime now = QDateTime::currentDateTime();
        sim::ApplyPlausibleState(model, now);
        life = std::make_unique<sim::LiveRun>(model, now);
        // One tick of one second for each 1000 ms of the timer. The first comes only once
        // app.exec() runs the event loop.
        QObject::connect(&clock, &QTimer::timeout, &clock, [&life] { life->Tick(1); });
        clock.start(1000);
    }
    if (parser.isSet(tcp)) {
        const int wanted = parser.value(tcp).toInt(&ok);
        // Asking for port 0 lets the system choose, while a result of 0 means failure. The range
        // is tested before the cast, which would turn 70000 into 4464 and listen on the wrong
        // port. Text that is no number also ends as 0, and the message shows it as typed.
        const quint16 port = ok && wanted >= 0 && wanted <= 0xFFFF ? analyzer.ListenTcp(static_cast<quint16>(wanted)) : 0;
        if (port == 0) {
            std::fprintf(stderr, "korrin-analyzer: cannot listen on port %s\n", qPrintable(parser.value(tcp)));
            return 1;
        }
        std::printf("listening on 127.0.0.1:%u and [::1]:%u (localhost)\n", port, port);
    }
    if (parser.isSet(pty)) {
        if (parser.isSet(modem) || parser.isSet(modemAnswer)) {
            // The modem is in place before the device is opened, so the first bytes a program
            // writes reach it. The 2000 ms are the two seconds the help text promises for a dial.
            analyzer.SetModem(true, 2000);
            // With --modem alone the value is the option's default, so a dial connects.
            analyzer.Modem().SetDialResult(parser.value(modemAnswer).toLatin1());
        }
        const QString device = analyzer.OpenPty();
        if (device.isEmpty()) {
            std::fprintf(stderr, "korrin-analyzer: cannot open a pseudo-terminal\n");
            return 1;
        }
        std::printf("serial device %s\n", qPrintable(device));
    }
    // The event loop does not return until the program stops, so a script waiting for the port or
    // the device path must get these lines now.
    std::fflush(stdout);
    return app.exec();
}
