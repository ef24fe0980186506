/*
 * Builds a tree of catalogue points for picking. The selector text is reduced to one usage bit,
 * points carrying that bit are sorted into fixed folders by their group code, and folders left
 * empty are removed at the end. Each point node stores its catalogue index, which leads back to
 * the record in the own catalogue.
 */
#include "database/pointtree.h"

#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <array>

#include "database/rosetta.h"

namespace {

// Folders under the root, in display order.
constexpr std::array<const char *, 12> folderCaptions = {
    "Globals", "Stream 1", "Stream 2", "Stream 3", "Stream 4", "IO", "Factory", "Communication",
    "Input/Output", "Non-Persistant Factory Entries", "Alarms/Status", "Actions"};

// The folder (index into folderCaptions) of a group code; -1 for groups that are not shown
// (the total sulphur run settings and unknown codes).
int folderOfGroup(uint8_t group)
{
    // The high digit picks the area and the low digit the part within it. Group 0x34 has high 3
    // and low 4, so it goes to folder 2, "Stream 2". The returned numbers are positions in
    // folderCaptions and must follow its order.
    const int high = group >> 4;
    const int low = group & 0x0F;
    if (group == 0x10)
        return 0;
    if (high >= 2 && high <= 5 && low <= 6 && low != 2)
        return high - 1; // streams 1 to 4
    if (group >= 0x60 && group <= 0x64)
        return 5;
    if (group == 0x70)
        return 6;
    if (group == 0x71)
        return 9;
    if (group >= 0x80 && group <= 0x83)
        return 7;
    if (group == 0x90)
        return 8;
    if (group == 0x00 || group == 0x02 || group == 0x03 || group == 0xa0)
        return 10;
    if (group == 0x01)
        return 11;
    return -1;
}

} // namespace

PointTreeAdapter::PointTreeAdapter(QTreeWidget *tree, std::string selector, QString rootCaption)
    : tree_(tree), selector_(std::move(selector)), rootCaption_(std::move(rootCaption))
{
}

QTreeWidgetItem *PointTreeAdapter::AddNode(QTreeWidgetItem *parent, const QString &caption, int kind, int data)
{
    // The constructor attaches the item to its parent or to the tree, which then owns it.
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
    item->setText(0, caption);
    item->setData(0, DataRole, data);
    // The root is added with kind 0, so it gets no image index.
    if (kind == PointNode)
        item->setData(0, ImageRole, 0);
    else if (kind == FolderNode)
        item->setData(0, ImageRole, 1);
    return item;
}

QTreeWidgetItem *PointTreeAdapter::AddPointNode(QTreeWidgetItem *parent, int catalogueIndex)
{
    const RosettaInterface *table = RosettaManager::Instance()->GetTable();
    const auto index = static_cast<uint16_t>(catalogueIndex);
    QString caption = QString::fromStdString(table->Name(index));
    if (caption.isEmpty())
        caption = QStringLiteral("unknown point ") + QString::number(table->Id(index));
    return AddNode(parent, caption, PointNode, catalogueIndex);
}

void PointTreeAdapter::Build()
{
    // Any other selector leaves the bit at 0, so no point qualifies and only the root remains.
    uint8_t selectorBit = 0;
    if (selector_ == "ModbusUsePoint.xml")
        selectorBit = usageModbus;
    else if (selector_ == "LogUsePoint.xml")
        selectorBit = usageLoggable;

    const bool updates = tree_->updatesEnabled();
    tree_->setUpdatesEnabled(false);
    // Nothing is cleared first, so a second Build adds a second root.
    QTreeWidgetItem *root = AddNode(nullptr, rootCaption_, 0, -1);
    std::array<QTreeWidgetItem *, folderCaptions.size()> folders{};
    for (std::size_t f = 0; f < folderCaptions.size(); ++f)
        folders[f] = AddNode(root, QString::fromLatin1(folderCaptions[f]), FolderNode, -1);
    root->setExpanded(true);

    const RosettaInterface *table = RosettaManager::Instance()->GetTable();
    for (int i = 0; i < table->Count(); ++i) {
        const auto index = static_cast<uint16_t>(i);
        if (!(table->UsageFlags(index) & selectorBit))
            continue;
        const int folder = folderOfGroup(table->Group(index));
        if (folder >= 0)
            AddPointNode(folders[static_cast<std::size_t>(folder)], i);
    }
    // Runs after all points are placed. Deleting an item also detaches it from the root.
    for (QTreeWidgetItem *folder : folders)
        if (folder->childCount() == 0)
            delete folder;
    tree_->setUpdatesEnabled(updates);
}
