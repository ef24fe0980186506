#include "grab.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>

namespace testsupport {

bool GrabToPng(QWidget *widget, const QString &path)
{
    if (!widget)
        return false;
    if (!widget->isVisible())
        widget->show();
    widget->adjustSize();
    QApplication::processEvents();
    const QPixmap pixmap = widget->grab();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return !pixmap.isNull() && pixmap.save(path, "PNG");
}

QString ShotsFolder()
{
    const QByteArray env = qgetenv("KORRIN_SHOTS");
    const QString dir = env.isEmpty() ? QStringLiteral(KORRIN_SHOTS_DIR) : QString::fromLocal8Bit(env);
    QDir().mkpath(dir);
    return dir;
}

int DistinctColours(const QString &pngPath)
{
    const QImage image(pngPath);
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return static_cast<int>(colours.size());
}

} // namespace testsupport
