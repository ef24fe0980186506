// The main window walked tab by tab as a user does, with mouse clicks on the tabs and keys
// on the controls: what one page says of a setting is what another page does with it.
#include <QComboBox>
#include <QFile>

#include "controls/Kedit.h"
#include "pages/config/analyzerglobal.h"
#include "pages/status/uww.h"
#include "platform/paths.h"
#include "program_fixture.h"
#include "support/clicktab.h"

namespace programtest {
namespace {

TEST_F(ProgramTest, GlobalPageShowsTheDecimalPlacesTheAnalysisPageUses)
{
    Logon();
    ASSERT_TRUE(testsupport::ClickTab(page::Analysis));
    auto *analysis = dynamic_cast<TfraWW *>(Page(page::Analysis));
    ASSERT_TRUE(analysis);
    TKEdit *sample = analysis->edtLastNormal[0];
    sim::SetPointNumber(model, sample->DbId, 12.34567);
    window->tbtnPollClick();
    // A fresh installation has no setting: results show with two decimals, and the Global
    // page says so.
    ASSERT_FALSE(QFile::exists(platform::DataFile(QString::fromLatin1(dispplace::kFileName))));
    EXPECT_EQ(sample->text(), QStringLiteral("12.35"));

    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    auto *global = dynamic_cast<TfraAnalyzerGlobal *>(Page(page::Global));
    ASSERT_TRUE(global);
    EXPECT_EQ(global->cbDispPlace->currentText(), QStringLiteral("2"));

    // One step down with the arrow key chooses 3, and the Analysis page follows.
    global->cbDispPlace->setFocus();
    QTest::keyClick(global->cbDispPlace, Qt::Key_Down);
    EXPECT_EQ(global->cbDispPlace->currentText(), QStringLiteral("3"));
    ASSERT_TRUE(testsupport::ClickTab(page::Analysis));
    window->tbtnPollClick();
    EXPECT_EQ(sample->text(), QStringLiteral("12.346"));
    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    EXPECT_EQ(global->cbDispPlace->currentText(), QStringLiteral("3"));
    EXPECT_EQ(Complaints(), QStringList());
}

} // namespace
} // namespace programtest
