/*
 * Only forwards the parent; the button's behaviour comes from its base.
 */
#include "controls/Kspeedbutton.h"

TKSpeedButton::TKSpeedButton(QWidget *parent) : KHelpContext<QToolButton, false>(parent) {}
