/*
 * Records help requests and opens the named file through a replaceable opener or the desktop,
 * keeping one lazily created instance for the process.
 */
#include "help.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QtGlobal>
#include <memory>

namespace platform {

namespace {
constexpr size_t kKeptRequests = 100;
std::unique_ptr<HelpSystem> gHelp;
} // namespace

bool HelpSystem::WinHelp(QWidget *, const QString &file, unsigned command, uint32_t context)
{
    HelpRequest request{file, command, context, false};
    // HELP_QUIT skips the opening but is still recorded below, with opened false.
    if (command != HELP_QUIT) {
        const QFileInfo info(file);
        if (!file.isEmpty() && info.isFile() && info.suffix().compare(QLatin1String("hlp"), Qt::CaseInsensitive) != 0) {
            const QString path = info.absoluteFilePath();
            request.opened = opener_ ? opener_(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
        }
        if (!request.opened)
            qInfo("Help context %u requested; no help document to show for \"%s\"", context, qPrintable(file));
    }
    requests_.push_back(request);
    while (requests_.size() > kKeptRequests)
        requests_.pop_front();
    return request.opened;
}

HelpSystem &Help()
{
    if (!gHelp)
        gHelp = std::make_unique<HelpSystem>();
    return *gHelp;
}

// References obtained from Help() dangle after this, and the help file name, the opener and the
// recorded requests go with the object.
void CleanupHelp() { gHelp.reset(); }

} // namespace platform
