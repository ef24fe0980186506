/*
 * Hands the parent to KHelpContext, whose key handler answers F1.
 */
#include "controls/Kchecklistbox.h"

TKCheckListBox::TKCheckListBox(QWidget *parent) : KHelpContext<QListWidget, true>(parent) {}
