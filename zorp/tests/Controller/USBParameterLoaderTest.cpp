// The parameter map reader: ids, ranges, memory items, includes, item lists and address
// rules from small fixture files, then every fault it reports from a table of bad fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Controller/USBParameterLoader.h"
#include "language/description/SShared.h"
#include "TestSupport.h"

namespace
{

using namespace Tarvel::Baltaro;
using ControllerTest::LogCapture;
using ControllerTest::TempFolder;

// Wraps interface elements in the smallest map that has a USB identity. It has no internal
// section, so what loads from it comes from the interfaces alone.
std::string Usb(const std::string& interfaces)
{
    return R"(<rootnode><usb vendor-id="0x1D5A" product-id="0xAF80" sku="QL1">)" + interfaces + "</usb></rootnode>";
}

// The extra text goes directly under the root, ahead of the internal section, because that is
// where named item lists are looked up.
std::string Internal(const std::string& params, const std::string& extra = "")
{
    return "<rootnode>" + extra + "<internal>" + params + "</internal></rootnode>";
}

// Gathers what one LoadXML call returns and fills in, so that a case can be judged from one
// object. The counter goes in as the first id for "next" and comes out as the id that would be
// given next.
struct Loaded
{
    bool ok = false;
    ParamMap params;
    MemoryBlockMap blocks;
    UsbIds ids;
    uint32_t counter = 100;

    // Throws for an absent name, so a parameter that was wrongly dropped ends the test with its
    // name in the message. The reference points into params and is valid as long as this object
    // lives.
    const USBParameter& Named(const std::string& name) const
    {
        for (const auto& [id, param] : params)
        {
            if (param.name == name)
                return param;
        }
        throw std::out_of_range("no " + name);
    }
    // "id:name id:name ..." in id order.
    std::string Ids() const
    {
        std::string out;
        for (const auto& [id, param] : params)
            out += (out.empty() ? "" : " ") + std::to_string(id) + ":" + param.name;
        return out;
    }
    // Names come in id order, not in file order: a range starting at 100 is listed ahead of a
    // parameter with id 101 that was defined before it.
    std::string Names() const
    {
        std::string out;
        for (const auto& [id, param] : params)
            out += (out.empty() ? "" : ",") + param.name;
        return out;
    }
};

std::string Join(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& text : texts)
        out += (out.empty() ? "" : ",") + text;
    return out;
}

// Writes a zero byte as the two characters \0, so padding can be seen in a comparison: "abc"
// stored in five bytes becomes abc\0\0.
std::string USBParameterLoaderBytes(const Tarvel::ParamValue& value)
{
    std::string out;
    for (size_t i = 0; i < value.GetByteSize(); ++i)
    {
        const char c = static_cast<char>(value.GetBytes()[i]);
        out += c == '\0' ? std::string("\\0") : std::string(1, c);
    }
    return out;
}

// Each test gets its own temporary folder. Files written by one Load stay there for later loads in
// the same test, which is why tests with several loads use different file names.
class LoaderTest : public ::testing::Test
{
protected:
    // Writes the files, the first one being loaded at the top level.
    Loaded Load(const std::vector<std::pair<std::string, std::string>>& files, uint32_t counter = 100)
    {
        return LoadIn(m_folder, files, counter);
    }

    // All files are written before loading starts, since the first may include the others. The
    // list must not be empty, because its front names the file to load.
    Loaded LoadIn(const TempFolder& folder, const std::vector<std::pair<std::string, std::string>>& files,
                  uint32_t counter = 100)
    {
        for (const auto& [relative, content] : files)
            folder.Write(relative, content);
        return LoadPath(folder / files.front().first, counter);
    }

    // Every call uses a new context, so neither the include stack nor the expansion budget carries
    // over from an earlier load.
    Loaded LoadPath(const std::string& path, uint32_t counter = 100)
    {
        Loaded result;
        result.counter = counter;
        Tarvel::JuceTarvelLib::DeclarativeUI::SShared context;
        result.ok =
            USBParameterLoader::LoadXML(context, path, result.ids, result.params, result.blocks, result.counter, false);
        // Checked after failed loads too: a file left on the include stack would make a later
        // include of it in the same context look like a cycle.
        EXPECT_TRUE(context.openIncludes.empty());
        return result;
    }

    TempFolder m_folder;
};

// The probe turns the part of the result a case is about into one string, so ids, flags, addresses
// and sizes can share a single comparison and a mismatch prints the whole picture.
struct EdgeCase
{
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::function<std::string(const Loaded&)> probe;
    const char* expected;
};

TEST_F(LoaderTest, IdsRangesItemsIncludesAndAddressesFollowTheMap)
{
    // Block id 2 appears as key 512 in the expected texts, which is 2 * 256. A block named by
    // control selector 5 and channel 3 gets 5 * 256 + 3 = 1283 in the same way.
    const auto memoryBlock = [](const std::string& params) {
        return Usb(R"(<interface interface-id="0" type="audio-control"><memory-block block-id="2" entity-id="9">)" +
                   params + "</memory-block></interface>");
    };
    // Lists each block with its size in bits, poll value and member ids, then each parameter as
    // name@item/offset. Block and parameters are shown together because a dropped parameter must
    // be missing from both.
    const auto block = [](const Loaded& r) {
        std::string out;
        for (const auto& [key, b] : r.blocks)
        {
            out += "block " + std::to_string(key.blockId) + " size " + std::to_string(b.size) + " poll " +
                   std::to_string(b.pollFrequency) + " ids";
            for (int32_t id : b.paramIds)
                out += " " + std::to_string(id);
            out += ";";
        }
        for (const auto& [id, p] : r.params)
            out += " " + p.name + "@" + std::to_string(p.address.itemId) + "/" + std::to_string(p.address.itemOffset);
        return out;
    };

    // An explicit id sets the counter to one past itself, upwards or downwards: after 150 the next
    // id is 151, after 5 it is 6. Items of 8, 16 and 8 bits land at offsets 0, 8 and 24 and make a
    // block of 32. When a second parameter reuses id 120, it takes neither an item number nor
    // space, so the third gets item 2 at offset 8.
    const EdgeCase cases[] = {
        {"next and explicit ids; an explicit id moves the counter down too",
         {{"m.xml", Internal(R"(<a name="A" paramid="next"/><b name="B" paramid="next"/><c name="C" paramid="150"/>)"
                             R"(<d name="D" paramid="next"/>)")}},
         [](const Loaded& r) { return r.Ids() + " next " + std::to_string(r.counter); },
         "100:A 101:B 150:C 151:D next 152"},
        {"a small explicit id",
         {{"m.xml", Internal(R"(<a name="A" paramid="next"/><e name="E" paramid="5"/>)")}},
         [](const Loaded& r) { return r.Ids() + " next " + std::to_string(r.counter); },
         "5:E 100:A next 6"},
        {"prefixed ids are hexadecimal or octal",
         {{"m.xml", Internal(R"(<a name="H" paramid="0x70"/><a name="O" paramid="010"/>)")}},
         [](const Loaded& r) { return r.Ids(); },
         "8:O 112:H"},
        {"a range numbers its names from 1",
         {{"m.xml", Internal(R"(<a name="Out" from_paramid="0x20" nb_paramid="3"/>)")}},
         [](const Loaded& r) { return r.Ids() + " next " + std::to_string(r.counter); },
         "32:Out1 33:Out2 34:Out3 next 35"},
        {"an empty range leaves the counter",
         {{"m.xml", Internal(R"(<a name="Out" from_paramid="0x20" nb_paramid="0"/><b name="B" paramid="next"/>)")}},
         [](const Loaded& r) { return r.Ids(); },
         "100:B"},
        {"memory items are placed one after the other",
         {{"m.xml", memoryBlock(R"(<param name="A" item-size="8" paramid="next"/>)"
                                R"(<param name="B" item-size="16" paramid="next"/>)"
                                R"(<param name="C" item-size="8" paramid="next"/>)")}},
         block,
         "block 512 size 32 poll 8 ids 100 101 102; A@1/0 B@2/8 C@3/24"},
        {"members of a range get items of their own",
         {{"m.xml", memoryBlock(R"(<param name="M" item-size="8" from_paramid="200" nb_paramid="3"/>)")}},
         block,
         "block 512 size 24 poll 8 ids 200 201 202; M1@1/0 M2@2/8 M3@3/16"},
        {"a duplicate id keeps the first definition and leaves no trace in the block",
         {{"m.xml", memoryBlock(R"(<param name="First" item-size="8" paramid="120"/>)"
                                R"(<param name="Second" item-size="32" paramid="120"/>)"
                                R"(<param name="Third" item-size="8" paramid="next"/>)")}},
         block,
         "block 512 size 16 poll 8 ids 120 121; First@1/0 Third@2/8"},
        {"a memory parameter naming its own block by control selector and channel",
         {{"m.xml", Usb(R"(<interface interface-id="0" type="audio-control">)"
                        R"(<param name="S" type="memory" control-selector="5" channel-number="3" item-size="16")"
                        R"( poll-frequency="slow" paramid="next"/></interface>)")}},
         block,
         "block 1283 size 16 poll 16 ids 100; S@1/0"},
        {"an include in a subfolder, named with a backslash; the counter runs on through both files",
         {{"m.xml", Internal(R"(<a name="A" paramid="next"/><xmlfile_parameters title="t" filename="sub\inc.xml"/>)"
                             R"(<b name="B" paramid="next"/>)")},
          {"sub/inc.xml", Internal(R"(<i name="I" paramid="next"/>)")}},
         [](const Loaded& r) { return r.Ids() + (r.ok ? " ok" : " failed"); },
         "100:A 101:I 102:B ok"},
        {"a missing include is only logged",
         {{"m.xml", Internal(R"(<xmlfile_parameters title="t" filename="nothing.xml"/><b name="B" paramid="next"/>)")}},
         [](const Loaded& r) { return r.Ids() + (r.ok ? " ok" : " failed"); },
         "100:B ok"},
        {"an included identity replaces the including file's; absent attributes stay",
         {{"m.xml", R"(<rootnode><usb vendor-id="1" product-id="2" sku="main"/><internal>)"
                    R"(<xmlfile_parameters title="t" filename="inc.xml"/></internal></rootnode>)"},
          {"inc.xml", R"(<rootnode><usb product-id="7" sku="inc"/></rootnode>)"}},
         [](const Loaded& r) { return r.ids.vendorId + "/" + r.ids.productId + "/" + r.ids.sku; },
         "1/7/inc"},
        {"items: the element's own, a named list of the root, a missing list falling back to its own",
         {{"m.xml", Internal(R"(<p name="Own" paramid="next"><item text="a"/><item text="b"/></p>)"
                             R"(<p name="Listed" paramid="next"><item_list name="L"/><item text="own"/></p>)"
                             R"(<p name="Fallback" paramid="next"><item_list name="None"/><item text="own"/></p>)"
                             R"(<p name="Plain" paramid="next"/>)",
                             R"(<item_list name="L"><item text="x"/><item text="y"/><item text="z"/></item_list>)")}},
         [](const Loaded& r) {
             // The exclamation mark shows that the parameter was made discrete, which follows from
             // having items: Plain has none and stays continuous. Listed takes the root's list in
             // place of its own item, while Fallback names a list that does not exist and keeps
             // its own.
             std::string out;
             for (const char* name : {"Own", "Listed", "Fallback", "Plain"})
                 out += std::string(name) + "=" + Join(r.Named(name).items) + (r.Named(name).discrete ? "! " : " ");
             return out;
         },
         "Own=a,b! Listed=x,y,z! Fallback=own! Plain= "},
        {"loops of the description language expand among internal parameters",
         {{"m.xml", Internal(R"(<for src="IDX" from="1" to="3"><p name="Gain_IDX" paramid="next"/></for>)")}},
         [](const Loaded& r) { return r.Ids(); },
         "100:Gain_1 101:Gain_2 102:Gain_3"},
        {"audio controls: entity inherited, control words, channel-number wins over a pair",
         {{"m.xml", Usb(R"(<interface interface-id="0" type="audio-control"><entity entity-id="10">)"
                        R"(<param name="Vol" control-selector="FU_VOLUME_CONTROL" channel-number="1")"
                        R"( channel-number-left="3" channel-number-right="4" paramid="next"/>)"
                        R"(<param name="Mute" control-selector="FU_MUTE_CONTROL" channel-number-left="3")"
                        R"( channel-number-right="4" paramid="next"/>)"
                        R"(<param name="Other" control-selector="FU_BASS_CONTROL" channel-number="0" paramid="next"/>)"
                        R"(</entity></interface>)")}},
         [](const Loaded& r) {
             // A single channel leaves the right one at -1, and Vol shows that channel-number
             // beats a left and right pair given beside it. The entity comes from the enclosing
             // element, and a control name that is not recognised gives selector 0 without
             // dropping the parameter.
             std::string out;
             for (const auto& [id, p] : r.params)
                 out += p.name + " e" + std::to_string(p.address.entityId) + " c" +
                        std::to_string(p.address.controlSelector) + " ch" + std::to_string(p.address.channel) + "/" +
                        std::to_string(p.address.channelRight) + "; ";
             return out;
         },
         "Vol e10 c514 ch1/-1; Mute e10 c257 ch3/4; Other e10 c0 ch0/-1; "},
        {"clock, vendor and byte-sized parameters",
         {{"m.xml", Usb(R"(<interface interface-id="0" type="audio-control">)"
                        R"(<param name="Clock" type="clock" clock-ids="28,,0x29" entity-id="40" paramid="next"/>)"
                        R"(<param name="Vendor" type="vendor" request="300" index="70000" value="2")"
                        R"( recipient="endpoint" bytesize="3" paramid="next"/>)"
                        R"(<param name="Bytes" type="memory" block-id="1" bytesize="2" paramid="next"/>)"
                        R"(<param name="Sized" type="memory" block-id="1" bytesize="2" item-size="3" paramid="next"/>)"
                        R"(</interface>)")}},
         [](const Loaded& r) {
             // Clock ids are hexadecimal even without a prefix, so 28 reads as 40, and the empty
             // piece between the commas is skipped. The vendor request keeps 8 bits (300 - 256 =
             // 44) and the index 16 bits (70000 - 65536 = 4464). A byte size of 2 becomes an item
             // of 16 bits unless item-size is given, which then wins.
             const USBParameter& clock = r.Named("Clock");
             const USBParameter& vendor = r.Named("Vendor");
             return "clock " + std::to_string(clock.clockIds.at(0)) + "," + std::to_string(clock.clockIds.at(1)) +
                    " vendor " + std::to_string(vendor.address.request) + "/" + std::to_string(vendor.address.index) +
                    "/" + std::to_string(vendor.address.recipient) + " bytes " +
                    std::to_string(vendor.value.GetByteSize()) + " sizes " +
                    std::to_string(r.Named("Bytes").address.itemSize) + "," +
                    std::to_string(r.Named("Sized").address.itemSize);
         },
         "clock 40,41 vendor 44/4464/3 bytes 3 sizes 16,3"},
        {"flags, defaults and data of internal parameters; addressed ones are never exportable",
         {{"m.xml",
           R"(<rootnode><usb vendor-id="1" product-id="2" sku="s"><interface interface-id="6" type="ASIO">)"
           R"(<param name="Addressed" entity-id="0" paramid="next"/></interface></usb><internal>)"
           R"(<p name="Both" savedinglobalpref="1" savedindevicepref="1" savedinpreset="true" paramid="next"/>)"
           R"(<p name="NotExported" exportableparam="0" cascadupdateparam="1" paramid="next"/>)"
           R"(<p name="Norm" defaultvalnorm="0.25" resetable="0.5" paramid="next"/>)"
           R"(<p name="Mapped" mapping-min="-60" mapping-max="6" defaultvalmapped="abc" resetable="0")"
           R"( paramid="next"/>)"
           R"(<p name="Padded" valtype="string" data="abc" data-size="5" paramid="next"/>)"
           R"(<p name="Long" valtype="string" data="abcdef" data-size="2" defaultval="d" paramid="next"/>)"
           R"(</internal></rootnode>)"}},
         [](const Loaded& r) {
             // A normalised default also becomes the starting value, as Norm shows. The mapped
             // default "abc" is not a number and counts as 0, which lies at 60 / 66 = 0.909091 of
             // the range from -60 to 6. The resetable attribute is read as a number, so 0.5 turns
             // it on. Data shorter than data-size is padded with zero bytes, while longer data is
             // kept whole.
             const auto flags = [&](const char* name) { return std::to_string(r.Named(name).flags); };
             const USBParameter& mapped = r.Named("Mapped");
             return "flags " + flags("Addressed") + "," + flags("Both") + "," + flags("NotExported") + " norm " +
                    std::to_string(r.Named("Norm").defaultNormValue) + "=" +
                    std::to_string(r.Named("Norm").value.GetNumber()) + " mapped " +
                    std::to_string(mapped.defaultNormValue) + (mapped.resetable ? " resetable" : " fixed") +
                    (r.Named("Norm").resetable ? "/resetable" : "/fixed") + " data " +
                    USBParameterLoaderBytes(r.Named("Padded").value) + "|" +
                    USBParameterLoaderBytes(r.Named("Long").value) + "|" +
                    USBParameterLoaderBytes(r.Named("Long").defaultValue);
         },
         "flags 0,42,64 norm 0.250000=0.250000 mapped 0.909091 fixed/resetable data abc\\0\\0|abcdef|d"},
    };

    for (const EdgeCase& c : cases)
    {
        // A folder for each case keeps files apart: most cases use the name m.xml, and the include
        // cases would otherwise find files left by others.
        const TempFolder folder;
        LogCapture log({"parameters", "param"});
        const Loaded result = LoadIn(folder, c.files);
        // The logged errors are printed with a mismatch, because a dropped parameter usually has
        // its reason there.
        EXPECT_EQ(c.probe(result), c.expected) << c.name << "\n" << log.Messages("error");
    }
}

TEST_F(LoaderTest, WholeFileOutcomes)
{
    LogCapture log({"parameters", "param"});

    // A failing top-level load leaves the targets empty.
    Loaded result;
    // The maps are filled beforehand so that finding them empty proves the loader cleared them,
    // rather than just adding nothing.
    result.params.emplace(100, USBParameter());
    result.blocks[BlockKey{}] = MemoryBlock();
    Tarvel::JuceTarvelLib::DeclarativeUI::SShared context;
    EXPECT_FALSE(USBParameterLoader::LoadXML(context, m_folder / "missing.xml", result.ids, result.params,
                                             result.blocks, result.counter, false));
    EXPECT_TRUE(result.params.empty());
    EXPECT_TRUE(result.blocks.empty());
    EXPECT_TRUE(log.Has("error", "[XML] File not existing " + (m_folder / "missing.xml")));

    log.Clear();
    // The file is well-formed XML; its root element is what is wrong. Two lines are expected, one
    // from opening the document and one from the failed load as a whole.
    result = Load({{"wrongroot.xml", R"(<other><internal><p name="A" paramid="next"/></internal></other>)"}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.params.empty());
    EXPECT_TRUE(log.Has("error", "[LoadXML] Error on opening XML document " + (m_folder / "wrongroot.xml")));
    EXPECT_TRUE(log.Has("error", "[XML] Error on parse file " + (m_folder / "wrongroot.xml")));

    log.Clear();
    result = Load({{"broken.xml", "<rootnode><internal>"}});
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(log.Has("error", "Error on opening XML document"));

    // An unknown interface kind ends the file: earlier interfaces stay, internal is not read.
    log.Clear();
    result =
        Load({{"kind.xml", R"(<rootnode><usb vendor-id="1" product-id="2" sku="s">)"
                           R"(<interface interface-id="6" type="ASIO"><param name="A" paramid="next"/></interface>)"
                           R"(<interface interface-id="3" type="midi"><param name="B" paramid="next"/></interface>)"
                           R"(</usb><internal><p name="I" paramid="next"/></internal></rootnode>)"}});
    // Returning false does not undo what was already read: A stays although the load failed.
    // Compare the missing file above, where nothing is left.
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.Names(), "A");
    // The line is looked for by category, because this message goes to "param" and not to
    // "parameters" like the others checked here.
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const LogCapture::Line& line) {
        return line.category == "param" && line.message == "Could not create interface from node with type : midi";
    }));

    // A parameter without a name ends the rest of its section only.
    log.Clear();
    // The section is the whole usb element, not the one interface: C is lost along with B,
    // although it stands in a later interface. The internal section is still read, and the load
    // counts as successful.
    result =
        Load({{"noname.xml", R"(<rootnode><usb vendor-id="1" product-id="2" sku="s">)"
                             R"(<interface interface-id="6" type="ASIO"><param name="A" paramid="next"/></interface>)"
                             R"(<interface interface-id="6" type="ASIO"><param paramid="next"/>)"
                             R"(<param name="B" paramid="next"/></interface>)"
                             R"(<interface interface-id="6" type="ASIO"><param name="C" paramid="next"/></interface>)"
                             R"(</usb><internal><p name="I" paramid="next"/></internal></rootnode>)"}});
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.Names(), "A,I");
    EXPECT_TRUE(log.Has("error", "Exception loading XML USB node Attribute (name) required not defined"));
}

TEST_F(LoaderTest, IncludeCyclesAndDeepNestingAreRefusedNamingTheFile)
{
    LogCapture log({"parameters"});

    // a includes b, b includes a (written differently) and itself.
    Loaded result = Load(
        {{"a.xml", Internal(R"(<p name="A" paramid="next"/><xmlfile_parameters title="b" filename="sub/b.xml"/>)")},
         {"sub/b.xml", Internal(R"(<p name="B" paramid="next"/>)"
                                R"(<xmlfile_parameters title="a" filename="../sub/../a.xml"/>)"
                                R"(<xmlfile_parameters title="self" filename="b.xml"/>)"
                                R"(<p name="AfterCycle" paramid="next"/>)")}});
    // A refused include is logged and skipped; it does not fail the file that asked for it, and
    // the elements after it are still read, as AfterCycle shows.
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.Ids(), "100:A 101:B 102:AfterCycle");
    // The message gives the path as it was put together from the including file's folder and the
    // attribute, dots included. The cycle is found all the same, so the comparison does not go by
    // this spelling.
    EXPECT_TRUE(log.Has("error", "[XML] Include of " + (m_folder / "sub/../sub/../a.xml") +
                                     " refused: the file is already being read (an include cycle)"));
    EXPECT_TRUE(log.Has("error", "[XML] Include of " + (m_folder / "sub/b.xml") + " refused"));

    // A chain deeper than the limit stops at the limit; the files above it load.
    log.Clear();
    std::vector<std::pair<std::string, std::string>> chain;
    // The top-level file counts towards the depth. With the limit of 16 the chain has 19 files: c0
    // to c15 load and give 16 parameters, and c16 is refused. The extra files make sure that the
    // limit, not a missing file, ends the chain.
    const size_t files = USBParameterLoader::kMaxIncludeDepth + 3;
    for (size_t i = 0; i < files; ++i)
    {
        chain.emplace_back("c" + std::to_string(i) + ".xml",
                           Internal("<p name=\"P" + std::to_string(i) + R"(" paramid="next"/>)" +
                                    R"(<xmlfile_parameters title="next" filename="c)" + std::to_string(i + 1) +
                                    R"(.xml"/>)"));
    }
    result = Load(chain);
    EXPECT_TRUE(result.ok);
    // One parameter per file, so the number of parameters is the number of files read.
    EXPECT_EQ(result.params.size(), USBParameterLoader::kMaxIncludeDepth);
    EXPECT_TRUE(
        log.Has("error", "[XML] Include of " +
                             (m_folder / ("c" + std::to_string(USBParameterLoader::kMaxIncludeDepth) + ".xml")) +
                             " refused: more than 16 parameter files nested"));
}

TEST_F(LoaderTest, IncludesMayNotLeaveTheMapsFolder)
{
    LogCapture log({"parameters"});
    // This file is really written below, so a refusal can't be mistaken for a missing file; if it
    // were read, the name Outside would appear in the result.
    const std::string outside = m_folder / "x.xml";
    Loaded result = Load({{"res/m.xml", Internal(R"(<p name="M" paramid="next"/>)"
                                                 R"(<xmlfile_parameters title="up" filename="../x.xml"/>)"
                                                 R"(<xmlfile_parameters title="back" filename="..\x.xml"/>)"
                                                 R"(<xmlfile_parameters title="deep" filename="sub/../../x.xml"/>)"
                                                 R"(<xmlfile_parameters title="abs" filename=")" +
                                                 outside +
                                                 R"("/>)"
                                                 R"(<xmlfile_parameters title="in" filename="../res/in.xml"/>)")},
                          {"x.xml", Internal(R"(<p name="Outside" paramid="next"/>)")},
                          {"res/in.xml", Internal(R"(<p name="Inside" paramid="next"/>)")}});
    EXPECT_TRUE(result.ok);
    // Inside is loaded through "../res/in.xml", which steps out of the folder and back in. What
    // counts is where the path ends up, not whether it contains dots.
    EXPECT_EQ(result.Names(), "M,Inside");
    // The message repeats the attribute as written, backslash included, followed by the map that
    // asked. This differs from the cycle message, which gives the joined path.
    for (const std::string name : {"../x.xml", "..\\x.xml", "sub/../../x.xml", outside.c_str()})
    {
        EXPECT_TRUE(log.Has("error", "[XML] Include of " + name + " in " + (m_folder / "res/m.xml") + " refused"))
            << name;
    }
}

// A model's map may include the resource folder's shared files even when the builder has put
// the model's own folder first in the search list (it does when a unit's interface opens).
TEST(IncludeBoundary, IsTheResourceFolderOfAModelsMap)
{
    // A map in devices/<model>/ has the folder above devices as its boundary, even with an empty
    // search list, and ".." is resolved first. For other maps a folder of the list that contains
    // the map is taken: /a/ holds /a/maps/m.xml, while relative/ and /b/ are passed over. If none
    // contains it, the map's own folder is the limit.
    const struct
    {
        const char* map;
        std::vector<std::string> searchList;
        const char* boundary;
    } cases[] = {
        {"/r/devices/QL4/param.xml", {"/r/devices/QL4/", "/r/"}, "/r"},
        {"/r/devices/QL4/param.xml", {}, "/r"},
        {"/r/devices/QL4/../QL1/param.xml", {"/r/devices/QL4/"}, "/r"},
        {"/a/maps/m.xml", {"relative/", "/b/", "/a/"}, "/a"},
        {"/a/maps/m.xml", {"/b/"}, "/a/maps"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(USBParameterLoader::IncludeBoundary(c.map, c.searchList), c.boundary) << c.map;
}

TEST_F(LoaderTest, AFileReachedThroughALinkIsTheFileItself)
{
    LogCapture log({"parameters"});
    // "self.xml" includes "alias.xml", a symbolic link to itself.
    std::filesystem::create_symlink("self.xml", m_folder / "alias.xml");
    // The link exists before its target does. That works because a relative target is resolved
    // from the link's folder when the link is opened, and by then Load has written self.xml.
    Loaded result = Load({{"self.xml", Internal(R"(<p name="S" paramid="next"/>)"
                                                R"(<xmlfile_parameters title="a" filename="alias.xml"/>)")}});
    EXPECT_TRUE(result.ok);
    // S appears once, without a duplicate-id error, since the second reading is refused before any
    // element is looked at. A comparison of the names alone would miss this, as alias.xml and
    // self.xml differ.
    EXPECT_EQ(result.Ids(), "100:S");
    EXPECT_TRUE(log.Has("error", "[XML] Include of " + (m_folder / "alias.xml") +
                                     " refused: the file is already being read (an include cycle)"));
}

TEST_F(LoaderTest, AttributesAreTakenByTheirWholeName)
{
    // The first of two attributes of one name counts, and a name that only resembles a known
    // one (same length, same first, middle and last letters) is not taken for it.
    Loaded result = Load({{"a.xml", Internal(R"(<p name="First" name="Second" uxit="Hz" paramid="next" unit="dB"/>)"
                                             R"(<p name="NoId" pxxaxxd="next"/>)")}});
    EXPECT_TRUE(result.ok);
    // NoId is dropped because pxxaxxd is not accepted as paramid, which leaves the parameter
    // without an id.
    EXPECT_EQ(result.Ids(), "100:First");
    // The look-alike uxit stands ahead of the real unit, so taking it by mistake would give "Hz".
    EXPECT_EQ(result.Named("First").unit, "dB");
}

TEST_F(LoaderTest, OnlyTheIdentityOfAFile)
{
    LogCapture log({"parameters"});
    // Starting from -1 shows that the values come from the file. The prefixes choose the base:
    // 0x0400 is 1024, and 010 is octal for 8.
    int32_t vendor = -1;
    int32_t product = -1;
    m_folder.Write("ids.xml", R"(<rootnode><usb vendor-id="0x0400" product-id="010" sku="x"/></rootnode>)");
    EXPECT_TRUE(USBParameterLoader::LoadOnlyUsbIds(m_folder / "ids.xml", vendor, product));
    EXPECT_EQ(vendor, 1024);
    EXPECT_EQ(product, 8);

    // The message depends on how far the reading got: a bad or absent id inside the usb element, a
    // root without a usb element, or a wrong root element.
    const struct
    {
        const char* xml;
        const char* error;
    } bad[] = {
        {R"(<rootnode><usb vendor-id="abc" product-id="1"/></rootnode>)", "[XML] Error on parse file "},
        {R"(<rootnode><usb product-id="1"/></rootnode>)", "[XML] Error on parse file "},
        {R"(<rootnode/>)", "[LoadOnlyUsbIds] Error on parse file "},
        {R"(<root/>)", "[LoadOnlyUsbIds] Error on opening XML document "},
    };
    for (const auto& c : bad)
    {
        log.Clear();
        m_folder.Write("bad.xml", c.xml);
        // Set back for every case, so the check at the end of the loop shows that a failed call
        // left the vendor untouched. The product is not checked.
        vendor = product = -1;
        EXPECT_FALSE(USBParameterLoader::LoadOnlyUsbIds(m_folder / "bad.xml", vendor, product)) << c.xml;
        EXPECT_TRUE(log.Has("error", c.error + (m_folder / "bad.xml"))) << c.xml << "\n" << log.Messages("error");
        EXPECT_EQ(vendor, -1) << c.xml;
    }
    EXPECT_FALSE(USBParameterLoader::LoadOnlyUsbIds(m_folder / "none.xml", vendor, product));
}

// The head says the product only where it says it plainly; anything else is the whole parse's.
TEST_F(LoaderTest, TheHeadGivesTheProductOnlyWhereItIsPlain)
{
    // An empty optional means "not certain from the head", not "faulty": several of these files
    // are valid XML. The head gives up on an element between the root and usb, a character
    // reference, a repeated attribute, a byte order mark and a cut-off value. A comment is
    // skipped, so the product-id inside one is not taken for the real one.
    const struct
    {
        const char* xml;
        std::optional<int32_t> product;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- made -->\n<rootnode>\n  <usb vendor-id=\"0x1D5A\" "
         "product-id=\"0xAF20\" sku=\"T\">\n<interface/></usb></rootnode>",
         0xAF20},
        {"<rootnode a='1'><usb product-id='010'/></rootnode>", 8},
        {"<rootnode><!-- <usb product-id=\"0x1\"/> --><usb product-id=\"0x2\"/></rootnode>", 2},
        {"<rootnode><internal/><usb product-id=\"0x2\"/></rootnode>", std::nullopt},
        {"<rootnodes><usb product-id=\"0x2\"/></rootnodes>", std::nullopt},
        {"<rootnode><usbx product-id=\"0x2\"/></rootnode>", std::nullopt},
        {"<rootnode><usb product-id=\"&#x32;\"/></rootnode>", std::nullopt},
        {"<rootnode><usb product-id=\"0x2\" product-id=\"0x3\"/></rootnode>", std::nullopt},
        {"<rootnode><usb product-id=\"two\"/></rootnode>", std::nullopt},
        {"<rootnode><usb sku=\"x\"/></rootnode>", std::nullopt},
        {"\xEF\xBB\xBF<rootnode><usb product-id=\"0x2\"/></rootnode>", std::nullopt},
        {"<rootnode><usb product-id=\"0x2", std::nullopt},
    };
    for (const auto& c : cases)
    {
        m_folder.Write("head.xml", c.xml);
        EXPECT_EQ(USBParameterLoader::HeadProductId(m_folder / "head.xml"), c.product) << c.xml;
    }
    // A file that can't be read gives the same empty answer as an unclear one, without an
    // exception.
    EXPECT_EQ(USBParameterLoader::HeadProductId(m_folder / "none.xml"), std::nullopt);

    // Every shipped map is read plainly by its head, with the product its whole parse gives.
    const char* source = std::getenv("QC_SOURCE_DIR");
    // The environment variable takes precedence over the folder fixed at build time, so the test
    // can run where the source tree lies elsewhere.
    const std::filesystem::path devices =
        std::filesystem::path(source != nullptr ? source : QC_DEFAULT_SOURCE_DIR) / "resources" / "devices";
    size_t maps = 0;
    for (const auto& entry : std::filesystem::directory_iterator(devices))
    {
        const std::filesystem::path map = entry.path() / "param.xml";
        int32_t vendor = -1;
        int32_t product = -1;
        // The order matters: the ids are read after the file is known to exist, and this call also
        // fills in the product that the head is compared with below. Folders without a readable
        // map are passed over, not failed.
        if (!std::filesystem::exists(map) || !USBParameterLoader::LoadOnlyUsbIds(map, vendor, product))
            continue;
        ++maps;
        EXPECT_EQ(USBParameterLoader::HeadProductId(map), product) << map;
    }
    // Because folders can be passed over, the loop could finish without comparing anything; the
    // minimum count rules that out.
    EXPECT_GE(maps, 7u);
}

// One faulty file with the log line it must cause and the names that must survive it. The last
// field is what separates a dropped node from an abandoned section.
struct BadCase
{
    std::string xml;   // the whole file
    const char* level; // of the expected line
    const char* text;  // part of the expected line; empty: no line of that level at all
    const char* names; // the parameters loaded after all
};

TEST_F(LoaderTest, EveryFaultIsReportedAndDropsWhatItShould)
{
    const std::string ac = R"(<interface interface-id="0" type="audio-control">)";
    const std::string end = "</interface>";
    // A sound parameter placed behind the faulty one. It turns up in the result when the loader
    // carried on with the next sibling, and is missing when the rest of the section was abandoned.
    const std::string after =
        R"(<param name="After" type="audio-control" entity-id="1" control-selector="x" channel-number="0" paramid="next"/>)";
    // Puts the faulty parameters and the sound one into the same interface. Cases that need
    // something between them, or another interface kind, build their text by hand.
    const auto usb = [&](const std::string& params) { return Usb(ac + params + after + end); };

    // A fault in a range keeps the members made before it: with 101 taken, the range 100 to 102
    // leaves R1 and loses the other two. A parameter whose named list exists but is empty is
    // dropped even if it has items of its own, unlike one whose list is missing. For the
    // exceptions, what was stored earlier stays: S itself is kept with its bad data-size, but
    // Later is not read.
    const BadCase cases[] = {
        // Node dropped, the next sibling read.
        {Usb(ac + R"(<entity><param name="In" control-selector="x" channel-number="0" paramid="next"/></entity>)" +
             after + end),
         "error", "[XML] Error: an entity node must have an entity-id or endpoint-id.", "After"},
        {usb(R"(<memory-block><param name="In" item-size="8" paramid="next"/></memory-block>)"), "error",
         "[XML] Error: a memory block must have a block-id.", "After"},
        {Usb(R"(<interface interface-id="3" type="hid"><param name="R" item-size="8" paramid="next"/>)"
             R"(<param name="Ok" report-id="2" item-size="8" paramid="next"/></interface>)"),
         "error", "[XML] Error in report and item ids for node R", "Ok"},
        {usb(R"(<memory-block block-id="1"><param name="M" type="clock" paramid="next"/></memory-block>)"), "error",
         "[XML] Error: param M inside a memory block must be of type \"memory\"", "After"},
        {usb(R"(<param name="C" type="clock" entity-id="2" paramid="next"/>)"), "error",
         "[XML] Error: param C of type clock must have a clock-ids attribute.", "After"},
        {usb(R"(<param name="C" type="clock" clock-ids="28,zz" entity-id="2" paramid="next"/>)"), "error",
         "[XML] Error: param C have an invalid clock-id in it's attribute attribute: 28,zz", "After"},
        {usb(R"(<param name="V" type="vendor" request="1" index="2" paramid="next"/>)"), "error",
         "[XML] Error: param V of type vendor must have request index and value.", "After"},
        {usb(R"(<param name="V" type="vendor" request="1" index="2" value="3" recipient="Endpoint" paramid="next"/>)"),
         "error", "[XML] Error: param V of type vendor must have a recipient among device interface or endpoint.",
         "After"},
        {usb(R"(<param name="M" type="memory" item-size="8" paramid="next"/>)"), "error",
         "[XML] Error: param M of type memory must have a block-id or a control selector.", "After"},
        {usb(R"(<param name="T" type="knob" paramid="next"/>)"), "error",
         "[XML] Error: unknown parameter type knobfor param T", "After"},
        {usb(R"(<param name="M" type="memory" block-id="1" paramid="next"/>)"), "error",
         "[XML] Missing property item size or bytesize for memory param M", "After"},
        {usb(R"(<param name="A" control-selector="x" channel-number="0" paramid="next"/>)"), "error",
         "[XML] Error: audio control A doesn't have an entity-id or endpoint-id", "After"},
        {Usb(ac +
             R"(<entity entity-id="4"><param name="A" entity-id="4" control-selector="x" channel-number="0")"
             R"( paramid="next"/></entity>)" +
             after + end),
         "error", "[XML] Error: audio control A redefines entity id that was already defined in parent.", "After"},
        {usb(R"(<param name="A" entity-id="4" channel-number="0" paramid="next"/>)"), "error",
         "[XML] Error in audio control A: if the audio control doesn't target an enpoint, it must have a "
         "control-selector.",
         "After"},
        {usb(R"(<param name="A" entity-id="4" control-selector="x" channel-number-left="0" paramid="next"/>)"), "error",
         "[XML] Error: audio control A: missing channel (need channel-number, or channel-number-left and "
         "channel-number-right)",
         "After"},
        {Internal(R"(<p name="L" paramid="next"><item_list name="Missing"/></p><p name="Ok" paramid="next"/>)"),
         "error", "[XML] Error for node L: Item list was not found on root node", "Ok"},
        {Internal(
             R"(<p name="Empty" paramid="next"><item_list name="E"/><item text="own"/></p><p name="Ok" paramid="next"/>)",
             R"(<item_list name="E"/>)"),
         "error", "[XML] Error for node Empty: Item list was not found on root node", "Ok"},
        {Internal(R"(<p name="NoId"/><p name="Ok" paramid="next"/>)"), "error",
         "[XML] Error in param ids for node NoId", "Ok"},
        {Internal(R"(<p name="One" paramid="120"/><p name="Two" paramid="120"/><p name="Ok" paramid="next"/>)"),
         "error", "[XML] Error in param ids for node Two: Param Id 120 already exists!", "One,Ok"},
        {Internal(
             R"(<p name="One" paramid="101"/><p name="R" from_paramid="100" nb_paramid="3"/><p name="Ok" paramid="next"/>)"),
         "error", "[XML] Error in param ids for node R: Param Id 101 already exists!", "R1,One,Ok"},
        // Node kept, a note written.
        {usb(R"(<memory-block block-id="1" entity-id="3"><param name="M" type="memory" entity-id="5" item-size="8")"
             R"( paramid="next"/></memory-block><param name="S" type="memory" control-selector="1" entity-id="5")"
             R"( item-size="8" paramid="next"/>)"),
         "error", "", "M,S,After"},
        {Usb(R"(<interface interface-id="6" type="ASIO"><entity entity-id="3"><param name="A" entity-id="5")"
             R"( paramid="next"/></entity></interface>)"),
         "error", "entity ID incoherent on A", "A"},
        {usb(R"(<param name="P" entity-id="1" control-selector="x" channel-number="0" poll-frequency="often" paramid="next"/>)"),
         "error", "[XML] Error in poll frequency for node P", "P,After"},
        {Internal(R"(<p name="V" valtype="text" paramid="next"/>)"), "warning",
         "Unknown valtype (text) for parameter V", "V"},
        {usb(R"(<param name="D" type="memory" block-id="1" bytesize="4" paramid="next"/>)"), "info",
         "[XML] this parameters is set to data mode: D", "D,After"},
        // Exceptions: the rest of the section is abandoned, the other section still read.
        {Internal(
             R"(<p name="A" paramid="next"/><p name="I" paramid="next"><item/></p><p name="Later" paramid="next"/>)"),
         "error", "Exception loading XML Internal node Attribute (text) required not defined", "A"},
        {Internal(R"(<p name="R" resetable="true" paramid="next"/><p name="Later" paramid="next"/>)"), "error",
         "Exception loading XML Internal node invalid stof argument", ""},
        {Internal(R"(<p name="M" mapping="nope" paramid="next"/>)"), "error",
         "Exception loading XML Internal node Potard Mapping not found nope", ""},
        {Internal(R"(<p name="B" savedinpreset="yes" paramid="next"/>)"), "error",
         "Invalid argument for attribute savedinpreset in node B: required one of 0, false, 1, true instead of : yes",
         ""},
        {Internal(R"(<p name="N" singleid="99999999999" paramid="next"/>)"), "error",
         "Exception loading XML Internal node stoi argument out of range", ""},
        {Internal(R"(<p name="S" data-size="-1" paramid="next"/><p name="Later" paramid="next"/>)"), "error",
         "Attribute data-size of parameter S out of range: -1", "S"},
        {Internal(R"(<xmlfile_parameters filename="x.xml"/><p name="Later" paramid="next"/>)"), "error",
         "Exception loading XML Internal node xmlfile_parameters node havn't any title.", ""},
        {Internal(R"(<xmlfile_parameters title="inc"/><p name="Later" paramid="next"/>)"), "error",
         "Exception loading XML Internal node Node inc havn't filename attribute.", ""},
        {Internal(R"(<for src="I" from="1"><p name="L" paramid="next"/></for>)"), "error",
         "Exception loading XML Internal node", ""},
    };

    for (const BadCase& c : cases)
    {
        const TempFolder folder;
        // Both categories are captured, since the faults are spread over them. The capture is new
        // for each case, so a line from an earlier case can't satisfy a later one.
        LogCapture log({"parameters", "param"});
        const Loaded result = LoadIn(folder, {{"bad.xml", c.xml}});
        // No fault in the table fails the load, not even an abandoned section. A caller can't tell
        // from the return value that parameters are missing; the log is where it shows.
        EXPECT_TRUE(result.ok) << c.xml;
        // An empty text would be found in any line, so it is treated as its own check: nothing at
        // all may be logged at that level.
        if (*c.text == '\0')
            EXPECT_EQ(log.Messages(c.level), "") << c.xml;
        else
            EXPECT_TRUE(log.Has(c.level, c.text)) << c.xml << "\nlogged:\n" << log.Messages(c.level);
        EXPECT_EQ(result.Names(), c.names) << c.xml;
    }
}

// A range takes from the same budget that limits loops. Without that, the count of 2000000000
// would be expanded in full from one short element.
TEST_F(LoaderTest, RangesSpendTheContextsBudget)
{
    LogCapture log({"parameters"});
    m_folder.Write("r.xml", Internal(R"(<p name="R" from_paramid="0" nb_paramid="2000000000"/>)"));
    Loaded result;
    Tarvel::JuceTarvelLib::DeclarativeUI::SShared context;
    // Set on the context before loading, which is why this test calls LoadXML itself: the
    // fixture's helpers create their own context.
    context.expansionBudget = 10;
    EXPECT_TRUE(USBParameterLoader::LoadXML(context, m_folder / "r.xml", result.ids, result.params, result.blocks,
                                            result.counter, false));
    // Ten members are stored before the budget runs out and the exception ends the section. They
    // are kept, and the load still returns true.
    EXPECT_EQ(result.params.size(), 10u);
    EXPECT_TRUE(log.Has("error", "Exception loading XML Internal node Description expansion stopped"));
}

} // namespace

// An element's attributes are read in one pass into a small table: those past its end are
// still found, and of two attributes with one name the first counts.
TEST_F(LoaderTest, ManyAttributesAndRepeatedOnes)
{
    // Thirty unknown attributes separate the first unit from the second and push the id and the
    // default value towards the end of a list of 35. That makes the rule for repeated names hold
    // between an early and a late attribute, not just between neighbours.
    std::string filler;
    for (int i = 0; i < 30; ++i)
        filler += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    const Loaded result = Load({{"many.xml", Internal(R"(<p name="A" unit="first")" + filler +
                                                      R"( unit="second" defaultvalnorm="0.25" paramid="7"/>)")}});
    // An ASSERT, because Named below would throw on a failed load and hide the actual reason.
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.Ids(), "7:A");
    const USBParameter& a = result.Named("A");
    // The second unit comes after the fillers, so a late attribute that replaced an early one
    // would give "second" here.
    EXPECT_EQ(a.unit, "first");
    EXPECT_FLOAT_EQ(a.defaultNormValue, 0.25f);
}
