/*
 * Builds the simulator's configuration from JSON text and holds the table that ties models to
 * names, families and product ids. ParseScenario reads the global settings and then passes each
 * entry of the device list to ParseDevice, which starts from DefaultDeviceConfig and lets the
 * given keys replace defaults. Small converters check type and range and report the path of the
 * offending value through Fail. Checks that relate two settings, such as the current clock and the
 * clock list, come after both are read, so they also cover defaults left in place. The order of
 * the steps therefore matters.
 */
#include "Scenario.h"
#include "ScenarioJson.h"

#include "BlockFirmware.h"
#include "Bt2Firmware.h"
#include "Bt4Firmware.h"
#include "BtxrFirmware.h"
#include "MemoryFirmware.h"
#include "QuilletFirmware.h"
#include "tusbaudio_sim.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace qcsim
{

using json = nlohmann::json;

namespace
{

// The names double as the accepted texts of the \"model\" key and as the start of default serials.
// The first row is also what GetModelInfo falls back to.
const ModelInfo kModels[] = {
    {Model::QL4, "QL4", Family::Quillet, 0xAF70, "Quillet 4"},
    {Model::QL1, "QL1", Family::Quillet, 0xAF80, "Quillet 1"},
    {Model::QL2, "QL2", Family::Quillet, 0xAF90, "Quillet 2"},
    {Model::BT2, "BT2", Family::Memory, 0xAF02, "Baltaro 2"},
    {Model::BT4, "BT4", Family::Memory, 0xAF04, "Baltaro 4"},
    {Model::BTXR, "BTXR", Family::Memory, 0xAF0E, "Baltaro XR"},
    {Model::BTX8, "BTX8", Family::Vendor, 0xAFE0, "Baltaro X8"},
    {Model::BTSS, "BTSS", Family::Vendor, 0xAF20, "Baltaro Tower"},
};

} // namespace

const ModelInfo& GetModelInfo(Model model)
{
    // A model without a row gets the first one, the QL4's, so a new model needs its row here
    // before its name, family or defaults can be right.
    for (const auto& m : kModels)
        if (m.model == model)
            return m;
    return kModels[0];
}

const char* ModelName(Model model)
{
    return GetModelInfo(model).name;
}

std::optional<Model> ModelFromName(std::string_view name)
{
    // The comparison is exact, including case: \"QL4\" is found and \"ql4\" is not.
    for (const auto& m : kModels)
        if (name == m.name)
            return m.model;
    return std::nullopt;
}

std::optional<Model> ModelFromProductId(uint16_t productId)
{
    // A model can answer to more than one id. A Quillet also matches its id + 2, which it presents
    // while awaiting initialisation, so 0xAF72 gives QL4; the companion's id leads to the BTSS it
    // belongs to.
    for (const auto& m : kModels)
        if (productId == m.productId || (m.family == Family::Quillet && productId == m.productId + 2) ||
            (m.model == Model::BTX8 && productId == 0xAFE1) ||
            (m.model == Model::BTSS && productId == kRackCompanionProductId))
            return m.model;
    return std::nullopt;
}

namespace
{

using scenario_json::CheckKeys;
using scenario_json::Fail;
using scenario_json::ParseJson;
using scenario_json::ParseUnsigned;
using scenario_json::ToBool;

// Numbers may be JSON integers or texts in decimal or "0x" hexadecimal (parsed without locale).
int64_t ToInteger(const json& v, const std::string& path, int64_t lo, int64_t hi)
{
    int64_t value = 0;
    if (v.is_number_integer())
    {
        // Checked before the conversion to a signed type, where a larger unsigned value would come
        // out negative and could slip past the range test with a wrong meaning.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
            Fail(path, "out of range");
        value = v.get<int64_t>();
    }
    else if (v.is_string())
    {
        const std::string text = v.get<std::string>();
        std::string_view digits = text;
        bool negative = false;
        if (!digits.empty() && digits[0] == '-')
        {
            negative = true;
            digits.remove_prefix(1);
        }
        uint64_t magnitude = 0;
        // With the magnitude held to INT64_MAX, the negation below cannot overflow.
        if (!ParseUnsigned(digits, magnitude) || magnitude > static_cast<uint64_t>(INT64_MAX))
            Fail(path, "not a number: \"" + text + "\"");
        value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    }
    else
    {
        Fail(path, "expected a number");
    }
    // Numbers and texts meet here, so both forms obey the same limits, and the bounds appear in
    // the message.
    if (value < lo || value > hi)
        Fail(path, "out of range (" + std::to_string(lo) + " to " + std::to_string(hi) + ")");
    return value;
}

uint32_t ToU32(const json& v, const std::string& path, uint32_t lo = 0, uint32_t hi = UINT32_MAX)
{
    // The limits are themselves 32-bit unsigned values, so a value that passed them loses nothing
    // in the cast.
    return static_cast<uint32_t>(ToInteger(v, path, lo, hi));
}

std::string ToText(const json& v, const std::string& path, size_t maxBytes)
{
    if (!v.is_string())
        Fail(path, "expected a text");
    std::string s = v.get<std::string>();
    // The limit counts bytes, not characters: JSON texts are UTF-8 here, so an accented letter
    // takes two or more.
    if (s.size() > maxBytes)
        Fail(path, "longer than " + std::to_string(maxBytes) + " bytes");
    return s;
}

std::vector<uint32_t> ToU32List(const json& v, const std::string& path, size_t maxCount)
{
    if (!v.is_array() || v.empty() || v.size() > maxCount)
        Fail(path, "expected a list of 1 to " + std::to_string(maxCount) + " numbers");
    std::vector<uint32_t> out;
    // The lower bound of 1 refuses zeros in the list. The index becomes part of the path, so an
    // error names the element, as in \"rates[2]\".
    for (size_t i = 0; i < v.size(); ++i)
        out.push_back(ToU32(v[i], path + "[" + std::to_string(i) + "]", 1));
    return out;
}

// Accepts a word number, a parameter name, or a name with an offset. On the QL4, \"32\" and
// \"CUE1MIXCHANLEVELLEFT[3]\" both give word 32, since that parameter starts at 29. The offset
// counts words even for bit-set parameters, where a host request's sub-index would count bits.
uint32_t StateWordIndex(const std::string& key, const ModelDef& def, const std::string& path)
{
    if (!key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        // Wrapping the digits in a JSON text lets ToU32 do both the parsing and the range check
        // against the record's size.
        const auto word = ToU32(json(key), path, 0, def.stateWords - 1u);
        return word;
    }
    std::string name = key;
    uint32_t sub = 0;
    const auto open = key.find('[');
    if (open != std::string::npos)
    {
        // This check also guards the length below: with a closing bracket present, the size
        // exceeds the position of the opening one by at least 2. For \"RFU1[0]\" that leaves 7 - 4
        // - 2 = 1 character.
        if (key.back() != ']')
            Fail(path, "expected NAME or NAME[sub]");
        name = key.substr(0, open);
        sub = ToU32(json(key.substr(open + 1, key.size() - open - 2)), path, 0, 255);
    }
    const auto* p = def.FindParam(name);
    // The code after this dereferences p, so it depends on Fail not returning; the other checks in
    // these parsers lean on the same rule.
    if (!p)
        Fail(path, "no parameter " + name + " on " + def.name);
    // Spans can be shorter than the 255 allowed above, so the offset is held to the parameter
    // itself and cannot reach into its neighbour.
    if (sub >= p->words)
        Fail(path, name + " spans " + std::to_string(p->words) + " words");
    return p->id + sub;
}

void CheckSerial(const std::string& serial, const std::string& path)
{
    if (serial.empty())
        Fail(path, "empty serial");
    for (char c : serial)
    {
        // Plain range comparisons keep the accepted set to ASCII whatever the locale; spaces and
        // accented letters are refused.
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' ||
                        c == '_' || c == '.';
        if (!ok)
            Fail(path, "a serial holds letters, digits, '-', '_' and '.' only");
    }
}

ClockConfig ParseClock(const json& v, const std::string& path)
{
    CheckKeys(v, path, {"id", "entity", "position", "name", "valid", "internal", "rate"});
    ClockConfig c;
    if (!v.contains("id") || !v.contains("name"))
        Fail(path, "a clock needs \"id\" and \"name\"");
    c.id = ToU32(v["id"], path + ".id", 1, 255);
    // Without an entity the clock uses its own id as one, and ParseDevice later compares that
    // entity with the feature units.
    c.entity = v.contains("entity") ? ToU32(v["entity"], path + ".entity", 1, 255) : c.id;
    // A given position is at least 1, which leaves 0 free to mean \"not given\"; ParseDevice turns
    // a 0 into the clock's place in the list.
    if (v.contains("position"))
        c.position = ToU32(v["position"], path + ".position", 1, 255);
    c.name = ToText(v["name"], path + ".name", 159);
    if (v.contains("valid"))
        c.valid = ToBool(v["valid"], path + ".valid");
    if (v.contains("internal"))
        c.internal = ToBool(v["internal"], path + ".internal");
    if (v.contains("rate"))
        c.rate = ToU32(v["rate"], path + ".rate");
    return c;
}

FormatConfig ParseFormat(const json& v, const std::string& path)
{
    CheckKeys(v, path, {"id", "channels", "bits", "subslot", "name"});
    FormatConfig f;
    if (!v.contains("id"))
        Fail(path, "a format needs \"id\"");
    f.id = static_cast<uint16_t>(ToU32(v["id"], path + ".id", 1, 0xFFFF));
    if (v.contains("channels"))
        f.channels = ToU32(v["channels"], path + ".channels", 1, 64);
    if (v.contains("bits"))
        f.bits = ToU32(v["bits"], path + ".bits", 8, 32);
    // Rounds the sample size up to whole bytes: 24 bits give 3 and 20 bits also give 3. A given
    // subslot then replaces the result.
    f.subslot = (f.bits + 7) / 8;
    if (v.contains("subslot"))
        f.subslot = ToU32(v["subslot"], path + ".subslot", 1, 4);
    // The default name is built from the final values, so it has to come after channels and bits
    // are read; 4 channels of 24 bits give \"4 ch 24 bit\".
    f.name = v.contains("name") ? ToText(v["name"], path + ".name", 127)
                                : std::to_string(f.channels) + " ch " + std::to_string(f.bits) + " bit";
    return f;
}

std::vector<FormatConfig> ParseFormatList(const json& v, const std::string& path)
{
    // An empty list is refused because ParseDevice takes the first element's id as the current
    // format.
    if (!v.is_array() || v.empty())
        Fail(path, "expected a list of formats");
    std::vector<FormatConfig> out;
    std::set<uint16_t> ids;
    for (size_t i = 0; i < v.size(); ++i)
    {
        out.push_back(ParseFormat(v[i], path + "[" + std::to_string(i) + "]"));
        // Formats are selected by id, so an id may occur once per list; the output and input lists
        // are checked apart and may share ids.
        if (!ids.insert(out.back().id).second)
            Fail(path, "format id " + std::to_string(out.back().id) + " twice");
    }
    return out;
}

FeatureUnitConfig ParseFeatureUnit(const json& v, const std::string& path)
{
    CheckKeys(v, path, {"entity", "channels", "volume", "mute", "volume_min", "volume_max", "volume_step"});
    FeatureUnitConfig f;
    if (!v.contains("entity"))
        Fail(path, "a feature unit needs \"entity\"");
    f.entity = static_cast<uint8_t>(ToU32(v["entity"], path + ".entity", 1, 255));
    if (v.contains("channels"))
        f.channels = static_cast<uint8_t>(ToU32(v["channels"], path + ".channels", 1, 32));
    // Leaves the field at its default when the key is absent, so the range test below may combine
    // given and default values.
    auto i16 = [&](const char* key, int16_t& out) {
        if (v.contains(key))
            out = static_cast<int16_t>(ToInteger(v[key], path + "." + key, -32768, 32767));
    };
    i16("volume", f.volume);
    i16("volume_min", f.volumeMin);
    i16("volume_max", f.volumeMax);
    i16("volume_step", f.volumeStep);
    if (v.contains("mute"))
        f.mute = ToBool(v["mute"], path + ".mute");
    // Must stay ahead of the clamp, because std::clamp is undefined when the lower limit exceeds
    // the upper.
    if (f.volumeMin > f.volumeMax || f.volumeStep <= 0)
        Fail(path, "volume range must have min <= max and a positive step");
    // A volume outside the range is moved to the nearest limit and not refused, unlike the other
    // numbers here.
    f.volume = std::clamp(f.volume, f.volumeMin, f.volumeMax);
    return f;
}

constexpr const char* kModelNames = "QL4, QL1, QL2, BT2, BT4, BTXR, BTX8 or BTSS";

// "B.W" (block B, word W) or "B.NAME" / "B.NAME[sub]" (a field of block B and a word offset in it).
BlockWord BlockWordIndex(const std::string& key, const VendorModelDef& def, const std::string& path, uint16_t value)
{
    // The first dot separates block from word, so \"2.5\" means word 5 of block 2. A key without a
    // dot, or with nothing before it, is refused.
    const auto dot = key.find('.');
    if (dot == std::string::npos || dot == 0)
        Fail(path, "expected BLOCK.WORD or BLOCK.NAME[sub]");
    const auto block = ToU32(json(key.substr(0, dot)), path, 0, static_cast<uint32_t>(def.blocks.size() - 1));
    const BlockDef& b = def.blocks[block];
    const std::string rest = key.substr(dot + 1);
    BlockWord w{static_cast<uint8_t>(block), 0, value};
    // A rest made of digits is a word of the whole block; anything else, including an empty rest,
    // is looked up as a field name.
    if (!rest.empty() && std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; }))
    {
        w.word = static_cast<uint16_t>(ToU32(json(rest), path, 0, b.words - 1u));
        return w;
    }
    std::string name = rest;
    uint32_t sub = 0;
    const auto open = rest.find('[');
    if (open != std::string::npos)
    {
        if (rest.back() != ']')
            Fail(path, "expected BLOCK.NAME or BLOCK.NAME[sub]");
        name = rest.substr(0, open);
        sub = ToU32(json(rest.substr(open + 1, rest.size() - open - 2)), path, 0, 0xFFFF);
    }
    const auto index = b.FindField(name);
    if (!index)
        Fail(path, "no field " + name + " in block " + std::to_string(block));
    // Keeps the offset inside the field. A field that starts at word 10 and spans 4 words takes
    // offsets 0 to 3, giving words 10 to 13.
    if (sub >= b.Span(*index))
        Fail(path, name + " spans " + std::to_string(b.Span(*index)) + " words");
    w.word = static_cast<uint16_t>(b.fields[*index].shift + sub);
    return w;
}

// The BT4's and the BTXR's state record: a word number.
uint32_t RecordWordIndex(const std::string& key, uint32_t words, const std::string& path)
{
    // Digits alone are accepted, so a hexadecimal key such as \"0x10\" is refused here although
    // values may be written that way.
    if (key.empty() || !std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }))
        Fail(path, "expected a word number of the state record");
    return ToU32(json(key), path, 0, words - 1u);
}

std::vector<MemoryValue> ParseMemory(const json& v, Model model, const std::string& path)
{
    if (!v.is_array())
        Fail(path, "expected a list of {entity, control, value or bytes}");
    std::vector<MemoryValue> out;
    for (size_t i = 0; i < v.size(); ++i)
    {
        const std::string p = path + "[" + std::to_string(i) + "]";
        const json& e = v[i];
        CheckKeys(e, p, {"entity", "control", "value", "bytes"});
        // The comparison of the two results catches both mistakes at once: it is true when neither
        // \"value\" nor \"bytes\" is given and also when both are.
        if (!e.contains("entity") || !e.contains("control") || e.contains("value") == e.contains("bytes"))
            Fail(p, "needs \"entity\", \"control\" and either \"value\" or \"bytes\"");
        MemoryValue m;
        m.entity = static_cast<uint8_t>(ToU32(e["entity"], p + ".entity", 0, 255));
        // Tested ahead of the general entity check, which would let the parameter entity of these
        // two models through; their parameters belong in the state record.
        if ((model == Model::BT4 || model == Model::BTXR) && m.entity != MemoryFirmware::kSecondEntity)
            Fail(p + ".entity", std::string("the ") + ModelName(model) +
                                    " keeps its fields in its state record (\"state\"); its memory is on entity " +
                                    std::to_string(MemoryFirmware::kSecondEntity));
        // The BT2 has entities beyond the two that MemoryFirmware holds, so Bt2Firmware is asked
        // as well.
        if (m.entity != MemoryFirmware::ParamEntity(model) && m.entity != MemoryFirmware::kSecondEntity &&
            !(model == Model::BT2 && Bt2Firmware::HoldsEntity(m.entity)))
            Fail(p + ".entity", "the unit's memory is on entities " +
                                    std::to_string(MemoryFirmware::ParamEntity(model)) + " and " +
                                    std::to_string(MemoryFirmware::kSecondEntity) +
                                    (model == Model::BT2 ? " (BT2 also 70, 71, 72, 76, 77 and 80)" : ""));
        m.control = static_cast<uint16_t>(ToU32(e["control"], p + ".control", 0, 0xFFFF));
        if (e.contains("value"))
        {
            // Signed and unsigned spellings share the range: -1 and 65535 both become 0xFFFF. The
            // two bytes are stored low first, so 0x1234 becomes 0x34, 0x12.
            const auto value = static_cast<uint16_t>(ToInteger(e["value"], p + ".value", -32768, 65535));
            m.bytes = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
        }
        else
        {
            const json& bytes = e["bytes"];
            // The same limit as in MemoryFirmware::Set, which would turn down an empty or longer
            // block without a message.
            if (!bytes.is_array() || bytes.empty() || bytes.size() > MemoryFirmware::kMaxBlock)
                Fail(p + ".bytes", "expected a list of 1 to " + std::to_string(MemoryFirmware::kMaxBlock) + " bytes");
            for (size_t k = 0; k < bytes.size(); ++k)
                m.bytes.push_back(
                    static_cast<uint8_t>(ToU32(bytes[k], p + ".bytes[" + std::to_string(k) + "]", 0, 255)));
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::array<uint32_t, 3> ParseCounts(const json& v, const std::string& path)
{
    if (!v.is_array() || v.size() != 3)
        Fail(path, "expected three channel counts (kinds 0, 1, 2)");
    std::array<uint32_t, 3> out{};
    // A count of 0 is allowed and leaves that kind without channels.
    for (size_t i = 0; i < 3; ++i)
        out[i] = ToU32(v[i], path + "[" + std::to_string(i) + "]", 0, 32);
    return out;
}

} // namespace

DeviceConfig DefaultDeviceConfig(Model model, const Scenario& scenario, size_t ordinal)
{
    const ModelInfo& info = GetModelInfo(model);
    DeviceConfig d;
    d.model = model;
    char serial[32];
    // The ordinal makes default serials differ within a scenario: the first device, as a QL4, gets
    // QL4X240117 and a second QL4 gets QL4X240118. The remainder keeps the number at four digits.
    std::snprintf(serial, sizeof serial, "%sX24%04zu", info.name, (117 + ordinal) % 10000);
    d.serial = serial;
    d.productId = info.productId;
    d.product = info.product;
    d.manufacturer = "Tarvel";
    d.revision = 0x0120;
    d.flags = TUSBAUDIO_DEVPROP_FLAG_HIGH_SPEED | TUSBAUDIO_DEVPROP_FLAG_DFU_SUPPORTED |
              TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS10 | TUSBAUDIO_DEVPROP_FLAG_AUDIO_CLASS20;
    d.sampleRate = 48000;
    d.rates = {44100, 48000, 88200, 96000, 176400, 192000};
    d.clocks = {ClockConfig{40, 40, 1, "TARVEL Internal", true, true, 0}};
    // Has to be the id of the clock above, as ParseDevice checks the pair even when neither is
    // given.
    d.currentClock = 40;
    if (model == Model::BTSS || model == Model::BT4)
    {
        // One format per rate family: 1 up to 48 kHz, 2 up to 96 kHz, 3 above.
        const uint32_t channels[3] = {32, 16, 8};
        for (int dir = 0; dir < 2; ++dir)
        {
            d.formats[dir].clear();
            // Format ids start at 1 and the array at 0, hence the shift; format 1 has 32 channels
            // and format 3 has 8.
            for (uint16_t id = 1; id <= 3; ++id)
                d.formats[dir].push_back(
                    FormatConfig{id, channels[id - 1], 24, 3, std::to_string(channels[id - 1]) + " ch 24 bit"});
            d.currentFormat[dir] = 1;
        }
        if (model == Model::BTSS)
        {
            d.screen = ScreenConfig{true, 320, 240, 0};
            d.companion.product = std::string(info.product) + " Control";
        }
    }
    else
    {
        // These models offer the same channel count in 24 and 16 bits, with format 1, the 24-bit
        // one, selected in both directions.
        const uint32_t ch = model == Model::QL4 ? 4 : 2;
        for (int dir = 0; dir < 2; ++dir)
        {
            d.formats[dir] = {FormatConfig{1, ch, 24, 3, std::to_string(ch) + " ch 24 bit"},
                              FormatConfig{2, ch, 16, 2, std::to_string(ch) + " ch 16 bit"}};
            d.currentFormat[dir] = 1;
        }
    }
    d.asio.bufferSizes = {8, 16, 32, 64, 128, 256, 512, 1024, 2048};
    d.asio.bufferSize = 256;
    // The BTXR keeps its parameters on entity 10.
    if (model != Model::BTXR)
    {
        // On a BTXR this default would collide with the memory entity, and ParseDevice would
        // refuse the device without any key being wrong.
        d.featureUnits = {FeatureUnitConfig{}};
        d.featureUnits[0].entity = 10;
    }
    if (model == Model::QL1 || model == Model::QL2)
    {
        d.dsp.present = true;
        // The middle count is the kind 1 sources, which differ with the number of inputs: two on
        // the QL2 and one on the QL1.
        d.dsp.sources = {4, model == Model::QL2 ? 2u : 1u, 4};
        d.dsp.destinations = {2, 4, 4};
    }
    // Gives devices of one scenario different signals while the same scenario repeats its levels:
    // seed 1 yields 7919 for ordinal 0 and 7920 for ordinal 1. Large seeds wrap around.
    d.meterSeed = scenario.seed * 7919u + static_cast<uint32_t>(ordinal);
    return d;
}

Scenario DefaultScenario()
{
    Scenario s;
    s.devices.push_back(DefaultDeviceConfig(Model::QL4, s, 0));
    return s;
}

namespace
{

DeviceConfig ParseDevice(const json& v, const Scenario& scenario, size_t ordinal, const std::string& path)
{
    // Lists the keys of all families, so a key that belongs to another model passes here and gets
    // the more exact message below.
    CheckKeys(v, path,
              {"model",   "serial",    "product_id",    "awaiting_init", "product",    "manufacturer",  "revision",
               "flags",   "plugged",   "state",         "sample_rate",   "rates",      "clocks",        "current_clock",
               "formats", "asio",      "feature_units", "dsp",           "meter_seed", "firmware_size", "memory",
               "screen",  "companion", "exclusive",     "kernel_driver"});
    if (!v.contains("model"))
        Fail(path, std::string("a device needs \"model\" (") + kModelNames + ")");
    const auto model = ModelFromName(ToText(v["model"], path + ".model", 8));
    if (!model)
        Fail(path + ".model", std::string("expected one of ") + kModelNames);
    const Family family = GetModelInfo(*model).family;
    // Keys that only some families know.
    const std::pair<const char*, bool> familyKeys[] = {
        {"awaiting_init", family == Family::Quillet},
        {"memory", family == Family::Memory},
        {"state", family != Family::Memory || *model == Model::BT4 || *model == Model::BTXR},
        {"screen", family == Family::Vendor},
        {"companion", *model == Model::BTSS}};
    for (const auto& [key, allowed] : familyKeys)
        if (v.contains(key) && !allowed)
            Fail(path + "." + key, std::string("not a setting of the ") + ModelName(*model));
    // From here on the keys overwrite a complete configuration, so an absent key means the model's
    // default.
    DeviceConfig d = DefaultDeviceConfig(*model, scenario, ordinal);

    if (v.contains("serial"))
        d.serial = ToText(v["serial"], path + ".serial", 63);
    // Outside the condition, so a default serial is held to the same rule as a given one.
    CheckSerial(d.serial, path + ".serial");
    if (family == Family::Quillet)
    {
        const ModelDef& def = GetModelDef(*model);
        if (v.contains("awaiting_init"))
            d.awaitingInit = ToBool(v["awaiting_init"], path + ".awaiting_init");
        // The two keys describe one fact and must agree. \"awaiting_init\" picks the id, and a
        // given id then decides: a QL4 with 0xAF72 awaits initialisation even if the flag was left
        // out.
        d.productId = d.awaitingInit ? def.InitProductId() : def.normalProductId;
        if (v.contains("product_id"))
        {
            d.productId = static_cast<uint16_t>(ToU32(v["product_id"], path + ".product_id", 0, 0xFFFF));
            // Compared before the flag is derived again from the id, since afterwards the
            // contradiction could no longer be seen.
            if (d.awaitingInit && d.productId != def.InitProductId())
                Fail(path + ".product_id", "a unit awaiting initialisation presents its model's id + 2");
            d.awaitingInit = d.productId == def.InitProductId();
        }
    }
    else if (v.contains("product_id"))
    {
        d.productId = static_cast<uint16_t>(ToU32(v["product_id"], path + ".product_id", 0, 0xFFFF));
        // ModelFromProductId gives this id to the companion, so the tower itself may not present
        // it.
        if (*model == Model::BTSS && d.productId == kRackCompanionProductId)
            Fail(path + ".product_id", "0xAF21 is the companion's id");
    }
    if (v.contains("product"))
        d.product = ToText(v["product"], path + ".product", 127);
    if (v.contains("manufacturer"))
        d.manufacturer = ToText(v["manufacturer"], path + ".manufacturer", 127);
    if (v.contains("revision"))
        d.revision = static_cast<uint16_t>(ToU32(v["revision"], path + ".revision", 0, 0xFFFF));
    if (v.contains("flags"))
        d.flags = ToU32(v["flags"], path + ".flags");
    if (v.contains("plugged"))
        d.plugged = ToBool(v["plugged"], path + ".plugged");
    if (v.contains("exclusive"))
        d.exclusive = ToBool(v["exclusive"], path + ".exclusive");
    if (v.contains("kernel_driver"))
        d.kernelDriver = ToBool(v["kernel_driver"], path + ".kernel_driver");
    if (v.contains("state"))
    {
        const json& st = v["state"];
        if (!st.is_object())
            Fail(path + ".state", "expected an object of word: value");
        for (const auto& item : st.items())
        {
            const std::string p = path + ".state." + item.key();
            // Accepts a word in either notation: -770 and 64766 both store 0xFCFE.
            const auto value = static_cast<uint16_t>(ToInteger(item.value(), p, -32768, 65535));
            if (family == Family::Quillet)
                d.stateWords[StateWordIndex(item.key(), GetModelDef(*model), p)] = value;
            else if (*model == Model::BT4)
                d.stateWords[RecordWordIndex(item.key(), Bt4Firmware::kWords, p)] = value;
            else if (*model == Model::BTXR)
                d.stateWords[RecordWordIndex(item.key(), BtxrFirmware::kWords, p)] = value;
            else
                d.blockWords.push_back(BlockWordIndex(item.key(), GetVendorModelDef(*model), p, value));
        }
    }
    if (v.contains("rates"))
        d.rates = ToU32List(v["rates"], path + ".rates", 16);
    if (v.contains("sample_rate"))
        d.sampleRate = ToU32(v["sample_rate"], path + ".sample_rate", 1);
    // Also tests the default rate: a list of 44100 and 96000 without \"sample_rate\" is refused,
    // because 48000 is still selected and no longer offered.
    if (std::find(d.rates.begin(), d.rates.end(), d.sampleRate) == d.rates.end())
        Fail(path + ".sample_rate", "not one of the rates");
    if (v.contains("clocks"))
    {
        const json& cl = v["clocks"];
        if (!cl.is_array() || cl.empty() || cl.size() > 32)
            Fail(path + ".clocks", "expected a list of 1 to 32 clocks");
        // A given list replaces the default clock, whose id 40 may no longer exist, so the
        // selection moves to the first clock of the new list.
        d.clocks.clear();
        for (size_t i = 0; i < cl.size(); ++i)
            d.clocks.push_back(ParseClock(cl[i], path + ".clocks[" + std::to_string(i) + "]"));
        d.currentClock = d.clocks.front().id;
    }
    std::set<uint32_t> ids, positions;
    for (size_t i = 0; i < d.clocks.size(); ++i)
    {
        auto& c = d.clocks[i];
        // Positions are filled by list order before the uniqueness test, so they can clash with
        // given ones: if the first clock asks for 2 and the second asks for none, both have 2 and
        // the list is refused.
        if (c.position == 0)
            c.position = static_cast<uint32_t>(i + 1);
        if (!ids.insert(c.id).second || !positions.insert(c.position).second)
            Fail(path + ".clocks", "clock ids and positions must be unique");
    }
    if (v.contains("current_clock"))
        d.currentClock = ToU32(v["current_clock"], path + ".current_clock");
    // Runs after \"current_clock\" is read and covers the default or first clock as well.
    if (!ids.count(d.currentClock))
        Fail(path + ".current_clock", "no clock with that id");
    if (v.contains("formats"))
    {
        const json& f = v["formats"];
        const std::string fp = path + ".formats";
        CheckKeys(f, fp, {"output", "input", "current_output", "current_input", "selection_mode"});
        // Index 0 is the output direction and 1 the input, as in the format arrays of the
        // configuration.
        const char* lists[2] = {"output", "input"};
        const char* currents[2] = {"current_output", "current_input"};
        for (int dir = 0; dir < 2; ++dir)
        {
            if (f.contains(lists[dir]))
            {
                d.formats[dir] = ParseFormatList(f[lists[dir]], fp + "." + lists[dir]);
                // The old selection may be missing from the new list, so the first format is taken
                // unless a current one is given next.
                d.currentFormat[dir] = d.formats[dir].front().id;
            }
            if (f.contains(currents[dir]))
                d.currentFormat[dir] =
                    static_cast<uint16_t>(ToU32(f[currents[dir]], fp + "." + currents[dir], 1, 0xFFFF));
            // Checks both directions, including one whose list was left at its default.
            const auto& list = d.formats[dir];
            if (std::none_of(list.begin(), list.end(),
                             [&](const FormatConfig& x) { return x.id == d.currentFormat[dir]; }))
                Fail(fp + "." + currents[dir], "no format with that id");
        }
        if (f.contains("selection_mode"))
            d.formatSelectionMode = ToU32(f["selection_mode"], fp + ".selection_mode");
    }
    if (v.contains("asio"))
    {
        const json& a = v["asio"];
        const std::string ap = path + ".asio";
        CheckKeys(a, ap, {"buffer_sizes", "buffer_size", "safe_mode", "instance_id"});
        if (a.contains("buffer_sizes"))
        {
            d.asio.bufferSizes = ToU32List(a["buffer_sizes"], ap + ".buffer_sizes", TUSBAUDIO_ASIO_MAX_BUFFER_SIZES);
            // As with the clocks, a new list moves the selection to its first entry, and
            // \"buffer_size\" may then choose another.
            d.asio.bufferSize = d.asio.bufferSizes.front();
        }
        if (a.contains("buffer_size"))
            d.asio.bufferSize = ToU32(a["buffer_size"], ap + ".buffer_size");
        if (a.contains("safe_mode"))
            d.asio.safeMode = ToBool(a["safe_mode"], ap + ".safe_mode");
        if (a.contains("instance_id"))
            d.asio.instanceId = ToU32(a["instance_id"], ap + ".instance_id");
    }
    const auto& sizes = d.asio.bufferSizes;
    // Placed after the whole block, so a \"buffer_size\" without a list is tested against the
    // default sizes.
    if (std::find(sizes.begin(), sizes.end(), d.asio.bufferSize) == sizes.end())
        Fail(path + ".asio.buffer_size", "not one of the buffer sizes");
    if (v.contains("feature_units"))
    {
        const json& fu = v["feature_units"];
        if (!fu.is_array())
            Fail(path + ".feature_units", "expected a list");
        // A given list replaces the default unit and is not added to it; an empty list leaves the
        // device without feature units.
        d.featureUnits.clear();
        std::set<uint8_t> entities;
        for (size_t i = 0; i < fu.size(); ++i)
        {
            d.featureUnits.push_back(ParseFeatureUnit(fu[i], path + ".feature_units[" + std::to_string(i) + "]"));
            if (!entities.insert(d.featureUnits.back().entity).second)
                Fail(path + ".feature_units", "entity ids must be unique");
        }
    }
    // Done after both lists are final, since either can cause the clash: a clock on entity 10
    // collides with the default feature unit although no \"feature_units\" key is given.
    for (const auto& fu : d.featureUnits)
        for (const auto& c : d.clocks)
            if (fu.entity == c.entity || fu.entity == 0)
                Fail(path + ".feature_units", "a feature unit shares entity " + std::to_string(fu.entity));
    if (v.contains("dsp"))
    {
        const json& x = v["dsp"];
        if (x.is_boolean())
        {
            d.dsp.present = x.get<bool>();
            // A plain true on a model without default counts gets these, while the QL1 and QL2
            // keep their own. With false the counts remain, but the mixer is marked absent.
            if (d.dsp.present && d.dsp.sources == std::array<uint32_t, 3>{})
            {
                d.dsp.sources = {4, 2, 4};
                d.dsp.destinations = {2, 4, 4};
            }
        }
        else
        {
            // An object switches the mixer on by itself; a count list left out keeps the model's
            // default.
            CheckKeys(x, path + ".dsp", {"sources", "destinations"});
            d.dsp.present = true;
            if (x.contains("sources"))
                d.dsp.sources = ParseCounts(x["sources"], path + ".dsp.sources");
            if (x.contains("destinations"))
                d.dsp.destinations = ParseCounts(x["destinations"], path + ".dsp.destinations");
        }
    }
    if (v.contains("meter_seed"))
        d.meterSeed = ToU32(v["meter_seed"], path + ".meter_seed");
    // From 8 bytes to 16 MiB, 16777216 bytes.
    if (v.contains("firmware_size"))
        d.firmwareSize = ToU32(v["firmware_size"], path + ".firmware_size", 8, 16u << 20);
    if (v.contains("memory"))
        d.memory = ParseMemory(v["memory"], *model, path + ".memory");
    if (v.contains("screen"))
    {
        const json& sc = v["screen"];
        // False removes a default screen, such as the BTSS's 320 by 240, whereas an object turns
        // the screen on and changes just the sides or format it names.
        if (sc.is_boolean() && !sc.get<bool>())
        {
            d.screen = ScreenConfig{};
        }
        else
        {
            const std::string sp = path + ".screen";
            CheckKeys(sc, sp, {"width", "height", "format"});
            d.screen.present = true;
            if (sc.contains("width"))
                d.screen.width = static_cast<uint16_t>(ToU32(sc["width"], sp + ".width", 0, kMaxScreenSide));
            if (sc.contains("height"))
                d.screen.height = static_cast<uint16_t>(ToU32(sc["height"], sp + ".height", 0, kMaxScreenSide));
            if (sc.contains("format"))
                d.screen.format = static_cast<uint8_t>(ToU32(sc["format"], sp + ".format", 0, 255));
        }
    }
    if (v.contains("companion"))
    {
        const json& c = v["companion"];
        const std::string cp = path + ".companion";
        CheckKeys(c, cp, {"plugged", "product"});
        if (c.contains("plugged"))
            d.companion.plugged = ToBool(c["plugged"], cp + ".plugged");
        if (c.contains("product"))
            d.companion.product = ToText(c["product"], cp + ".product", 127);
    }
    // Feature units and memory are both addressed by entity, so they may not share one. The test
    // comes last because it has to see the final list, default unit included.
    if (family == Family::Memory)
        for (const auto& fu : d.featureUnits)
            if (fu.entity == MemoryFirmware::ParamEntity(*model) || fu.entity == MemoryFirmware::kSecondEntity)
                Fail(path + ".feature_units", "entity " + std::to_string(fu.entity) + " holds the unit's memory");
    return d;
}

} // namespace

DeviceConfig ParseDeviceConfig(std::string_view text, const Scenario& scenario, size_t ordinal)
{
    // The scenario supplies the seed for the default meter signal. Error paths begin with
    // \"device\", and the serial is compared with no other unit's.
    return ParseDevice(ParseJson(text), scenario, ordinal, "device");
}

Scenario ParseScenario(std::string_view text)
{
    const json root = ParseJson(text);
    // "libusb" describes the units of the simulated libusb, which reads it itself.
    CheckKeys(root, "", {"vendor_id", "seed", "reenumerate_delay_ms", "dfu", "latency", "devices", "libusb"});
    Scenario s;
    if (root.contains("vendor_id"))
        s.vendorId = static_cast<uint16_t>(ToU32(root["vendor_id"], "vendor_id", 0, 0xFFFF));
    // Read before the devices, because DefaultDeviceConfig derives their meter seeds from it.
    if (root.contains("seed"))
        s.seed = ToU32(root["seed"], "seed");
    if (root.contains("reenumerate_delay_ms"))
        s.reenumerateDelayMs = ToU32(root["reenumerate_delay_ms"], "reenumerate_delay_ms", 0, 600000);
    if (root.contains("dfu"))
    {
        const json& d = root["dfu"];
        CheckKeys(d, "dfu", {"init_ms", "enter_ms", "bytes_per_ms", "leave_ms"});
        if (d.contains("init_ms"))
            s.dfu.initMs = ToU32(d["init_ms"], "dfu.init_ms", 0, 600000);
        if (d.contains("enter_ms"))
            s.dfu.enterMs = ToU32(d["enter_ms"], "dfu.enter_ms", 0, 600000);
        if (d.contains("bytes_per_ms"))
            s.dfu.bytesPerMs = ToU32(d["bytes_per_ms"], "dfu.bytes_per_ms", 1);
        if (d.contains("leave_ms"))
            s.dfu.leaveMs = ToU32(d["leave_ms"], "dfu.leave_ms", 0, 600000);
    }
    // Latency is either the word \"realistic\", which copies a fixed set, or an object that sets
    // single values; any other text is refused.
    if (root.contains("latency") && root["latency"].is_string())
    {
        if (root["latency"].get<std::string>() != "realistic")
            Fail("latency", "expected an object or \"realistic\"");
        s.latency = kRealisticLatency;
    }
    else if (root.contains("latency"))
    {
        const json& l = root["latency"];
        CheckKeys(l, "latency", {"call_us", "transfer_us", "per_kib_us"});
        if (l.contains("call_us"))
            s.latency.callUs = ToU32(l["call_us"], "latency.call_us", 0, 1000000);
        if (l.contains("transfer_us"))
            s.latency.transferUs = ToU32(l["transfer_us"], "latency.transfer_us", 0, 1000000);
        if (l.contains("per_kib_us"))
            s.latency.perKibUs = ToU32(l["per_kib_us"], "latency.per_kib_us", 0, 1000000);
    }
    if (root.contains("devices"))
    {
        const json& list = root["devices"];
        if (!list.is_array())
            Fail("devices", "expected a list");
        // Compares final serials, so a given serial that equals another device's generated one is
        // refused too.
        std::set<std::string> serials;
        for (size_t i = 0; i < list.size(); ++i)
        {
            // The scenario is passed half built: its seed is set by now, and the index serves as
            // the ordinal for the default serial and meter seed.
            s.devices.push_back(ParseDevice(list[i], s, i, "devices[" + std::to_string(i) + "]"));
            if (!serials.insert(s.devices.back().serial).second)
                Fail("devices[" + std::to_string(i) + "].serial", "serial " + s.devices.back().serial + " twice");
        }
    }
    return s;
}

Scenario LoadScenarioFile(const std::string& path)
{
    // LoadFile calls back with the text, so a file goes through the same parsing and checks as a
    // text passed to ParseScenario.
    return scenario_json::LoadFile(path, [](const std::string& text) { return ParseScenario(text); });
}

} // namespace qcsim
