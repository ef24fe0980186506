// The event-memory record parser on an event memory image as the analyzer sends it: it
// reads nothing outside the image, keeps at most one record per ten bytes, lists them in
// time order, counts no more bytes as used than the image holds, and gives the same list
// when it parses the same image again.
#include <cstdint>
#include <vector>

#include "fuzzenv.h"
#include "logs/auditparser.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzenv::Start();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // An exact-size copy, so a read past the end is caught.
    const std::vector<uint8_t> image(data, data + size);
    int steps = 0;
    int32_t maximum = -1;
    TAuditParser::Hooks hooks;
    hooks.progressMax = [&](int32_t max) { maximum = max; };
    hooks.progressStep = [&] { ++steps; };
    TAuditParser parser(hooks);
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));

    const auto &records = parser.Records();
    FUZZ_CHECK(records.size() <= size / 10);
    FUZZ_CHECK(parser.UsedBytes() <= static_cast<int64_t>(size));
    FUZZ_CHECK(maximum == (size > 0 ? static_cast<int32_t>(size / 10) : -1));  // an empty image shows no progress
    FUZZ_CHECK(steps <= static_cast<int>(size / 11) + 1);
    for (size_t i = 1; i < records.size(); ++i)
        FUZZ_CHECK(records[i - 1]->Token <= records[i]->Token);

    std::vector<uint32_t> tokens;
    std::vector<std::string> texts;
    for (const auto &r : records) {
        tokens.push_back(r->Token);
        texts.push_back(r->Event + '\n' + r->Description1 + '\n' + r->Description2);
    }
    parser.Parse(image.data(), static_cast<uint32_t>(image.size()));
    FUZZ_CHECK(parser.Records().size() == tokens.size());
    for (size_t i = 0; i < tokens.size(); ++i) {
        const auto &r = *parser.Records()[i];
        FUZZ_CHECK(r.Token == tokens[i]);
        FUZZ_CHECK(r.Event + '\n' + r.Description1 + '\n' + r.Description2 == texts[i]);
    }
    return 0;
}
