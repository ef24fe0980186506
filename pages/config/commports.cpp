/*
 * Builds the serial-port page from four port frames, one of them unbound and hidden, and sets what
 * is scanned while the page is current. The constructor makes and lays out the frames and gives
 * the front-panel port its own baud-rate list; ActivatePage then replaces the scan list and locks
 * the controls that may not be edited. The stream-count point is in that list too, so the hidden
 * label's handler can pass its value to the shared display.
 */
#include "pages/config/commports.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

#include "controls/Kcombobox.h"
#include "controls/Klabel.h"
#include "database/database.h"
#include "pages/common/pagehelpers.h"
#include "pages/common/portframe.h"
#include "pages/config/configpage.h"

using namespace configpage;

namespace {

// A port frame in its own bold group box, bound to the points of its port.
TfraPort *PortBox(QWidget *page, QGroupBox *&box, const QString &caption, int port, bool bind)
{
    // The box goes back through the reference so the caller can place it in the grid; page owns
    // it, and it owns the frame.
    box = new QGroupBox(caption, page);
    box->setObjectName(QStringLiteral("gbPort%1").arg(port));
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    auto *frame = new TfraPort(box);
    frame->setObjectName(QStringLiteral("fraPort%1").arg(port));
    frame->setAccessibleName(caption);
    QFont plain = frame->font();  // the frame's own captions are not bold
    plain.setBold(false);
    frame->setFont(plain);
    frame->BindPort(port, bind);
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(frame);
    return frame;
}

} // namespace

TfraCommPorts::TfraCommPorts(QWidget *owner) : QFrame(owner)
{
    setObjectName(QStringLiteral("fraCommPorts"));
    setAccessibleName(QStringLiteral("Ports"));

    QGroupBox *gbPort1 = nullptr, *gbPort3 = nullptr, *gbPort4 = nullptr;
    fraPort1 = PortBox(this, gbPort1, QStringLiteral("Front Panel Serial Port (RS-232)"), 1, true);
    fraPort3 = PortBox(this, gbPort3, QStringLiteral("ISO 485 Port (RS-485)"), 3, true);
    fraPort4 = PortBox(this, gbPort4, QStringLiteral("MODEM Port(RS-232)"), 4, true);
    fraPort2 = PortBox(this, gbPort2, QStringLiteral("Serial Port 2 (RS-232)"), 2, false);
    gbPort2->setEnabled(false);
    gbPort2->hide();

    TKComboBox *frontBaud = fraPort1->cbBaudRate;
    // The frame's own items are replaced by these nine rates, so item 8 is 57600; adding or
    // reordering rates means changing kFrontPanelBaudItem too.
    frontBaud->clear();
    frontBaud->addItems({QStringLiteral("300"), QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
                         QStringLiteral("4800"), QStringLiteral("9600"), QStringLiteral("19200"),
                         QStringLiteral("38400"), QStringLiteral("57600")});
    frontBaud->setMaxVisibleItems(frontBaud->count());
    frontBaud->setCurrentIndex(kFrontPanelBaudItem);

    lblStream2 = Named(Bind(new TKLabel(this), DataBase::kStreamsId), "lblStream2", QStringLiteral("Stream count"));
    lblStream2->hide();
    lblStream2->OnDBPointValueChanged = [this](QObject *, const char *value, bool &doDefault) {
        lblStream2DBPointValueChanged(value, doDefault);
    };

    auto *grid = new QGridLayout(this);
    grid->addWidget(gbPort1, 0, 0);
    grid->addWidget(gbPort3, 0, 1);
    grid->addWidget(gbPort4, 1, 0);
    grid->addWidget(gbPort2, 1, 1);
    // The empty third row and column take the spare space, which keeps the boxes together at the
    // upper left.
    grid->setRowStretch(2, 1);
    grid->setColumnStretch(2, 1);
}

void TfraCommPorts::ActivatePage()
{
    // The front-panel port's baud rate is fixed and not read; port 2 is not read.
    SetScanList({307, 308, 309, 310, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, DataBase::kStreamsId},
                kScanPage);
    fraPort1->cbBaudRate->setCurrentIndex(kFrontPanelBaudItem);
    // Ports 3 and 4 lose just their data bits; disabling frames 1 and 2 locks every control inside
    // them.
    fraPort3->cbDataBits->setEnabled(false);
    fraPort4->cbDataBits->setEnabled(false);
    fraPort1->setEnabled(false);
    fraPort2->setEnabled(false);
}

// The hidden label keeps its caption; the main window's display names one or two streams.
void TfraCommPorts::lblStream2DBPointValueChanged(const char *value, bool &doDefault)
{
    pagehost::ShowOneOrTwoStreams(value, doDefault);
}
