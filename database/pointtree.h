#pragma once
// Fills a tree view with the catalogue points that can be logged or mapped to Modbus, in
// folders by point group, for the log-configuration and Modbus pages to pick from.
#include <QString>
#include <Qt>
#include <string>

class QTreeWidget;
class QTreeWidgetItem;

class PointTreeAdapter {
public:
    // Item data: the catalogue index of a point node, -1 for a folder.
    static constexpr int DataRole = Qt::UserRole;
    // Image index of the node (0 point, 1 folder); the page owning the view draws them.
    static constexpr int ImageRole = Qt::UserRole + 1;
    static constexpr int PointNode = 1;
    static constexpr int FolderNode = 2;

    // selector: "LogUsePoint.xml" (loggable points) or "ModbusUsePoint.xml" (Modbus-mappable
    // points); it names no file.
    PointTreeAdapter(QTreeWidget *tree, std::string selector, QString rootCaption);
    virtual ~PointTreeAdapter() = default;

    // Adds a child of parent (a top-level node when parent is null).
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &caption, int kind, int data);
    // A point node for a catalogue index, captioned with the catalogue name, or
    // "unknown point " and the id when the name is empty.
    virtual QTreeWidgetItem *AddPointNode(QTreeWidgetItem *parent, int catalogueIndex);
    // Adds the root, the group folders and every qualifying point; drops empty folders.
    void Build();

private:
    QTreeWidget *tree_;
    std::string selector_;
    QString rootCaption_;
};
