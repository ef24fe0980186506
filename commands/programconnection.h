#pragma once
// The program's link and database for the connection commands: the library binding, the
// point database and the request codec, each reached through its accessor at the moment
// of use.
#include "commands/connectionservices.h"

class ProgramConnection : public ConnectionServices {
public:
    static constexpr uint16_t CatalogueVersionId = 500;

    void SetUserCancel(bool cancel) override;
    int CommConnect() override;
    std::string LastConnectError() override;
    void CommDisconnect(bool keepLink) override;
    int CountReadAllRequests() override;
    void SetTag(uint16_t tag) override;
    void Synchronise() override;
    void ReadLogMemorySize() override;
    void ClearLoaded() override;
    void ReadCatalogueVersion() override;
    void Pause(int ms) override;
};
