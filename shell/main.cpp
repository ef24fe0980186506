// Program entry of Korrin. The main window is not built yet: the entry creates the
// application object, sets its names and ends cleanly.
#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltranix"));
    QApplication::setApplicationName(QStringLiteral("Korrin"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltranix Desktop"));
    return 0;
}
