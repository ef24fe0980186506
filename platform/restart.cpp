/*
 * Keeps the chosen program in a function-local static that RestartSelf reads at each call, so a
 * replacement stays in force until an empty name is set.
 */
#include "restart.h"

#include <QCoreApplication>
#include <QProcess>

namespace platform {

namespace {
QString &RestartProgram()
{
    static QString program;
    return program;
}
} // namespace

void SetRestartProgram(const QString &program) { RestartProgram() = program; }

bool RestartSelf(const QStringList &arguments)
{
    const QString program = RestartProgram().isEmpty() ? QCoreApplication::applicationFilePath() : RestartProgram();
    return QProcess::startDetached(program, arguments);
}

} // namespace platform
