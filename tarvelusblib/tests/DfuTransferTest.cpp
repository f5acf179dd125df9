// The DFU exchange over libusb against a scripted DFU 1.1 unit: blocks, end block, busy
// runs with their poll time-out, error states, failed and silent transfers, upload.
#include "LibusbFake.h"

#include "libusb_wrapper/LibusbDfuInterface.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>

using namespace Tarvel::USB;
using namespace Tarvel::USB::Testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace
{

// Request numbers of the DFU class. The unit also takes 0xF2, 0xF3 and 0xF4, which the tests write
// out as numbers.
constexpr uint8_t kDnload = 1;
constexpr uint8_t kUpload = 2;
constexpr uint8_t kGetStatus = 3;

// DFU 1.1 unit in DFU mode. Answers DNLOAD, GETSTATUS and UPLOAD; the test scripts faults.
struct ScriptedDfuUnit
{
    Bytes flash;
    std::vector<std::pair<uint16_t, uint16_t>> blocks; // (number, size) of every DNLOAD taken
    int busyReads = 0;                                 // status reads answering dfuDNBUSY after each block
    uint32_t pollTimeoutMs = 0;                        // bwPollTimeout of those answers
    int failBlock = -1;                                // DNLOAD of this block number stalls
    int errorAfterBlock = -1;                          // status after this block is dfuERROR with errorStatus
    uint8_t errorStatus = 6;
    int shortStatusAfterBlock = -1; // status after this block is 3 bytes
    bool silent = false;            // every request times out
    Bytes image;                    // served by UPLOAD
    int uploadFailBlock = -1;

    int busyLeft = 0;
    int lastBlock = -1;

    // Called for each control transfer the fake sees, with the result libusb would give: a byte
    // count, or a negative error. The silent check comes first so that it overrides every other
    // script.
    int Answer(const ControlCall& call, unsigned char* data)
    {
        if (silent)
            return LIBUSB_ERROR_TIMEOUT;
        if (call.type == 0x21 && call.request == kDnload)
        {
            // A refused block leaves no trace in blocks, flash or lastBlock. Tests that need the
            // number of attempts take it from the fake's own list of requests.
            if (call.value == failBlock)
                return LIBUSB_ERROR_PIPE;
            blocks.emplace_back(call.value, call.length);
            flash.insert(flash.end(), call.data.begin(), call.data.end());
            lastBlock = call.value;
            // The empty end block never makes the unit busy, so it costs a single status read
            // however large busyReads is.
            busyLeft = call.length > 0 ? busyReads : 0;
            return call.length;
        }
        if (call.type == 0xA1 && call.request == kGetStatus)
        {
            // Both lastBlock and the script value start at -1. Without the check for 0 or more
            // they would match before any block was sent, and the fault would fire in tests that
            // never asked for it. The error case below has the same guard.
            if (shortStatusAfterBlock >= 0 && lastBlock == shortStatusAfterBlock)
                return 3;
            uint8_t status = 0;
            uint8_t state = 5; // dfuDNLOAD-IDLE
            uint32_t poll = 0;
            if (errorAfterBlock >= 0 && lastBlock == errorAfterBlock)
            {
                status = errorStatus;
                state = 10;
            }
            else if (busyLeft > 0)
            {
                // Each status read uses up one busy answer. With busyReads at 3, the fourth read
                // after a block reports idle.
                --busyLeft;
                state = 4; // dfuDNBUSY
                poll = pollTimeoutMs;
            }
            // The layout is the DFU status reply: status, poll time-out in three bytes with the
            // lowest first, state, string index. A time-out of 15 ms is sent as 15, 0, 0.
            const uint8_t reply[6] = {status, uint8_t(poll), uint8_t(poll >> 8), uint8_t(poll >> 16), state, 0};
            std::copy_n(reply, 6, data);
            return 6;
        }
        if (call.type == 0xA1 && call.request == kUpload)
        {
            if (call.value == uploadFailBlock)
                return LIBUSB_ERROR_PIPE;
            // The upload is served in 64-byte blocks. A 200-byte image gives 64, 64, 64 and 8
            // bytes; a 128-byte image gives 64, 64 and then 0, since block 2 starts right at its
            // end.
            const size_t offset = size_t(call.value) * 64;
            const size_t count = offset < image.size() ? std::min<size_t>(64, image.size() - offset) : 0;
            std::copy_n(image.begin() + long(offset), count, data);
            return int(count);
        }
        // These three carry no data and simply succeed. Anything not handled above is answered as
        // a stall, so an unexpected request shows up as a failed transfer.
        if (call.type == 0x21 && (call.request == 0xF2 || call.request == 0xF3 || call.request == 0xF4))
            return 0;
        return LIBUSB_ERROR_PIPE;
    }
};

} // namespace

// Connects a real LibusbDfuInterface to the scripted unit through the fake's control hook. The
// hook looks the unit up at each call, so a test can assign a fresh ScriptedDfuUnit between cases
// without opening the interface again. The interface keeps a pointer to the record, which is
// declared before it and so outlives it.
class DfuTransfer : public LibusbFakeFixture
{
protected:
    void SetUp() override
    {
        LibusbFakeFixture::SetUp();
        // The process id keeps test processes running side by side out of each other's folder.
        folder = fs::temp_directory_path() / ("dfu_test_" + std::to_string(::getpid()));
        fs::create_directories(folder);
        record.identifier.uid = "dfu-1";
        UseTransferSize(256);
        fake->onControl = [this](const ControlCall& call, unsigned char* data) { return unit.Answer(call, data); };
        InterfaceContext context;
        context.deviceReference = fake->device;
        dfu = std::make_unique<LibusbDfuInterface>(&record);
        DfuTiming timing;
        timing.busyLimitMs = 2000;
        dfu->SetDfuTiming(timing);
        ASSERT_EQ(dfu->Open(context), DeviceStatus::Success);
        ASSERT_TRUE(dfu->IsOpen());
    }
    void TearDown() override
    {
        // The interface goes first, so that the descriptor count covers whatever its destructor
        // releases and nothing uses the fake once the base fixture is torn down.
        dfu.reset();
        EXPECT_EQ(fake->liveDescriptors, 0);
        LibusbFakeFixture::TearDown();
        fs::remove_all(folder);
    }
    void UseTransferSize(uint16_t size)
    {
        // One configuration with a single DFU interface; protocol 2 marks a unit that is already
        // in DFU mode.
        fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 0, 0xFE, 1, 2), DfuFunctionalBytes(size)})};
    }
    std::string WriteImage(size_t size)
    {
        Bytes content(size);
        // i * 7 alone repeats after 256 bytes, so all full blocks would be equal and a swapped or
        // repeated one would go unnoticed. The second term shifts the pattern: byte 0 is 0, while
        // byte 256 is 1792 + 1, which is stored as 1.
        for (size_t i = 0; i < size; ++i)
            content[i] = uint8_t(i * 7 + i / 251);
        image = content;
        const fs::path path = folder / "image.bin";
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(content.data()), long(size));
        return path.string();
    }
    DfuProgress Progress()
    {
        DfuProgress progress;
        EXPECT_EQ(dfu->GetProgress(0, progress), DeviceStatus::Success);
        return progress;
    }
    // Every DFU request carries a finite time-out.
    void ExpectFiniteTimeouts()
    {
        // Type 0x80 is a standard read from the device, such as fetching a descriptor, and is left
        // out.
        for (const ControlCall& call : fake->Controls())
            if (call.type != 0x80)
            {
                // libusb takes a time-out of 0 as waiting without limit, so 0 must fail here.
                EXPECT_GT(call.timeoutMs, 0u) << "request " << int(call.request);
                EXPECT_LE(call.timeoutMs, 5000u) << "request " << int(call.request);
            }
    }

    fs::path folder;
    DeviceRecord record;
    ScriptedDfuUnit unit;
    Bytes image;
    std::unique_ptr<LibusbDfuInterface> dfu;
};

TEST_F(DfuTransfer, BlocksThenTheEndBlock)
{
    struct Case
    {
        size_t size;
        std::vector<std::pair<uint16_t, uint16_t>> blocks;
    };
    // 600 bytes are 256 + 256 + 88, followed by an empty block with the next number, 3. An exact
    // multiple such as 768 needs the empty block too, and an empty file sends nothing but that
    // block, as number 0.
    const std::vector<Case> cases = {
        {768, {{0, 256}, {1, 256}, {2, 256}, {3, 0}}},
        {600, {{0, 256}, {1, 256}, {2, 88}, {3, 0}}},
        {100, {{0, 100}, {1, 0}}},
        {0, {{0, 0}}},
    };
    for (const Case& c : cases)
    {
        // The unit and the request list are both reset, as the checks below count the requests of
        // one case only.
        unit = ScriptedDfuUnit{};
        fake->controls.clear();
        const std::string path = WriteImage(c.size);
        ASSERT_EQ(dfu->SetInputFile(path), DeviceStatus::Success);
        EXPECT_EQ(dfu->Download(dfu->GetInputFile(), 3), DeviceStatus::Success) << c.size;
        EXPECT_EQ(unit.blocks, c.blocks) << c.size;
        EXPECT_EQ(unit.flash, image) << c.size;
        const auto start = fake->Requests(0xF4);
        ASSERT_EQ(start.size(), 1u);
        EXPECT_EQ(start[0].value, 3) << "image number";
        // The image number has to reach the unit before any data does.
        EXPECT_LT(start[0].at, fake->Requests(kDnload).front().at);
        const DfuProgress progress = Progress();
        EXPECT_EQ(progress.state, DfuState::Finished);
        EXPECT_EQ(progress.transferred, c.size);
        EXPECT_EQ(progress.total, c.size);
        ExpectFiniteTimeouts();
    }
}

TEST_F(DfuTransfer, BusyUnitIsPolledAfterItsPollTimeout)
{
    unit.busyReads = 3;
    unit.pollTimeoutMs = 15;
    ASSERT_EQ(dfu->Download(WriteImage(512), 0), DeviceStatus::Success);
    EXPECT_EQ(unit.flash, image);

    // Per data block: one read right after it, then three more after the unit's 15 ms each.
    const std::vector<ControlCall> statuses = fake->Requests(kGetStatus);
    // Two data blocks with four reads each, and one read for the end block: nine in all.
    ASSERT_EQ(statuses.size(), 2u * 4u + 1u);
    for (int block = 0; block < 2; ++block)
        for (int i = 1; i < 4; ++i)
        {
            const auto gap = statuses[size_t(block * 4 + i)].at - statuses[size_t(block * 4 + i - 1)].at;
            EXPECT_GE(gap, 15ms) << "block " << block << " read " << i;
        }
    EXPECT_EQ(Progress().state, DfuState::Finished);
}

TEST_F(DfuTransfer, UnitBusyForeverIsGivenUp)
{
    unit.busyReads = 1000000;
    unit.pollTimeoutMs = 20;
    // Timing set after Open has to take effect. If the fixture's limit of 2000 ms still applied,
    // the download would miss the two-second bound below.
    DfuTiming timing;
    timing.busyLimitMs = 150;
    dfu->SetDfuTiming(timing);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(dfu->Download(WriteImage(512), 0), DeviceStatus::Success);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    EXPECT_EQ(unit.blocks.size(), 1u) << "nothing after the block the unit never finished";
    EXPECT_EQ(Progress().state, DfuState::Failed);
    // At 20 ms a poll, about eight reads fit into the 150 ms limit; 12 leaves some slack.
    EXPECT_LE(fake->Requests(kGetStatus).size(), 12u) << "polled at the unit's pace, not in a spin";
}

TEST_F(DfuTransfer, FailureStopsTheDownloadWithoutEndBlock)
{
    struct Case
    {
        const char* what;
        int failBlock;
        int errorAfterBlock;
        int shortStatusAfterBlock;
        size_t blocksTaken;
        uint8_t dfuStatus;
    };
    // 700 bytes make blocks 0, 1 and 2 of 256, 256 and 188 bytes. Refusing block 1 leaves one
    // block taken and refusing block 2 leaves two, while an error after block 1 comes when that
    // block has already been taken.
    const std::vector<Case> cases = {
        {"block refused", 1, -1, -1, 1, 0},
        {"last block refused", 2, -1, -1, 2, 0},
        {"error state after a block", -1, 1, -1, 2, 6},
        {"short status after a block", -1, -1, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        unit = ScriptedDfuUnit{};
        unit.failBlock = c.failBlock;
        unit.errorAfterBlock = c.errorAfterBlock;
        unit.shortStatusAfterBlock = c.shortStatusAfterBlock;
        fake->controls.clear();
        EXPECT_EQ(dfu->Download(WriteImage(700), 0), DeviceStatus::GenericFailure) << c.what;
        ASSERT_EQ(unit.blocks.size(), c.blocksTaken) << c.what;
        for (const auto& [number, size] : unit.blocks)
            EXPECT_NE(size, 0) << c.what << ": an end block after a failure";
        // Nothing is sent after the failing block.
        const auto downloads = fake->Requests(kDnload);
        // A refused block was sent but is missing from the unit's list, hence one attempt more
        // than blocks taken.
        const size_t attempted = c.failBlock >= 0 ? c.blocksTaken + 1 : c.blocksTaken;
        EXPECT_EQ(downloads.size(), attempted) << c.what;
        const DfuProgress progress = Progress();
        EXPECT_EQ(progress.state, DfuState::Failed) << c.what;
        // 0 in the table means that the case makes no claim about the DFU status.
        if (c.dfuStatus != 0)
        {
            EXPECT_EQ(progress.dfuStatus, c.dfuStatus) << c.what;
        }
        // A block counts as transferred only once its status has come back good. In the error row
        // two blocks were taken but 256 bytes count; when block 2 is refused, blocks 0 and 1 count
        // in full, which is 512.
        EXPECT_EQ(progress.transferred, c.errorAfterBlock >= 0 || c.shortStatusAfterBlock >= 0
                                            ? (c.blocksTaken - 1) * 256
                                            : c.blocksTaken * 256)
            << c.what;
    }
}

TEST_F(DfuTransfer, SilentUnitFailsWithinTheRequestTimeout)
{
    unit.silent = true;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dfu->Download(WriteImage(512), 0), DeviceStatus::GenericFailure);
    // The fake reports the time-out at once, so this bound catches added waits or long retries,
    // not the time-out itself.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    // The 0xF4 request before the data times out as well, yet one block is still tried: only the
    // failed block ends the download.
    EXPECT_EQ(fake->Requests(kDnload).size(), 1u);
    EXPECT_EQ(Progress().state, DfuState::Failed);
    // EndDfu passes the time-out on as it is, whereas Download turns it into GenericFailure.
    EXPECT_EQ(dfu->EndDfu(0), DeviceStatus::Timeout);
    ExpectFiniteTimeouts();
}

TEST_F(DfuTransfer, NothingIsSentWithoutTransferSizeOrFile)
{
    // The same missing file gives IoError from Download and InvalidParameter from SetInputFile,
    // and a refused path is not kept as the input file.
    EXPECT_EQ(dfu->Download((folder / "missing.bin").string(), 0), DeviceStatus::IoError);
    EXPECT_EQ(Progress().state, DfuState::Failed);
    EXPECT_EQ(dfu->SetInputFile((folder / "missing.bin").string()), DeviceStatus::InvalidParameter);
    EXPECT_EQ(dfu->SetInputFile(std::string()), DeviceStatus::InvalidParameter);
    EXPECT_EQ(dfu->GetInputFile(), "");

    // The configuration changes after Open and still counts, so the transfer size has to be read
    // for each download and not remembered from opening.
    UseTransferSize(0);
    EXPECT_EQ(dfu->Download(WriteImage(10), 0), DeviceStatus::NotAllowed);
    // This descriptor is five bytes long: length, type, attributes and a detach time-out of
    // 0x03E8. It ends before the transfer size, which must not be read from beyond it.
    fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 0, 0xFE, 1, 2), Bytes{5, 0x21, 0x0B, 0xE8, 0x03}})};
    EXPECT_EQ(dfu->Download(WriteImage(10), 0), DeviceStatus::NotAllowed) << "functional descriptor too short";
    EXPECT_TRUE(fake->Requests(kDnload).empty());
    EXPECT_TRUE(fake->Requests(0xF4).empty());
}

TEST_F(DfuTransfer, UploadEndsAtAShortBlockAndFailsOnAFailedTransfer)
{
    struct Case
    {
        size_t size;
        int failBlock;
        DeviceStatus result;
        DfuState state;
    };
    // The fixture's descriptor says 256, but an upload treats 64 bytes as a full block. In the
    // last case block 2 stalls after 128 bytes have arrived.
    for (const Case& c : {Case{200, -1, DeviceStatus::Success, DfuState::Finished},
                          Case{128, -1, DeviceStatus::Success, DfuState::Finished},
                          Case{300, 2, DeviceStatus::GenericFailure, DfuState::Failed}})
    {
        unit = ScriptedDfuUnit{};
        unit.image.resize(c.size);
        for (size_t i = 0; i < c.size; ++i)
            unit.image[i] = uint8_t(255 - i);
        unit.uploadFailBlock = c.failBlock;
        const DeviceStatus result = dfu->Upload("unused");
        EXPECT_EQ(result == DeviceStatus::Success, c.result == DeviceStatus::Success) << c.size;
        EXPECT_EQ(Progress().state, c.state) << c.size;
        if (c.result != DeviceStatus::Success)
            continue;
        const fs::path out = folder / "uploaded.bin";
        // The upload keeps the data in the interface object; the file is written only by this
        // call.
        ASSERT_EQ(dfu->SaveOutputFile(out.string()), DeviceStatus::Success);
        EXPECT_EQ(dfu->GetOutputFile(), out.string());
        std::ifstream file(out, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const Bytes saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(saved, unit.image) << c.size;
    }
    // Missing parent folders are not created; the save fails instead.
    EXPECT_EQ(dfu->SaveOutputFile((folder / "no" / "such" / "folder.bin").string()), DeviceStatus::GenericFailure);
}

TEST_F(DfuTransfer, EnterDfuModeAndEndDfu)
{
    bool already = false;
    EXPECT_EQ(dfu->EnterDfuMode(already), DeviceStatus::Success);
    EXPECT_TRUE(already) << "a single DFU interface: already in DFU mode";
    EXPECT_TRUE(fake->Requests(0xF2).empty());

    // A unit in application mode: detach to the DFU interface's list position.
    fake->configurations = {ConfigBytes(1, {InterfaceBytes(0, 0, 1, 1), InterfaceBytes(1, 0, 1, 2),
                                            InterfaceBytes(5, 0, 0xFE, 1, 1), DfuFunctionalBytes(64)})};
    EXPECT_EQ(dfu->EnterDfuMode(already), DeviceStatus::Success);
    // The variable still held true from the first call, so EnterDfuMode has to write it in both
    // cases.
    EXPECT_FALSE(already);
    const auto detach = fake->Requests(0xF2);
    ASSERT_EQ(detach.size(), 1u);
    // The DFU interface has number 5 but is the third in the list, so the index sent is 2.
    EXPECT_EQ(detach[0].index, 2);
    EXPECT_EQ(detach[0].type, 0x21);

    EXPECT_EQ(dfu->EndDfu(0), DeviceStatus::Success);
    ASSERT_EQ(fake->Requests(0xF3).size(), 1u);
    const DfuProgress progress = Progress();
    // Ending DFU mode puts the counters back to their starting values, with the total unknown
    // again.
    EXPECT_EQ(progress.transferred, 0u);
    EXPECT_EQ(progress.total, 0xFFFFFFFFu);
    // No download has run in this test, so this one status read belongs to EndDfu.
    EXPECT_EQ(fake->Requests(kGetStatus).size(), 1u);
    ExpectFiniteTimeouts();
}

TEST_F(DfuTransfer, ProgressIsReadableWhileTheTransferRuns)
{
    // One busy answer of 1 ms for each of the 64 blocks stretches the transfer to at least 64 ms,
    // long enough for this thread to read the progress while it runs.
    unit.busyReads = 1;
    unit.pollTimeoutMs = 1;
    const std::string path = WriteImage(64 * 256);
    std::thread worker([&] { EXPECT_EQ(dfu->Download(path, 0), DeviceStatus::Success); });
    std::set<DfuState> seen;
    uint32_t lastTransferred = 0;
    for (;;)
    {
        const DfuProgress progress = Progress();
        // The first reads may come before the worker has started and then see 0. From there the
        // count may stand still but must not fall.
        EXPECT_GE(progress.transferred, lastTransferred);
        lastTransferred = progress.transferred;
        seen.insert(progress.state);
        if (progress.state == DfuState::Finished)
            break;
        std::this_thread::sleep_for(1ms);
    }
    worker.join();
    EXPECT_EQ(lastTransferred, 64u * 256u);
    EXPECT_TRUE(seen.count(DfuState::Finished));
}
