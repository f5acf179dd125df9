#pragma once

// A flex container that repeats a template child a variable number of times. The template is
// a hidden direct child; each element is a deep copy whose component names carry the element's
// index as a prefix (Row -> 0Row, 1Row, ...), and the connections declared for the template are
// made again inside every new element. Elements stack vertically, or form a grid that wraps at
// the list's width; the list's height follows its content. Slots "Resize" (int),
// "EmplaceBack" and "DeleteBack" change the count at run time.
//
// Thread: message thread only.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/widgets/Flex.h"

namespace Tarvel::JuceTarvelLib
{

class DynaList : public Flex
{
public:
    enum DisplayMode : int
    {
        Vertical = 0,
        Grid = 1,
    };

    struct ElementConnection
    {
        std::string source;
        std::string signal;
        std::string destination;
        std::string slot;
    };

    DynaList(const std::string& name, int displayMode, int padding, std::string templateName, uint64_t initialCount,
             std::vector<ElementConnection> connections);
    ~DynaList() override;

    // Reads the description's attributes and its "signals" child. Errors are Tarvel::CException.
    static DynaList* Create(const rapidxml::xml_node<>& node, const std::string& name, DeclarativeUI::SShared& context);

    virtual std::unique_ptr<DeclarativeUI::SmartComponent> CreateCustomClone(DeclarativeUI::SmartComponent& source,
                                                                             const std::string& name);

    // SmartComponent
    void UpdateAfterChildrenLoading() override;
    void UpdateChildrenLayout() override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSlotImpl(const std::string& name) override;
    void onSmartComponentResized(DeclarativeUI::SmartComponent* child) override;

    void Resize(size_t count);
    // False when a connection of the new element could not be made; the element is dropped.
    bool AddElement();
    void DeleteBack();
    void RelayoutFrom(size_t index);

    // A copy of source named prefix + its name, with its children copied the same way.
    std::unique_ptr<DeclarativeUI::SmartComponent> CloneComponent(DeclarativeUI::SmartComponent& source,
                                                                  const std::string& prefix);

    const std::vector<DeclarativeUI::SmartComponent*>& GetElements() const { return elements; }
    DeclarativeUI::SmartComponent* GetTemplate() const { return templateComponent; }

private:
    // The element itself when its name is the wanted one, else its descendant of that name.
    static DeclarativeUI::SmartComponent* FindInElement(DeclarativeUI::SmartComponent& element,
                                                        const std::string& name);
    void DeleteLastElement();

    int displayMode;
    int padding;
    std::string templateName;
    uint64_t initialCount;
    std::vector<ElementConnection> connections;
    bool layoutInProgress = false;
    // While Resize adds elements: how each template component's attributes were copied into
    // the first element, replayed for the others.
    std::unordered_map<const DeclarativeUI::SmartComponent*, AttributeCopyPlan>* copyPlans = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> elements;
    DeclarativeUI::SmartComponent* templateComponent = nullptr;
};

} // namespace Tarvel::JuceTarvelLib
