#pragma once
// The small windows of the shell: the splash window of start-up, the About box, the
// date-range and Y-scale dialogs of the archive and event pages, the kind of a new Modbus
// map, and the column chooser of the log CSV export.
#include <QDialog>
#include <QTimer>
#include <vector>

#include "commands/logdb.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TKLabeledEdit;
class KAdvColumnGrid;

class TfrmSplash : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSplash(QWidget *parent = nullptr);
    QLabel *Image1;
    QLabel *Label1;
    QProgressBar *ProgressBar1;
    QTimer Timer1;  // never started

    // Sizes the picture to the client area.
    void FormCreate();
};

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget *parent = nullptr);
    QLabel *Image1;
    QLabel *lblProduct;
    QLabel *lblRelease;
};

class TfrmDateRangeDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDateRangeDlg(QWidget *parent = nullptr);
    QDateEdit *DateTime1;  // from
    QDateEdit *DateTime2;  // to
    QPushButton *BitBtn1;
    QPushButton *btnCancel;
};

class TfrmScaleDlg : public QDialog {
    Q_OBJECT
public:
    explicit TfrmScaleDlg(QWidget *parent = nullptr);
    TKLabeledEdit *ledMinY;
    TKLabeledEdit *ledMaxY;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    // OK closes the dialog only when both edits hold valid numbers.
    void btnOKClick();

protected:
    void showEvent(QShowEvent *event) override;
};

class TNewModbusDlg : public QDialog {
    Q_OBJECT
public:
    explicit TNewModbusDlg(QWidget *parent = nullptr);
    QGroupBox *rgMBType;  // "Enron", "Modicon 16", "Modicon with Floating Point"
    std::vector<QRadioButton *> Items;
    QPushButton *btnOK;
    QPushButton *btnCancel;

    int ItemIndex() const;
    void SetItemIndex(int index);
};

// "CSV File Configuration": one row per logged point with a tick for "Enable Output to CSV
// File". The log database's CSV export fills the list, shows the form and reads the ticks.
class TfmCSVConfig : public QDialog, public ICsvColumnChooser {
    Q_OBJECT
public:
    explicit TfmCSVConfig(QWidget *parent = nullptr);
    KAdvColumnGrid *AdvColGridCSVConfig;
    QPushButton *SaveExit;
    std::vector<Config_item> Items;

    // Rebuilds the grid's rows from Items.
    void FormShow();
    // Items take the ticks of the grid's rows; the form closes with OK.
    void SaveExitClick();
    // Shows rows modally; true (and the ticks in rows) after "Save && Exit".
    bool Choose(std::vector<Config_item> &rows) override;

protected:
    void showEvent(QShowEvent *event) override;
};

// The auto-created forms: each is created on first use and lives until
// CleanupSmallForms, which deletes them all.
TfrmSplash *frmSplash();
TAboutForm *AboutForm();
TfrmDateRangeDlg *frmDateRangeDlg();
TfrmScaleDlg *frmScaleDlg();
TNewModbusDlg *NewModbusDlg();
TfmCSVConfig *fmCSVConfig();
// Deletes the splash window alone (the program does so once start-up is over).
void FreeSplash();
void CleanupSmallForms();
