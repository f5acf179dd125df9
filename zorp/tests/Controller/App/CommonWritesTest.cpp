// The common device writes are the same for every model: SetParam reaches the base's own
// SetCommonParam, never a model's replacement of it.
#include "DevicelessStateController.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

namespace
{

class CountingStateController : public StateTest::DevicelessStateController
{
public:
    CountingStateController(Tarvel::Baltaro::ParameterSet* registry, Tarvel::Baltaro::IStateControllerHost* host)
        : DevicelessStateController(registry, host)
    {
    }
    ~CountingStateController() override { StopScheduler(); }

    bool SetStateParam(uint32_t id, float, const std::string&) override { return id == acceptedId; }
    bool SetCommonParam(uint32_t, float, const std::string&) override
    {
        ++replacedCalls;
        return true;
    }

    uint32_t acceptedId = 0;
    int replacedCalls = 0;
};

} // namespace

TEST(CommonWrites, SetParamUsesTheStateBlockThenTheCommonWrites)
{
    Tarvel::Baltaro::ParameterSet registry;
    StateTest::LoadRegistry(registry, "QL4");
    StateTest::RecordingHost host;
    CountingStateController controller(&registry, &host);
    const uint32_t rate = registry.GetParamByName("Sample Rate").id;

    controller.acceptedId = rate;
    EXPECT_TRUE(controller.SetParam(rate, 0.5f, ""));
    controller.acceptedId = 0;
    // Not the model's: the common writes, which fail without a unit and show nothing.
    EXPECT_FALSE(controller.SetParam(rate, 0.5f, ""));
    EXPECT_EQ(controller.replacedCalls, 0);
    EXPECT_TRUE(host.Reports().empty());
}
