// The editable button and the search bar built from their tags, and the errors of their
// attributes, which name the description file.
#include "BuilderTestSupport.h"

#include "core/widgets/buttons/EditableButton.h"
#include "core/widgets/textbox/SmartSearchBar.h"

namespace
{

using namespace BuilderTestSupport;

// Both widgets are first built from valid attributes and asked for the values they took. Then each
// gets one bad attribute in a description of its own, and the full error text must contain the
// path of the file it came from.
TEST_F(BuilderTest, EditableButtonAndSearchBarTags)
{
    ASSERT_TRUE(Build(R"(<rootnode><components x="0" y="0" w="800" h="600">
        <editablebutton title="name" x="0" y="0" w="200" h="30" editable="true"/>
        <smartsearchbar title="search" x="0" y="40" w="200" h="30" refresh-delay="250"/>
    </components></rootnode>)"));
    auto* name = dynamic_cast<Tarvel::JuceTarvelLib::EditableButton*>(builder->FindComponent("name"));
    ASSERT_NE(name, nullptr);
    EXPECT_TRUE(name->IsEditable());
    auto* search = dynamic_cast<Tarvel::JuceTarvelLib::SmartSearchBar*>(builder->FindComponent("search"));
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetSearchDelay(), 250);

    // "maybe" is no boolean, and 3000000000 is above 2147483647, the largest value a 32-bit int
    // holds.
    for (const char* element : {R"(<editablebutton title="b" x="0" y="0" w="9" h="9" editable="maybe"/>)",
                                R"(<smartsearchbar title="s" x="0" y="0" w="9" h="9" refresh-delay="3000000000"/>)"})
    {
        // A new root and builder for each case keep one refused description from affecting the
        // next, or the components built above.
        SmartComponent fresh("root");
        RecordingBuilder other(&presets, &midi, &fresh);
        const std::string path = Write("case.xml", std::string("<r><components x=\"0\" y=\"0\" w=\"800\" h=\"600\">") +
                                                       element + "</components></r>");
        const std::string full = FullErrorOf([&] { other.BuildUI(path); });
        EXPECT_NE(full.find("in description file " + path), std::string::npos) << full;
    }
}

} // namespace
