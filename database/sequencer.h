#pragma once
// The analyzer's sequencer block: the automatic sequence of analysis runs and eight manual
// sequences, exchanged with the analyzer and the configuration file as one 228-byte image.
#include <array>
#include <cstddef>
#include <cstdint>

#include "database/commdbpointfacade.h"
#include "database/structobserver.h"

// Byte layout of the image.
namespace seqimage {
constexpr std::size_t Enable = 0;
constexpr std::size_t Depth = 1;
constexpr std::size_t Automatic = 2; // 32 steps of (Stream, Run)
constexpr int AutomaticSteps = 32;
constexpr std::size_t ManualEnable = 66;
constexpr std::size_t ManualDigitalInput = 67;
constexpr std::size_t Manual = 68; // 8 sequences of 20 bytes
constexpr int ManualCount = 8;
constexpr std::size_t ManualSize = 20;
// Within one manual sequence.
constexpr std::size_t MEnable = 0;
constexpr std::size_t MLoopEnable = 1;
constexpr std::size_t MDigitalInput = 2;
constexpr std::size_t MDepth = 3;
constexpr std::size_t MSequence = 4; // 8 steps of (Stream, Run)
constexpr int ManualSteps = 8;

constexpr std::size_t ManualAt(int k) { return Manual + ManualSize * static_cast<std::size_t>(k); }
} // namespace seqimage

class Sequencer : public SPublisher {
public:
    // Reads the image from the analyzer; on success the block is loaded and published.
    // A failed read (a LinkError thrown by the codec) leaves image and flags as they were.
    void ReadFromUnit();
    // Sends the image when loaded; true only when the analyzer acknowledged it.
    bool WriteToUnit();

    SequencerImage GetImage() const { return image_; }
    // Stores an image without notification; the loaded flag is unchanged.
    void SetImage(SequencerImage image) { image_ = image; }
    // Marks the block loaded (from a configuration file) and publishes it.
    void SetLoaded();
    bool IsLoaded() const { return loaded_; }

    // Drops every step of a stream above streamValue (stream count less one), closing gaps.
    void Compact(int streamValue);
    void Subscribe(ISObserver *observer) { Attach(observer); }

private:
    SequencerImage image_{};
    bool loaded_ = false;
};
