#include "shell/pagehost.h"

#include "platform/timetoken.h"

namespace pagehost {
namespace {

class StandIn : public PageHost {
public:
    void SetStreamDisplay(const QString &) override {}
    platform::TDateTime TimestampTokenToDate(uint32_t token) override { return platform::TimeTokenToDateTime(token); }
    uint32_t DateToTimestampToken(platform::TDateTime value) override { return platform::DateTimeToTimeToken(value); }
};

StandIn standIn;
PageHost *installed = nullptr;

} // namespace

PageHost &Host()
{
    return installed ? *installed : standIn;
}

void SetHost(PageHost *host)
{
    // An owner must pass null before its host is destroyed.
    installed = host;
}

} // namespace pagehost
