/*
 * Reported values set the position and Put sends the position out. Each position change also
 * rewrites the associated edit. Both directions use Mapped: reversed with maximum 100, value 30
 * sits at position 70 and goes out as 30.
 */
#include "controls/Kscrollbar.h"

#include <QFocusEvent>

#include "platform/convert.h"

TKScrollBar::TKScrollBar(QWidget *parent)
    : QScrollBar(Qt::Horizontal, parent), TKDataControl(this, hPut | hRegister, {QPalette::Window})
{
    connect(this, &QScrollBar::valueChanged, this, [this](int position) {
        if (associated_)
            associated_->setText(QString::number(Mapped(position)));
    });
}

void TKScrollBar::focusInEvent(QFocusEvent *event)
{
    if (associated_)
        setValue(Mapped(platform::StrToIntDef(associated_->text(), 0)));
    QScrollBar::focusInEvent(event);
}

void TKScrollBar::Put(TKMMOVEVAL &)
{
    if (!Bound())
        return;
    bool doDefault = true;
    if (OnPutToDatabase)
        OnPutToDatabase(this, doDefault, 1);
    if (doDefault)
        Database()->PutText(DbId, std::to_string(Mapped(value())));
}

void TKScrollBar::ShowValue(const char *valueText)
{
    text_ = QString::fromUtf8(valueText);
    setValue(Mapped(platform::StrToIntDef(text_, 0)));
    // Must follow setValue, whose valueChanged handler writes the position's number, held within
    // the range, into the edit; this puts back the text as reported.
    if (associated_)
        associated_->setText(text_);
}

void TKScrollBar::ShowNotAvailable()
{
    SetColor(clOlive);
    text_ = QStringLiteral("not available");
    setToolTip(text_);
}
