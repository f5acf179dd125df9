// The unit beside the kernel's audio driver: the panel says who holds the unit and offers
// the one action that changes it; taking control and giving audio back reach the driver.
#include "AppTestSupport.h"
#include "OpenUnitForTests.h"
#include "State/BtxrTestSupport.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>

using namespace AppTest;
using Tarvel::USB::AudioInterface;
using Tarvel::USB::DeviceStatus;

namespace
{

// The driver's answers: the hold, and what taking and giving back do to it.
class HoldingAudio : public BtxrTest::FakeBtxrAudio
{
public:
    DeviceStatus GetUnitHold(uint32_t& value) override
    {
        ++holdAsked;
        value = hold;
        return holdStatus;
    }
    DeviceStatus TakeUnitControl() override
    {
        ++takes;
        Probe();
        if (takeStatus == DeviceStatus::Success)
            hold = AudioInterface::kHoldTakenFromKernel;
        return takeStatus;
    }
    DeviceStatus GiveUnitAudioBack() override
    {
        ++givesBack;
        Probe();
        if (giveBackStatus == DeviceStatus::Success)
            hold = AudioInterface::kHoldKernelDriver;
        return giveBackStatus;
    }

    void Probe()
    {
        if (!slow.valid())
            return;
        probing = true;
        slow.wait_for(std::chrono::seconds(10)); // bounded: a probe made on the message thread fails the test
        probing = false;
    }

    // Taking control and giving back run on the controller's own thread.
    std::atomic<uint32_t> hold{AudioInterface::kHoldKernelDriver};
    DeviceStatus holdStatus = DeviceStatus::Success;
    DeviceStatus takeStatus = DeviceStatus::Success;
    DeviceStatus giveBackStatus = DeviceStatus::Success;
    std::atomic<int> holdAsked{0};
    std::atomic<int> takes{0};
    std::atomic<int> givesBack{0};
    std::shared_future<void> slow; // when set, a take or a give-back waits for it (the kernel's probe)
    std::atomic<bool> probing{false};
};

class HoldView : public FakeView
{
public:
    void ShowUnitHold(const std::string& shown, const std::string& label, std::function<void()> onAction) override
    {
        text = shown;
        action = label;
        click = std::move(onAction);
    }
    std::string text = "<never>";
    std::string action;
    std::function<void()> click;
};

// The hold flow itself, for what the unit session asks of it.
class HoldController : public TestController
{
public:
    Tarvel::Baltaro::UnitHoldFlow& Hold() { return *unitHold; }
};

class UnitHold : public ControllerTest::ControllerFixture<HoldController, HoldView>
{
protected:
    void Attach()
    {
        device = std::make_shared<Tarvel::BaltaroLib::BTXRDevice>(audio);
        Tarvel::Baltaro::OpenUnitForTests::SetDevice(controller->Session().Unit(), device);
    }

    std::shared_ptr<HoldingAudio> audio = std::make_shared<HoldingAudio>();
    std::shared_ptr<Tarvel::BaltaroLib::BTDevice> device;
};

} // namespace

TEST_F(UnitHold, TheKernelsHoldIsSaidAndControlIsTakenAndGivenBack)
{
    Attach();
    controller->Hold().ShowUnitHold();
    EXPECT_NE(view.text.find("snd-usb-audio"), std::string::npos) << view.text;
    EXPECT_NE(view.text.find("audio through the unit stops"), std::string::npos) << view.text;
    EXPECT_NE(view.text.find("firmware can still be updated"), std::string::npos) << view.text;
    ASSERT_EQ(view.action, "Take control");
    ASSERT_TRUE(view.click);

    view.click();
    EXPECT_TRUE(PumpUntil([&] { return view.action == "Give audio back"; })) << view.action;
    EXPECT_EQ(audio->takes, 1);
    EXPECT_NE(view.text.find("audio through it is stopped"), std::string::npos) << view.text;

    view.click();
    EXPECT_TRUE(PumpUntil([&] { return view.action == "Take control"; })) << view.action;
    EXPECT_EQ(audio->givesBack, 1);
}

// The kernel's probe of the whole unit takes a second or more under load: the window is not
// held meanwhile. The banner says what is under way and offers nothing, a second click is not
// taken, and the answer comes back when the driver gives it.
TEST_F(UnitHold, TakingAndGivingBackDoNotHoldTheMessageThread)
{
    Attach();
    controller->Hold().ShowUnitHold();
    const struct
    {
        const char* offered;
        const char* underWay;
        const char* after;
    } steps[] = {
        {"Take control", "Taking control of this unit", "Give audio back"},
        {"Give audio back", "Giving this unit's audio back", "Take control"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.offered);
        ASSERT_EQ(view.action, step.offered);
        std::promise<void> probed;
        audio->slow = probed.get_future().share();
        const int calls = audio->takes + audio->givesBack;
        view.click();
        // The click has returned while the driver still waits for the probe.
        EXPECT_TRUE(PumpUntil([&] { return audio->probing.load(); }));
        EXPECT_NE(view.text.find(step.underWay), std::string::npos) << view.text;
        EXPECT_TRUE(view.action.empty());
        EXPECT_FALSE(view.click);
        controller->Hold().TakeUnitControl();
        controller->Hold().GiveUnitAudioBack();
        // The message thread goes on: a message another thread posts now is handled while the
        // driver waits.
        std::atomic<bool> handled{false};
        std::thread([&] { controller->guiCalls.CallInGuiThread([&handled] { handled = true; }); }).join();
        EXPECT_TRUE(PumpUntil([&] { return handled.load(); }));
        EXPECT_TRUE(audio->probing);
        EXPECT_NE(view.text.find(step.underWay), std::string::npos) << view.text;
        probed.set_value();
        EXPECT_TRUE(PumpUntil([&] { return view.action == step.after; })) << view.action;
        EXPECT_EQ(audio->takes + audio->givesBack, calls + 1) << "the second click was taken";
        audio->slow = {};
    }
}

// A unit switch gives a taken unit back; one still the kernel's is left alone.
TEST_F(UnitHold, AUnitLeftForAnotherIsGivenBackWhenTaken)
{
    Attach();
    controller->Hold().LeaveUnit(device);
    EXPECT_EQ(audio->givesBack, 0);
    controller->Hold().ShowUnitHold();
    view.click();
    ASSERT_TRUE(PumpUntil([&] { return audio->hold == AudioInterface::kHoldTakenFromKernel; }));
    controller->Hold().LeaveUnit(device);
    EXPECT_EQ(audio->givesBack, 1);
    EXPECT_EQ(audio->hold, AudioInterface::kHoldKernelDriver);
}

TEST_F(UnitHold, ARefusedTakeLeavesTheOfferAndOtherHoldsSayWhatTheyAre)
{
    audio->takeStatus = DeviceStatus::NotAllowed;
    Attach();
    controller->Hold().ShowUnitHold();
    ASSERT_TRUE(view.click);
    view.click();
    EXPECT_TRUE(PumpUntil([&] { return view.action == "Take control"; })) << view.action; // still the kernel's
    EXPECT_EQ(audio->takes, 1);

    const struct
    {
        uint32_t hold;
        DeviceStatus status;
        const char* words; // empty: no notice
    } cases[] = {
        {AudioInterface::kHoldOtherProgram, DeviceStatus::Success, "Another program has this unit open"},
        {AudioInterface::kHoldOtherUser, DeviceStatus::Success, "A program of another user of this computer"},
        {AudioInterface::kHoldThisProgram, DeviceStatus::Success, ""},
        {AudioInterface::kHoldKernelDriver, DeviceStatus::NotSupported, ""}, // a driver that cannot say
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hold);
        audio->hold = c.hold;
        audio->holdStatus = c.status;
        controller->Hold().ShowUnitHold();
        if (*c.words == 0)
            EXPECT_TRUE(view.text.empty()) << view.text;
        else
            EXPECT_NE(view.text.find(c.words), std::string::npos) << view.text;
        EXPECT_TRUE(view.action.empty());
    }
}

// A give-back the kernel's driver does not take is said, and the button tries again.
TEST_F(UnitHold, AGiveBackThatFailsIsSaidAndCanBeTriedAgain)
{
    Attach();
    controller->Hold().ShowUnitHold();
    view.click();
    ASSERT_TRUE(PumpUntil([&] { return view.action == "Give audio back"; })) << view.action;
    audio->giveBackStatus = DeviceStatus::GenericFailure;
    view.click();
    EXPECT_TRUE(PumpUntil([&] { return audio->givesBack == 1 && view.action == "Give audio back"; })) << view.action;
    EXPECT_NE(view.text.find("could not give this unit's audio back"), std::string::npos) << view.text;
    audio->giveBackStatus = DeviceStatus::Success;
    view.click();
    EXPECT_TRUE(PumpUntil([&] { return view.action == "Take control"; })) << view.action;
    EXPECT_EQ(audio->givesBack, 2);
}

// The agent lets the unit go at its next watch step: the console does not wait for it on the
// message thread, and shows the unit as its own once it has it.
TEST_F(UnitHold, TheAgentsHandOverDoesNotHoldTheMessageThread)
{
    audio->hold = AudioInterface::kHoldOtherProgram;
    Attach();
    controller->Hold().ShowUnitHold();
    ASSERT_NE(view.text.find("Another program"), std::string::npos) << view.text;
    const int asked = audio->holdAsked;
    controller->Hold().OwnUnit(device);
    EXPECT_LE(audio->holdAsked, asked + 1); // asked once, not waited for
    audio->hold = AudioInterface::kHoldThisProgram;
    EXPECT_TRUE(PumpUntil([&] { return view.text.empty(); })) << view.text;
}

// A reset of the unit gives it back to the kernel's driver by itself: the banner follows, and
// control can be taken again.
TEST_F(UnitHold, AUnitResetWhileTakenIsShownAsTheKernelsAgain)
{
    Attach();
    controller->Hold().ShowUnitHold();
    view.click();
    ASSERT_TRUE(PumpUntil([&] { return view.action == "Give audio back"; })) << view.action;
    controller->Hold().OwnUnit(device);
    audio->hold = AudioInterface::kHoldKernelDriver; // reset, and snd-usb-audio bound it again
    EXPECT_TRUE(PumpUntil([&] { return view.action == "Take control"; })) << view.action;
    view.click();
    EXPECT_TRUE(PumpUntil([&] { return view.action == "Give audio back"; })) << view.action;
    EXPECT_EQ(audio->takes, 2);
}
