/*
 * Constructs the push button by handing its parent to KHelpContext.
 */
#include "controls/Kbutton.h"

TKButton::TKButton(QWidget *parent) : KHelpContext<QPushButton, false>(parent) {}
