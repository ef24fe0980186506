#pragma once
// The bytes a serial line would carry for the requests the simulated analyzer received:
// each request and reply block framed by station, function code and CRC-16, the replies
// sized by a model of the analyzer in the same state. 10 bits a byte on the line.
#include <vector>

#include "requests_model.h"
#include "simanalyzer.h"

namespace benchwire {

constexpr int kFrameBytes = 4;  // station, function code, CRC-16 around each block

struct WireBytes {
    double requests = 0;
    double replies = 0;
    double Seconds(int baud) const { return (requests + replies) * 10.0 / baud; }
};

inline WireBytes CountWireBytes(const std::vector<sim::RecordedRequest> &requests)
{
    sim::AnalyzerModel model;
    WireBytes bytes;
    for (const auto &request : requests) {
        bytes.requests += request.block.size() + kFrameBytes;
        const sim::Answer answer = model.Handle(sim::Bytes(request.block.begin(), request.block.end()));
        bytes.replies += (answer.error ? 3 : answer.block.size()) + kFrameBytes;
    }
    return bytes;
}

} // namespace benchwire
