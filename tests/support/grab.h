#pragma once
// Grabs a widget (shown offscreen, laid out) to a PNG file for a visual check.
#include <QString>

class QWidget;

namespace testsupport {

// Saves the widget's picture to path; returns false when nothing could be written.
bool GrabToPng(QWidget *widget, const QString &path);
// Folder for pictures a test leaves behind: $KORRIN_SHOTS or the build's "shots" folder.
QString ShotsFolder();
// Counts distinct colours in the picture; a blank widget has one or two.
int DistinctColours(const QString &pngPath);

} // namespace testsupport
