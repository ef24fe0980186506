// The link as the user meets it in the main window: the words of a link failure, the
// notice when the system is about to suspend, and a logon over a modem.
#include "pages/status/statuspages.h"
#include "support/mainwindow_fixture.h"

namespace {

class LinkInMainWindow : public testsupport::LiveMainWindow {};

TEST_F(LinkInMainWindow, AFailureOnAnEthernetLinkNamesTheAddressNotAComPort)
{
    InstallStatusPages();
    Build();
    Logon();
    const quint16 port = analyzer.ListenTcp();
    analyzer.Close();  // the analyzer goes away: the next read finds no connection
    const size_t before = dialogs->Records().size();
    ClickTab(page::Status);
    ASSERT_GT(dialogs->Records().size(), before);
    const QString text = dialogs->Records().back().text;
    EXPECT_FALSE(text.contains(QStringLiteral("Com port"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("127.0.0.1, port %1").arg(port))) << text.toStdString();
}

} // namespace
