/*
 * Only forwards the parent; the frame and help context are inherited.
 */
#include "controls/Kpanel.h"

TKPanel::TKPanel(QWidget *parent) : KHelpContext<QFrame, false>(parent) {}
