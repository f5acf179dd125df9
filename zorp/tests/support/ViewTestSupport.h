// A controller without a device whose parameter writes are recorded, over the shipped base
// map and a few device records made by the test, in a private environment.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerEnvironment.h"
#include "Controller/App/BaltaroController.h"
#include "Controller/ParameterSet.h"
#include "core/graphics/TLookAndFeel.h"

namespace ViewTest
{

using Tarvel::Baltaro::BaltaroController;
using Tarvel::Baltaro::ParameterSet;
using Tarvel::Baltaro::USBParameter;

struct SentParam
{
    uint32_t id;
    float value;
    std::string text;
};

// Records what reaches the device routing, then routes it as the real controller does.
class RecordingController : public BaltaroController
{
public:
    ~RecordingController() override { Shutdown(); }
    void SendParamToDevice(uint32_t id, float value, const std::string& text, bool fromDevice) override
    {
        sent.push_back({id, value, text});
        BaltaroController::SendParamToDevice(id, value, text, fromDevice);
    }
    // The open unit as the channel names see it: none unless a test gives one.
    std::string GetChannelNamesModel(const std::string& serial) const override
    {
        return serial == unitSerial ? unitModel : std::string();
    }
    std::vector<SentParam> sent;
    std::string unitSerial, unitModel;
};

struct ParamSpec
{
    ParamSpec(std::string n, std::vector<std::string> i = {}, float lo = 0.f, float hi = 1.f, std::string u = {})
        : name(std::move(n))
        , items(std::move(i))
        , min(lo)
        , max(hi)
        , unit(std::move(u))
    {
    }
    std::string name;
    std::vector<std::string> items;
    float min = 0.f;
    float max = 1.f;
    std::string unit;
};

class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = std::make_unique<RecordingController>();
        ASSERT_TRUE(Registry().LoadBaseParamFile(env.folder / "resources/param_base.xml"));
    }

    // The builders' scaling brings the look-and-feel to life: it must go while JUCE is up.
    void TearDown() override { Tarvel::JuceTarvelLib::TLookAndFeel::DestroyInstance(); }

    ParameterSet& Registry() { return controller->GetParameters(); }

    // A device record with the next free id (from 100).
    USBParameter& AddParam(const ParamSpec& spec)
    {
        const uint32_t id = ParameterSet::kFirstDeviceId + static_cast<uint32_t>(Registry().deviceParams.size());
        USBParameter& param = Registry().deviceParams[id];
        param.id = id;
        param.internal = true;
        param.name = spec.name;
        param.displayName = spec.name;
        param.items = spec.items;
        param.discrete = !spec.items.empty();
        param.mapping.min = spec.min;
        param.mapping.max = spec.max;
        param.unit = spec.unit;
        param.sendToDevice = false;
        Registry().RebuildNameIndex();
        return param;
    }

    ControllerTest::ControllerEnvironment env;
    std::unique_ptr<RecordingController> controller;
};

} // namespace ViewTest
