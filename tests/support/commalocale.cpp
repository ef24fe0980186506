#include "support/commalocale.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

constexpr const char *kName = "de_DE.UTF-8";

bool Installed()
{
    if (!std::setlocale(LC_ALL, kName))
        return false;
    // The locale must really use a comma, or the test would prove nothing.
    const bool comma = std::strcmp(std::localeconv()->decimal_point, ",") == 0;
    std::setlocale(LC_ALL, "C");
    return comma;
}

bool Compile()
{
    // Once per process: the C library remembers a locale it failed to find in a folder, so
    // the folder is named to it only once it holds the compiled locale.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/korrin-locale-XXXXXX"));
    static bool compiled = false;
    if (!compiled && folder.isValid()) {
        QProcess localedef;
        localedef.start(QStringLiteral("localedef"),
                        {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                         folder.filePath(QString::fromLatin1(kName))});
        compiled = localedef.waitForFinished(60000) && localedef.exitStatus() == QProcess::NormalExit
                   && localedef.exitCode() == 0;
        if (compiled)
            setenv("LOCPATH", folder.path().toLocal8Bit().constData(), 1);
    }
    return compiled && Installed();
}

} // namespace

CommaDecimalLocale::CommaDecimalLocale()
{
    ok_ = Installed() || Compile();
    if (!ok_)
        return;
    std::setlocale(LC_ALL, kName);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
}

CommaDecimalLocale::~CommaDecimalLocale()
{
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(previous_);
}

} // namespace testsupport
