/*
 * Constructs the tool button by handing its parent to KHelpContext.
 */
#include "controls/Kadvtoolbutton.h"

TKAdvToolButton::TKAdvToolButton(QWidget *parent) : KHelpContext<QToolButton, false>(parent) {}
