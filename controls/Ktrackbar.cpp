/*
 * Turns the slider horizontal, because a QSlider given no orientation is vertical.
 */
#include "controls/Ktrackbar.h"

TKTrackBar::TKTrackBar(QWidget *parent) : KHelpContext<QSlider, true>(parent)
{
    setOrientation(Qt::Horizontal);
}
