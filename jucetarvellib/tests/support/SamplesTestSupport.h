// A samples manager held by the test, data parameters that notify their views, WAV files
// written at test time, and a builder over them that builds the sample widgets from
// descriptions beside the shared message popup.
#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "BindingTestSupport.h"
#include "BuilderTestSupport.h"
#include "core/binding/ISamplesManager.h"
#include "language/description/SShared.h"

namespace SamplesTestSupport
{

namespace fs = std::filesystem;
using namespace Tarvel::JuceTarvelLib;

// Slots by id; loads answer the code set for the path (0 by default) and keep the path.
class FakeSamplesManager : public ISamplesManager
{
public:
    uint32_t CheckSample(const std::string& path, std::string&) override
    {
        const auto found = codes.find(path);
        return found != codes.end() ? found->second : 0u;
    }
    uint32_t LoadSample(const std::string& path, uint32_t slotId, bool notify) override
    {
        std::string detail;
        const uint32_t code = CheckSample(path, detail);
        loads.push_back(std::to_string(slotId) + ":" + path);
        paths[slotId] = path;
        if (notify)
        {
            const std::set<IListener*> told = listeners;
            for (IListener* listener : told)
                listener->OnSampleLoaded(slotId, code, path);
        }
        return code;
    }
    std::string GetSampleRootFolder() const override { return root; }
    SamplePathText GetSamplePath(uint32_t slotId) const override
    {
        SamplePathText text;
        const auto found = paths.find(slotId);
        if (found != paths.end())
        {
            const size_t n = std::min(found->second.size(), sizeof(text.text) - 1);
            std::copy_n(found->second.begin(), n, text.text);
            text.length = n;
        }
        return text;
    }
    std::vector<uint32_t> GetSampleIds() const override
    {
        std::vector<uint32_t> ids;
        for (const auto& [id, path] : paths)
            ids.push_back(id);
        return ids;
    }
    std::vector<std::string> GetAcceptedExtensions(uint32_t) const override { return {".wav"}; }
    uint32_t RelinkSample(const std::string&, uint32_t, bool) override { return 0; }

    std::string root;
    std::map<uint32_t, std::string> paths;
    std::map<std::string, uint32_t> codes;
    std::vector<std::string> loads;
};

// A discrete parameter of n items reads value × n back as its index, truncated and clamped.
class IndexedController : public BindingTest::FakeController
{
public:
    using FakeController::FakeController;
    int32_t GetValueIndex() const override
    {
        const auto n = static_cast<int32_t>(P().items.size());
        return n == 0 ? 0 : std::clamp(static_cast<int32_t>(P().value * static_cast<float>(n)), 0, n - 1);
    }
};

// The builder's parameters come from a registry that outlives it (named "P<id>", text of 8
// bytes unless set).
class SampleBuilder : public BuilderTestSupport::RecordingBuilder
{
public:
    SampleBuilder(BindingTest::FakeRegistry& shared, IPresetManager* presets, BasicMidiAssignmentManager* midi,
                  DeclarativeUI::SmartComponent* root)
        : RecordingBuilder(presets, midi, root)
        , registry(shared)
    {
    }
    IParameterController* CreateParameterController(int32_t id, DeclarativeUI::SmartComponent*,
                                                    DeclarativeUI::IViewControlled* view) override
    {
        return new IndexedController(registry, id, view);
    }
    BindingTest::FakeRegistry& registry;
};

// A silent WAV file of that many frames.
inline void WriteWav(const fs::path& path, int frames, double rate = 48000.0, int channels = 1)
{
    fs::create_directories(path.parent_path());
    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(path.string()));
    stream->setPosition(0);
    stream->truncate();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels), 16, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error("cannot write " + path.string());
    stream.release(); // the writer owns it now
    juce::AudioBuffer<float> buffer(channels, std::max(frames, 1));
    buffer.clear();
    if (frames > 0)
        writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

// A 32-bit float WAV file holding these channels (all of the first one's length) exactly.
inline void WriteWavData(const fs::path& path, const std::vector<std::vector<float>>& channels, double rate = 48000.0)
{
    fs::create_directories(path.parent_path());
    juce::WavAudioFormat format;
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(path.string()));
    stream->setPosition(0);
    stream->truncate();
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels.size()), 32, {}, 0));
    if (writer == nullptr)
        throw std::runtime_error("cannot write " + path.string());
    stream.release(); // the writer owns it now
    const auto frames = static_cast<int>(channels.front().size());
    juce::AudioBuffer<float> buffer(static_cast<int>(channels.size()), std::max(frames, 1));
    buffer.clear();
    for (size_t c = 0; c < channels.size(); ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample(static_cast<int>(c), i, channels[c][static_cast<size_t>(i)]);
    if (frames > 0)
        writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

// Calls a slot of a component by name with the arguments of its signature.
template <class Signature, class... Args>
void CallSlot(DeclarativeUI::Slots& slots, const std::string& name, Args... args)
{
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(slots.GetSlot(name, entry)) << name;
    boost::any_cast<std::function<Signature>>(entry.value)(args...);
}

// The shared message popup of the descriptions.
inline std::string MessagePopupElement()
{
    std::string text = R"(<message-popup x="300" y="200" w="400" h="200" title="MessagePopup" hide="1">)";
    text += R"(<button x="0" y="0" w="400" h="30" title="MessagePopup Title"/>
               <component x="20" y="40" w="360" h="60" title="MessagePopup Message"/>)";
    for (int i = 1; i <= 3; ++i)
        text += R"(<button x=")" + std::to_string(20 + 120 * (i - 1)) +
                R"(" y="150" w="100" h="30" title="MessagePopup Buttons )" + std::to_string(i) + R"("/>)";
    return text + "</message-popup>";
}

class SamplesTest : public BuilderTestSupport::BuilderTest
{
protected:
    void SetUp() override
    {
        BuilderTest::SetUp();
        manager.root = sampleRoot.Path().string();
        sampleBuilder = std::make_unique<SampleBuilder>(registry, &presets, &midi, &root);
        sampleBuilder->GetContext().samplesManager = &manager;
    }

    void TearDown() override
    {
        // The widgets' controllers point into the registry: they go before it.
        root.DeleteAllSmartChildren();
        BuilderTest::TearDown();
    }

    // A data parameter (text of size bytes) or a discrete one (items).
    BindingTest::FakeParameter& Param(int32_t id, const std::string& text = {}, int32_t size = 512)
    {
        BindingTest::FakeParameter& p = registry.At(id);
        p.maxTextLength = size;
        p.text = text;
        return p;
    }
    std::string Text(int32_t id)
    {
        const std::string& t = registry.At(id).text;
        return t.substr(0, t.find('\0'));
    }
    // The parameter changes with notification, as a preset load does.
    void SetText(int32_t id, const std::string& text)
    {
        registry.At(id).text = text;
        registry.Notify(id);
    }

    // Builds the elements beside the message popup.
    bool BuildWith(const std::string& elements)
    {
        const std::string text = R"(<ui><components x="0" y="0" w="1600" h="800">)" + elements + MessagePopupElement() +
                                 "</components></ui>";
        return sampleBuilder->BuildUI(Write("main.xml", text));
    }
    template <class T>
    T* Find(const std::string& name)
    {
        return dynamic_cast<T*>(sampleBuilder->FindComponent(name));
    }

    std::string Root() const { return sampleRoot.Path().string(); }

    TestSupport::TempFolder sampleRoot{"qc-samples"};
    FakeSamplesManager manager;
    BindingTest::FakeRegistry registry;
    std::unique_ptr<SampleBuilder> sampleBuilder;
};

} // namespace SamplesTestSupport
