#pragma once
// The data-aware scroll bar: its position is the point's value (or Max less it, reversed),
// mirrored into an associated edit.
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKScrollBar : public QScrollBar, public TKDataControl {
    Q_OBJECT
public:
    explicit TKScrollBar(QWidget *parent = nullptr);

    bool ReverseAssociatedPosition = false;
    TPutToDatabaseEvent OnPutToDatabase;

    // The edit whose text shows the value; not owned.
    void SetAssociatedControl(QLineEdit *edit) { associated_ = edit; }
    QLineEdit *AssociatedControl() const { return associated_; }
    // The last value text reported (or "not available").
    QString Text() const { return text_; }

protected:
    void focusInEvent(QFocusEvent *event) override;

    void Put(TKMMOVEVAL &message) override;
    void ShowValue(const char *valueText) override;
    void ShowNotAvailable() override;

private:
    // The value for a position and the position for a value (the same mapping both ways).
    int Mapped(int n) const { return ReverseAssociatedPosition ? maximum() - n : n; }
    QPointer<QLineEdit> associated_;
    QString text_;
};
