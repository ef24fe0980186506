/*
 * Keeps mapped points in ordered groups and converts them to and from the flat run of entries the
 * analyzer holds. A group owns its registers and derives their offsets from their positions, so a
 * change in the middle must be followed by renumbering. A collection lays its groups end to end:
 * the export, the computed profile and the write to the analyzer all rely on that one group order.
 * Loading goes the other way, from profile ranges through a point lookup into the groups. Before a
 * write, the image must have been exported from the same groups.
 */
#include "database/modbusgroups.h"

#include <algorithm>

#include "database/dbpoint.h"

void MBPublisher::Attach(IMBObserver *observer)
{
    observers_.push_back(observer);
}

void MBPublisher::Detach(IMBObserver *observer)
{
    // Removes every occurrence, so one call is enough for an observer attached twice; until then
    // it is called twice per notification.
    std::erase(observers_, observer);
}

void MBPublisher::Notify(TMBGProfile profile, int index, std::string propertyId, int value)
{
    // The loop runs over a copy because an observer may attach or detach while responding, which
    // would invalidate iterators of observers_. One detached during the round is still called in
    // it, so it must stay alive until the round ends.
    const std::vector<IMBObserver *> observers = observers_;
    for (IMBObserver *observer : observers)
        observer->Respond(profile, index, propertyId, value);
}

// ---------------------------------------------------------------------------------------
// Groups

MBGroup::MBGroup(int kind, int firstRegister, int registersPerValue)
    : kind_(kind), firstRegister_(firstRegister), registersPerValue_(registersPerValue)
{
}

MBGroup::~MBGroup() = default;

bool MBGroup::IsWritable(int index) const
{
    const MBRegister *reg = At(index);
    return reg && !IsInput() && reg->point->IsWritable();
}

int MBGroup::Append(DatabasePoint *point)
{
    if (!point)
        return -1;
    auto reg = std::make_unique<MBRegister>();
    reg->point = point;
    reg->writable = (!IsInput() && point->IsWritable()) ? 1 : 0;
    // Taken before the push, so the size is the new register's index: the third register of a
    // group with 2 registers per value gets 2 * 2 = 4.
    reg->offset = static_cast<int>(registers_.size()) * registersPerValue_;
    registers_.push_back(std::move(reg));
    return registers_.back()->offset;
}

int MBGroup::InsertAt(DatabasePoint *point, int index)
{
    if (!point)
        return -1;
    index = std::clamp(index, 0, static_cast<int>(registers_.size()));
    auto reg = std::make_unique<MBRegister>();
    reg->point = point;
    reg->writable = (!IsInput() && point->IsWritable()) ? 1 : 0;
    registers_.insert(registers_.begin() + index, std::move(reg));
    // Covers the new register, whose offset is still 0, and those pushed up behind it; the ones in
    // front keep theirs.
    Renumber(index);
    return index * registersPerValue_;
}

int MBGroup::AppendWithFlag(DatabasePoint *point, bool flag)
{
    const int offset = Append(point);
    // The flag can only take the write permission away, never grant it. The offset is tested first
    // because a null point adds nothing, and back() would then be another register or, in an empty
    // group, invalid.
    if (offset >= 0)
        registers_.back()->writable = (flag && registers_.back()->writable) ? 1 : 0;
    return offset;
}

int MBGroup::RemoveByOffset(int offset)
{
    auto it = std::find_if(registers_.begin(), registers_.end(),
                           [offset](const auto &reg) { return reg->offset == offset; });
    // Without a match this stays 0: the whole list is renumbered to the values it already has and
    // its full size is returned. With a match at index 1 of 5, four remain and 3 is returned.
    int from = 0;
    if (it != registers_.end()) {
        from = static_cast<int>(it - registers_.begin());
        registers_.erase(it);
    }
    Renumber(from);
    return static_cast<int>(registers_.size()) - from;
}

int MBGroup::Move(int from, int to)
{
    const int size = static_cast<int>(registers_.size());
    if (from < 0 || from >= size)
        return -1;
    auto reg = std::move(registers_[static_cast<std::size_t>(from)]);
    registers_.erase(registers_.begin() + from);
    // The target counts positions after the removal, when size - 1 registers are left, so size - 1
    // means the end. In a group of 5, moving 1 to 9 places the register at index 4.
    to = std::clamp(to, 0, size - 1);
    registers_.insert(registers_.begin() + to, std::move(reg));
    // Only positions between the two indexes changed, so the smaller one is where stale offsets
    // can begin, whichever way the register moved.
    Renumber(std::min(from, to));
    return to * registersPerValue_;
}

DatabasePoint *MBGroup::PointByOffset(int offset) const
{
    for (const auto &reg : registers_)
        if (reg->offset == offset)
            return reg->point;
    return nullptr;
}

MBGroup *MBGroup::FindByKind(int kind)
{
    return kind == kind_ ? this : nullptr;
}

void MBGroup::ExportTo(ModmapAdapter &adapter) const
{
    for (const auto &reg : registers_)
        adapter.AddEntry(kind_, reg->point->GetId(), reg->writable);
}

int MBGroup::Count() const
{
    return static_cast<int>(registers_.size());
}

void MBGroup::Clear()
{
    registers_.clear();
}

int MBGroup::RegisterNumber(int index) const
{
    const MBRegister *reg = At(index);
    return reg ? firstRegister_ + reg->offset : -1;
}

const MBRegister *MBGroup::At(int index) const
{
    if (index < 0 || index >= static_cast<int>(registers_.size()))
        return nullptr;
    return registers_[static_cast<std::size_t>(index)].get();
}

void MBGroup::Renumber(int from)
{
    for (std::size_t i = static_cast<std::size_t>(std::max(from, 0)); i < registers_.size(); ++i)
        registers_[i]->offset = static_cast<int>(i) * registersPerValue_;
}

// The three runs share one first register, so the runs in front must be added. With 3 shorts and 2
// longs from 40001, the second float is 40001 + (3 * 1 + 2 * 2) + 2 = 40010.
int Modicon32MBSubgroup::RegisterNumber(int index) const
{
    const MBRegister *reg = At(index);
    return reg ? FirstRegister() + owner_->RegistersBefore(this) + reg->offset : -1;
}

// The group's own register list stays empty and its kind is ModbusNoKind; the subgroups hold the
// points. Their order is fixed: Fill picks them by index 0, 1 and 2, and RegistersBefore and the
// export follow it.
ExtendedModicon32MBGroup::ExtendedModicon32MBGroup(int firstRegister, int shortKind, int longKind, int floatKind)
    : Modicon32MBGroup(ModbusNoKind, firstRegister, 1)
{
    subgroups_.push_back(std::make_unique<Modicon32MBSubgroup>(this, shortKind, firstRegister, 1));
    subgroups_.push_back(std::make_unique<Modicon32MBSubgroup>(this, longKind, firstRegister, 2));
    subgroups_.push_back(std::make_unique<Modicon32MBSubgroup>(this, floatKind, firstRegister, 2));
}

MBGroup *ExtendedModicon32MBGroup::FindByKind(int kind)
{
    for (const auto &sub : subgroups_)
        if (MBGroup *found = sub->FindByKind(kind))
            return found;
    return nullptr;
}

void ExtendedModicon32MBGroup::ExportTo(ModmapAdapter &adapter) const
{
    for (const auto &sub : subgroups_)
        sub->ExportTo(adapter);
}

// Counts entries, not Modbus registers: a 32-bit value is one entry although it takes two
// registers. The limit on the map and the profile counts are in entries too.
int ExtendedModicon32MBGroup::Count() const
{
    int total = 0;
    for (const auto &sub : subgroups_)
        total += sub->Count();
    return total;
}

void ExtendedModicon32MBGroup::Clear()
{
    for (const auto &sub : subgroups_)
        sub->Clear();
}

int ExtendedModicon32MBGroup::RegistersBefore(const MBGroup *subgroup) const
{
    int registers = 0;
    for (const auto &sub : subgroups_) {
        if (sub.get() == subgroup)
            break;
        // Counts become registers here, since the runs differ in width.
        registers += sub->Count() * sub->RegistersPerValue();
    }
    return registers;
}

// ---------------------------------------------------------------------------------------
// Collections

MBGroupCollection::MBGroupCollection(int mode) : mode_(mode) {}

MBGroupCollection::~MBGroupCollection() = default;

int MBGroupCollection::SlotOfGroup(int i) const
{
    if (i < 0 || i > 3)
        return ModbusNoSlot;
    if (mode_ == 0)
        return i;
    // The Modicon collections hold output status before input status while the profile has them
    // the other way round, so groups 0 and 1 swap slots; groups 2 and 3 keep their own.
    static constexpr int modiconSlots[] = {1, 0, 2, 3};
    return modiconSlots[i];
}

int MBGroupCollection::TotalCount() const
{
    int total = 0;
    for (const auto &group : groups_)
        total += group->Count();
    return total;
}

void MBGroupCollection::ExportAll(ModmapAdapter &adapter) const
{
    adapter.SetMode(mode_);
    for (const auto &group : groups_)
        group->ExportTo(adapter);
}

// Appends to whatever the groups already hold, so the callers in ModbusList start from a new
// collection. The two loads differ only in entryAt.
void MBGroupCollection::Fill(const ModbusMapProfile &profile, const ModbusPointLookup &lookup,
                             const std::function<ModbusMapEntry(int)> &entryAt)
{
    // Stops at four groups because a fifth, the archive, has no slot and could not index the
    // ranges.
    for (int g = 0; g < std::min(GroupCount(), 4); ++g) {
        MBGroup *group = Group(g);
        const ModbusSlot slot = profile.ranges[static_cast<std::size_t>(SlotOfGroup(g))];
        // Starts and counts come from the analyzer or a file: nothing beyond the image's
        // 100 entries is read, and the map never grows past 100 registers.
        const int end = std::min(slot.start + slot.count, ModbusMaxEntries);
        // The total is checked again for each entry because ranges may overlap: if two slots both
        // name entries 0 to 99 and the first fills the map, the second adds nothing. A slot
        // starting at 90 with count 30 ends at 100 and yields ten entries at most.
        for (int n = slot.start; n < end && TotalCount() < ModbusMaxEntries; ++n) {
            const ModbusMapEntry entry = entryAt(n);
            DatabasePoint *point = lookup(entry.UNIQUEID);
            // A skipped entry leaves no gap; later ones close up. If entry 2 of 0 to 4 is unknown,
            // entry 3 becomes the register at index 2.
            if (!point)
                continue;
            MBGroup *target = group;
            if (auto *extended = dynamic_cast<ExtendedModicon32MBGroup *>(group)) {
                // FORMAT and LSMS together choose the run, and an entry with any other pair is
                // dropped. Entries that arrive mixed are thereby sorted into shorts, longs and
                // floats, so a later export may order them differently from the source.
                if (entry.FORMAT == 2 && entry.LSMS == 0)
                    target = extended->Subgroup(0);
                else if (entry.FORMAT == 1 && entry.LSMS == 1)
                    target = extended->Subgroup(1);
                else if (entry.FORMAT == 0 && entry.LSMS == 1)
                    target = extended->Subgroup(2);
                else
                    continue;
            }
            // The write flag comes from the catalogue here; the entry supplies only its id and the
            // choice of run.
            target->Append(point);
        }
    }
}

void MBGroupCollection::ReadFromUnit(const ModbusMapProfile &profile, IModbusMapLink &link,
                                     const ModbusPointLookup &lookup)
{
    // Each entry is fetched by its own request while the groups fill, so an error thrown midway
    // leaves this collection partly filled.
    Fill(profile, lookup, [&link](int n) { return link.ReadEntry(n); });
}

void MBGroupCollection::LoadFromImage(const ModbusMapProfile &profile, const ModmapAdapter &adapter,
                                      const ModbusPointLookup &lookup)
{
    Fill(profile, lookup, [&adapter](int n) { return adapter.GetEntry(n); });
}

ModbusMapProfile MBGroupCollection::ComputeProfile() const
{
    ModbusMapProfile profile;
    profile.mode = static_cast<std::uint8_t>(mode_);
    // The running first entry, advanced in group order but stored by slot. Modicon 16-bit groups
    // of 3, 2, 0 and 4 registers give slot 1 = {0, 3}, slot 0 = {3, 2}, slot 2 = {5, 0} and slot 3
    // = {5, 4}.
    int r = 0;
    for (int g = 0; g < GroupCount(); ++g) {
        const int c = Group(g)->Count();
        const int slot = SlotOfGroup(g);
        if (slot != ModbusNoSlot)
            profile.ranges[static_cast<std::size_t>(slot)] = {static_cast<std::uint16_t>(r), static_cast<std::uint16_t>(c)};
        r += c;
    }
    return profile;
}

bool MBGroupCollection::WriteToUnit(const ModmapAdapter &adapter, IModbusMapLink &link)
{
    // Modes 0 and 1 send the blank profile before the entries, mode 2 after them. In every mode
    // the real profile goes last, so an error thrown on the way leaves it unsent.
    const ModbusMapProfile blank;
    if (mode_ == 0 || mode_ == 1)
        link.WriteProfile(blank);
    // Entries go in export order, so entry r + j is the j-th register of the group at r.
    const int total = std::min(TotalCount(), ModbusMaxEntries);
    // The number of entries comes from the groups but their content from the image, so the two
    // must agree; ModbusList exports just before calling this.
    for (int n = 0; n < total; ++n)
        link.WriteEntry(n, adapter.GetEntry(n));
    if (mode_ == 2)
        link.WriteProfile(blank);
    return link.WriteProfile(ComputeProfile());
}

void MBGroupCollection::ClearAll()
{
    for (const auto &group : groups_)
        group->Clear();
}

MBGroup *MBGroupCollection::FindGroupByKind(int kind) const
{
    for (const auto &group : groups_)
        if (MBGroup *found = group->FindByKind(kind))
            return found;
    return nullptr;
}

int MBGroupCollection::AddByKind(DatabasePoint *point, int kind, bool flag)
{
    MBGroup *group = FindGroupByKind(kind);
    // The limit applies to the whole map, so a group can refuse a point while it is itself empty.
    if (!group || TotalCount() >= ModbusMaxEntries)
        return -1;
    return group->AppendWithFlag(point, flag);
}

void MBGroupCollection::MoveRegister(MBGroup *source, int from, MBGroup *target, int to)
{
    if (!source || !target)
        return;
    if (source == target) {
        source->Move(from, to);
        return;
    }
    // The point is fetched first because the removal destroys its register. InsertAt builds a new
    // one, with the write flag taken from the catalogue and the target's kind, so an earlier flag
    // is not carried over. The total does not change, hence no limit check.
    if (DatabasePoint *point = source->PointByOffset(from)) {
        source->RemoveByOffset(from);
        target->InsertAt(point, to);
    }
}

int MBGroupCollection::RemoveRegister(MBGroup *group, int offset)
{
    return group ? group->RemoveByOffset(offset) : 0;
}

void MBGroupCollection::AttachObserverToGroups(IMBObserver *observer)
{
    for (const auto &group : groups_)
        group->Attach(observer);
}

// The position of a group decides its profile slot and its place in the export. The archive must
// stay last, since only positions 0 to 3 have slots.
EnronMBGroupCollection::EnronMBGroupCollection() : MBGroupCollection(0)
{
    groups_.push_back(std::make_unique<CoilEnronMBGroup>());
    groups_.push_back(std::make_unique<ShortEnronMBGroup>());
    groups_.push_back(std::make_unique<LongEnronMBGroup>());
    groups_.push_back(std::make_unique<FloatEnronMBGroup>());
    groups_.push_back(std::make_unique<ArchiveEnronMBGroup>());
}

Modicon16MBGroupCollection::Modicon16MBGroupCollection() : MBGroupCollection(1)
{
    groups_.push_back(std::make_unique<OutputStatusModicon16MBGroup>());
    groups_.push_back(std::make_unique<InputStatusModicon16MBGroup>());
    groups_.push_back(std::make_unique<InputRegisterModicon16MBGroup>());
    groups_.push_back(std::make_unique<OutputHoldingRegisterModicon16MBGroup>());
}

// Positions 2 and 3 are the extended groups, each spreading one profile slot over three subgroups.
Modicon32MBGroupCollection::Modicon32MBGroupCollection() : MBGroupCollection(2)
{
    groups_.push_back(std::make_unique<OutputStatusModicon32MBGroup>());
    groups_.push_back(std::make_unique<InputStatusModicon32MBGroup>());
    groups_.push_back(std::make_unique<InputRegisterExtModicon32MBGroup>());
    groups_.push_back(std::make_unique<OutputHoldingRegisterExtModicon32MBGroup>());
}
