// The Ports page and its port frames over the real database and commands against the
// simulated analyzer.
#include <QGroupBox>

#include "commands/commandnames.h"
#include "commands/pointcommands.h"
#include "config_fixture.h"
#include "controls/Kcombobox.h"
#include "controls/Klabel.h"
#include "controls/Kradiogroup.h"
#include "pages/common/portframe.h"
#include "pages/config/commports.h"
#include "tests/pages/status/post_edits.h"

namespace {

// Checks the serial-port page from end to end: port values are put into the simulated analyzer,
// read through the real command engine into the combo boxes, changed there, posted to the point
// database and written back. The page tests start from four ports set alike. Data and stop bits
// are posted only while this page is the current scan page, which Show or ActivatePage arranges.
// The last test builds bare port frames without the fixture to check their names and starting
// choices.
class CommPortsPage : public configtest::ConfigPageTest {
protected:
    TfraCommPorts *page = nullptr;
    void SetUp() override
    {
        // The base class sets the two page hosts and provides the database that Register sends to
        // the page, so the page is built and registered after it.
        ConfigPageTest::SetUp();
        page = new TfraCommPorts;
        Register(page);
        // The analyzer's ports as shipped: 9600 baud, 8 data bits, no parity, 1 stop bit, RTU.
        for (int port = 1; port <= 4; ++port)
            SetPort(port, 5, 8, 0, 1, 0);
    }
    void TearDown() override
    {
        // Deleted before the base teardown takes the hosts away, so the page never outlives them.
        delete page;
        ConfigPageTest::TearDown();
    }
    // Port p's baud code, data bits, parity, stop bits and envelope (points 301 + 5p on).
    void SetPort(int port, uint32_t baud, uint32_t dataBits, uint32_t parity, uint32_t stopBits, uint32_t envelope)
    {
        const uint32_t values[] = {baud, dataBits, parity, stopBits, envelope};
        // A port's five points lie side by side: port 3 starts at 316, so i = 3 sets its stop bits
        // at 319.
        for (int i = 0; i < 5; ++i)
            SetValue(static_cast<TDbId>(TfraPort::BaudRatePoint(port) + i), values[i]);
    }
};

TEST_F(CommPortsPage, ActivationScansTheShownPortsAndLeavesOnlyTheirLineSettingsEditable)
{
    // The front-panel baud rate shows 57600 whatever point 306 reports, and is never scanned.
    SetValue(306, 2);
    // Read by hand, the point does reach the box, where code 2 shows as 1200. The 57600 expected
    // after activation therefore has to replace another text.
    Find<ReadSinglePointCommand>(cmdname::ReadSinglePoint)->SetPointId(306);
    Run(cmdname::ReadSinglePoint);
    EXPECT_EQ(page->fraPort1->cbBaudRate->currentText(), QStringLiteral("1200"));

    Show(*page);
    // Port 1 gives 307 to 310 without its baud rate 306, port 2 (311 to 315) is left out, ports 3
    // and 4 give all five points, and the stream count 20 comes last.
    EXPECT_EQ(ScanList(), (std::vector<int>{307, 308, 309, 310, 316, 317, 318, 319, 320, 321, 322, 323, 324, 325, 20}));
    EXPECT_EQ(db->GetExpressScan().GetPage(), TfraCommPorts::kScanPage);
    EXPECT_EQ(page->fraPort1->cbBaudRate->currentText(), QStringLiteral("57600"));
    EXPECT_EQ(page->fraPort1->cbBaudRate->count(), 9);
    EXPECT_EQ(page->fraPort3->cbBaudRate->count(), 7);

    for (TfraPort *port : {page->fraPort3, page->fraPort4}) {
        EXPECT_TRUE(port->isEnabled());
        EXPECT_FALSE(port->cbDataBits->isEnabled());
        EXPECT_TRUE(port->cbBaudRate->isEnabled() && port->cbParity->isEnabled() && port->cbStopBits->isEnabled());
        EXPECT_TRUE(port->rgEnvelope->isHidden());
    }
    EXPECT_FALSE(page->fraPort1->isEnabled());
    EXPECT_FALSE(page->fraPort2->isEnabled());
    EXPECT_TRUE(page->gbPort2->isHidden());
    EXPECT_EQ(page->fraPort1->objectName(), QStringLiteral("fraPort1"));
}

TEST_F(CommPortsPage, ReportedValuesShowAsTheirTextsAndEditsWriteNumbersNotItemIndexes)
{
    // Baud code 3 shows as 2400 and parity 2 as Even. The data bits' item for 7 sits at index 2,
    // so number and index can be told apart.
    SetPort(3, 3, 7, 2, 1, 1);
    Show(*page);
    TfraPort *rs485 = page->fraPort3;
    const testsupport::Picture shot = Grab(page, "comm_ports_page.png");
    EXPECT_TRUE(shot.ShowsText(rs485->cbBaudRate, QStringLiteral("2400")));
    EXPECT_TRUE(shot.ShowsText(rs485->cbDataBits, QStringLiteral("7")));
    EXPECT_EQ(rs485->cbDataBits->currentIndex(), 2);
    EXPECT_TRUE(shot.ShowsText(rs485->cbParity, QStringLiteral("Even")));
    EXPECT_TRUE(shot.ShowsText(rs485->cbStopBits, QStringLiteral("1")));
    EXPECT_EQ(rs485->rgEnvelope->ItemIndex(), 1);

    rs485->cbStopBits->setCurrentIndex(1);  // "2"
    rs485->cbParity->setCurrentIndex(1);    // odd
    rs485->cbBaudRate->setCurrentIndex(6);  // 19200
    ASSERT_EQ(PostEdits(page), 0);
    // The post must store the number 7; the item's index would have given 2.
    EXPECT_EQ(db->GetPointText(317), "7");
    server.ClearRequests();
    Run(cmdname::WriteMain);
    // Stop bits item 1 stands for 2, so this check tells number from index, while baud 6 and
    // parity 1 are the same either way. Points 317 and 320 were not edited and keep what was
    // reported.
    EXPECT_EQ(Value(319), 2u);
    EXPECT_EQ(Value(318), 1u);
    EXPECT_EQ(Value(316), 6u);
    EXPECT_EQ(Value(317), 7u);
    EXPECT_EQ(Value(320), 1u);
}

TEST_F(CommPortsPage, AStopBitsValueWithoutItemShowsNothingAndNeitherVetoesNorChangesTheWrite)
{
    SetPort(3, 5, 8, 0, 3, 0);
    Show(*page);
    EXPECT_EQ(page->fraPort3->cbStopBits->currentIndex(), -1);
    // What the analyzer reported is no entry of the user's: the write goes on without it.
    page->fraPort3->cbParity->setCurrentIndex(2);
    EXPECT_EQ(PostEdits(page), 0);
    // The empty selection must not be posted over the reported 3, even though the parity edit in
    // the same frame goes through.
    EXPECT_EQ(db->GetPointText(319), "3");
}

TEST_F(CommPortsPage, DataAndStopBitsArePostedOnlyWhileThePortsPageIsWritten)
{
    SetPort(3, 5, 8, 0, 1, 0);
    Show(*page);
    page->fraPort3->cbDataBits->setCurrentIndex(2);  // 7
    page->fraPort3->cbStopBits->setCurrentIndex(1);  // 2
    // Another page is current: its write must not carry the ports page's edits.
    db->GetExpressScan().Clear();
    db->GetExpressScan().SetPage(2, false, true);
    EXPECT_EQ(PostEdits(page), 0);
    EXPECT_EQ(db->GetPointText(317), "8");
    EXPECT_EQ(db->GetPointText(319), "1");
    // ActivatePage alone, not Show: Show would also read the analyzer, which still holds 8 data
    // bits and 1 stop bit, while the two edits are waiting to be posted.
    page->ActivatePage();
    EXPECT_EQ(PostEdits(page), 0);
    EXPECT_EQ(db->GetPointText(317), "7");
    EXPECT_EQ(db->GetPointText(319), "2");
}

TEST_F(CommPortsPage, StreamCountNamesOneOrTwoStreamsOnly)
{
    Show(*page);
    const QString caption = page->lblStream2->text();
    const struct {
        uint32_t value;
        QStringList shown;
    } cases[] = {
        {0, {QStringLiteral("SINGLE STREAM")}},
        {1, {QStringLiteral("DUAL STREAM")}},
        {2, {}},
        {3, {}},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so for 2 and 3 an empty list means that the read added no text.
        host.streamTexts.clear();
        SetValue(20, c.value);
        Run(cmdname::ExpressRead);
        EXPECT_EQ(host.streamTexts, c.shown) << c.value;
        EXPECT_EQ(page->lblStream2->text(), caption);
    }
}

TEST(PortFrame, FramesCreatedInARowHaveDistinctNamesAndTheDefaultChoices)
{
    // No database is registered here, so the texts are the frame's own defaults: 19200, not the
    // 9600 that the page tests set in the analyzer.
    TfraPort a, b;
    EXPECT_TRUE(a.objectName().startsWith(QStringLiteral("fraPort")));
    EXPECT_NE(a.objectName(), b.objectName());
    EXPECT_EQ(a.cbBaudRate->currentText(), QStringLiteral("19200"));
    EXPECT_EQ(a.cbDataBits->currentText(), QStringLiteral("8"));
    EXPECT_EQ(a.cbParity->currentText(), QStringLiteral("None"));
    EXPECT_EQ(a.cbStopBits->currentText(), QStringLiteral("1"));
}

} // namespace
