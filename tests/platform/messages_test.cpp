/*
 * Sends messages through widget trees whose handlers record each message id and the Result it
 * carried, to pin down delivery, refusal and survival of a deletion. Broadcast carries one
 * TMessage from handler to handler, so a Result set by one shows in the next and in the caller's
 * copy. Perform addresses a single widget and returns the Result.
 */
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/messages.h"

using namespace platform;

namespace {
// A control that records what it saw and refuses when told to.
class Control : public QWidget, public MessageHandler {
public:
    explicit Control(QWidget *parent, bool refuse = false) : QWidget(parent), refuse_(refuse) {}
    void Dispatch(TMessage &m) override
    {
        seen.push_back(m.Msg);
        // Recorded before this handler may set it, so it shows what earlier handlers left.
        resultSeen.push_back(m.Result);
        if (refuse_)
            m.Result = 1;
    }
    std::vector<uint32_t> seen;
    std::vector<int32_t> resultSeen;

private:
    bool refuse_;
};
} // namespace

TEST(Messages, IdsAreApplicationBasePlusOffsets)
{
    EXPECT_EQ(KM_GET, 0x8192u);
    EXPECT_EQ(KM_REPORTCHANGES, 0x8197u);
    EXPECT_EQ(KM_COMMSTATUS, 0x81A0u);
    EXPECT_EQ(KM_COMMPROGRESS, 0x81A1u);
    EXPECT_EQ(KM_UNREGISTERDATABASE, 0x81ACu);
    EXPECT_EQ(KM_REGISTERDATABASE, 0x81AFu);
}

TEST(Messages, BroadcastReachesNestedControlsAndKeepsOneRefusal)
{
    QWidget form;
    auto *first = new Control(&form);
    auto *panel = new QWidget(&form);
    auto *refusing = new Control(panel, true);
    // A plain widget sits between panel and deep, so delivery has to pass through widgets that are
    // not handlers.
    auto *deep = new Control(new QWidget(panel));
    auto *last = new Control(&form);

    TMessage m{KM_EDIT, 0, 0, 0};
    Broadcast(&form, m);

    for (Control *c : {first, refusing, deep, last})
        ASSERT_EQ(c->seen, std::vector<uint32_t>{KM_EDIT});
    // Controls after the refusal see Result 1 and cannot clear it.
    EXPECT_EQ(first->resultSeen.front(), 0);
    EXPECT_EQ(deep->resultSeen.front(), 1);
    EXPECT_EQ(last->resultSeen.front(), 1);
    EXPECT_EQ(m.Result, 1);
}

TEST(Messages, PerformReturnsTheHandlersResult)
{
    QWidget form;
    Control yes(&form, true), no(&form, false);
    EXPECT_EQ(Perform(&yes, KM_PUT), 1);
    EXPECT_EQ(Perform(&no, KM_PUT), 0);
    EXPECT_EQ(Perform(&form, KM_PUT), 0);  // not a handler: ignored
}

TEST(Messages, BroadcastSurvivesAHandlerDeletingASibling)
{
    QWidget form;
    struct Killer : QWidget, MessageHandler {
        using QWidget::QWidget;
        QWidget *victim = nullptr;
        void Dispatch(TMessage &) override { delete victim; victim = nullptr; }
    };
    auto *killer = new Killer(&form);
    auto *victim = new Control(&form);
    // The victim was created after the killer, so it is deleted while the broadcast still has it
    // ahead.
    killer->victim = victim;
    auto *after = new Control(&form);
    TMessage m{KM_PUT, 0, 0, 0};
    Broadcast(&form, m);
    EXPECT_EQ(after->seen.size(), 1u);
}
