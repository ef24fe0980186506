// Program entry of Korrin: shows the splash window, builds the main window, runs the
// message loop and, when a restart was asked for, starts the program again before the
// old main window is taken down.
#include <QApplication>
#include <QMessageBox>
#include <exception>
#include <memory>

#include "platform/restart.h"
#include "shell/formmain.h"
#include "shell/splash.h"

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltranix"));
    QApplication::setApplicationName(QStringLiteral("Korrin"));

    std::unique_ptr<TFormMain> form;
    try {
        frmSplash = new TfrmSplash;
        frmSplash->show();
        QApplication::processEvents();
        form = std::make_unique<TFormMain>();
        form->show();
        delete frmSplash;
        frmSplash = nullptr;
        QApplication::exec();
    } catch (const std::exception &error) {
        QMessageBox::critical(nullptr, QStringLiteral("Veltranix"), QString::fromLocal8Bit(error.what()));
    } catch (...) {
        QMessageBox::critical(nullptr, QStringLiteral("Veltranix"), QString());
    }
    delete frmSplash;
    frmSplash = nullptr;
    // The new instance starts before this one's main window is destroyed.
    if (RestartRequested)
        platform::RestartSelf();
    form.reset();
    return 0;
}
