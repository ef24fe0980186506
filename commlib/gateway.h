#pragma once
// The Ethernet gateway's text exchange ("CCI Detect"): the detection command, the choice
// of a gateway entry, and the two replies, "CCIC" with the gateway's entries and "CCIA"
// with the station address to use.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace commlib {

// Written to the port as they are: no frame, no checksum, no terminator.
inline const QByteArray kGatewayDetectCommand = QByteArrayLiteral("CCICommand,CRC");
QByteArray GatewaySelectCommand(const QString &entry);  // "CCIS" + the entry

struct GatewayReply {
    enum class Kind {
        Ignored,     // not a reply the exchange knows
        Entries,     // "CCIC": entries holds every entry that ended with a comma
        Address,     // "CCIA": address is the station address to use (1..255)
        KeepAddress, // "CCIA-1": the gateway leaves the station address as it is
        BadAddress,  // "CCIA" with anything else: error says what
    };
    Kind kind = Kind::Ignored;
    QStringList entries;
    int address = 0;
    QString error;
};

// Parses the bytes that follow "CCI" in received data.
GatewayReply ParseCCIReply(const char *data, int count);

} // namespace commlib
