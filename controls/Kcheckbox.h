#pragma once
// The data-aware check boxes. Without a watched bit a box is checked when the value text
// equals TrueValue and writes TrueValue or "False"; with a watched bit it shows that bit of
// the value and writes the single bit (checked) or its complement (unchecked), so several
// boxes can share one bit-set point. TKCheckBox covers bits 0 to 15 of a 16-bit mask,
// TKCheckBox32 (Kcheckbox32.h) bits 0 to 31 of a 32-bit mask.
#include <QCheckBox>

#include "controls/Kcomponentcommon.h"

// What both check boxes share; maskBits is 16 or 32.
class PENDRIX_API KBitCheckBox : public QCheckBox, public TKPostingControl {
    Q_OBJECT
public:
    QString TrueValue = QStringLiteral("True");
    TBitNum WatchBitNumber = bnNone;

    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    bool Modified() const override { return isChecked() != remembered_; }

signals:
    // The checked state changed, by the user or by code (also by a reported value).
    void Click();

protected:
    KBitCheckBox(QWidget *parent, int maskBits);

    void keyPressEvent(QKeyEvent *event) override;

    void ShowValue(const char *valueText) override;
    void ShowNotAvailable() override { SetColor(clOlive); }
    std::optional<std::string> ValueToPut() const override;
    bool GetShowsLime() const override { return false; }
    void Remember() override { remembered_ = isChecked(); }
    void Restore() override { setChecked(remembered_); }
    QStringList ChangeLine() const override;

private:
    int maskBits_;
    bool remembered_ = false;
};

class PENDRIX_API TKCheckBox : public KBitCheckBox {
    Q_OBJECT
public:
    explicit TKCheckBox(QWidget *parent = nullptr) : KBitCheckBox(parent, 16) {}
};
