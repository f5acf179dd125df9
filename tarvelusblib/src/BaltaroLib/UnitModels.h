#pragma once

// The unit models the programs open: one row each, the one place a model's product ids, name,
// file extensions, channel counts and manual are written. The USB library, the driver for real
// units, the controllers, the agent, the package and tools/gen_param_maps.py read it (the
// package's build and the generator read the rows line by line: keep each row on one line). The simulator keeps tables of its own, so that
// a test against it checks these rows rather than repeating them.
//
// Thread: constants only; any thread.

#include <array>
#include <cstdint>
#include <string_view>

namespace Tarvel::BaltaroLib
{

enum class UnitFamily : uint8_t
{
    Quillet,
    Baltaro,
};

struct UnitModel
{
    // How the user knows the unit, and the folder of its parameter map and interface
    // descriptions (resources/devices/<name>; "New <name>" while it awaits its initialisation).
    std::string_view name;
    UnitFamily family;
    uint16_t productId;
    // The unit's other id: a Quillet model's while it awaits its initialisation (the normal one
    // + 2), the BTX8's second one; 0 for none.
    uint16_t secondProductId;
    // A second USB device the unit shows beside its audio interface; 0 for none.
    uint16_t companionProductId;
    std::string_view presetExtension;  // the unit preset files, without the dot
    std::string_view firmwareWildcard; // the firmware files the file chooser offers
    // The channels the audio server shows, which the console names (0: it names none).
    uint8_t inputs;           // capture: the analogue inputs
    uint8_t playbackChannels; // playback: the USB channels
    bool playbackInPairs;     // the playback channels come as stereo pairs
    std::string_view manual;  // the short guide in the resource folder's manual/
};

// The table's size follows from its rows.
// clang-format off
inline constexpr auto kUnitModels = std::to_array<UnitModel>({
    {"QL4", UnitFamily::Quillet, 0xAF70, 0xAF72, 0, "ql4p", "*.ql4", 4, 6, false, "quillet4_manual_1.0.pdf"},
    {"QL1", UnitFamily::Quillet, 0xAF80, 0xAF82, 0, "ql1p", "*.ql", 1, 4, true, "quillet1_manual_1.0.pdf"},
    {"QL2", UnitFamily::Quillet, 0xAF90, 0xAF92, 0, "ql2p", "*.ql", 2, 4, true, "quillet2_manual_1.0.pdf"},
    {"BT2", UnitFamily::Baltaro, 0xAF02, 0, 0, "bt2p", "*.bin", 0, 0, false, "ZORP_Manual_2_1_3.pdf"},
    {"BT4", UnitFamily::Baltaro, 0xAF04, 0, 0, "bt4p", "*.btmarl", 0, 0, false, "ZORP_BT4_manual_2.0.pdf"},
    {"BTXR", UnitFamily::Baltaro, 0xAF0E, 0, 0, "btxrp", "*.btkelp", 0, 0, false, "ZORP_Manual_2_1_3.pdf"},
    {"BtTower", UnitFamily::Baltaro, 0xAF20, 0, 0xAF21, "bttowerp", "*.tower", 0, 0, false, "ZORP_Tower_manual_1.1.6.pdf"},
    {"BTX8", UnitFamily::Baltaro, 0xAFE0, 0xAFE1, 0, "btx8p", "*.btx8", 0, 0, false, "ZORP_Manual_2_1_3.pdf"},
});
// clang-format on

// The model of a product id (its normal, second or companion id); nullptr for none.
constexpr const UnitModel* FindUnitModel(int32_t productId)
{
    for (const UnitModel& model : kUnitModels)
        if (productId != 0 && (model.productId == productId || model.secondProductId == productId ||
                               model.companionProductId == productId))
            return &model;
    return nullptr;
}

// True for the id a Quillet unit has while it awaits its initialisation.
constexpr bool AwaitsInitialisation(int32_t productId)
{
    const UnitModel* model = FindUnitModel(productId);
    return model != nullptr && model->family == UnitFamily::Quillet && model->secondProductId == productId;
}

// The row of a model named in code; a name no row has does not compile where a constant is
// asked for.
consteval const UnitModel& UnitModelNamed(std::string_view name)
{
    for (const UnitModel& model : kUnitModels)
        if (model.name == name)
            return model;
    throw "no such unit model";
}

// The normal and second ids of a model, as the facades list them.
constexpr std::array<uint16_t, 2> ProductIdsOf(const UnitModel& model)
{
    return {model.productId, model.secondProductId};
}

} // namespace Tarvel::BaltaroLib
