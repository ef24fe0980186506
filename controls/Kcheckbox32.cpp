/*
 * Passes 32 to KBitCheckBox as the size of the set.
 */
#include "controls/Kcheckbox32.h"

TKCheckBox32::TKCheckBox32(QWidget *parent) : KBitCheckBox(parent, 32) {}
