#pragma once
// Typed points: the program's copy of one analyzer parameter, with a committed value (last
// read from or written to the analyzer, or loaded from a file) and a pending value (being
// edited). Values cross every boundary as text; each class formats and parses its type.
// Observers are told a new value text when a value is read, written or loaded, never
// when the pending value is edited.
#include <cstdint>
#include <memory>
#include <string>

#include "database/dbpointpublisher.h"
#include "database/dbpointtraits.h"

struct POINTGROUP_INFO;

// What a point takes from its catalogue record.
struct PointDefinition {
    int type = 0;
    uint16_t id = 0;
    bool writable = false;
    std::string description;
    uint8_t usage = 0;
    const POINTGROUP_INFO *group = nullptr;
    std::string typeName;
};

class DatabasePoint : public DBPointPublisher {
public:
    DatabasePoint(uint16_t catalogueIndex, PointDefinition definition);
    ~DatabasePoint() override = default;

    // The pending value differs from the committed value.
    virtual bool IsModified() const = 0;
    // The pending value as text; valid until the next GetText of this point.
    virtual const char *GetText() = 0;
    // Edit: sets the pending value from text; nobody is told.
    virtual void PutText(const std::string &text) = 0;
    // Sets committed and pending value from text; nobody is told (the batch read tells).
    virtual void AssignText(const std::string &text) = 0;
    // Sets committed and pending value from text (a configuration file) and tells. A text
    // the point cannot hold (an integer outside its width or sign) throws std::out_of_range
    // and changes nothing.
    virtual void LoadText(const std::string &text) = 0;
    // Throws as LoadText would for text; changes nothing.
    virtual void CheckLoadText(const std::string &text) const = 0;
    // Reads the value from the analyzer and tells. Nothing happens when the id has no
    // point index. A failed read throws its LinkError and changes nothing.
    virtual void ReadFromUnit() = 0;
    // Writes the pending value to the analyzer, commits it and tells; 0 when sent, -1 when
    // the id has no point index (nothing sent). A failed write throws and commits nothing.
    virtual int WriteToUnit() = 0;
    // Drops an edit: the pending value becomes the committed value again and the observers
    // are told it (a write the analyzer never took leaves the controls showing its value).
    virtual void DiscardEdit() = 0;

    const std::string &GetDescription() const { return definition_.description; }
    int GetType() const { return definition_.type; }
    uint8_t GetUsage() const { return definition_.usage; }
    uint16_t GetId() const { return definition_.id; }
    bool IsWritable() const { return definition_.writable; }
    uint16_t GetIndex() const { return index_; }
    const POINTGROUP_INFO *GetGroup() const { return definition_.group; }
    std::string GetTypeName() const { return definition_.typeName; }
    bool IsLoaded() const { return loaded_; }
    void SetLoaded(bool loaded) { loaded_ = loaded; }
    void NotifyValue() { Notify(GetText()); }
    // The analyzer's point index of the id; -1 when the connected analyzer has none.
    int GetCommIndex() const;

protected:
    CommDBPointFacade &Codec() const { return *codec_; }
    std::string text_;

private:
    uint16_t index_;
    bool loaded_ = false;
    PointDefinition definition_;
    CommDBPointFacade *codec_;
};

// One point class per value type; Traits gives the value type and its text and codec rules.
template <class Traits>
class TypedDatabasePoint : public DatabasePoint {
public:
    using Value = typename Traits::Value;
    using DatabasePoint::DatabasePoint;

    bool IsModified() const override { return Traits::Differ(committed_, pending_); }
    const char *GetText() override
    {
        Traits::Format(pending_, text_);
        return text_.c_str();
    }
    void PutText(const std::string &text) override { pending_ = Traits::Edit(pending_, text); }
    void AssignText(const std::string &text) override { committed_ = pending_ = Traits::Assign(text); }
    void LoadText(const std::string &text) override
    {
        committed_ = pending_ = Traits::Load(text);
        NotifyValue();
    }
    void CheckLoadText(const std::string &text) const override { (void)Traits::Load(text); }
    void ReadFromUnit() override
    {
        const int index = GetCommIndex();
        if (index < 0)
            return;
        const Value value = Traits::Read(Codec(), static_cast<uint16_t>(index), committed_);
        committed_ = pending_ = value;
        NotifyValue();
    }
    int WriteToUnit() override
    {
        const int index = GetCommIndex();
        if (index < 0)
            return -1;
        Traits::Write(Codec(), static_cast<uint16_t>(index), pending_);
        committed_ = pending_;
        NotifyValue();
        return 0;
    }
    void DiscardEdit() override
    {
        pending_ = committed_;
        NotifyValue();
    }

    const Value &Committed() const { return committed_; }
    const Value &Pending() const { return pending_; }

private:
    Value committed_{};
    Value pending_{};
};

// The thirteen point classes.
#define KORRIN_POINT_CLASS(name, traits)                                                                              \
    class name : public TypedDatabasePoint<traits> {                                                                 \
    public:                                                                                                          \
        using TypedDatabasePoint::TypedDatabasePoint;                                                                \
    }

KORRIN_POINT_CLASS(FloatDatabasePoint, pointtraits::Float);
KORRIN_POINT_CLASS(U32DatabasePoint, pointtraits::U32);
KORRIN_POINT_CLASS(U16DatabasePoint, pointtraits::U16);
KORRIN_POINT_CLASS(U8DatabasePoint, pointtraits::U8);
KORRIN_POINT_CLASS(S32DatabasePoint, pointtraits::S32);
KORRIN_POINT_CLASS(S16DatabasePoint, pointtraits::S16);
KORRIN_POINT_CLASS(S8DatabasePoint, pointtraits::S8);
KORRIN_POINT_CLASS(BoolDatabasePoint, pointtraits::Bool);
KORRIN_POINT_CLASS(StringDatabasePoint, pointtraits::Text);
KORRIN_POINT_CLASS(BaudDatabasePoint, pointtraits::Baud);
KORRIN_POINT_CLASS(Bits8DatabasePoint, pointtraits::Bits8);
KORRIN_POINT_CLASS(Bits16DatabasePoint, pointtraits::Bits16);
KORRIN_POINT_CLASS(Bits32DatabasePoint, pointtraits::Bits32);

#undef KORRIN_POINT_CLASS

class DBPointFactory {
public:
    // The point of the catalogue record at catalogueIndex; none for a type code that has
    // no point class.
    static std::unique_ptr<DatabasePoint> Create(uint16_t catalogueIndex);
    // The point class of the type code, built from the definition given; none for a type
    // code that has no point class.
    static std::unique_ptr<DatabasePoint> Create(uint16_t catalogueIndex, PointDefinition definition);
};
