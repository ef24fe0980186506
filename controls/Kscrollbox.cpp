/*
 * Hands the parent to the KHelpContext base and adds nothing else.
 */
#include "controls/Kscrollbox.h"

TKScrollBox::TKScrollBox(QWidget *parent) : KHelpContext<QScrollArea, false>(parent) {}
