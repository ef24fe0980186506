/*
 * Only forwards the parent; list and help behaviour come from the base.
 */
#include "controls/Klistbox.h"

TKListBox::TKListBox(QWidget *parent) : KHelpContext<QListWidget, true>(parent) {}
