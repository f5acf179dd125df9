// Exclusive combo-box values: items held by a parameter of the group are greyed out in the
// target combo boxes until no parameter of the group holds them.
#include <memory>

#include "ValueActionsSupport.h"
#include "core/actions/values/ExclusiveComboboxValue.h"
#include "core/widgets/combobox/Combobox.h"

namespace
{
using namespace ValueActionsTest;

// Three parameters with the same four items form the group. The two target boxes belong to a
// fourth parameter outside it, so what greys their items is the group's values and not their own.
class ExclusiveTest : public ValueActionTest
{
protected:
    ExclusiveTest()
    {
        for (int32_t id : {31, 32, 33})
            Param("In" + std::to_string(id - 30), id, 0.0f, {"A", "B", "C", "D"});
        Param("Out", 34, 0.0f, {"A", "B", "C", "D"});
        first = std::make_unique<Combobox>("First", &generator, std::vector<int32_t>{34});
        second = std::make_unique<Combobox>("Second", &generator, std::vector<int32_t>{34});
        // The action finds its targets by title in this map. The map holds plain pointers while
        // the fixture owns the boxes, so an entry has to go before its box is destroyed.
        context.components["First"] = first.get();
        context.components["Second"] = second.get();
    }
    std::unique_ptr<ExclusiveComboboxValue> Make(const std::string& attributes, const std::string& children)
    {
        // Attributes are placed inside the opening tag and children after the three group
        // parameters, so a test can vary either one alone.
        Xml xml(R"(<exclusive_combobox title="X" )" + attributes +
                R"(><multiple_params param="In1"/><multiple_params param="In2"/><multiple_params param="In3"/>)" +
                children + "</exclusive_combobox>");
        return std::unique_ptr<ExclusiveComboboxValue>(ExclusiveComboboxValue::Create(xml.Root(), "X", context));
    }
    static std::vector<bool> Flags(const Combobox& box) { return box.GetDisabledFlags(); }

    std::unique_ptr<Combobox> first;
    std::unique_ptr<Combobox> second;
};

TEST_F(ExclusiveTest, AnItemStaysGreyWhileAnyParameterHoldsIt)
{
    auto action = Make("", R"(<combobox title="First"/><combobox title="Second"/>)");
    Set(31, 0.0f); // item 0
    Set(32, 0.5f); // item 2
    // 0.5 * 4 is 2 and 0.6 * 4 is 2.4, so two different values hold the same item. That sets up
    // the next step, where one holder leaves and the other remains.
    Set(33, 0.6f); // item 2
    EXPECT_EQ(Flags(*first), (std::vector<bool>{true, false, true, false}));
    Set(33, 0.25f); // the third moves to item 1: the second still holds 2
    EXPECT_EQ(Flags(*first), (std::vector<bool>{true, true, true, false}));
    Set(31, 1.0f); // 1.0 is the last item, not one past it; item 0 is released
    EXPECT_EQ(Flags(*second), (std::vector<bool>{false, true, true, true}));

    // A deleted target is dropped.
    context.components.erase("Second");
    second.reset();
    // The second parameter leaves item 2 for item 0. The group then holds 3, 0 and 1, and item 2
    // is free because no other parameter is on it.
    Set(32, 0.0f);
    EXPECT_EQ(Flags(*first), (std::vector<bool>{true, true, false, true}));
}

TEST_F(ExclusiveTest, NonExclusiveItemsAndRefusedDeclarations)
{
    // Items 0 and 1 are exempt, so nothing is greyed although two parameters share item 0 and the
    // third holds item 1.
    auto action = Make(R"(non-excl-values="0,1")", R"(<combobox title="First"/>)");
    Set(31, 0.0f);
    Set(32, 0.0f);
    Set(33, 0.25f);
    EXPECT_EQ(Flags(*first), (std::vector<bool>{false, false, false, false}));

    // One parameter with five items against two with four is enough for a refusal.
    registry.At(33).items = {"A", "B", "C", "D", "E"};
    EXPECT_EQ(ErrorOf([&] {
                  Make("", "");
              }).rfind("[ExclusiveComboboxValue] Not all the parameters have the same number of items", 0),
              0u);
    // The equal counts are restored so that the next two refusals come from the child nodes.
    registry.At(33).items = {"A", "B", "C", "D"};
    EXPECT_EQ(
        ErrorOf([&] { Make("", R"(<label title="First"/>)"); }).rfind("[ExclusiveComboboxValue] Unknown node label", 0),
        0u);
    // The tag is accepted here, but no component was registered as "Third".
    EXPECT_EQ(ErrorOf([&] {
                  Make("", R"(<combobox title="Third"/>)");
              }).rfind("The ExclusiveComboboxValue target component Third has not been found.", 0),
              0u);
}

} // namespace
