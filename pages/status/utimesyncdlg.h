#pragma once
// The modal dialog "Set Analyzer Date & Time": the user picks the PC's current time or a
// date and time entered by hand, and sees the analyzer time token of the choice. The
// caller reads Token after the dialog ended with OK and hands it to "SyncClock".
#include <QDialog>
#include <cstdint>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimeEdit;

class TTimeSyncDlg : public QDialog {
    Q_OBJECT
public:
    explicit TTimeSyncDlg(QWidget *owner = nullptr);

    // The token of the date and time chosen last.
    uint32_t Token = 0;

    QGroupBox *rgSyncOption;
    QRadioButton *rbCurrentTime, *rbManualTime;
    QDateEdit *dtDate;
    QTimeEdit *dtTime;
    QLabel *labToken;
    QPushButton *btnOk, *btnCancel;
    QCheckBox *ckDaylightSavings;

    void FormShow();
    void rgSyncOptionClick();
    void dtDateChange();
    void dtTimeChange();
    void btnOkClick();
    void btnCancelClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The token of the two pickers: the date plus the time picker's time of day only.
    uint32_t PickedToken() const;
    void ShowToken();
};
