// Mixer strips built by the console's builder over registry records of the test: one mixer
// "Mix", strips named S0, S1, ... with their own parameters ("S0 Level0", ...) and the shared
// "IsInit". What the strips write reaches the recording controller; the write pause is off.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ViewFixture.h"
#include "gui/actions/WritePause.h"
#include "gui/mixer/MixerChannel.h"
#include "gui/mixer/MixerComponent.h"
#include "gui/view/BaltaroUIBuilder.h"

namespace StripTest
{

using Tarvel::Baltaro::MixerChannel;
using Tarvel::Baltaro::MixerComponent;
using Tarvel::Baltaro::USBParameter;

class StripFixture : public ViewTest::ViewFixture
{
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        previousPause = Tarvel::Baltaro::SetWritePause(std::chrono::microseconds(0));
        ASSERT_TRUE(BuildBase());
        Add("IsInit");
    }
    void TearDown() override
    {
        Tarvel::Baltaro::SetWritePause(previousPause);
        ViewFixture::TearDown();
    }

    uint32_t Add(const std::string& name, float defaultValue = 0.0f)
    {
        USBParameter& param = AddParam({name});
        param.defaultNormValue = defaultValue;
        ids[name] = param.id;
        names[param.id] = name;
        return param.id;
    }

    // The parameters of one strip, with the titles it is given. Roles: "IsInit", "ShowStereo",
    // then two each of Show, Level, Pan, Mute, Solo and the optional lists named in extra
    // (for example "Select", "VuMeterEnabled", "Aux2Level").
    std::string StripNode(const std::string& strip, const std::vector<std::string>& extra = {"Select"},
                          const std::string& attributes = R"(mixer="Mix")", bool withInit = true,
                          bool withStereo = true)
    {
        std::string node = "<mixer_channel title=\"" + strip + "\" " + attributes + ">";
        const auto param = [&](const std::string& title, const std::string& name, float defaultValue = 0.0f) {
            if (!ids.count(name))
                Add(name, defaultValue);
            node += "<multiple_params title=\"" + title + "\" param=\"" + name + "\"/>";
        };
        if (withInit)
            param("IsInit", "IsInit");
        if (withStereo)
            param("ShowStereo", strip + " ShowStereo");
        std::vector<std::string> roles{"Show", "Level", "Pan", "Mute", "Solo"};
        roles.insert(roles.end(), extra.begin(), extra.end());
        for (const std::string& role : roles)
            for (const char* side : {"0", "1"})
                param(role + (side[0] == '0' ? "L" : "R"), strip + " " + role + side, role == "Level" ? 0.75f : 0.0f);
        return node + "</mixer_channel>";
    }

    // Builds the mixer and the strip nodes; true when the build succeeded.
    bool Build(const std::string& actions)
    {
        return view->BuildDeviceGUI(Write("devices/Test/gui.xml", R"(<rootnode syntax_version="2">
<components x="0" y="0" w="1000" h="600"><mixer title="Mix" x="0" y="0" w="1000" h="600"/></components>
<actions>)" + actions + "</actions></rootnode>"));
    }

    MixerComponent* Mixer() { return dynamic_cast<MixerComponent*>(view->GetDeviceBuilder()->FindComponent("Mix")); }
    MixerChannel* Strip(const std::string& name)
    {
        return dynamic_cast<MixerChannel*>(view->GetDeviceBuilder()->FindAction(name));
    }

    // A change as the unit or a widget reports it: the registry value, then its views.
    void Set(const std::string& name, float value) { Registry().SetParamValue(ids.at(name), value, true); }
    float Get(const std::string& name) { return Registry().GetParamById(ids.at(name)).value.GetNumber(); }

    // Names of the parameters written since the last call, in order.
    std::vector<std::string> Writes()
    {
        std::vector<std::string> written;
        for (size_t i = seen; i < controller->sent.size(); ++i)
            written.push_back(names.count(controller->sent[i].id) ? names.at(controller->sent[i].id)
                                                                  : std::to_string(controller->sent[i].id));
        seen = controller->sent.size();
        return written;
    }

    std::map<std::string, uint32_t> ids;
    std::map<uint32_t, std::string> names;
    size_t seen = 0;
    std::chrono::microseconds previousPause{};
};

} // namespace StripTest
