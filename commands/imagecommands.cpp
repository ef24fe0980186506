/*
 * Writes an image file to the analyzer block by block, and reads the same number of bytes back
 * into a separate file. Both commands refuse to run off line, take the length from CheckImageFile
 * and let ImageBlocks divide it into full blocks and a last one. The first block that fails ends
 * the run, and blocks already written stay written. Reading back uses only the size of the chosen
 * file; the contents are not compared here.
 */
#include "commands/imagecommands.h"

#include <QFile>
#include <QFileInfo>
#include <stdexcept>

#include "commands/commandservices.h"
#include "commands/linkcommand.h"
#include "database/commdbpointfacade.h"
#include "platform/dialogs.h"
#include "platform/paths.h"
#include "platform/savefile.h"

namespace {

// Not owned: whoever sets it must set it back to null before the object is destroyed, because
// Advance calls through it after each finished block. Null means that no one follows the progress.
UpgradeProgress *g_progress = nullptr;

} // namespace

UpgradeProgress *CurrentUpgradeProgress() { return g_progress; }
void SetCurrentUpgradeProgress(UpgradeProgress *progress) { g_progress = progress; }

// Returns the file's length in bytes, or -1 once the run has been marked failed and its reason
// given. An empty file is refused too, so a caller that tests for a negative value afterwards
// holds a length of at least 1.
int64_t ImageCommand::CheckImageFile()
{
    const QFileInfo info(QString::fromStdString(FileName()));
    if (FileName().empty() || !info.exists() || !info.isFile()) {
        Warning("Image file doesn't exist!", platform::mbOK);
        return -1;
    }
    const int64_t length = info.size();
    if (length == 0) {
        Message("Image file length is zero!");
        return -1;
    }
    // A file of exactly kMaxImageBytes still passes.
    if (length > ImageBlocks::kMaxImageBytes) {
        Message("Image file is too large!");
        return -1;
    }
    return length;
}

void ImageCommand::Advance()
{
    if (g_progress)
        g_progress->AdvanceProgress();
}

// WriteImage --------------------------------------------------------------------------------

void WriteImageCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Writing Image...");
    const int64_t length = CheckImageFile();
    if (length < 0)
        return;
    QFile image(QString::fromStdString(FileName()));
    if (!image.open(QIODevice::ReadOnly)) {
        Message("Write Image fail!", "The image file could not be opened: " + image.errorString().toStdString());
        return;
    }

    const ImageBlocks blocks(length);
    ProgressMax(blocks.Requests());
    // Twice the requests, because ReadImage steps the same progress without setting a range: with
    // 10 requests the range is 20, and a read-back after the write continues from where the write
    // stopped.
    if (g_progress)
        g_progress->SetProgressRange(2 * blocks.Requests());
    // Declared outside the scope so that the pages are unlocked before the result is looked at. A
    // failure's message box is shown inside Transfer, while they are still locked.
    bool done = false;
    {
        // Pages locked and the state manager busy, without the wait window.
        BusyMode busy(frameComm_, busy_, false);
        done = Transfer(image, blocks);
    }
    if (!done)
        return;
    Status("Write Image Finished.");
    Status("");
}

// Sends the blocks in ascending address order, reading the file sequentially alongside. False
// means that the run has already been marked failed, so the caller only has to return.
bool WriteImageCommand::Transfer(QFile &image, const ImageBlocks &blocks)
{
    uint8_t data[ImageBlocks::kBlockSize];
    // Reads exactly n bytes of the image; a file that shrank meanwhile is a failure.
    auto readData = [&](int n) {
        // WriteBlock copies the whole data area whatever the count, so the buffer is cleared
        // first; otherwise a short last block would carry bytes of the block before it.
        std::fill(std::begin(data), std::end(data), uint8_t{0});
        if (n > 0 && image.read(reinterpret_cast<char *>(data), n) != n)
            throw std::runtime_error("The image file could not be read whole: " +
                                     (image.error() != QFileDevice::NoError ? image.errorString().toStdString()
                                                                           : std::string("it is shorter than it was")));
    };
    for (uint32_t i = 0; i < blocks.FullBlocks; ++i) {
        try {
            readData(ImageBlocks::kBlockSize);
            // Block i starts at i times the block size, so the third full block (i = 2) starts two
            // block sizes in.
            if (!WriteBlock({i * ImageBlocks::kBlockSize, ImageBlocks::kBlockSize}, data))
                return false;
        } catch (...) {
            Message("Write Image fail!", CaughtReason());
            return false;
        }
    }
    try {
        readData(blocks.LastCount);
        return WriteBlock({blocks.LastAddress(), blocks.LastCount}, data);
    } catch (...) {
        Message(" Write Image fail!", CaughtReason());
        return false;
    }
}

// Sends one block, then polls until the analyzer has finished with it, so the next block is never
// sent while this one is reported busy. data must hold at least kDataSize bytes, even when the
// payload's count is smaller.
bool WriteImageCommand::WriteBlock(const Payload &payload, const uint8_t *data)
{
    CommDBPointFacade *codec = CommDBPointFacade::Instance();
    try {
        MemoryBlock block;
        block.Address = payload.address;
        block.Count = payload.count;
        std::copy(data, data + MemoryBlock::kDataSize, block.Data.begin());
        codec->WriteImageBlock(block);
    } catch (...) {
        Message(" Write Image fail!", CaughtReason());
        return false;
    }

    // Starts as true so that the analyzer is asked at least once.
    bool busy = true;
    for (int poll = 0; poll < kBusyPolls && busy; ++poll) {
        Status("Writing Image...");
        try {
            busy = codec->IsImageWriteBusy();
        } catch (...) {
            ProgressMax(0);
            Status("Write Image fail!");
            Message("Write Image fail!", CaughtReason());
            return false;
        }
        // The pause follows every answered poll, including the one that reports the write
        // finished, so each block takes at least kPollPauseMs.
        services_.Pause(kPollPauseMs);
    }
    // Still true only when all kBusyPolls answers were busy.
    if (busy) {
        ProgressMax(1);
        Status("Write Image fail!");
        Message("Write Image fail!", "The analyzer was still busy writing the block at " +
                                         std::to_string(payload.address) + " after " + std::to_string(kBusyPolls) +
                                         " polls.");
        return false;
    }
    Status("Writing Image...");
    Advance();
    return true;
}

// ReadImage ---------------------------------------------------------------------------------

void ReadImageCommand::Execute()
{
    if (RefuseOffLine())
        return;
    Status("Reading Image...");
    // The old length and read-back file are dropped before the image is checked, so a refused
    // image does not leave the previous run's results behind. A run refused off line returns
    // earlier and leaves both alone.
    length_ = 0;
    const QString readBackPath = platform::DataFile(QString::fromLatin1(ReadBackFileName));
    QFile::remove(readBackPath);

    const int64_t length = CheckImageFile();
    if (length < 0)
        return;
    // Set before anything is read: a length above zero shows that the image file was accepted, not
    // that the read-back is complete.
    length_ = length;

    // The read-back file appears under its name only once every block has arrived.
    platform::FileSaver readBack(readBackPath);
    if (!readBack.Open()) {
        Message(("Read Image fail!\n\n" + readBack.Message()).toStdString());
        return;
    }
    const ImageBlocks blocks(length);
    ProgressMax(blocks.Requests());
    for (uint32_t i = 0; i < blocks.FullBlocks; ++i) {
        try {
            if (!ReadBlock(i * ImageBlocks::kBlockSize, ImageBlocks::kBlockSize, readBack))
                return;
        } catch (...) {
            Message("Read Image fail!", CaughtReason());
            return;
        }
    }
    try {
        if (!ReadBlock(blocks.LastAddress(), blocks.LastCount, readBack))
            return;
    } catch (...) {
        Message(" Read Image fail!", CaughtReason());
        return;
    }
    if (!readBack.Commit()) {
        Message(("Read Image fail!\n\n" + readBack.Message()).toStdString());
        return;
    }
    Status("Read Image Finished.");
    Status("");
}

// Appends one block to the read-back file without seeking, so the caller must ask for the blocks
// in ascending address order. The bytes written are as many as the answer's own Count says, not
// the count requested.
bool ReadImageCommand::ReadBlock(uint32_t address, uint8_t count, platform::FileSaver &readBack)
{
    MemoryBlock block;
    try {
        block = CommDBPointFacade::Instance()->ReadImageBlock(address, count);
    } catch (...) {
        Message(" Read Image fail!", CaughtReason());
        return false;
    }
    if (!readBack.Write(reinterpret_cast<const char *>(block.Data.data()), block.Count)) {
        Message(("Read Image fail!\n\n" + readBack.Message()).toStdString());
        return false;
    }
    Advance();
    Status("Reading Image...");
    return true;
}
