/*
 * Only forwards the parent; tabs and help come from the base.
 */
#include "controls/Ktabcontrol.h"

TKTabControl::TKTabControl(QWidget *parent) : KHelpContext<QTabBar, true>(parent) {}
