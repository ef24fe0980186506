/*
 * Constructs the picture button by handing its parent to KHelpContext.
 */
#include "controls/Kbitbtn.h"

TKBitBtn::TKBitBtn(QWidget *parent) : KHelpContext<QPushButton, true>(parent) {}
