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
using Tarvel::Baltaro::IParameterRouting;
using Tarvel::Baltaro::ParameterSet;
using Tarvel::Baltaro::UnitWriteTally;
using Tarvel::Baltaro::USBParameter;

struct SentParam
{
    uint32_t id;
    float value;
    std::string text;
};

// Records what reaches the device routing, then routes it as the real controller does.
// What the window sends down, recorded before the routing takes it on.
class RecordingRouting : public IParameterRouting
{
public:
    RecordingRouting(IParameterRouting& routing, std::vector<SentParam>& sent)
        : m_routing(routing)
        , m_sent(sent)
    {
    }
    ParameterSet& Registry() override { return m_routing.Registry(); }
    void SetParamAndSend(uint32_t id, float value, bool notify) override
    {
        m_sent.push_back({id, value, std::string()});
        m_routing.SetParamAndSend(id, value, notify);
    }
    void SetParamAndSend(uint32_t id, const std::string& text, bool notify) override
    {
        m_sent.push_back({id, 0.0f, text});
        m_routing.SetParamAndSend(id, text, notify);
    }
    void BeginGesture(uint32_t id) override { m_routing.BeginGesture(id); }
    void EndGesture(uint32_t id) override { m_routing.EndGesture(id); }
    void BeginImport() override { m_routing.BeginImport(); }
    void EndImport() override { m_routing.EndImport(); }
    bool IsImportUnderWay() const override { return m_routing.IsImportUnderWay(); }
    std::shared_ptr<UnitWriteTally> OpenWriteTally(std::string subject, bool preset) override
    {
        return m_routing.OpenWriteTally(std::move(subject), preset);
    }
    void CloseWriteTally(const std::shared_ptr<UnitWriteTally>& tally) override { m_routing.CloseWriteTally(tally); }

private:
    IParameterRouting& m_routing;
    std::vector<SentParam>& m_sent;
};

class RecordingController : public BaltaroController
{
public:
    ~RecordingController() override { Shutdown(); }
    IParameterRouting& Routing() override { return recording; }
    // The open unit as the channel names see it: none unless a test gives one.
    std::string GetChannelNamesModel(const std::string& serial) const override
    {
        return serial == unitSerial ? unitModel : std::string();
    }
    std::vector<SentParam> sent;
    std::string unitSerial, unitModel;

private:
    RecordingRouting recording{BaltaroController::Routing(), sent};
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
