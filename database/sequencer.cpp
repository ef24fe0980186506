#include "database/sequencer.h"

#include <algorithm>

void Sequencer::SetLoaded()
{
    loaded_ = true;
    Notify(0, image_.data());
}

void Sequencer::Compact(int streamValue)
{
    using namespace seqimage;
    SequencerImage out{};
    out[Enable] = image_[Enable];
    out[ManualEnable] = image_[ManualEnable];
    out[ManualDigitalInput] = image_[ManualDigitalInput];

    // Copies the kept (Stream, Run) steps of one list; the depth byte may come from the
    // analyzer or a file, so it is bounded by the list's capacity.
    auto compactList = [&](std::size_t depthAt, std::size_t stepsAt, int capacity) {
        const int depth = std::min<int>(image_[depthAt], capacity);
        int kept = 0;
        for (int i = 0; i < depth; ++i) {
            const std::size_t from = stepsAt + 2 * static_cast<std::size_t>(i);
            if (image_[from] <= streamValue) {
                const std::size_t to = stepsAt + 2 * static_cast<std::size_t>(kept);
                out[to] = image_[from];
                out[to + 1] = image_[from + 1];
                ++kept;
            }
        }
        out[depthAt] = static_cast<std::uint8_t>(kept);
    };

    compactList(Depth, Automatic, AutomaticSteps);
    for (int k = 0; k < ManualCount; ++k) {
        const std::size_t at = ManualAt(k);
        out[at + MEnable] = image_[at + MEnable];
        out[at + MLoopEnable] = image_[at + MLoopEnable];
        out[at + MDigitalInput] = image_[at + MDigitalInput];
        compactList(at + MDepth, at + MSequence, ManualSteps);
    }
    image_ = out;
}

void Sequencer::ReadFromUnit()
{
    // The codec throws on a failed read or a reply of another type: nothing below runs.
    image_ = CommDBPointFacade::Instance()->ReadSequencer();
    loaded_ = true;
    Notify(0, image_.data());
}

bool Sequencer::WriteToUnit()
{
    if (!loaded_)
        return false;
    return CommDBPointFacade::Instance()->WriteSequencer(image_);
}
