#pragma once
// The program as a user meets it: the main window with every page folder installed as the
// program entry installs them, logged on in update mode through the real Lintrel to a
// simulated analyzer that starts as a configured, running instrument.
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

#include "commands/polling.h"
#include "controls/Kcomponentcommon.h"
#include "controls/Kstatusbar.h"
#include "database/database.h"
#include "livelink.h"
#include "logs/archiveviewer.h"
#include "logs/logfrm.h"
#include "logs/logpages.h"
#include "pages/config/configpages.h"
#include "pages/config/modbuspage.h"
#include "pages/status/factory.h"
#include "pages/status/maintenancepages.h"
#include "pages/status/sequencingpages.h"
#include "pages/status/statuspages.h"
#include "plausible.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "requests_model.h"
#include "shell/formmain.h"
#include "shell/framereg.h"
#include "simanalyzer.h"
#include "support/clicktab.h"
#include "support/quickcommands.h"
#include "support/mainwindow_fixture.h"

namespace programtest {

class ProgramTest : public testsupport::LiveMainWindow {
protected:
    void SetUp() override
    {
        InstallConfigPages();
        InstallLogPages();
        InstallArchivePage();
        InstallModbusPage();
        InstallSequencingPages();
        InstallStatusPages();
        InstallMaintenancePage();
        InstallFactoryPage();
        sim::ApplyPlausibleState(model, QDateTime(QDate(2026, 12, 17), QTime(9, 30)));
        Build();
        prompts->factoryCode = QStringLiteral("master-pw");  // every question gets the password
    }
    void TearDown() override
    {
        window.reset();
        FreeLogFrm();
        LiveMainWindow::TearDown();
    }

    QWidget *Page(int index) const { return FrameRegistry::Instance()->Frame(index); }
    // The control of a page bound to a point.
    template <class T>
    T *Bound(int index, TDbId id) const
    {
        for (T *control : Page(index)->findChildren<T *>())
            if (control->DbId == id && control->UseDatabase)
                return control;
        return nullptr;
    }
    // Replaces an edit's text the way a user does: focus, erase, type.
    static void Retype(QLineEdit *edit, const QString &text)
    {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_End);
        for (qsizetype i = edit->text().size(); i > 0; --i)
            QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    double Number(TDbId id) const { return sim::PointNumber(model, id); }
    std::string Text(TDbId id) const
    {
        return model.Text(static_cast<uint16_t>(DataBase::Instance()->FindPoint(id)->GetIndex()));
    }
    // Error and warning boxes shown so far, entry warnings of the pages left out.
    QStringList Complaints() const
    {
        QStringList out;
        for (const auto &r : dialogs->Records())
            if ((r.type == platform::MsgDlgType::Error || r.type == platform::MsgDlgType::Warning) &&
                !r.text.startsWith(QStringLiteral("Changing parameters in")))
                out << r.text;
        return out;
    }
    // Write requests the analyzer received (points, texts, blocks).
    int WritesReceived() const
    {
        int n = 0;
        for (const sim::RecordedRequest &r : analyzer.Requests()) {
            const auto type = static_cast<uint8_t>(r.block.size() > 1 ? r.block[1] : 0);
            n += type == 0x04 || type == 0x06 || type == 0x16 || type == 0x18 || type == 0x26 || type == 0x3E ||
                 type == 0x42;
        }
        return n;
    }
    QString StatusText() const { return window->StatusLine()->PanelText(0); }
    // Downloads the archive with the Archive page's button, declining to save it as a file.
    TfraArchiveViewer *DownloadArchive()
    {
        if (!testsupport::ClickTab(page::Archive))
            return nullptr;
        auto *archive = dynamic_cast<TfraArchiveViewer *>(Page(page::Archive));
        if (!archive)
            return nullptr;
        dialogs->PushCancel();
        QTest::mouseClick(archive->btnReadFromUnit, Qt::LeftButton);
        return archive;
    }
    // A right click on the middle of a table, sent to the main window as the platform sends
    // it; true when it opened the table's menu.
    bool RightClick(QAbstractItemView *table, QMenu *menu)
    {
        QWidget *viewport = table->viewport();
        const QPoint at = viewport->mapTo(window.get(), viewport->rect().center());
        QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
        return menu->isVisible();
    }
    // Clicks an item of a table's menu, opened with a right click; false when the menu or
    // the item is missing.
    bool ChooseFromMenu(QAbstractItemView *table, QMenu *menu, const char *text)
    {
        QAction *item = RightClick(table, menu) ? MenuItem(menu, text) : nullptr;
        if (!item)
            return false;
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
        return true;
    }
    static QAction *MenuItem(QMenu *menu, const char *text)
    {
        for (QAction *action : menu->actions())
            if (action->text() == QLatin1String(text))
                return action;
        return nullptr;
    }
};

} // namespace programtest
