// Item-index conversions of a registry record stay inside the item range.
// The record type comes with the parameter registry; without it there is nothing to test.
#if __has_include("Controller/USBParameter.h")

#include "Controller/USBParameter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Tarvel::Baltaro;

namespace
{

USBParameter ItemRecord(ParamAddressType type, std::vector<std::string> items, bool application = false)
{
    USBParameter record;
    record.internal = application;
    record.address.type = type;
    record.items = std::move(items);
    record.discrete = !record.items.empty();
    record.name = "Clock Source";
    return record;
}

} // namespace

TEST(ItemIndexConversion, NormalisedValuesStayBetweenZeroAndOne)
{
    struct Case
    {
        ParamAddressType type;
        bool application;
        std::vector<std::string> items;
        float scaled;
        float normalised;
    };
    const std::vector<std::string> three = {"Internal", "SPDIF", "ADAT"};
    const Case cases[] = {
        {ParamAddressType::Clock, false, three, 1.f, 0.5f},
        {ParamAddressType::Clock, false, three, 2.f, 1.f},
        {ParamAddressType::Clock, false, three, 5.f, 1.f},  // an index beyond the list
        {ParamAddressType::Clock, false, three, -1.f, 0.f}, // and before it
        {ParamAddressType::Clock, false, {}, 3.f, 0.f},     // no items: no division by -1
        {ParamAddressType::Clock, false, {"Internal"}, 3.f, 0.f},
        {ParamAddressType::Asio, false, {"Off", "On"}, 7.f, 1.f},
        {ParamAddressType::Memory, true, three, 9.f, 1.f},
    };
    for (const Case& c : cases)
    {
        const USBParameter record = ItemRecord(c.type, c.items, c.application);
        EXPECT_EQ(record.ToNormalized(c.scaled), c.normalised)
            << "kind " << static_cast<int>(c.type) << ", " << c.items.size() << " items, " << c.scaled;
    }
}

#endif
