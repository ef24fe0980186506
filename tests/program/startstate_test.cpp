// The simulated analyzer in its default state is a plausible instrument: logged on in update
// mode, every tab (Maintenance and Factory too) shows values that the page's own controls
// accept, whether bound to a point or filled from a block, every list shows one of its
// choices, every text fits its field, and a toolbar write on each configuration tab goes
// through.
#include <QComboBox>
#include <functional>
#include <string>

#include "controls/Kradiogroup.h"
#include "program_fixture.h"
#include "support/clicktab.h"
#include "support/toolbar.h"

namespace programtest {
namespace {

// What the page's controls would refuse of the values the analyzer reported, lists that name
// none of their choices and texts longer than their fields; one line per control.
QStringList Refused(QWidget *page, const std::function<std::string(TDbId)> &text)
{
    QStringList out;
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        auto *control = dynamic_cast<TKPostingControl *>(widget);
        // Bound to a point, or filled from a block the analyzer reported.
        if (!control || !control->ShowsReportedValue())
            continue;
        const QString name = QStringLiteral("%1 (point %2)").arg(widget->objectName()).arg(control->DbId);
        if (const QString reason = control->Refusal(); !reason.isEmpty())
            out << name + QStringLiteral(" holds \"%1\": %2").arg(widget->property("text").toString(), reason);
        // A text longer than its field would be cut on the way in.
        if (auto *edit = qobject_cast<QLineEdit *>(widget);
            edit && control->UseDatabase && DataBase::Instance()->GetPointType(control->DbId) == 13) {
            const QString held = QString::fromStdString(text(control->DbId));
            if (held.size() > edit->maxLength())
                out << name + QStringLiteral(" cannot hold \"%1\" (at most %2 characters)").arg(held).arg(edit->maxLength());
        }
        auto *combo = qobject_cast<QComboBox *>(widget);
        auto *group = qobject_cast<TKRadioGroup *>(widget);
        if ((combo && combo->count() > 0 && combo->currentIndex() < 0) ||
            (group && !group->Items().isEmpty() && group->ItemIndex() < 0))
            out << name + QStringLiteral(" names none of its choices");
    }
    return out;
}

TEST_F(ProgramTest, EveryPageAcceptsTheValuesTheDefaultSimulatorHoldsAndTheToolbarWriteGoesThrough)
{
    // The factory access code is the update-mode password, so the Factory page shows its controls.
    platform::RegistryIni(QStringLiteral("Korrin"))
        .WriteString(QStringLiteral("Access"), QStringLiteral("FactoryCodeMD5"),
                     platform::RegistryIni(QStringLiteral("Korrin"))
                         .ReadString(QStringLiteral("Access"), QStringLiteral("MasterPasswordMD5"), QString()));
    window->resize(1280, 1024);  // every tab in the bar
    Logon();
    struct Case {
        int page;
        bool configuration;  // the toolbar write is the page's own
    };
    const Case cases[] = {
        {page::Analysis, false},   {page::Status, false},    {page::Alarms, false},    {page::Archive, false},
        {page::Events, false},     {page::Global, true},     {page::Streams, true},    {page::InputsDry, true},
        {page::InputsWet, true},   {page::Outputs, true},    {page::Sequencer, true},  {page::Ports, true},
        {page::Modbus, true},      {page::AnalogInput, true}, {page::Timers, true},    {page::Maintenance, false},
        {page::Factory, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(FrameRegistry::Instance()->Sheet(c.page)->objectName().toStdString());
        ASSERT_TRUE(testsupport::ClickTab(c.page));
        EXPECT_EQ(Refused(Page(c.page), [this](TDbId id) { return Text(id); }).join(QLatin1Char('\n')).toStdString(), "");
        if (!c.configuration)
            continue;
        ASSERT_TRUE(testsupport::ClickToolbarButton(*window, window->Action(QStringLiteral("tbtnWrite"))));
        EXPECT_EQ(window->SpecialPanel()->toolTip(), QStringLiteral("Write Successful"));
        EXPECT_EQ(window->PageControl()->currentWidget(), FrameRegistry::Instance()->Sheet(c.page));
    }
    // The Factory page took the code: its settings show, not only its notice.
    auto *notice = Page(page::Factory)->findChild<QWidget *>(QStringLiteral("Kcomment"));
    EXPECT_TRUE(notice && !notice->isVisibleTo(Page(page::Factory)));
    EXPECT_EQ(Complaints(), QStringList());
}

} // namespace
} // namespace programtest
