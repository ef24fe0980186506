// The Modbus page's trees: the available points, and the map in the groups of its layout
// with each item's register number worked out from its place.
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "controls/Ktreelist.h"
#include "database/database.h"
#include "database/dbpoint.h"
#include "database/modbuslist.h"
#include "database/pointtree.h"
#include "pages/config/configpage.h"
#include "pages/config/modbuspage.h"

namespace {

// One top-level group of a layout. The kind links it to the list entries it takes; base plus a
// one-based position gives the register, so base 1000 starts at register 1001.
struct GroupDef {
    const char *caption;
    int kind;  // -1: a register group made of subgroups
    int base;  // first register less one
};

// The top-level groups of each layout, in tree order.
const GroupDef kGroups[3][4] = {
    {{"Coils", mbkEnronCoil, 1000},
     {"Short Integers", mbkEnronShort, 3000},
     {"Long Integers", mbkEnronLong, 5000},
     {"Floating Point", mbkEnronFloat, 7000}},
    {{"Output \"Coils\" Status", mbkM16OutputStatus, 0},
     {"Input Status", mbkM16InputStatus, 10000},
     {"Input Register", mbkM16InputRegister, 30000},
     {"Output \"Holding\" Register", mbkM16HoldingRegister, 40000}},
    {{"Output \"Coils\" Status", mbkM32OutputStatus, 0},
     {"Input Status", mbkM32InputStatus, 10000},
     {"Input Register", -1, 30000},
     {"Output \"Holding\" Register", -1, 40000}},
};
// Subgroups of the two register groups of the 32-bit layout: Short, Long, Float.
const char *const kSubgroups[2][3] = {
    {"Input Register Short", "Input Register Long", "Input Register Float"},
    {"Holding Register Short", "Holding Register Long", "Holding Register Float"},
};
const char *const kModeTexts[3] = {"ENRON", "MODICON16", "MODICON32"};

// Each layout owns one range of kinds, tested by its two ends, so the result depends on the order
// of the mbk constants. A kind of another layout is refused, and so is every kind when the mode is
// outside 0 to 2.
bool KindInLayout(int mode, int kind)
{
    switch (mode) {
    case 0: return kind >= mbkEnronCoil && kind <= mbkEnronFloat;
    case 1: return kind >= mbkM16OutputStatus && kind <= mbkM16HoldingRegister;
    case 2: return kind >= mbkM32OutputStatus && kind <= mbkM32HoldingFloat;
    default: return false;
    }
}

} // namespace

void TfraModbus::RebuildTrees()
{
    // It runs when the page is first shown and when the map was loaded: a failure is shown
    // with its reason and leaves the trees as far as they got; the page stays usable.
    configpage::Guard("Showing the Modbus map", [this] {
        BuildAvailablePoints();
        BuildMapTree();
    });
}

void TfraModbus::BuildAvailablePoints()
{
    treeDB->clear();
    PointTreeAdapter(treeDB, "ModbusUsePoint.xml", QStringLiteral("Avaiable Points")).Build();
}

int TfraModbus::Mode() const
{
    return ModmapAdapter::Instance()->GetMode();
}

// Builds the empty groups first, then puts the list entries into them in list order. An unknown
// mode leaves the tree empty and the mode label blank.
void TfraModbus::BuildMapTree()
{
    tlModbus->clear();
    ModmapAdapter *image = ModmapAdapter::Instance();
    const int mode = image->GetMode();
    lblMBModeText->setText(mode >= 0 && mode <= 2 ? QString::fromLatin1(kModeTexts[mode]) : QString());
    if (mode < 0 || mode > 2)
        return;
    for (int g = 0; g < 4; ++g) {
        // The semicolons separate the columns. The (0) is the count that Recaption replaces later;
        // a group that gets no items keeps it.
        QTreeWidgetItem *group =
            tlModbus->AddNode(nullptr, QString::fromLatin1(kGroups[mode][g].caption) + QStringLiteral(" (0);;;;"));
        group->setData(0, NodeRole, GroupNode);
        // Only the last two groups of layout 2 are split. KindOfGroup gives -1 for them, so the
        // search below passes them by and lands on one of their subgroups.
        if (mode == 2 && g >= 2) {
            for (const char *caption : kSubgroups[g - 2]) {
                QTreeWidgetItem *sub = tlModbus->AddNode(group, QString::fromLatin1(caption) + QStringLiteral(" (0);;;;"));
                sub->setData(0, NodeRole, SubgroupNode);
            }
        }
    }
    // Item offsets follow the items actually shown: the list skips entries whose point the
    // database does not know, so counting them here would make later items name the wrong
    // register of the list when they are removed or moved.
    const int count = std::min(image->GetEntryCount(), static_cast<int>(ModbusMaxEntries));
    for (int i = 0; i < count; ++i) {
        const int kind = image->KindOfEntry(i);
        if (!KindInLayout(mode, kind))
            continue;
        DatabasePoint *point = image->EntryPoint(i);
        if (!point)
            continue;
        // The search starts anew for each entry and stops straight after adding, so the iterator
        // is not used again once the tree has changed. In the offset, childCount is the number of
        // items already there: the third long item of the 32-bit layout gets 2 * 2 = 4.
        for (QTreeWidgetItemIterator it(tlModbus); *it; ++it) {
            QTreeWidgetItem *node = *it;
            if (TypeOf(node) != ItemNode && KindOfGroup(node) == kind) {
                AddItemNode(node, point, kind, node->childCount() * StepOf(kind));
                break;
            }
        }
    }
    tlModbus->expandAll();
}

// Gives the text of the five columns, split at semicolons; the double one leaves the register
// column empty for Renumber to fill. Without a connection the value is shown as 0 instead of the
// point's text.
QString TfraModbus::ItemText(DatabasePoint *point) const
{
    const bool online = configpage::Host().Connected();
    const QString value = online ? QString::fromUtf8(point->GetText()) : QStringLiteral("0");
    return QString::fromStdString(point->GetDescription()) + QStringLiteral(";;") +
           QString::fromStdString(point->GetTypeName()) + QLatin1Char(';') +
           (point->IsWritable() ? QStringLiteral("Writable") : QStringLiteral("Read Only")) + QLatin1Char(';') + value +
           QLatin1Char(';');
}

// Appends the item, adds its point to the scan and brings counts and register numbers up to date,
// so callers need not. The roles are set before Renumber runs, because it skips children that are
// not marked as items.
QTreeWidgetItem *TfraModbus::AddItemNode(QTreeWidgetItem *group, DatabasePoint *point, int kind, int offset)
{
    if (!point || !group)
        return nullptr;
    Scan().AddPoint(point->GetId());
    QTreeWidgetItem *item = tlModbus->AddNode(group, ItemText(point));
    item->setData(0, NodeRole, ItemNode);
    item->setData(0, KindRole, kind);
    item->setData(0, OffsetRole, offset);
    item->setIcon(0, style()->standardIcon(QStyle::SP_FileIcon));
    QTreeWidgetItem *top = TopLevelOf(group);
    Recaption(group);
    if (top != group)
        Recaption(top);
    // The whole top-level group is renumbered, since a new short item pushes the registers of the
    // long and float subgroups after it up by one.
    Renumber(top);
    return item;
}

QTreeWidgetItem *TfraModbus::TopLevelOf(QTreeWidgetItem *node)
{
    while (node && node->parent())
        node = node->parent();
    return node;
}

// A result of -1 means the node takes no items directly: it is an item itself, a split register
// group, or null, or the mode is out of range.
int TfraModbus::KindOfGroup(QTreeWidgetItem *group) const
{
    const int mode = Mode();
    if (!group || mode < 0 || mode > 2)
        return -1;
    const int type = TypeOf(group);
    if (type == GroupNode) {
        const int g = tlModbus->indexOfTopLevelItem(group);
        return g >= 0 && g < 4 ? kGroups[mode][g].kind : -1;
    }
    if (type == SubgroupNode && mode == 2) {
        const int g = tlModbus->indexOfTopLevelItem(group->parent());
        const int s = group->parent()->indexOfChild(group);
        // Relies on the Short, Long and Float kinds being consecutive and in the order of
        // kSubgroups, since the subgroup's place is simply added to the first kind.
        if ((g == 2 || g == 3) && s >= 0 && s < 3)
            return (g == 2 ? mbkM32InputShort : mbkM32HoldingShort) + s;
    }
    return -1;
}

// The number of registers one item takes up. Long and float kinds take two only in the 32-bit
// layout; the Enron long and float kinds count as one.
int TfraModbus::StepOf(int kind)
{
    switch (kind) {
    case mbkM32InputLong:
    case mbkM32InputFloat:
    case mbkM32HoldingLong:
    case mbkM32HoldingFloat: return 2;
    default: return 1;
    }
}

void TfraModbus::Recaption(QTreeWidgetItem *group)
{
    int count = 0;
    // A split group counts the items in its subgroups, not the subgroups themselves.
    if (TypeOf(group) == GroupNode && KindOfGroup(group) < 0) {
        for (int i = 0; i < group->childCount(); ++i)
            count += group->child(i)->childCount();
    } else {
        count = group->childCount();
    }
    QString caption = group->text(0);
    const int open = caption.indexOf(QLatin1Char('('));
    // The cut keeps the space before the bracket, so "Coils (0)" becomes "Coils (1)" and no spaces
    // pile up over repeated calls.
    if (open >= 0)
        caption.truncate(open);
    group->setText(0, caption + QStringLiteral("(%1)").arg(count));
}

int TfraModbus::RegisterOf(QTreeWidgetItem *item) const
{
    QTreeWidgetItem *group = item ? item->parent() : nullptr;
    if (!group)
        return 0;
    QTreeWidgetItem *top = TopLevelOf(group);
    const int mode = Mode();
    const int g = tlModbus->indexOfTopLevelItem(top);
    if (mode < 0 || mode > 2 || g < 0 || g > 3)
        return 0;
    const int base = kGroups[mode][g].base;
    const int p = group->indexOfChild(item);
    if (TypeOf(group) != SubgroupNode)
        return base + p + 1;
    // The three subgroups share one run of registers: all shorts, then the longs, then the floats,
    // with two registers for each long or float. With 3 shorts and 2 longs under base 30000, the
    // first float is 30000 + 3 + 4 + 0 + 1 = 30008.
    const int s = top->child(0)->childCount();
    const int l = top->child(1)->childCount();
    switch (top->indexOfChild(group)) {
    case 0: return base + p + 1;
    case 1: return base + s + 2 * p + 1;
    default: return base + s + 2 * l + 2 * p + 1;
    }
}

void TfraModbus::Renumber(QTreeWidgetItem *top)
{
    if (!top)
        return;
    auto renumber = [this](QTreeWidgetItem *group) {
        const int step = StepOf(KindOfGroup(group));
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem *item = group->child(i);
            if (TypeOf(item) != ItemNode)
                continue;
            item->setText(1, QString::number(RegisterOf(item)));
            // The offset counts from the start of the item's own group, unlike the register in
            // column 1, which also counts the subgroups before it. The second long item of the
            // 32-bit layout has offset 2.
            item->setData(0, OffsetRole, i * step);
        }
    };
    // For a split group this call finds only subgroups and skips them, and the loop then does each
    // one. For a plain group this call does all the work.
    renumber(top);
    for (int i = 0; i < top->childCount(); ++i)
        if (TypeOf(top->child(i)) == SubgroupNode)
            renumber(top->child(i));
}

// Groups pair as 0 with 1 and 2 with 3, which g ^ 1 swaps: 2 ^ 1 = 3 and 3 ^ 1 = 2. A subgroup
// pairs with the one at the same place under the other group. Layout 0 has no pairs.
QTreeWidgetItem *TfraModbus::PairedGroup(QTreeWidgetItem *group) const
{
    const int mode = Mode();
    if (!group || (mode != 1 && mode != 2))
        return nullptr;
    if (TypeOf(group) == GroupNode) {
        const int g = tlModbus->indexOfTopLevelItem(group);
        return g >= 0 ? tlModbus->topLevelItem(g ^ 1) : nullptr;
    }
    if (TypeOf(group) == SubgroupNode) {
        const int g = tlModbus->indexOfTopLevelItem(group->parent());
        QTreeWidgetItem *other = g >= 0 ? tlModbus->topLevelItem(g ^ 1) : nullptr;
        const int s = group->parent()->indexOfChild(group);
        return other ? other->child(s) : nullptr;
    }
    return nullptr;
}

// Items pair by position alone, so the result is null when the paired group has fewer items.
QTreeWidgetItem *TfraModbus::PairedItem(QTreeWidgetItem *item) const
{
    if (TypeOf(item) != ItemNode)
        return nullptr;
    QTreeWidgetItem *paired = PairedGroup(item->parent());
    const int p = item->parent()->indexOfChild(item);
    return paired && p < paired->childCount() ? paired->child(p) : nullptr;
}

QTreeWidgetItem *TfraModbus::SelectedItemNode() const
{
    QTreeWidgetItem *node = tlModbus->currentItem();
    return TypeOf(node) == ItemNode ? node : nullptr;
}
