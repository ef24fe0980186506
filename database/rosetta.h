#pragma once
// The point catalogue service: the catalogue interface, the own catalogue of version
// "17041417", the factory that picks a catalogue by the version text an analyzer reports,
// and the manager that keeps the own catalogue, the analyzer's catalogue and the map from
// point id to the analyzer's point index.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "database/catalogue.h"

// Type name of a value type code ("float", "text", ... ; "Acceleration " for codes
// without a value class) and the number of bytes a value of it takes in a batch-read reply.
const char *RosettaTypeName(int typeCode);
int RosettaTypeSize(int typeCode);

// Units of a point id ("bits", "seconds", "days", "hours", "bps"; "unknown" otherwise).
const char *RosettaUnitsName(uint16_t id);

int PointTableCount();   // records of the own catalogue
int PointGroupCount();   // rows of the point-group table
// The group row of a group code (first match in table order), nullptr when none.
const POINTGROUP_INFO *FindPointGroup(uint8_t groupCode);

// The abstract catalogue. Index arguments are catalogue indexes; an index at or beyond
// Count() throws std::out_of_range rather than reading past the table.
class RosettaInterface {
public:
    virtual ~RosettaInterface() = default;
    virtual const char *TypeName(uint16_t index) const = 0;
    virtual int Type(uint16_t index) const = 0;
    virtual int Count() const = 0;
    virtual const char *UnitsName(uint16_t index) const = 0;
    virtual std::string Name(uint16_t index) const = 0;
    virtual uint16_t Id(uint16_t index) const = 0;
    virtual uint8_t Group(uint16_t index) const = 0;
    virtual uint8_t Flag8(uint16_t index) const = 0;
    virtual uint8_t IsWritable(uint16_t index) const = 0;
    virtual uint8_t UsageFlags(uint16_t index) const = 0;
    virtual std::string Version() const = 0;

    // Wire size of the record's type in a batch-read reply (4, 2, 1 or 0).
    int TypeSize(uint16_t index) const { return RosettaTypeSize(Type(index)); }
};

// A catalogue served from a constant table of records.
class RosettaTable : public RosettaInterface {
public:
    RosettaTable(const RosettaRecord *records, int count, const char *version);
    const char *TypeName(uint16_t index) const override;
    int Type(uint16_t index) const override;
    int Count() const override { return count_; }
    const char *UnitsName(uint16_t index) const override;
    std::string Name(uint16_t index) const override;
    uint16_t Id(uint16_t index) const override;
    uint8_t Group(uint16_t index) const override;
    uint8_t Flag8(uint16_t index) const override;
    uint8_t IsWritable(uint16_t index) const override;
    uint8_t UsageFlags(uint16_t index) const override;
    std::string Version() const override { return version_; }

private:
    const RosettaRecord &At(uint16_t index) const;
    const RosettaRecord *records_;
    int count_;
    const char *version_;
};

// The own catalogue, version "17041417".
class Rosetta17041417 : public RosettaTable {
public:
    Rosetta17041417();
};

class RosettaFactory {
public:
    static constexpr const char *kOwnVersion = "17041417";
    // True for the own catalogue's version in either reading of the version point's
    // number: decimal 17041417, or 0x17041417 (386143255), whose eight hexadecimal digits
    // are the version as the global page shows it.
    static bool IsOwnVersion(const std::string &version);
    // A new catalogue for a version text. A text other than a known version shows the
    // unknown-version warning and gives the own catalogue all the same.
    static std::unique_ptr<RosettaInterface> Create(const std::string &version);
};

class RosettaManager {
public:
    static RosettaManager *Instance();
    // Deletes the own catalogue, the analyzer's catalogue, the map and the manager.
    static void Release();

    // Creates the own catalogue for a version text; one of that version already made is kept.
    void CreateOwnTable(const std::string &version);
    // Whether the version of the catalogue last chosen (the own one, then each analyzer's)
    // was a known one: true until an unknown version is chosen, again after a known one,
    // and after a Release. The GUI's state manager reads it: while it is false the GUI
    // stays in read-only mode.
    static bool IsTableKnown();
    // The own catalogue; every name, type, flag and count lookup goes through it.
    RosettaInterface *GetTable();
    // The catalogue chosen for the connected analyzer; nullptr before the first rebuild.
    RosettaInterface *GetAnalyzerTable() const { return analyzer_.get(); }

    // Chooses the analyzer's catalogue by the version text it reported and rebuilds the
    // id-to-index map from it (an id that occurs twice keeps its first index).
    void Rebuild(const std::string &version);

    // The analyzer's point index of a point id: id 500 is always 0; -1 when the map
    // lacks the id.
    int PointIndex(uint16_t id) const;

    static constexpr uint16_t kVersionPointId = 500;

private:
    RosettaManager() = default;
    std::unique_ptr<RosettaInterface> own_;
    std::unique_ptr<RosettaInterface> analyzer_;
    std::map<uint16_t, uint16_t> idToIndex_;
    bool tableKnown_ = true;
};
