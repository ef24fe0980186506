#pragma once
// A point database connected through the real request codec and Lintrel over loopback TCP
// to a simulated analyzer at station address 7.
#include <gtest/gtest.h>

#include <memory>

#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"
#include "livelink.h"
#include "platform/dialogs.h"
#include "requests_model.h"
#include "simanalyzer.h"

struct LiveDatabaseFixture : ::testing::Test {
    sim::SimAnalyzer server;
    sim::AnalyzerModel &analyzer = sim::Model(server);
    std::unique_ptr<Communications> comm;
    DataBase *db = nullptr;

    void SetUp() override
    {
        platform::SetDialogs(std::make_unique<platform::ScriptedDialogService>());
        server.SetAddress(7);
        QString why;
        comm = sim::ConnectBinding(server.ListenTcp(), 7, &why);
        ASSERT_TRUE(comm) << why.toStdString();
        CommDBPointFacade::Install(std::make_unique<CommDBPointFacade>(comm.get()));
        db = DataBase::Instance();
    }
    void TearDown() override
    {
        DataBase::Shutdown();
        CommDBPointFacade::Release();
        comm.reset();
        platform::SetDialogs(nullptr);
    }
};
