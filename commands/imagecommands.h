#pragma once
// Firmware image transfer: "WriteImage" writes an image file into the analyzer's program
// memory in blocks of 200 bytes, polling after every block until the analyzer has
// programmed it; "ReadImage" reads the same bytes back into "640rb.tmp" in the data folder.
//
// The last byte of an image file is never transferred: the analyzer receives the first
// L - 1 bytes of an L-byte file, and the read-back file holds L - 1 bytes, which is what the
// upgrade's comparison expects.
#include <cstdint>
#include <string>

#include "commands/command.h"

class CommandServices;
class QFile;
namespace platform {
class FileSaver;
}

inline constexpr const char *ReadBackFileName = "640rb.tmp";

// Block arithmetic of one image file: the first L - 1 bytes go in full blocks of 200 bytes
// and one last block with the rest (0 to 199 bytes), so an image whose length is a multiple
// of 200 still leaves exactly its last byte behind.
struct ImageBlocks {
    static constexpr int kBlockSize = 200;
    // Largest image whose block addresses fit the request's 32-bit address.
    static constexpr int64_t kMaxImageBytes = int64_t{1} << 32;

    explicit ImageBlocks(int64_t imageLength)
        : FullBlocks(static_cast<uint32_t>((imageLength - 1) / kBlockSize)),
          LastCount(static_cast<uint8_t>((imageLength - 1) % kBlockSize))
    {
    }
    uint32_t FullBlocks;
    uint8_t LastCount;  // bytes of the last block, at address 200 * FullBlocks
    int Requests() const { return static_cast<int>(FullBlocks) + 1; }
    uint32_t LastAddress() const { return FullBlocks * kBlockSize; }
};

// The upgrade window's progress bar, which both commands advance one step per block.
class UpgradeProgress {
public:
    virtual void SetProgressRange(int maximum) = 0;  // position back to 0
    virtual void AdvanceProgress() = 0;

protected:
    ~UpgradeProgress() = default;
};

// The progress bar the image commands drive: the upgrade window registers itself while it
// exists; nullptr when there is none.
UpgradeProgress *CurrentUpgradeProgress();
void SetCurrentUpgradeProgress(UpgradeProgress *progress);

class ImageCommand : public FieldsCommand<std::string> {
public:
    explicit ImageCommand(CommandServices &services) : services_(services) {}
    void SetFileName(const std::string &fileName) { next_ = fileName; }
    const std::string &FileName() const { return fields_; }

protected:
    // Checks the image file as the user chose it; reports a missing, empty or oversized
    // file and returns -1, otherwise its length.
    int64_t CheckImageFile();
    static void Advance();

    CommandServices &services_;
};

class WriteImageCommand : public ImageCommand {
public:
    static constexpr int kBusyPolls = 80;
    static constexpr int kPollPauseMs = 200;

    using ImageCommand::ImageCommand;
    void Execute() override;

private:
    struct Payload {
        uint32_t address = 0;
        uint8_t count = 0;
    };
    // Sends one block and waits until the analyzer has programmed it; false after a
    // failure that it has reported.
    bool WriteBlock(const Payload &payload, const uint8_t *data);
    bool Transfer(QFile &image, const ImageBlocks &blocks);
};

class ReadImageCommand : public ImageCommand {
public:
    using ImageCommand::ImageCommand;
    void Execute() override;
    // The image length of the latest run (0 until the image file was measured).
    int64_t Length() const { return length_; }

private:
    bool ReadBlock(uint32_t address, uint8_t count, platform::FileSaver &readBack);
    int64_t length_ = 0;
};
