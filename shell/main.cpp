// Program entry of Korrin: shows the splash window, builds the main window, runs the
// message loop and, when a restart was asked for, starts the program again before the
// old main window is taken down.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>

#include "logs/archiveviewer.h"
#include "logs/logfrm.h"
#include "logs/logpages.h"
#include "pages/config/configpages.h"
#include "pages/config/modbuspage.h"
#include "pages/status/factory.h"
#include "pages/status/maintenancepages.h"
#include "pages/status/sequencingpages.h"
#include "pages/status/statuspages.h"
#include "platform/restart.h"
#include "platform/savefile.h"
#include "platform/windowtitle.h"
#include "shell/formmain.h"
#include "shell/keptpictures.h"
#include "shell/smallforms.h"
#include "shell/wait.h"

int main(int argc, char **argv)
{
    // Before anything is written: a file-size limit fails a write with its reason, and
    // never ends the program.
    platform::KeepRunningPastFileSizeLimit();
    QApplication app(argc, argv);
    QApplication::setStyle(new KeptPicturesStyle);
    QApplication::setOrganizationName(QStringLiteral("Veltranix"));
    QApplication::setApplicationName(QStringLiteral("Korrin"));
    // Every window of the program, the libraries' too, shows its title whole.
    const platform::WindowTitleWatch titles;
    InstallConfigPages();

    std::unique_ptr<TFormMain> form;
    try {
        InstallLogPages();
        TfrmSplash *splash = frmSplash();
        splash->show();
        QApplication::processEvents();
        InstallArchivePage();
        InstallModbusPage();
        InstallSequencingPages();
        InstallStatusPages();
        InstallMaintenancePage();
        InstallFactoryPage();
        TFormMainOptions options;
        options.splash = splash;
        form = std::make_unique<TFormMain>(std::move(options));
        form->show();
        FreeSplash();
        QApplication::exec();
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Veltranix"), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Veltranix"), QString());
    }
    FreeSplash();
    // The new instance starts before this one's main window is destroyed.
    if (RestartRequested)
        platform::RestartSelf();
    form.reset();
    FreeLogFrm();
    CleanupSmallForms();
    CleanupWait();
    return 0;
}
