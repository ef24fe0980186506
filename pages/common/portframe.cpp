#include "pages/common/portframe.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <ctime>

#include "controls/Kcombobox.h"
#include "controls/Kradiogroup.h"
#include "database/database.h"

namespace {

// "fraPort" and the processor clock, as the instance is named until its owner renames it.
// The clock advances coarsely, so a name equal to or below the last one given takes the
// next number instead: frames created in a row never share a name.
QString NextInstanceName()
{
    static long long last = -1;
    long long stamp = static_cast<long long>(std::clock());
    if (stamp <= last)
        stamp = last + 1;
    last = stamp;
    return QStringLiteral("fraPort") + QString::number(stamp);
}

void SetBold(QWidget *widget, bool bold)
{
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

} // namespace

TfraPort::TfraPort(QWidget *owner) : QFrame(owner)
{
    setAccessibleName(QStringLiteral("Port"));

    gbPortSetup = new QGroupBox(QStringLiteral("Port Setup"), this);
    gbPortSetup->setObjectName(QStringLiteral("gbPortSetup"));
    SetBold(gbPortSetup, true);
    auto *grid = new QGridLayout(gbPortSetup);

    struct Row {
        TKComboBox *&combo;
        const char *name;
        const char *caption;
        QStringList items;
    };
    const Row rows[] = {
        {cbBaudRate, "cbBaudRate", "Baud Rate",
         {QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
          QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200")}},
        {cbDataBits, "cbDataBits", "Data Bits",
         {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")}},
        {cbParity, "cbParity", "Parity", {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")}},
        {cbStopBits, "cbStopBits", "Stop Bits", {QStringLiteral("1"), QStringLiteral("2")}},
    };
    int r = 0;
    for (const Row &row : rows) {
        row.combo = new TKComboBox(gbPortSetup);
        row.combo->setObjectName(QString::fromLatin1(row.name));
        row.combo->setAccessibleName(QString::fromLatin1(row.caption));
        row.combo->addItems(row.items);
        row.combo->Required = true;
        auto *label = new QLabel(QString::fromLatin1(row.caption), gbPortSetup);
        label->setBuddy(row.combo);
        grid->addWidget(label, r, 0);
        grid->addWidget(row.combo, r, 1);
        ++r;
    }
    cbBaudRate->setMaxVisibleItems(cbBaudRate->count());

    rgEnvelope = new TKRadioGroup(gbPortSetup);
    rgEnvelope->setObjectName(QStringLiteral("rgEnvelope"));
    rgEnvelope->setAccessibleName(QStringLiteral("Envelope"));
    rgEnvelope->setTitle(QStringLiteral("Envelope"));
    SetBold(rgEnvelope, true);
    rgEnvelope->SetColumns(2);
    rgEnvelope->SetItems({QStringLiteral("RTU"), QStringLiteral("ASCII")});
    rgEnvelope->hide();  // no owner shows it; it stays bound and posts its point
    grid->addWidget(rgEnvelope, r, 0, 1, 2);

    for (TKComboBox *combo : {cbDataBits, cbStopBits}) {
        combo->OnDBPointValueChanged = [this, combo](QObject *, const char *value, bool &doDefault) {
            cbOverrideDBPointValueChanged(combo, value, doDefault);
        };
        combo->OnPutToDatabase = [this, combo](QObject *, bool &doDefault, char) {
            cbOverridePutToDatabase(combo, doDefault);
        };
    }

    // Only the captions of the groups are bold.
    for (QWidget *child : gbPortSetup->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (!qobject_cast<QGroupBox *>(child))
            SetBold(child, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gbPortSetup);

    setObjectName(NextInstanceName());
    cbBaudRate->setCurrentIndex(6);
    cbDataBits->setCurrentIndex(3);
    cbParity->setCurrentIndex(0);
    cbStopBits->setCurrentIndex(0);
}

void TfraPort::BindPort(int port, bool useDatabase)
{
    const TDbId first = BaudRatePoint(port);
    TKDataControl *controls[] = {cbBaudRate, cbDataBits, cbParity, cbStopBits, rgEnvelope};
    for (int i = 0; i < 5; ++i) {
        controls[i]->DbId = static_cast<TDbId>(first + i);
        controls[i]->UseDatabase = useDatabase;
    }
}

void TfraPort::cbOverrideDBPointValueChanged(TKComboBox *combo, const char *value, bool &doDefault)
{
    doDefault = false;
    combo->setCurrentIndex(combo->findText(QString::fromUtf8(value ? value : ""), Qt::MatchExactly));
}

void TfraPort::cbOverridePutToDatabase(TKComboBox *combo, bool &doDefault)
{
    doDefault = false;
    if (combo->currentIndex() < 0)
        return;  // nothing chosen: the required check has refused the write already
    // Posted like every other control's value: only while the owner page is the one written.
    if (IDatabaseGlue *database = combo->Database())
        database->PutText(combo->DbId, combo->currentText().toStdString());
}
