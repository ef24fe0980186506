/*
 * Ties the group collection of the current mode to the process-wide map image and to the analyzer
 * link. Edits change the groups alone, and the image lags behind until the next export, which
 * saving and writing do first. The loads build a collection from the analyzer, a configuration
 * image or a map file, then export it so that the image holds just the points that were found. The
 * stored profile is separate from the one computed from the groups and guides the configuration
 * load.
 */
#include "database/modbuslist.h"

#include "database/dbpoint.h"

ModbusList::ModbusList(int mode, ModbusPointLookup lookup, IModbusMapLink *link)
    : link_(link ? link : &ModbusCodecLink()), lookup_(std::move(lookup))
{
    // Passes the member, because the parameter has already been moved from.
    ModmapAdapter::Instance()->SetLookup(lookup_);
    SetMode(mode);
}

ModbusList::~ModbusList()
{
    collection_.reset();
    ModmapAdapter::DestroyInstance();
}

std::unique_ptr<MBGroupCollection> ModbusList::MakeCollection(int mode)
{
    switch (mode) {
    case 0: return std::make_unique<EnronMBGroupCollection>();
    case 1: return std::make_unique<Modicon16MBGroupCollection>();
    case 2: return std::make_unique<Modicon32MBGroupCollection>();
    default: return nullptr;
    }
}

void ModbusList::SetMode(int mode)
{
    // Kept even when no collection exists for it: after SetMode(7), GetMode gives -1 but ModeByte
    // still gives 7. Setting the current mode again also discards every register.
    mode_ = mode;
    collection_ = MakeCollection(mode);
}

int ModbusList::GetMode() const
{
    return collection_ ? collection_->Mode() : -1;
}

void ModbusList::Clear()
{
    if (collection_)
        collection_->ClearAll();
    Adapter()->Clear();
    loaded_ = true;
}

void ModbusList::ExportToAdapter()
{
    Adapter()->Clear();
    if (collection_)
        collection_->ExportAll(*Adapter());
    else
        Adapter()->SetMode(mode_);  // a mode without groups is shown as what it is, never as Enron
}

int ModbusList::AddPoint(DatabasePoint *point, int kind)
{
    if (!collection_ || !point)
        return -1;
    MBGroup *group = collection_->FindGroupByKind(kind);
    if (!group || collection_->TotalCount() >= ModbusMaxEntries)
        return -1;
    return group->Append(point);
}

int ModbusList::RemovePoint(int kind, int offset)
{
    if (!collection_)
        return 0;
    // An unknown kind gives a null group, for which RemoveRegister returns 0.
    return collection_->RemoveRegister(collection_->FindGroupByKind(kind), offset);
}

void ModbusList::MovePoint(int fromKind, int from, int toKind, int to)
{
    if (collection_)
        collection_->MoveRegister(collection_->FindGroupByKind(fromKind), from,
                                  collection_->FindGroupByKind(toKind), to);
}

void ModbusList::AttachObserver(IMBObserver *observer)
{
    Attach(observer);
    if (collection_)
        collection_->AttachObserverToGroups(observer);
}

void ModbusList::NotifyLoaded()
{
    Notify(0, 1, "loadFromUnit", 0);
}

void ModbusList::LoadFromUnit()
{
    const ModbusMapProfile profile = link_->ReadProfile();
    // Built aside, so an error thrown while reading destroys only this one. For an unknown mode it
    // is null: no entries are requested, yet the profile and mode are still taken over.
    std::unique_ptr<MBGroupCollection> collection = MakeCollection(profile.mode);
    if (collection)
        collection->ReadFromUnit(profile, *link_, lookup_);
    // Every request succeeded: only now does the read replace what the list held.
    profile_ = profile;
    mode_ = profile.mode;
    collection_ = std::move(collection);
    loaded_ = true;
    ExportToAdapter();
    NotifyLoaded();
}

void ModbusList::LoadFromImage(const ModbusMapImage &image)
{
    ModbusMapImage merged = image;
    const auto profileBytes = profile_.Bytes();
    // Byte 0 stays as the image has it; the profile bytes after it come from the stored profile,
    // so SetProfile must come before this call. The merged image must be in the adapter before the
    // groups read their entries from it.
    std::copy(profileBytes.begin() + 1, profileBytes.end(), merged.begin() + 1);
    Adapter()->SetImage(merged);
    SetMode(profile_.mode);
    if (collection_)
        collection_->LoadFromImage(profile_, *Adapter(), lookup_);
    loaded_ = true;
    ExportToAdapter();
    NotifyLoaded();
}

int ModbusList::LoadFromFile(const std::string &fileName)
{
    const int result = Adapter()->LoadFromFile(fileName);
    // Tested before SetMode, which would already discard the current map.
    if (result != mbfOk)
        return result;
    SetMode(Adapter()->GetMode());
    RebuildFromAdapter();
    loaded_ = true;
    // The groups skipped the entries whose points the database lacks: the image follows
    // them, or a configuration saved next would pair the groups' profile with entries
    // shifted against it.
    ExportToAdapter();
    return mbfOk;
}

int ModbusList::SaveToFile(const std::string &fileName)
{
    ExportToAdapter();
    return Adapter()->SaveToFile(fileName);
}

// Only adds, so the collection must be empty and of the image's mode; LoadFromFile ensures both
// through SetMode. Unlike a load by profile, this one passes on the write flag stored with each
// entry.
void ModbusList::RebuildFromAdapter()
{
    if (!collection_)
        return;
    const int count = Adapter()->GetEntryCount();
    for (int i = 0; i < count; ++i) {
        if (DatabasePoint *point = lookup_(Adapter()->GetEntry(i).UNIQUEID))
            collection_->AddByKind(point, Adapter()->KindOfEntry(i), Adapter()->EntryFlag(i));
    }
}

bool ModbusList::WriteToUnit()
{
    if (!collection_)
        return false;
    // The entries sent are the image's: bring it in line with the groups first.
    ExportToAdapter();
    return collection_->WriteToUnit(*Adapter(), *link_);
}

ModbusMapProfile ModbusList::GetProfile() const
{
    // With an unknown mode there is nothing to compute from, so the profile last read or set is
    // handed back unchanged.
    if (!collection_)
        return profile_;
    return collection_->ComputeProfile();
}

KModbusObserver::KModbusObserver(QObject *owner) : QObject(owner) {}

void KModbusObserver::Respond(TMBGProfile profile, int index, std::string propertyId, int value)
{
    emit OnMBChanged(profile, index, propertyId, value);
}
