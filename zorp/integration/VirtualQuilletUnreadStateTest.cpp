// The small interfaces' controllers on a virtual unit whose first state reads fail or time
// out: until a whole record has been read nothing is written to the unit and "IsInit" stays
// 0; the first full read reports every handler before "IsInit" = 1; a change made after it
// reaches the unit once.
#include "VirtualUnitTestSupport.h"
#include "WaitUntil.h"
#include "Controller/State/QL2StateController.h"
#include "Controller/State/Quillet4StateController.h"

#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using StateTest::Report;

namespace
{

struct Ql4Unit
{
    using Device = Tarvel::BaltaroLib::QL4Device;
    using Controller = Tarvel::Quillet::QL4::Quillet4StateController;
    static constexpr VirtualUnitTest::Unit kUnit{"QL4", "QL4X240117", 0xAF70};
    static constexpr uint32_t kWords = 95;
    // A mono channel of the main mix: its level and the words it sets.
    static constexpr const char* kLevel = "Mixer 1 Channel 5 Level";
    static constexpr const char* kPan = "Mixer 1 Channel 5 Pan";
    static constexpr uint32_t kLevelWords[2] = {9 + 5, 19 + 5};
};

struct Ql2Unit
{
    using Device = Tarvel::BaltaroLib::QL2Device;
    using Controller = Tarvel::Quillet::QL2::Quillet2StateController;
    static constexpr VirtualUnitTest::Unit kUnit{"QL2", "QL2X240002", 0xAF90};
    static constexpr uint32_t kWords = 23;
    static constexpr const char* kLevel = "LoopbackMix_ChanLevel_1";
    static constexpr const char* kPan = "LoopbackMix_ChanPan_1";
    static constexpr uint32_t kLevelWords[2] = {6 + 1, 12 + 1};
};

// How the unit fails its state requests (0xB2) for a while.
struct Failure
{
    const char* what;
    uint32_t status;
    uint32_t latencyMs;
};
constexpr Failure kFailures[] = {
    {"the state request fails", 0xEE000001u, 0},
    {"every state request takes 1.5 s and times out", 0, 1500},
};

// Field writes (0x22) the unit received since the log was cleared.
std::vector<VirtualUnitTest::Logged> FieldWrites()
{
    std::vector<VirtualUnitTest::Logged> writes;
    for (VirtualUnitTest::Logged& call : VirtualUnitTest::LoggedCalls("AudioControlRequestSet"))
    {
        if (call.entry.request == 0x22)
            writes.push_back(std::move(call));
    }
    return writes;
}

size_t StateReads()
{
    size_t count = 0;
    for (const VirtualUnitTest::Logged& call : VirtualUnitTest::LoggedCalls("AudioControlRequestGet"))
        count += call.entry.request == 0xB2 ? 1 : 0;
    return count;
}

} // namespace

template <class Model>
class VirtualQuilletUnreadState : public VirtualUnitTest::Fixture<typename Model::Device, typename Model::Controller>
{
protected:
    using Base = VirtualUnitTest::Fixture<typename Model::Device, typename Model::Controller>;
    VirtualQuilletUnreadState()
        : Base(Model::kUnit)
    {
    }

    std::vector<uint16_t> Words()
    {
        std::vector<uint16_t> words;
        for (uint32_t word = 0; word < Model::kWords; ++word)
            words.push_back(this->StateWord(word));
        return words;
    }

    // What the console's views do with what they show: every handler's parameters go to
    // the controller with the registry's value.
    void PushEveryHandlerParameter()
    {
        for (const auto& handler : this->controller->Handlers())
        {
            for (const auto& [key, param] : handler.params)
                this->controller->SetStateParam(param->id, param->value.GetNumber(), "");
        }
    }

    // Index of the first report of "IsInit" = 1, or -1.
    int InitialisedAt()
    {
        const uint32_t isInit = this->IdOf("IsInit");
        const std::vector<Report> reports = this->host.Reports();
        for (size_t i = 0; i < reports.size(); ++i)
        {
            if (reports[i].id == isInit && reports[i].value == 1.0f)
                return static_cast<int>(i);
        }
        return -1;
    }

    // Starts the controller as the application does while the unit fails its state requests,
    // pushes every parameter meanwhile, then lets the unit answer and waits for the full
    // read. Checks on the way that nothing was written and that "IsInit" = 1 follows the
    // reports of every handler.
    void StartWhileReadsFail(const Failure& failure)
    {
        SCOPED_TRACE(failure.what);
        const std::vector<uint16_t> before = Words();
        const qcsim_fault fault{
            Model::kUnit.serial, "AudioControlRequestGet", 0xB2, failure.status, -1, failure.latencyMs, 0};
        ASSERT_EQ(qcsim_add_fault(&fault), QCSIM_OK) << qcsim_last_error();
        qcsim_log_clear();
        this->host.Clear();
        this->controller->ReadAll();
        this->controller->SetInitialized();
        PushEveryHandlerParameter();
        // A few more reads fail while polling runs.
        ASSERT_TRUE(TestSupport::WaitUntil([&] { return StateReads() >= 3; }, 30s)) << StateReads();
        PushEveryHandlerParameter();
        EXPECT_EQ(InitialisedAt(), -1) << "initialised before the unit's state was read";
        EXPECT_TRUE(FieldWrites().empty()) << "written before the unit's state was read";

        this->host.Clear();
        qcsim_clear_faults();
        ASSERT_TRUE(
            this->host.WaitFor([&](const Report& r) { return r.id == this->IdOf("IsInit") && r.value == 1.0f; }, 30s));
        const int initialised = InitialisedAt();
        std::set<uint32_t> reported;
        const std::vector<Report> reports = this->host.Reports();
        for (int i = 0; i < initialised; ++i)
            reported.insert(reports[static_cast<size_t>(i)].id);
        for (const auto& handler : this->controller->Handlers())
        {
            bool any = false;
            for (const auto& [key, param] : handler.params)
                any = any || reported.count(param->id) != 0;
            EXPECT_TRUE(any) << handler.params.begin()->second->name << " was not reported before IsInit";
        }
        EXPECT_TRUE(this->controller->IsStateKnown());
        EXPECT_TRUE(FieldWrites().empty());
        EXPECT_EQ(Words(), before) << "the unit's state changed";
    }
};

using Models = ::testing::Types<Ql4Unit, Ql2Unit>;
TYPED_TEST_SUITE(VirtualQuilletUnreadState, Models);

TYPED_TEST(VirtualQuilletUnreadState, NothingIsWrittenBeforeAFullRead)
{
    for (const Failure& failure : kFailures)
    {
        this->CloseController();
        ASSERT_EQ(qcsim_reset(VirtualUnitTest::Scenario(TypeParam::kUnit).c_str()), QCSIM_OK);
        ASSERT_TRUE(this->Open(TypeParam::kUnit));
        this->MakeController();
        this->StartWhileReadsFail(failure);
        if (this->HasFatalFailure())
            return;
    }
}

// After the late full read a change is the user's: it reaches the unit, each word once.
TYPED_TEST(VirtualQuilletUnreadState, AChangeAfterTheFullReadIsWrittenOnce)
{
    this->StartWhileReadsFail(kFailures[0]);
    if (this->HasFatalFailure())
        return;
    const std::vector<uint16_t> before = this->Words();
    qcsim_log_clear();
    StateTest::SetScaled(this->registry, TypeParam::kLevel, -12.f);
    StateTest::SetNormalized(this->registry, TypeParam::kPan, 0.5f);
    ASSERT_TRUE(this->controller->SetStateParam(this->IdOf(TypeParam::kLevel), 0.f, ""));

    const std::vector<VirtualUnitTest::Logged> writes = FieldWrites();
    ASSERT_EQ(writes.size(), 2u);
    std::vector<uint16_t> expected = before;
    for (size_t i = 0; i < 2; ++i)
    {
        const uint32_t word = TypeParam::kLevelWords[i];
        const uint16_t address = writes[i].entry.w_value; // parameter << 8 | sub-index
        EXPECT_EQ((address >> 8) + (address & 0xFF), word) << "write " << i;
        EXPECT_NE(this->StateWord(word), before[word]);
        expected[word] = this->StateWord(word);
    }
    EXPECT_EQ(this->Words(), expected) << "only the channel's two words change";
    // Centred at -12 dB: both sides carry the same word.
    EXPECT_EQ(expected[TypeParam::kLevelWords[0]], expected[TypeParam::kLevelWords[1]]);
}

// Control taken again (the unit was given back to the kernel's driver meanwhile): the state is
// read again in full, and "IsInit" is 1 again after that read's reports, as after the first.
TYPED_TEST(VirtualQuilletUnreadState, AReadAgainOfAKnownStateMakesItInitialisedAgain)
{
    this->StartWhileReadsFail(kFailures[0]);
    if (this->HasFatalFailure())
        return;
    for (int again = 0; again < 2; ++again)
    {
        SCOPED_TRACE(again);
        this->host.Clear();
        this->controller->ReadAll();
        EXPECT_TRUE(
            this->host.WaitFor([&](const Report& r) { return r.id == this->IdOf("IsInit") && r.value == 1.0f; }, 30s));
        const std::vector<Report> reports = this->host.Reports();
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().id, this->IdOf("IsInit"));
        EXPECT_EQ(reports.back().value, 1.0f);
    }
}
