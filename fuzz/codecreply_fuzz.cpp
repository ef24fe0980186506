// The request codec's handling of analyzer replies, behind a transport that hands back
// whatever blocks the input holds (as the link does: a block of 2 to 230 bytes whose first
// byte is its length, or a thrown link result). Every operation either returns what fits
// its request (no more bytes, values or characters than were asked for) or throws its
// integer error code; a refused reply leaves the caller's values as they were, and the
// next request block is the same as a fresh codec builds.
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/communications.h"
#include "codecoperations.h"
#include "fuzzenv.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Answers each transaction with the next scripted block and records the request blocks.
class ScriptedTransport : public RequestTransport {
public:
    std::deque<Bytes> replies;
    std::vector<Bytes> requests;

    int Transact(const uint8_t *request, uint8_t *reply, int capacity, bool) override
    {
        requests.emplace_back(request, request + request[0]);
        if (replies.empty())
            throw LinkError(commerr::kNoResponse, "No Response from unit.");
        const Bytes block = std::move(replies.front());
        replies.pop_front();
        if (block.size() < 2 || static_cast<int>(block.size()) > capacity || block[0] != block.size())
            throw LinkError(commerr::kInvalidResponse, "Invalid response was received.");
        std::memcpy(reply, block.data(), block.size());
        return static_cast<int>(block.size());
    }
};

// The request block of a point write, made after whatever the codec went through before.
Bytes ProbeRequest(CommDBPointFacade &codec, ScriptedTransport &link)
{
    link.replies = {Bytes{2, 0x05}};
    link.requests.clear();
    codec.WriteU32(7, 0x01020304);
    FUZZ_CHECK(link.requests.size() == 1);
    return link.requests[0];
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    return 0;
}

// The input: one byte choosing the operation, then the replies, each a length byte and
// that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    ScriptedTransport link;
    for (size_t at = 1; at < size;) {
        const size_t length = std::min<size_t>(data[at], size - at - 1);
        link.replies.emplace_back(data + at + 1, data + at + 1 + length);
        at += 1 + length;
    }
    CommDBPointFacade codec(&link);
    const fuzzcodec::Operation &operation = fuzzcodec::Operations()[data[0] % fuzzcodec::Operations().size()];
    try {
        operation(codec);
    } catch (const LinkError &error) {
        FUZZ_CHECK(error.Code() != 0);
    }

    ScriptedTransport freshLink;
    CommDBPointFacade fresh(&freshLink);
    FUZZ_CHECK(ProbeRequest(codec, link) == ProbeRequest(fresh, freshLink));
    return 0;
}
