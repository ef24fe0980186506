#pragma once
// The request codec's operations, one per reply layout the codec reads, each with the
// checks of what it returns: more than a request asked for is never handed on.
#include <functional>
#include <string>
#include <vector>

#include "database/commdbpointfacade.h"
#include "database/rosetta.h"
#include "platform/analyzertext.h"
#include "fuzzenv.h"

namespace fuzzcodec {

// One operation of the codec run against the scripted replies, with the checks of what it
// returned.
using Operation = std::function<void(CommDBPointFacade &)>;

inline const std::vector<Operation> &Operations()
{
    static const std::vector<Operation> operations = {
        [](CommDBPointFacade &c) { c.ReadFloat(3); },
        [](CommDBPointFacade &c) { c.ReadBool(3); },
        [](CommDBPointFacade &c) { c.ReadU8(3); },
        [](CommDBPointFacade &c) { c.ReadU16(3); },
        [](CommDBPointFacade &c) { c.ReadS32(3); },
        [](CommDBPointFacade &c) {
            std::string text = "held";
            int n = -1;
            try {
                n = c.ReadText(3, text);
            } catch (const LinkError &) {
                FUZZ_CHECK(text == "held");
                throw;
            }
            FUZZ_CHECK(n >= 0 && n <= 20);
            // n counts the analyzer's bytes; the text is UTF-8, so it is compared in the
            // analyzer's code page, where every byte is one character.
            std::string bytes;
            FUZZ_CHECK(platform::Utf8ToAnalyzerText(text, bytes));
            FUZZ_CHECK(n == 0 ? (text == "held" || text.empty()) : bytes.size() == static_cast<size_t>(n));
        },
        [](CommDBPointFacade &c) { c.WriteU32(3, 0xDEADBEEF); },
        [](CommDBPointFacade &c) { c.WriteText(3, "Stream 1"); },
        [](CommDBPointFacade &c) { c.IsFlashBusy(); },
        [](CommDBPointFacade &c) { c.ReadModbusProfile(); },
        [](CommDBPointFacade &c) { c.ReadModbusEntry(4); },
        [](CommDBPointFacade &c) { c.WriteModbusEntry(4, {}); },
        [](CommDBPointFacade &c) { c.ReadLogConfigRecord(1); },
        [](CommDBPointFacade &c) { c.WriteLogConfigRecord({}); },
        [](CommDBPointFacade &c) { FUZZ_CHECK(c.ReadLogBlock(0, 200).Count <= MemoryBlock::kDataSize); },
        [](CommDBPointFacade &c) { c.ReadMemorySizes(); },
        [](CommDBPointFacade &c) { FUZZ_CHECK(c.ReadEventBlock(400, 120).Count <= MemoryBlock::kDataSize); },
        [](CommDBPointFacade &c) { c.WriteImageBlock({}); },
        [](CommDBPointFacade &c) { FUZZ_CHECK(c.ReadImageBlock(0, 200).Count <= MemoryBlock::kDataSize); },
        [](CommDBPointFacade &c) {
            // The first three numeric points of the catalogue, as a page's poll batches them.
            PointBatch batch;
            RosettaInterface *catalogue = RosettaManager::Instance()->GetTable();
            for (uint16_t i = 0; i < catalogue->Count() && batch.Count < 3; ++i)
                if (catalogue->TypeSize(i) != 0)
                    batch.Index[batch.Count++] = i;
            FUZZ_CHECK(c.ReadPointBatch(batch).Count <= batch.Count);
        },
        [](CommDBPointFacade &c) { c.ReadSequencer(); },
        [](CommDBPointFacade &c) { c.WriteSequencer({}); },
        [](CommDBPointFacade &c) { c.ReadTimers(); },
        [](CommDBPointFacade &c) { c.WriteTimers({}); },
    };
    return operations;
}

} // namespace fuzzcodec
