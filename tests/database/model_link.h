#pragma once
// A link for in-process tests: every request block goes straight into the simulated
// analyzer's model, as the communications library would deliver it, and is recorded.
#include <cstring>
#include <vector>

#include "database/communications.h"
#include "tests/analyzer/requests_model.h"

namespace simlink {

// Every request goes to the model; an analyzer error reply becomes code 3, as the link
// reports it. failAt makes the n-th request from now (1 = the next) fail with code 4.
class ModelLink : public RequestTransport {
public:
    explicit ModelLink(sim::AnalyzerModel &model) : model_(model) {}
    std::vector<sim::Bytes> requests;
    int failAt = 0;

    int Transact(const uint8_t *request, uint8_t *reply, int capacity, bool) override
    {
        if (failAt > 0 && --failAt == 0)
            throw LinkError(commerr::kNoResponse, "No Response from unit.");
        requests.emplace_back(request, request + request[0]);
        const sim::Answer answer = model_.Handle(requests.back());
        if (answer.error)
            throw LinkError(3, "The unit has reported an error with the request that was sent.");
        if (answer.block.size() < 2 || static_cast<int>(answer.block.size()) > capacity)
            throw LinkError(commerr::kInvalidResponse, "Invalid response was received.");
        std::memcpy(reply, answer.block.data(), answer.block.size());
        return static_cast<int>(answer.block.size());
    }
    int CountOf(uint8_t type) const
    {
        int n = 0;
        for (const sim::Bytes &r : requests)
            n += r[1] == type;
        return n;
    }
    // Analyzer indexes of the single-point writes (0x04 and 0x06), in order.
    std::vector<int> WrittenIndexes() const
    {
        std::vector<int> out;
        for (const sim::Bytes &r : requests)
            if (r[1] == 0x04 || r[1] == 0x06)
                out.push_back(r[2] | (r[3] << 8));
        return out;
    }

private:
    sim::AnalyzerModel &model_;
};

} // namespace simlink
