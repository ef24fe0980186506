// The Modbus tab as a user meets it: its actions wait while a command runs, and a map made
// on the page and not yet written is read over only when the user agrees.
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "controls/Kedit.h"
#include "controls/Ktreelist.h"
#include "database/modbuslist.h"
#include "pages/config/modbuspage.h"
#include "program_fixture.h"
#include "shell/smallforms.h"
#include "support/toolbar.h"
#include "support/whenshown.h"

namespace programtest {
namespace {

class ModbusTab : public ProgramTest {
protected:
    TfraModbus *Modbus() const { return dynamic_cast<TfraModbus *>(Page(page::Modbus)); }
    // Requests for the analyzer's Modbus profile (each read of the map asks for it once).
    int MapReads() const
    {
        int n = 0;
        for (const sim::RecordedRequest &r : analyzer.Requests())
            n += r.block.size() > 1 && static_cast<uint8_t>(r.block[1]) == 0x12;
        return n;
    }
    // "New Modbus List" with the dialog answered OK for the given layout.
    void NewList(int layout)
    {
        testsupport::WhenShown<TNewModbusDlg> answer([layout](TNewModbusDlg *dialog) {
            dialog->SetItemIndex(layout);
            dialog->btnOK->click();
        });
        QTest::mouseClick(Modbus()->NewModbusList, Qt::LeftButton);
    }
};

TEST_F(ModbusTab, ActionsWaitWhileTheReadRunsAndAnUnwrittenMapIsKeptUnlessTheUserAgrees)
{
    model.modbusProfile[0] = 1;  // the analyzer's map: Modicon 16-bit
    Logon();
    window->SetActivePage(page::Modbus);
    TfraModbus *page = Modbus();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->MapEdited());

    // A click on "New Modbus List" while the analyzer's map is being read does nothing.
    bool enabledDuringRead = true;
    model.alter[0x12] = [&](sim::Bytes &) {
        enabledDuringRead = page->NewModbusList->isEnabled();
        page->NewModbusList->click();
    };
    QTest::mouseClick(page->btnLoadModbus, Qt::LeftButton);
    model.alter.erase(0x12);
    EXPECT_FALSE(enabledDuringRead);
    EXPECT_TRUE(page->NewModbusList->isEnabled());
    EXPECT_FALSE(page->MapEdited());
    EXPECT_EQ(DataBase::Instance()->GetModbusList()->GetImage()[0], 1);

    // A new list is held until written: showing the tab again asks first; No keeps it.
    NewList(2);
    EXPECT_TRUE(page->MapEdited());
    window->SetActivePage(page::Global);
    analyzer.ClearRequests();
    dialogs->PushResult(platform::mrNo);
    window->SetActivePage(page::Modbus);
    EXPECT_TRUE(dialogs->Texts().last().startsWith(QStringLiteral("The Modbus list shown has not been written")));
    EXPECT_EQ(MapReads(), 0);
    EXPECT_TRUE(page->MapEdited());
    EXPECT_EQ(DataBase::Instance()->GetModbusList()->GetImage()[0], 2);

    // Yes reads the analyzer's map over it.
    window->SetActivePage(page::Global);
    dialogs->PushResult(platform::mrYes);
    window->SetActivePage(page::Modbus);
    EXPECT_EQ(MapReads(), 1);
    EXPECT_FALSE(page->MapEdited());
    EXPECT_EQ(DataBase::Instance()->GetModbusList()->GetImage()[0], 1);

    // The toolbar's write sends a new list; the read after it leaves nothing to ask about.
    NewList(0);
    window->tbtnWriteClick();
    EXPECT_EQ(model.modbusProfile[0], 0);
    EXPECT_FALSE(page->MapEdited());
}

TEST_F(ModbusTab, AMapOfAModeTheProgramDoesNotKnowIsRefusedOnceAndTheRestIsWritten)
{
    model.modbusProfile[0] = 3;
    Logon();
    window->SetActivePage(page::Modbus);
    // The page shows no layout for the map rather than an empty Enron map.
    EXPECT_EQ(Modbus()->lblMBModeText->text(), QString());
    EXPECT_EQ(Modbus()->tlModbus->topLevelItemCount(), 0);
    auto *address = Bound<TKEdit>(page::Modbus, 389);
    ASSERT_TRUE(address);
    Retype(address, QStringLiteral("7"));
    const qsizetype shown = dialogs->Texts().size();
    analyzer.ClearRequests();
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnWrite"))));

    // One message, which names the mode.
    EXPECT_EQ(dialogs->Texts().mid(shown).join(QStringLiteral(" | ")).toStdString(),
              "The Modbus map was not written: its mode 3 is none this program knows (0 Enron, 1 Modicon 16-bit, "
              "2 Modicon 32-bit); the other settings were written.");
    EXPECT_EQ(Number(389), 7);
    EXPECT_EQ(model.modbusProfile[0], 3);
    for (const sim::RecordedRequest &r : analyzer.Requests())
        EXPECT_TRUE(r.block[1] != 0x16 && r.block[1] != 0x18) << int(r.block[1]);
}

} // namespace
} // namespace programtest
