/*
 * Shows olive "not available" text in place of a value.
 */
#include "controls/Klabel.h"

TKLabel::TKLabel(QWidget *parent) : QLabel(parent), TKDataControl(this, hRegister, {QPalette::Window}) {}

void TKLabel::ShowNotAvailable()
{
    SetColor(clOlive);
    setText(QStringLiteral("not available"));
}
