// The factory-sample check of imported presets over an authored source tree and installed
// samples in a temporary folder: the sample parameters file, the preview slot, factory samples
// copied into the source tree, user samples pointed at factory ones, and references refused.
#include "SoundDesignTestSupport.h"

#include "CException.h"
#include "Resources.h"
#include "rest/Samples/AudioSampleArchive.h"
#include "core/presets/taxonomy/ProductCatalogue.h"
#include "rest/sounddesign/SampleHelper.h"

#include <cstdlib>

namespace SoundDesignTest
{
namespace
{

constexpr uint32_t kSampled = 22;

class Samples : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        setenv("QC_SOUNDDESIGN_SOURCE_ROOT", source.string().c_str(), 1);
        savedResources = Tarvel::Resources::GetInstance()->GetResourcesFolder();
        Tarvel::Resources::GetInstance()->SetResourcesFolder((installed / "resources").string() + "/");
        const std::string product(PresetTaxonomy::ProductCatalogue[kSampled].name);
        WriteParameters("<rootnode><other/><samplesmanager value=\"" + product +
                        "\" export-all=\"1\"><sample param=\"Sample1\" export-subfolder=\"Keys\"/>"
                        "<sample param=\"Preview\" preview=\"1\"/></samplesmanager></rootnode>");
        const std::string name = PresetTaxonomy::GetInstrumentName(kSampled, true);
        sourceSamples =
            source / std::string(PresetTaxonomy::ProductCatalogue[kSampled].identifier) / "data" / "sample" / name;
        installedSamples = installed / "sample" / name;
        std::filesystem::create_directories(sourceSamples);
    }
    void TearDown() override
    {
        Tarvel::Resources::GetInstance()->SetResourcesFolder(savedResources);
        unsetenv("QC_SOUNDDESIGN_SOURCE_ROOT");
        Fixture::TearDown();
    }
    void WriteParameters(const std::string& xml)
    {
        const std::filesystem::path file = GetSamplesParametersPath();
        std::filesystem::create_directories(file.parent_path());
        WriteText(file.string(), xml);
    }
    static void Put(const std::filesystem::path& file, const std::string& content)
    {
        std::filesystem::create_directories(file.parent_path());
        WriteText(file.string(), content);
    }
    static PresetData WithSample(const std::string& param, const std::string& path)
    {
        PresetData preset = MakePreset("Sampled");
        preset.mId.mInstrumentIdx = kSampled;
        AudioSample sample;
        sample.SetPath(path);
        sample.second = 7;
        preset.mStringParameters[param] = EncodeAudioSample(sample);
        return preset;
    }
    static AudioSample SampleOf(const PresetData& preset, const std::string& param)
    {
        return DecodeAudioSample(preset.mStringParameters.at(param)).value_or(AudioSample{});
    }

    std::filesystem::path source = folder.Path() / "src";
    std::filesystem::path installed = folder.Path() / "install";
    std::filesystem::path sourceSamples;
    std::filesystem::path installedSamples;
    std::string savedResources;
};

TEST_F(Samples, ParametersFileOfAnInstrument)
{
    SampleHelper helper;
    ASSERT_TRUE(GetSampleHelper(kSampled, helper));
    EXPECT_EQ(helper.params, (std::vector<std::pair<std::string, int>>{{"Sample1", 0}, {"Preview", 1}}));
    EXPECT_EQ(helper.exportSubfolders, (std::vector<std::string>{"Keys", ""}));
    EXPECT_TRUE(helper.exportAll);
    EXPECT_EQ(helper.slug, std::string(PresetTaxonomy::ProductCatalogue[kSampled].slug));
    // An instrument with samples the file does not list is logged, not the end of the program.
    EXPECT_FALSE(GetSampleHelper(26, helper));
    WriteParameters("<rootnode><samplesmanager value=\"" +
                    std::string(PresetTaxonomy::ProductCatalogue[kSampled].name) + "\"/></rootnode>");
    EXPECT_FALSE(GetSampleHelper(kSampled, helper));
    WriteParameters("<other/>");
    EXPECT_THROW(GetSampleHelper(kSampled, helper), Tarvel::CException);
    std::filesystem::remove(GetSamplesParametersPath());
    EXPECT_FALSE(GetSampleHelper(kSampled, helper));
}

TEST_F(Samples, ReferencesCheckedAgainstTheFactorySamples)
{
    Put(installedSamples / "Factory/Keys/ziraz.wav", "ziraz");
    Put(sourceSamples / "Factory/Pads/pad.wav", "pad!");
    const struct
    {
        std::string param, reference;
        std::string installedUser; // content of the installed user sample, "-" for none
        bool changed;
        std::string path;  // the reference afterwards
        std::string found; // the start of the problem text
    } cases[] = {
        {"Preview", "Factory/Keys/x.wav", "-", true, "", ""},
        {"Sample1", "Factory/Keys/ziraz.wav", "-", false, "Factory/Keys/ziraz.wav", ""},
        {"Sample1", "Factory/Keys/gone.wav", "-", false, "Factory/Keys/gone.wav", "Missing Factory Sample : "},
        {"Sample1", "MyPack/pad.wav", "pad!", true, "Factory/Pads/pad.wav", ""},
        {"Sample1", "MyPack/pad.wav", "different", false, "MyPack/pad.wav",
         "Sample MyPack/pad.wav found but file not corresponding to the one in Factory for preset Sampled"},
        {"Sample1", "MyPack/pad.wav", "-", true, "Factory/Pads/pad.wav", "Fail to find non Factory sample : "},
        {"Sample1", "factory/Keys/nothing.wav", "-", false, "factory/Keys/nothing.wav",
         "User Sample in preset : Sampled not found in Factory : factory/Keys/nothing.wav"},
        {"Sample1", "../../escape/pad.wav", "-", false, "../../escape/pad.wav",
         "Sample reference leaves the samples folder"},
    };
    for (const auto& c : cases)
    {
        std::filesystem::remove(installedSamples / "MyPack/pad.wav");
        if (c.installedUser != "-")
            Put(installedSamples / "MyPack/pad.wav", c.installedUser);
        PresetData preset = WithSample(c.param, c.reference);
        bool changed = false;
        const std::string problems = sounddesign->CheckFactorySamples(preset, changed);
        EXPECT_EQ(changed, c.changed) << c.reference;
        EXPECT_EQ(SampleOf(preset, c.param).Path(), c.path) << c.reference;
        if (c.found.empty())
            EXPECT_EQ(problems, "") << c.reference;
        else
            EXPECT_EQ(problems.rfind(c.found, 0), 0u) << c.reference << ": " << problems;
    }
    EXPECT_EQ(ReadText((sourceSamples / "Factory/Keys/ziraz.wav").string()), "ziraz");
    PresetData moved = WithSample("Sample1", "MyPack/pad.wav");
    bool changed = false;
    (void)sounddesign->CheckFactorySamples(moved, changed);
    EXPECT_EQ(SampleOf(moved, "Sample1").second, 0);
    PresetData preview = WithSample("Preview", "Factory/a.wav");
    (void)sounddesign->CheckFactorySamples(preview, changed);
    EXPECT_EQ(SampleOf(preview, "Preview").second, -1);
}

TEST_F(Samples, NoSourceTreeNoCheck)
{
    std::filesystem::remove_all(sourceSamples);
    PresetData preset = WithSample("Sample1", "MyPack/pad.wav");
    bool changed = false;
    EXPECT_EQ(sounddesign->CheckFactorySamples(preset, changed), "");
    EXPECT_FALSE(changed);
}

} // namespace
} // namespace SoundDesignTest
