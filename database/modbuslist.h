#pragma once
// The point database's Modbus map: the group collection of the map mode and the flat map
// image kept in ModmapAdapter. Observers (the Modbus page's KModbusObserver) are told after
// every load from the analyzer or from the configuration file.
#include <QObject>
#include <memory>
#include <string>

#include "database/modbusgroups.h"
#include "database/modbusmap.h"

class ModbusList : public MBPublisher {
public:
    // mode: 0 Enron, 1 Modicon 16-bit, 2 Modicon 32-bit. lookup finds a point by id (the
    // point database passes its FindPoint); link defaults to the request codec.
    ModbusList(int mode, ModbusPointLookup lookup, IModbusMapLink *link = nullptr);
    ~ModbusList() override;
    ModbusList(const ModbusList &) = delete;
    ModbusList &operator=(const ModbusList &) = delete;

    // Replaces the collection by an empty one of the mode; an unknown mode leaves none.
    void SetMode(int mode);
    // The collection's mode, -1 without a collection.
    int GetMode() const;
    // The mode the map was last given (by the analyzer, a file or the user), known or not.
    int ModeByte() const { return mode_; }
    // True once the map was read from the analyzer, taken from a configuration or map file
    // or started anew: only such a map is ever written, never the empty one of start-up.
    bool IsLoaded() const { return loaded_; }
    // Empties the map (a new map the user starts).
    void Clear();
    // The image mirrors the groups: mode byte, entries in group order, profile slots zero.
    // Without groups (an unknown mode) it holds the mode byte and no entries.
    void ExportToAdapter();

    // Appends the point to the group of the kind; its offset, or -1 when no group has the
    // kind or the map already holds 100 registers.
    int AddPoint(DatabasePoint *point, int kind);
    int RemovePoint(int kind, int offset);
    void MovePoint(int fromKind, int from, int toKind, int to);
    void AttachObserver(IMBObserver *observer);

    // Reads the profile and every entry it names. The list is replaced only once the whole
    // map has been read; a failed read (a LinkError thrown) leaves the list as it was.
    void LoadFromUnit();
    // Rebuilds the list from a configuration file's image and the profile set before.
    void LoadFromImage(const ModbusMapImage &image);
    // Opens a map file: 0, or a ModbusFileResult; a refused file changes nothing. The image
    // then mirrors the groups, without the entries whose points the database lacks.
    int LoadFromFile(const std::string &fileName);
    // Saves the map as a map file: 0, or 1 when it cannot be written (WriteError says why).
    int SaveToFile(const std::string &fileName);
    std::string WriteError() const { return Adapter()->WriteError(); }
    void RebuildFromAdapter();
    // Writes every entry and the profile; the profile write's result.
    bool WriteToUnit();

    void SetProfile(const ModbusMapProfile &profile) { profile_ = profile; }
    // The profile of the current groups (what a write sends, and what a file stores).
    ModbusMapProfile GetProfile() const;
    // The profile last read from the analyzer or set by SetProfile.
    ModbusMapProfile GetStoredProfile() const { return profile_; }
    ModbusMapImage GetImage() const { return Adapter()->GetImage(); }

    MBGroupCollection *Collection() const { return collection_.get(); }
    int Count() const { return collection_ ? collection_->TotalCount() : 0; }

private:
    static std::unique_ptr<MBGroupCollection> MakeCollection(int mode);
    // The process's map image, looked up at each use (the list's destructor deletes it).
    static ModmapAdapter *Adapter() { return ModmapAdapter::Instance(); }
    void NotifyLoaded();

    std::unique_ptr<MBGroupCollection> collection_;
    ModbusMapProfile profile_;
    IModbusMapLink *link_;
    ModbusPointLookup lookup_;
    int mode_ = 0;
    bool loaded_ = false;
};

// Non-visual component through which the Modbus page follows the map.
class KModbusObserver : public QObject, public IMBObserver {
    Q_OBJECT
public:
    explicit KModbusObserver(QObject *owner = nullptr);
    void Respond(TMBGProfile profile, int index, std::string propertyId, int value) override;

signals:
    void OnMBChanged(TMBGProfile profile, int index, const std::string &propertyId, int value);
};
