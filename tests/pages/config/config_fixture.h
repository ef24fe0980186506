#pragma once
// The configuration pages on the real point database and command engine, talking through
// the real Lintrel to the simulated analyzer over loopback TCP. The main window is a
// recorder of the stream display and a switch for the connected state.
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QWidget>
#include <vector>

#include "controls/Kcomponentcommon.h"
#include "pages/common/pagehelpers.h"
#include "pages/config/configpage.h"
#include "platform/messages.h"
#include "tests/commands/live_commands.h"
#include "tests/support/grab.h"

namespace configtest {

class RecordingHost : public ConfigPageHost, public PageHost {
public:
    QStringList streamTexts;
    bool connected = true;
    void SetStreamDisplay(const QString &text) override { streamTexts << text; }
    bool Connected() const override { return connected; }
    platform::TDateTime TimestampTokenToDate(uint32_t) override { return 0; }
    uint32_t DateToTimestampToken(platform::TDateTime) override { return 0; }
};

class ConfigPageTest : public livecmd::LiveCommands {
protected:
    RecordingHost host;

    void SetUp() override
    {
        livecmd::LiveCommands::SetUp();
        configpage::SetHost(&host);
        pagehost::SetHost(&host);
    }
    void TearDown() override
    {
        configpage::SetHost(nullptr);
        pagehost::SetHost(nullptr);
        livecmd::LiveCommands::TearDown();
    }
    // The main window's register broadcast.
    void Register(QWidget *page)
    {
        TKMDATABASE message = RegisterDatabaseMessage(db);
        platform::Broadcast(page, message);
    }
    // The tab's show handler while connected: activation, then the page read.
    template <class Page>
    void Show(Page &page)
    {
        page.ActivatePage();
        Run("ExpressRead");
    }
    std::vector<int> ScanList() const
    {
        std::vector<int> ids;
        const ExpressScan &scan = db->GetExpressScan();
        for (int i = 0; i < scan.PrimaryCount(); ++i)
            ids.push_back(scan.PrimaryAt(i));
        return ids;
    }
    // Analyzer indexes of the single-point writes it received, in order.
    std::vector<int> Writes() const
    {
        std::vector<int> indexes;
        for (const sim::RecordedRequest &r : server.Requests())
            if (r.block.size() >= 4 && (uint8_t(r.block[1]) == 0x04 || uint8_t(r.block[1]) == 0x06))
                indexes.push_back(uint8_t(r.block[2]) | (uint8_t(r.block[3]) << 8));
        return indexes;
    }
    // The same expected for points.
    std::vector<int> Indexes(std::initializer_list<TDbId> ids)
    {
        std::vector<int> out;
        for (TDbId id : ids)
            out.push_back(IndexOf(id));
        return out;
    }
    uint32_t Value(TDbId id) { return analyzer.Value(IndexOf(id)); }
    void SetValue(TDbId id, uint32_t value) { analyzer.SetValue(IndexOf(id), value); }
    QStringList Warnings() const
    {
        QStringList out;
        for (const auto &r : dialogs->Records())
            if (r.type == platform::MsgDlgType::Warning)
                out << r.text;
        return out;
    }
    // The page at the size it asks for, as the user sees it (saved for a person to look at).
    static testsupport::Picture Grab(QWidget *page, const char *name)
    {
        page->resize(page->sizeHint());
        testsupport::Picture shot(page, QLatin1String(name));
        EXPECT_TRUE(shot.Saved()) << name;
        return shot;
    }
    // The middle of a check box's square: the base colour while the box takes clicks, grey
    // while it is locked.
    static QPoint BoxMiddle(const QWidget *box)
    {
        QStyleOptionButton option;
        option.initFrom(box);
        return box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box).center();
    }
};

} // namespace configtest
