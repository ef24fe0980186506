/*
 * Sorts the bytes of a line into modem commands and call data. Take collects command bytes in
 * pending_ until a carriage return completes them; a dial answered with CONNECT sets online_, and
 * later bytes pass straight through.
 */
#include "hayesmodem.h"

namespace sim {

HayesModem::Output HayesModem::Take(const QByteArray &bytes)
{
    Output out;
    if (online_) {
        if (!(bytes.left(2).toUpper() == "AT" && bytes.contains('\r'))) {
            out.data = bytes;
            return out;
        }
        online_ = false;  // hung up, and dialled again
        pending_.clear();
    }
    pending_ += bytes;
    if (pending_.size() > 4096)  // no command is that long: noise
        pending_.clear();
    qsizetype end;
    while (!online_ && (end = pending_.indexOf('\r')) >= 0) {
        const QByteArray command = pending_.left(end).trimmed();
        pending_.remove(0, end + 1);
        if (command.isEmpty())
            continue;
        commands_ << command;
        if (silent_)
            continue;
        if (command.toUpper().startsWith("ATD")) {
            ++dials_;
            out.answer += "\r\n" + dialResult_ + "\r\n";
            out.dialled = true;
            online_ = dialResult_.startsWith("CONNECT");
        } else {
            out.answer += "\r\nOK\r\n";
        }
    }
    // Bytes that follow the dial command in the same chunk already belong to the call; left in
    // pending_ they would be lost to the far end.
    if (online_ && !pending_.isEmpty()) {
        out.data = pending_;
        pending_.clear();
    }
    return out;
}

} // namespace sim
