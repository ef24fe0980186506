/*
 * Builds the proxy dialog, moves proxy settings into its fields and back, and holds it open while
 * the port is not acceptable. Fill loads the fields from a CommSettings, and Store checks the port
 * and writes them back. Pressing OK writes nothing by itself, so the caller has to call Store. The
 * order of the version list and the port limit are shared by the constructor, Fill and Store.
 */
#include "commlib/commsetup_proxy.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "commlib/commsettings.h"
#include "controls/Kcombobox.h"
#include "controls/Klabelededit.h"

namespace {

// Used both as the port field's upper range and in Store's own check, so the two cannot drift
// apart.
constexpr int kPortMax = 65535;

TKLabeledEdit *AddEdit(QFormLayout *form, QWidget *parent, const char *name, const QString &caption)
{
    auto *edit = new TKLabeledEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setAccessibleName(caption);
    edit->EditLabel()->setText(caption);
    form->addRow(edit->EditLabel(), edit);
    return edit;
}

} // namespace

TfrmProxy::TfrmProxy(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProxy"));
    setWindowTitle(QStringLiteral("Proxy Settings"));
    setAccessibleName(windowTitle());
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    ledAddress = AddEdit(form, this, "ledAddress", QStringLiteral("Address"));
    ledPort = AddEdit(form, this, "ledPort", QStringLiteral("Port"));
    ledPort->SetDataType(dtPosInt);
    ledPort->RangeLow = 0;
    ledPort->RangeHigh = kPortMax;
    ledPort->SetRangeEdit(true);
    ledUsername = AddEdit(form, this, "ledUsername", QStringLiteral("Username"));
    ledPW = AddEdit(form, this, "ledPW", QStringLiteral("Password"));
    ledPW->setEchoMode(QLineEdit::Password);

    cbSocksVer = new TKComboBox(this);
    cbSocksVer->setObjectName(QStringLiteral("cbSocksVer"));
    cbSocksVer->setAccessibleName(QStringLiteral("Socks Version"));
    // The order is fixed by the stored value: index + 1 is the socksVersion, so Socks5 at index 2
    // is stored as 3. Fill, Store and the SocksVersion enum depend on it.
    cbSocksVer->addItems({QStringLiteral("Socks4"), QStringLiteral("Socks4a"), QStringLiteral("Socks5")});
    cbSocksVer->setCurrentIndex(0);
    auto *versionLabel = new QLabel(QStringLiteral("Socks Version"), this);
    versionLabel->setBuddy(cbSocksVer);
    form->addRow(versionLabel, cbSocksVer);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setAccessibleName(QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAccessibleName(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TfrmProxy::Fill(const commlib::CommSettings &settings)
{
    ledAddress->setText(settings.proxyAddress);
    ledPort->setText(QString::number(settings.proxyPort));
    ledUsername->setText(settings.proxyUsername);
    ledPW->setText(settings.proxyPassword);
    // Version 0 (none) shows the first item, as the dialog always has.
    const int index = settings.socksVersion - 1;
    cbSocksVer->setCurrentIndex(index >= 0 && index < cbSocksVer->count() ? index : 0);
}

bool TfrmProxy::Store(commlib::CommSettings &settings)
{
    // An empty port is accepted and stored as 0, which ConnectTcp refuses once a proxy is in use.
    // " 1080 " gives 1080, while "70000" fails the range test.
    const QString portText = ledPort->text().trimmed();
    bool ok = portText.isEmpty();
    const int port = ok ? 0 : portText.toInt(&ok);
    if (!ok || port < 0 || port > kPortMax || ledPort->DoEdits())
        return false;
    // Nothing is written before the port has passed, so a false return leaves settings as they
    // were. Name and password are kept untrimmed, since a space may belong to them.
    settings.proxyAddress = ledAddress->text().trimmed();
    settings.proxyPort = port;
    settings.proxyUsername = ledUsername->text();
    settings.proxyPassword = ledPW->text();
    // Writes 1 to 3, even if Fill was given 0. Turning the proxy off is the job of useProxy, which
    // ProxyOf tests first.
    settings.socksVersion = cbSocksVer->currentIndex() + 1;
    return true;
}

// Both accept() and reject() end here. Only an accepted result is checked, so Cancel still closes
// the dialog with a bad port in the field.
void TfrmProxy::done(int result)
{
    // OK with a port that is no port keeps the dialog open; the field says why.
    if (result == QDialog::Accepted && ledPort->DoEdits())
        return;
    QDialog::done(result);
}
