// The unit's hold beside the kernel's audio driver, driven through a host of its own: once the
// host is shutting down, the flow begins no take or give-back and acts on no answer.
#include "Controller/App/UnitHoldFlow.h"
#include "OpenUnitForTests.h"

#include "NullView.h"
#include "State/BtxrTestSupport.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace Tarvel::Baltaro
{
namespace
{

using USB::AudioInterface;
using USB::DeviceStatus;

class AnsweringAudio : public BtxrTest::FakeBtxrAudio
{
public:
    DeviceStatus GetUnitHold(uint32_t& value) override
    {
        value = hold;
        return DeviceStatus::Success;
    }
    DeviceStatus TakeUnitControl() override
    {
        ++takes;
        hold = takeAnswer == DeviceStatus::Success ? AudioInterface::kHoldTakenFromKernel : holdAfterRefusal.load();
        return takeAnswer;
    }
    DeviceStatus GiveUnitAudioBack() override
    {
        ++givesBack;
        hold = AudioInterface::kHoldKernelDriver;
        return giveAnswer;
    }
    std::string UnitHoldChangeText() const override
    {
        std::lock_guard<std::mutex> lock(saidLock);
        return said;
    }
    std::string UnitHoldNote() const override
    {
        std::lock_guard<std::mutex> lock(saidLock);
        return note;
    }
    void Says(DeviceStatus take, DeviceStatus give, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(saidLock);
        takeAnswer = take;
        giveAnswer = give;
        said = text;
    }

    std::atomic<uint32_t> hold{AudioInterface::kHoldKernelDriver};
    std::atomic<int> takes{0};
    std::atomic<int> givesBack{0};
    // The driver's answers: its status and its words for one that is not a success.
    std::atomic<DeviceStatus> takeAnswer{DeviceStatus::Success};
    std::atomic<DeviceStatus> giveAnswer{DeviceStatus::Success};
    std::atomic<uint32_t> holdAfterRefusal{AudioInterface::kHoldOtherProgram};
    mutable std::mutex saidLock;
    std::string said;
    std::string note; // beside the hold: the kernel's card lacks a stream
};

class BannerView : public ControllerTest::NullView
{
public:
    void ShowUnitHold(const std::string& text, const std::string& action, std::function<void()> onAction) override
    {
        shown.push_back(text);
        offered = action;
        click = std::move(onAction);
    }
    std::vector<std::string> shown;
    std::string offered;
    std::function<void()> click;
};

// The test's thread is the message thread: a post waits until the test runs what was posted.
class HoldHost : public IUnitHoldHost, public IUnitHoldSession, public IMessageThreadCalls
{
public:
    void CallInGuiThread(std::function<void()> fn) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        posted.push_back(std::move(fn));
    }
    void PostToGuiThread(std::function<void()> fn) override { CallInGuiThread(std::move(fn)); }
    bool CallInGuiThreadAndWait(std::function<void()>) override { return false; }
    IBaltaroView* GetView() const override { return view; }
    void MarkUnitStateUnknown() override {}
    void WriteShownMix(const std::shared_ptr<IDeviceStateController>&) override {}
    bool IsOpeningInProgress() const override { return false; }
    bool IsShutDown() const override { return shutDown; }

    void RunPosted()
    {
        std::vector<std::function<void()>> run;
        {
            std::lock_guard<std::mutex> lock(mutex);
            run.swap(posted);
        }
        for (const auto& fn : run)
            fn();
    }

    std::shared_ptr<AnsweringAudio> audio = std::make_shared<AnsweringAudio>();
    std::shared_ptr<BaltaroLib::BTDevice> unit = std::make_shared<BaltaroLib::BTXRDevice>(audio);
    BannerView* view = nullptr;
    bool shutDown = false;
    std::mutex mutex;
    std::vector<std::function<void()>> posted;
};

class UnitHoldFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        host.view = &view;
        OpenUnitForTests::SetDevice(openUnit, host.unit);
        flow.ShowUnitHold();
        ASSERT_EQ(view.offered, "Take control");
        ASSERT_TRUE(view.click);
    }

    BannerView view;
    HoldHost host;
    // The open unit: the host's device, no state controller.
    OpenUnit openUnit;
    UnitHoldFlow flow{host, host, openUnit, host};
};

// A take's answer that comes once the host is shutting down shows nothing.
TEST_F(UnitHoldFlowTest, AnAnswerAfterTheHostsShutdownIsNotActedOn)
{
    view.click();
    flow.JoinUnitHoldChange(); // the driver has answered; the answer is posted
    ASSERT_EQ(host.audio->takes, 1);
    const size_t shown = view.shown.size();
    host.shutDown = true;
    host.RunPosted();
    EXPECT_EQ(view.shown.size(), shown) << view.shown.back();
}

// The banner's action, still held by the view, starts no take once the host is shutting down.
TEST_F(UnitHoldFlowTest, AClickAfterTheHostsShutdownReachesNoDriver)
{
    host.shutDown = true;
    view.click();
    flow.JoinUnitHoldChange();
    host.RunPosted();
    EXPECT_EQ(host.audio->takes, 0);
    EXPECT_EQ(host.audio->hold, AudioInterface::kHoldKernelDriver);
}

// What the driver answers a give-back that lost a stream to another program, or a take it
// refused, is what the banner says (the driver's words), until the unit changes hands.
TEST_F(UnitHoldFlowTest, TheBannerSaysWhatTheDriverAnswered)
{
    const auto click = [this] {
        view.click();
        flow.JoinUnitHoldChange();
        host.RunPosted();
    };
    click();
    ASSERT_EQ(view.offered, "Give audio back");
    host.audio->Says(DeviceStatus::Success, DeviceStatus::GenericFailure,
                     "the unit's audio is given back, but not all of it: another program holds one of its audio "
                     "interfaces");
    click();
    EXPECT_EQ(view.shown.back(), "The unit's audio is given back, but not all of it: another program holds one of its "
                                 "audio interfaces.");
    EXPECT_EQ(view.offered, "Take control");
    host.audio->Says(DeviceStatus::ResourceInUse, DeviceStatus::Success,
                     "another program has the unit open and holds its control interface: the request was refused");
    click();
    EXPECT_EQ(view.shown.back(), "Control of this unit was not taken: another program has the unit open and holds its "
                                 "control interface: the request was refused.");
    EXPECT_EQ(view.offered, "");
    // The other program lets go: the banner says the kernel's hold in its own words again.
    host.audio->hold = AudioInterface::kHoldKernelDriver;
    flow.ShowUnitHold();
    EXPECT_EQ(view.shown.back().find("Control of this unit was not taken"), std::string::npos) << view.shown.back();
    EXPECT_EQ(view.offered, "Take control");
}

// The kernel's driver has the unit but its card lacks a stream (a unit left free was given
// back to it by this console's look, and another program holds a streaming interface): the
// banner says so in the driver's words while the driver does, and offers control as ever.
TEST_F(UnitHoldFlowTest, ACardWithoutAStreamIsSaidBesideTheKernelsHold)
{
    const std::string lacking = "the unit's audio is given back, but not all of it: another program holds one of "
                                "its audio interfaces";
    {
        std::lock_guard<std::mutex> lock(host.audio->saidLock);
        host.audio->note = lacking;
    }
    flow.ShowUnitHold();
    ASSERT_FALSE(view.shown.empty());
    EXPECT_EQ(view.shown.back(), "The unit's audio is given back, but not all of it: another program holds one of "
                                 "its audio interfaces.");
    EXPECT_EQ(view.offered, "Take control");
    {
        std::lock_guard<std::mutex> lock(host.audio->saidLock);
        host.audio->note.clear();
    }
    flow.ShowUnitHold();
    EXPECT_EQ(view.shown.back().rfind("The kernel's audio driver (snd-usb-audio) holds this unit", 0), 0u)
        << view.shown.back();
}

} // namespace
} // namespace Tarvel::Baltaro
