#pragma once
// The data-aware combo box: its value is the chosen item's index in decimal.
#include <QComboBox>

#include "controls/Kcomponentcommon.h"

class PENDRIX_API TKComboBox : public QComboBox, public TKPostingControl {
    Q_OBJECT
public:
    explicit TKComboBox(QWidget *parent = nullptr);

    // With items in the list, nothing chosen is an error.
    bool Required = false;

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }

    // Validates the choice; true when it is in error (the error has been reported).
    virtual bool DoEdits();
    QString Refusal() const override;
    bool Modified() const override { return currentIndex() != remembered_; }

signals:
    // The control was left with a valid choice.
    void exited();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    void Edit(TKMMOVEVAL &message) override;
    void ShowValue(const char *valueText) override;
    void ShowNotAvailable() override;
    std::optional<std::string> ValueToPut() const override;
    void Remember() override { remembered_ = currentIndex(); }
    void Restore() override { setCurrentIndex(remembered_); }
    QStringList ChangeLine() const override;

private:
    int remembered_ = -1;
};
