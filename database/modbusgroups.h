#pragma once
// The in-memory Modbus map: one register per mapped point, kept in ordered groups (one per
// register table), and one group collection per map mode that reads the groups from the
// analyzer or from a map image, writes them to the analyzer and flattens them into the image.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "database/modbusmap.h"

class DatabasePoint;

using TMBGProfile = std::uint8_t;

class IMBObserver {
public:
    virtual void Respond(TMBGProfile profile, int index, std::string propertyId, int value) = 0;

protected:
    ~IMBObserver() = default;
};

class MBPublisher {
public:
    virtual ~MBPublisher() = default;
    virtual void Attach(IMBObserver *observer);
    virtual void Detach(IMBObserver *observer);
    virtual void Notify(TMBGProfile profile, int index, std::string propertyId, int value);

private:
    std::vector<IMBObserver *> observers_;
};

// The map transfers a collection makes: requests 0x12, 0x14, 0x16 and 0x18. The point
// database's map goes through the request codec (ModbusCodecLink); errors of the link
// (LinkError) pass through the collection unchanged.
class IModbusMapLink {
public:
    virtual ModbusMapProfile ReadProfile() = 0;
    virtual ModbusMapEntry ReadEntry(int number) = 0;
    virtual bool WriteProfile(const ModbusMapProfile &profile) = 0;
    virtual void WriteEntry(int number, const ModbusMapEntry &entry) = 0;

protected:
    ~IModbusMapLink() = default;
};
// The link through CommDBPointFacade.
IModbusMapLink &ModbusCodecLink();

// One mapped point. The point belongs to the point database.
struct MBRegister {
    DatabasePoint *point = nullptr;
    std::uint8_t writable = 0; // 1 when the master may write the register
    int offset = 0;            // index in the group times the registers per value
};

class MBGroup : public MBPublisher {
public:
    MBGroup(int kind, int firstRegister, int registersPerValue);
    ~MBGroup() override;

    // False for input kinds; otherwise the catalogue writability of the point at index.
    virtual bool IsWritable(int index) const;
    // Adds a register at the end, writable from the catalogue; returns its offset.
    virtual int Append(DatabasePoint *point);
    // The group itself when the kind matches (an extended group: its matching subgroup).
    virtual MBGroup *FindByKind(int kind);
    virtual void ExportTo(ModmapAdapter &adapter) const;
    virtual int Count() const;
    virtual void Clear();

    // Inserts at index (clamped to the list) and renumbers; returns index * registers per value.
    int InsertAt(DatabasePoint *point, int index);
    // Append with the given write flag; the flag counts only where the catalogue allows a
    // write and never for input kinds.
    int AppendWithFlag(DatabasePoint *point, bool flag);
    // Removes the first register at offset and renumbers; returns the number renumbered.
    int RemoveByOffset(int offset);
    // Moves a register between indexes; returns the target index * registers per value.
    int Move(int from, int to);
    DatabasePoint *PointByOffset(int offset) const;

    // Modbus register number of the member at index.
    virtual int RegisterNumber(int index) const;

    int Kind() const { return kind_; }
    int FirstRegister() const { return firstRegister_; }
    int RegistersPerValue() const { return registersPerValue_; }
    bool IsInput() const { return ModbusKindIsInput(kind_); }
    const MBRegister *At(int index) const;

protected:
    void Renumber(int from);
    std::vector<std::unique_ptr<MBRegister>> registers_;

private:
    int kind_;
    int firstRegister_;
    int registersPerValue_;
};

class EnronMBGroup : public MBGroup {
    using MBGroup::MBGroup;
};
class Modicon16MBGroup : public MBGroup {
    using MBGroup::MBGroup;
};
class Modicon32MBGroup : public MBGroup {
    using MBGroup::MBGroup;
};

struct CoilEnronMBGroup : EnronMBGroup { CoilEnronMBGroup() : EnronMBGroup(mbkEnronCoil, 1001, 1) {} };
struct ShortEnronMBGroup : EnronMBGroup { ShortEnronMBGroup() : EnronMBGroup(mbkEnronShort, 3001, 1) {} };
struct LongEnronMBGroup : EnronMBGroup { LongEnronMBGroup() : EnronMBGroup(mbkEnronLong, 5001, 1) {} };
struct FloatEnronMBGroup : EnronMBGroup { FloatEnronMBGroup() : EnronMBGroup(mbkEnronFloat, 7001, 1) {} };
struct ArchiveEnronMBGroup : EnronMBGroup { ArchiveEnronMBGroup() : EnronMBGroup(mbkEnronArchive, 701, 1) {} };

struct OutputStatusModicon16MBGroup : Modicon16MBGroup {
    OutputStatusModicon16MBGroup() : Modicon16MBGroup(mbkM16OutputStatus, 1, 1) {}
};
struct InputStatusModicon16MBGroup : Modicon16MBGroup {
    InputStatusModicon16MBGroup() : Modicon16MBGroup(mbkM16InputStatus, 10001, 1) {}
};
struct InputRegisterModicon16MBGroup : Modicon16MBGroup {
    InputRegisterModicon16MBGroup() : Modicon16MBGroup(mbkM16InputRegister, 30001, 1) {}
};
struct OutputHoldingRegisterModicon16MBGroup : Modicon16MBGroup {
    OutputHoldingRegisterModicon16MBGroup() : Modicon16MBGroup(mbkM16HoldingRegister, 40001, 1) {}
};

struct OutputStatusModicon32MBGroup : Modicon32MBGroup {
    OutputStatusModicon32MBGroup() : Modicon32MBGroup(mbkM32OutputStatus, 1, 1) {}
};
struct InputStatusModicon32MBGroup : Modicon32MBGroup {
    InputStatusModicon32MBGroup() : Modicon32MBGroup(mbkM32InputStatus, 10001, 1) {}
};

class ExtendedModicon32MBGroup;

// One of the three value runs (16-bit, 32-bit integer, float) of an extended group; they
// share the group's register range one after another.
class Modicon32MBSubgroup : public Modicon32MBGroup {
public:
    Modicon32MBSubgroup(ExtendedModicon32MBGroup *owner, int kind, int firstRegister, int registersPerValue)
        : Modicon32MBGroup(kind, firstRegister, registersPerValue), owner_(owner) {}
    int RegisterNumber(int index) const override;

private:
    ExtendedModicon32MBGroup *owner_;
};

class IExtendedGroup {
public:
    virtual MBGroup *Subgroup(int i) const = 0;

protected:
    ~IExtendedGroup() = default;
};

class ExtendedModicon32MBGroup : public Modicon32MBGroup, public IExtendedGroup {
public:
    // The subgroups' kinds, 16-bit first, then 32-bit integer, then float.
    ExtendedModicon32MBGroup(int firstRegister, int shortKind, int longKind, int floatKind);
    MBGroup *Subgroup(int i) const override { return subgroups_[static_cast<std::size_t>(i)].get(); }
    MBGroup *FindByKind(int kind) override;
    void ExportTo(ModmapAdapter &adapter) const override;
    int Count() const override;
    void Clear() override;
    // Registers taken by the subgroups before the given one.
    int RegistersBefore(const MBGroup *subgroup) const;

private:
    std::vector<std::unique_ptr<Modicon32MBSubgroup>> subgroups_;
};

struct InputRegisterExtModicon32MBGroup : ExtendedModicon32MBGroup {
    InputRegisterExtModicon32MBGroup()
        : ExtendedModicon32MBGroup(30001, mbkM32InputShort, mbkM32InputLong, mbkM32InputFloat) {}
};
struct OutputHoldingRegisterExtModicon32MBGroup : ExtendedModicon32MBGroup {
    OutputHoldingRegisterExtModicon32MBGroup()
        : ExtendedModicon32MBGroup(40001, mbkM32HoldingShort, mbkM32HoldingLong, mbkM32HoldingFloat) {}
};

class MBGroupCollection {
public:
    explicit MBGroupCollection(int mode);
    virtual ~MBGroupCollection();

    // Sets the image's mode byte, then exports every group in group order.
    virtual void ExportAll(ModmapAdapter &adapter) const;
    // Reads the entries named by the profile from the analyzer into the groups.
    virtual void ReadFromUnit(const ModbusMapProfile &profile, IModbusMapLink &link, const ModbusPointLookup &lookup);
    // The same from the entries of a map image.
    virtual void LoadFromImage(const ModbusMapProfile &profile, const ModmapAdapter &adapter,
                               const ModbusPointLookup &lookup);
    // Writes the image's entries group by group and then the profile; the profile write's result.
    virtual bool WriteToUnit(const ModmapAdapter &adapter, IModbusMapLink &link);
    virtual void ClearAll();

    // The profile of the groups as they stand: each slot names its group's first entry in
    // export order and its number of entries.
    ModbusMapProfile ComputeProfile() const;
    MBGroup *FindGroupByKind(int kind) const;
    // AppendWithFlag on the group of the kind; -1 when no group has the kind or the map is full.
    int AddByKind(DatabasePoint *point, int kind, bool flag);
    void MoveRegister(MBGroup *source, int from, MBGroup *target, int to);
    int RemoveRegister(MBGroup *group, int offset);
    void AttachObserverToGroups(IMBObserver *observer);

    int Mode() const { return mode_; }
    int GroupCount() const { return static_cast<int>(groups_.size()); }
    MBGroup *Group(int i) const { return groups_[static_cast<std::size_t>(i)].get(); }
    // Profile slot of group i of the group order (0 to 3); ModbusNoSlot for the archive.
    int SlotOfGroup(int i) const;
    // Registers in all groups; the map holds at most ModbusMaxEntries.
    int TotalCount() const;

protected:
    std::vector<std::unique_ptr<MBGroup>> groups_;

private:
    void Fill(const ModbusMapProfile &profile, const ModbusPointLookup &lookup,
              const std::function<ModbusMapEntry(int)> &entryAt);
    int mode_;
};

class EnronMBGroupCollection : public MBGroupCollection {
public:
    EnronMBGroupCollection();
};
class Modicon16MBGroupCollection : public MBGroupCollection {
public:
    Modicon16MBGroupCollection();
};
class Modicon32MBGroupCollection : public MBGroupCollection {
public:
    Modicon32MBGroupCollection();
};
