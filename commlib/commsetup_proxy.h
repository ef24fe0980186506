#pragma once
// The "Proxy Settings" dialog: the SOCKS server the Ethernet connection goes through.
#include <QDialog>

class QPushButton;
class TKComboBox;
class TKLabeledEdit;

namespace commlib {
struct CommSettings;
}

class TfrmProxy : public QDialog {
    Q_OBJECT
public:
    explicit TfrmProxy(QWidget *parent = nullptr);

    // Shows the proxy settings (the version list's index is the SOCKS version - 1).
    void Fill(const commlib::CommSettings &settings);
    // Stores what the dialog shows; false (nothing stored, the port field reports why)
    // when the port is not a number from 0 to 65535.
    bool Store(commlib::CommSettings &settings);

    TKLabeledEdit *ledAddress = nullptr;
    TKLabeledEdit *ledPort = nullptr;
    TKLabeledEdit *ledUsername = nullptr;
    TKLabeledEdit *ledPW = nullptr;
    TKComboBox *cbSocksVer = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void done(int result) override;
};
