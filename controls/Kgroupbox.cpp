/*
 * Adds no behaviour of its own; KHelpContext over QGroupBox supplies it.
 */
#include "controls/Kgroupbox.h"

TKGroupBox::TKGroupBox(QWidget *parent) : KHelpContext<QGroupBox, false>(parent) {}
