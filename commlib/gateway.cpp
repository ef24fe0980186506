/*
 * Builds the gateway select command and decodes gateway replies, whose first byte tells a list of
 * entries from a station address. TComm::ParseCCIReply acts on the kind set here.
 */
#include "commlib/gateway.h"

namespace commlib {

QByteArray GatewaySelectCommand(const QString &entry) { return QByteArrayLiteral("CCIS") + entry.toLatin1(); }

GatewayReply ParseCCIReply(const char *data, int count)
{
    GatewayReply reply;
    if (!data || count <= 0)
        return reply;
    const QByteArray body(data + 1, count - 1);
    if (data[0] == 'C') {
        reply.kind = GatewayReply::Kind::Entries;
        // Each entry ends with a comma; a text after the last comma is incomplete.
        const qsizetype lastComma = body.lastIndexOf(',');
        // For "CA1,B2,C" the body is "A1,B2,C": the cut at the last comma leaves A1 and B2, and
        // the unfinished C is dropped. Without a comma the list stays empty.
        if (lastComma >= 0) {
            for (const QByteArray &entry : body.left(lastComma).split(','))
                reply.entries << QString::fromLatin1(entry);
        }
    } else if (data[0] == 'A') {
        const QByteArray text = body.trimmed();
        bool number = false;
        const int address = text.toInt(&number, 10);
        // "A-1" is no error: the caller leaves the stored address alone.
        if (number && address == -1) {
            reply.kind = GatewayReply::Kind::KeepAddress;
        } else if (number && address >= 1 && address <= 255) {
            reply.kind = GatewayReply::Kind::Address;
            reply.address = address;
        } else {
            reply.kind = GatewayReply::Kind::BadAddress;
            // Only the first 20 bytes are quoted, which bounds the message whatever the peer
            // sends.
            reply.error = QStringLiteral("The gateway reported the station address \"%1\", which is not in 1..255; "
                                         "gateway detection failed.")
                              .arg(QString::fromLatin1(text.left(20)));
        }
    }
    return reply;
}

} // namespace commlib
