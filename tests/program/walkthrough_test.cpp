// The main window walked tab by tab as a user does, with mouse clicks on the tabs and keys
// on the controls: what one page says of a setting is what another page does with it.
#include <QComboBox>
#include <QFile>
#include <QRegularExpression>

#include "controls/Kedit.h"
#include "pages/config/analyzerglobal.h"
#include "pages/status/uww.h"
#include "platform/paths.h"
#include "program_fixture.h"
#include "support/clicktab.h"
#include "support/toolbar.h"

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

TEST_F(ProgramTest, TheFirstResultsAfterLogonAndAfterAChangeOfPlacesAreShownInTheChosenFormat)
{
    QString why;
    ASSERT_TRUE(dispplace::Write(3, &why)) << why.toStdString();
    auto *analysis = dynamic_cast<TfraWW *>(Page(page::Analysis));
    ASSERT_TRUE(analysis);
    TKEdit *sample = analysis->edtLastNormal[0];
    sim::SetPointNumber(model, sample->DbId, 11.781945);

    // Logon by the toolbar button; the poll has not run yet when the mode has been answered.
    ASSERT_TRUE(sim::AimLink(analyzer.ListenTcp(), analyzer.Address()));
    analyzer.ClearRequests();
    ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnLogon"))));
    ASSERT_FALSE(window->Action(QStringLiteral("tbtnLogon"))->isEnabled());
    EXPECT_EQ(sample->text(), QStringLiteral("11.782"));
    // Every result of every stream that the logon read, not only the one set here.
    const QRegularExpression threePlaces(QStringLiteral("^-?\\d+\\.\\d{3}$"));
    for (int s = 0; s < 4; ++s)
        for (TKEdit *edit : {analysis->edtLastNormal[s], analysis->edtLastRef[s], analysis->edtLastRef2[s],
                             analysis->edtLastZero[s], analysis->edtLastCal[s], analysis->edtLastGain[s],
                             analysis->edtLastZeroOffset[s]})
            EXPECT_TRUE(threePlaces.match(edit->text()).hasMatch())
                << edit->objectName().toStdString() << ": " << edit->text().toStdString();

    // One place chosen on the Global page: back on the Analysis tab, before any poll.
    ASSERT_TRUE(testsupport::ClickTab(page::Global));
    auto *global = dynamic_cast<TfraAnalyzerGlobal *>(Page(page::Global));
    ASSERT_TRUE(global);
    global->cbDispPlace->setFocus();
    QTest::keyClick(global->cbDispPlace, Qt::Key_Up);
    QTest::keyClick(global->cbDispPlace, Qt::Key_Up);
    ASSERT_EQ(global->cbDispPlace->currentText(), QStringLiteral("1"));
    ASSERT_TRUE(testsupport::ClickTab(page::Analysis));
    EXPECT_EQ(sample->text(), QStringLiteral("11.8"));
    EXPECT_EQ(Complaints(), QStringList());
}

} // namespace
} // namespace programtest
