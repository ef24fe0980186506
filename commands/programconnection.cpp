/*
 * Passes the connection commands' calls on to the communications, point database and codec
 * singletons, handing return values back unchanged. The class keeps no state and catches nothing,
 * so an exception from a callee reaches the command that made the call.
 */
#include "commands/programconnection.h"

#include <chrono>
#include <thread>

#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "database/database.h"

void ProgramConnection::SetUserCancel(bool cancel)
{
    Communications::Instance()->SetUserCancel(cancel);
}

int ProgramConnection::CommConnect()
{
    return Communications::Instance()->CommConnect();
}

std::string ProgramConnection::LastConnectError()
{
    return Communications::Instance()->LastConnectError();
}

void ProgramConnection::CommDisconnect(bool keepLink)
{
    Communications::Instance()->CommDisconnect(keepLink);
}

int ProgramConnection::CountReadAllRequests()
{
    return DataBase::Instance()->CountReadAllRequests();
}

void ProgramConnection::SetTag(uint16_t tag)
{
    DataBase::Instance()->SetTag(tag);
}

void ProgramConnection::Synchronise()
{
    DataBase::Instance()->Synchronise();
}

void ProgramConnection::ReadLogMemorySize()
{
    // The codec reads the sizes first and the database is told afterwards, so a read that throws
    // leaves the stored log size untouched.
    const MemorySizes sizes = CommDBPointFacade::Instance()->ReadMemorySizes();
    DataBase::Instance()->SetLogMemorySize(sizes.LogBytes);
}

void ProgramConnection::ClearLoaded()
{
    DataBase::Instance()->ClearLoaded();
}

void ProgramConnection::ReadCatalogueVersion()
{
    DataBase::Instance()->ReadPoint(CatalogueVersionId);
}

void ProgramConnection::Pause(int ms)
{
    // Blocks the calling thread for the whole interval.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
