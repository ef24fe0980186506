#pragma once
// Shared set-up of the page tests: scripted dialogs, a page host that records the stream
// display, and the real point database talking through the real Lintrel over loopback TCP
// to the simulated analyzer. Points are set on the analyzer by id and reach the page the
// way the poll brings them: a read of the current page's scan list.
#include <QWidget>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

#include "controls/Kcomponentcommon.h"
#include "database/commdbpointfacade.h"
#include "database/database.h"
#include "database/rosetta.h"
#include "livelink.h"
#include "pages/common/pagehelpers.h"
#include "platform/convert.h"
#include "platform/dialogs.h"
#include "platform/messages.h"
#include "platform/timetoken.h"
#include "requests_model.h"
#include "simanalyzer.h"

class RecordingHost : public PageHost {
public:
    void SetStreamDisplay(const QString &text) override { streamDisplay = text; }
    platform::TDateTime TimestampTokenToDate(uint32_t token) override { return platform::TimeTokenToDateTime(token); }
    uint32_t DateToTimestampToken(platform::TDateTime value) override { return platform::DateTimeToTimeToken(value); }
    QString streamDisplay;
};

class LivePageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto scripted = std::make_unique<platform::ScriptedDialogService>();
        dialogs = scripted.get();
        platform::SetDialogs(std::move(scripted));
        pagehost::SetHost(&host);
        server.SetAddress(7);
        QString why;
        comm = sim::ConnectBinding(server.ListenTcp(), 7, &why);
        ASSERT_TRUE(comm) << why.toStdString();
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(comm.get()));
        db = DataBase::Instance();
        // The id-to-index map of the analyzer's catalogue, as a logon builds it.
        RosettaManager::Instance()->Rebuild(std::to_string(sim::AnalyzerModel::kCatalogueVersion));
    }
    void TearDown() override
    {
        DataBase::Shutdown();
        CommDBPointFacade::Release();
        comm.reset();
        pagehost::SetHost(nullptr);
        platform::SetDialogs(nullptr);
    }

    // The main window's register broadcast.
    void Register(QWidget *page)
    {
        TKMDATABASE message = RegisterDatabaseMessage(db);
        platform::Broadcast(page, message);
    }
    // Sets a point's value on the analyzer from its value text, by the point's type.
    void Set(TDbId id, const std::string &text)
    {
        DatabasePoint *p = db->FindPoint(id);
        ASSERT_TRUE(p) << "no point " << id;
        const uint16_t index = p->GetIndex();
        if (analyzer.IsText(index)) {
            analyzer.SetText(index, text);
        } else if (db->GetPointType(id) == 0) {
            // Read the same in every locale (std::stof would follow LC_NUMERIC).
            const float f = static_cast<float>(platform::StrToFloat(QString::fromStdString(text)));
            uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof bits);
            analyzer.SetValue(index, bits);
        } else if (text == "True" || text == "False") {
            analyzer.SetValue(index, text == "True" ? 1 : 0);
        } else {
            analyzer.SetValue(index, static_cast<uint32_t>(std::stoll(text)));
        }
    }
    // The poll: reads the current page's active scan list, notifying the controls.
    void Poll(bool fast = true) { db->ScanPage(fast); }
    // The ids the poll reads, and the ids of the primary list.
    std::vector<TDbId> Active() const
    {
        std::vector<TDbId> ids;
        const ExpressScan &scan = db->GetExpressScan();
        for (int i = 0; i < scan.ActiveCount(); ++i)
            ids.push_back(static_cast<TDbId>(scan.ActiveAt(i)));
        return ids;
    }
    std::vector<TDbId> Primary() const
    {
        std::vector<TDbId> ids;
        const ExpressScan &scan = db->GetExpressScan();
        for (int i = 0; i < scan.PrimaryCount(); ++i)
            ids.push_back(static_cast<TDbId>(scan.PrimaryAt(i)));
        return ids;
    }

    platform::ScriptedDialogService *dialogs = nullptr;
    RecordingHost host;
    sim::SimAnalyzer server;
    sim::AnalyzerModel &analyzer = sim::Model(server);
    std::unique_ptr<Communications> comm;
    DataBase *db = nullptr;
};
