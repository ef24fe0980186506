#pragma once
// The data-aware radio button: checked when the value text equals TrueValue; at KM_PUT a
// checked button writes its TrueValue (of the buttons bound to one point, the checked one).
#include <QRadioButton>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKRadioButton : public QRadioButton, public TKPostingControl {
    Q_OBJECT
public:
    explicit TKRadioButton(QWidget *parent = nullptr);

    QString TrueValue = QStringLiteral("True");

    // Also unchecks a button of an exclusive set (which Qt otherwise refuses).
    void SetChecked(bool checked);
    bool Modified() const override { return isChecked() != remembered_; }

signals:
    // The button became checked, by the user or by code (also by a reported value).
    void Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;

    void ShowValue(const char *valueText) override;
    void ShowNotAvailable() override { SetColor(clOlive); }
    std::optional<std::string> ValueToPut() const override;
    bool GetShowsLime() const override { return false; }
    void Remember() override { remembered_ = isChecked(); }
    void Restore() override { SetChecked(remembered_); }
    QStringList ChangeLine() const override;

private:
    bool remembered_ = false;
};
