#pragma once
// The Streams page in the real main window, logged on to the simulated analyzer through the
// real Lintrel, driven with key presses and mouse clicks. A stand-in page sits on the
// Global tab, so that the Streams tab is shown only when the test clicks it.
#include <QAction>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "commands/activeobjectengine.h"
#include "commands/polling.h"
#include "controls/Kstatusbar.h"
#include "database/catalogue.h"
#include "database/database.h"
#include "livelink.h"
#include "pages/config/analyzerstreams.h"
#include "pages/config/configpage.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "shell/framereg.h"
#include "simanalyzer.h"
#include "support/mainwindow_fixture.h"
#include "support/toolbar.h"

namespace streamstest {

// The tab before Streams: a page that scans the stream count only.
class OtherPage : public QWidget, public ShellPage {
public:
    using QWidget::QWidget;
    void ActivatePage() override
    {
        ExpressScan &scan = DataBase::Instance()->GetExpressScan();
        scan.Clear();
        scan.AddPoint(DataBase::kStreamsId);
        scan.SetPage(0, false, true);
    }
};

// The connected state as the main window's logon button shows it.
class WindowHost : public ConfigPageHost {
public:
    TFormMain *window = nullptr;
    bool Connected() const override { return window && !window->Action(QStringLiteral("tbtnLogon"))->isEnabled(); }
};

inline QWidget *CreateStreams(QWidget *owner) { return new TfraAnalyzerStreams(owner); }
inline QWidget *CreateOther(QWidget *owner) { return new OtherPage(owner); }

// A mouse click on a tab of a tab control.
inline void ClickTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
}

// Replaces an edit's text with typed keys.
inline void Type(QLineEdit *edit, const QString &text)
{
    QTest::keyClick(edit, Qt::Key_End);
    for (int i = edit->text().size(); i > 0; --i)
        QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}

class StreamsInMainWindow : public testsupport::LiveMainWindow {
protected:
    WindowHost host;

    void SetUp() override
    {
        SetPageFactory(page::Global, &CreateOther);
        SetPageFactory(page::Streams, &CreateStreams);
        configpage::SetHost(&host);
        // A plausible analyzer: the tape saturation cutoffs inside their range.
        for (int stream = 0; stream < streams::kStreams; ++stream)
            for (int set = 0; set < streams::kSets; ++set)
                SetFloat(streams::SetPoint(streams::KFactor, set, stream), 500.0f);
    }
    void TearDown() override
    {
        window.reset();
        configpage::SetHost(nullptr);
        LiveMainWindow::TearDown();
    }

    // Builds the main window and logs on in update or read-only mode.
    void LogOn(bool update = true)
    {
        Build();
        host.window = window.get();
        prompts->mode = update ? AccessPrompts::Mode::Other : AccessPrompts::Mode::ReadOnly;
        ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
        ClickAction("tbtnLogon");
        ASSERT_TRUE(host.Connected());
    }

    // The page tests' own tab click and typing (the window fixture's Type selects all instead).
    static void ClickTab(QTabWidget *tabs, int index) { streamstest::ClickTab(tabs, index); }
    static void Type(QLineEdit *edit, const QString &text) { streamstest::Type(edit, text); }

    TfraAnalyzerStreams *Page() const
    {
        return dynamic_cast<TfraAnalyzerStreams *>(FrameRegistry::Instance()->Frame(page::Streams));
    }
    TfraAnaSetDefn *Set(int stream, int set) const { return Page()->Stream(stream)->Set(set); }
    template <class T>
    T *Control(int stream, int set, streams::Field field) const
    {
        return dynamic_cast<T *>(Set(stream, set)->Control(field));
    }

    // Shows the Streams tab (the show handler activates the page and reads it).
    void ShowStreams() { ClickTab(window->PageControl(), window->PageControl()->indexOf(FrameRegistry::Instance()->Sheet(page::Streams))); }
    void ShowOther() { ClickTab(window->PageControl(), window->PageControl()->indexOf(FrameRegistry::Instance()->Sheet(page::Global))); }
    // A click on a toolbar button of the main window.
    void ClickAction(const char *name)
    {
        QAction *action = window->Action(QString::fromLatin1(name));
        ASSERT_TRUE(action);
        if (!testsupport::ClickToolbarButton(*window, action))
            ADD_FAILURE() << name << " is on no toolbar";
    }
    void Write() { ClickAction("tbtnWrite"); }
    void Poll() { ClickAction("tbtnPoll"); }

    // Single-point writes the analyzer received, as point ids.
    std::vector<int> WrittenIndexes() const
    {
        std::vector<int> out;
        for (const sim::RecordedRequest &r : analyzer.Requests())
            if (r.block.size() >= 4 && (uint8_t(r.block[1]) == 0x04 || uint8_t(r.block[1]) == 0x06))
                out.push_back(uint8_t(r.block[2]) | (uint8_t(r.block[3]) << 8));
        return out;
    }
    QString StatusText() const { return window->StatusLine()->PanelText(0); }
};

} // namespace streamstest
