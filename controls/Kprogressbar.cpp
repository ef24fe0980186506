/*
 * Only forwards the parent; progress display and help are inherited.
 */
#include "controls/Kprogressbar.h"

TKProgressBar::TKProgressBar(QWidget *parent) : KHelpContext<QProgressBar, true>(parent) {}
