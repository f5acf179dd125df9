/*
 * Turns a layout node into a polygon that displays a parameter's text and lends it a text box for
 * editing. Create reads the outline, the parameter and the box settings; the constructor then
 * makes the object a listener of itself and of its box, so clicks and the end of an edit arrive
 * through one interface. A click inside the outline places the box and starts the edit, and the
 * end of the edit hides it again. The unscaled box size and base font height, stored by Create,
 * are multiplied by the render scale when they are used.
 */
#include "gui/routing/MatrixHeaderTextBox.h"

#include <cmath>

#include "CException.h"
#include "XmlTools.h"
#include "core/binding/IParameterController.h"
#include "core/binding/ParametersAttributes.h"
#include "core/builder/UIBuilder.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"

namespace Tarvel::Baltaro
{

using namespace JuceTarvelLib;
using namespace JuceTarvelLib::DeclarativeUI;

MatrixHeaderTextBox* MatrixHeaderTextBox::Create(const rapidxml::xml_node<>& node, const std::string& name,
                                                 UIBuilder& builder)
{
    SShared& context = builder.GetContext();
    const ParametersAttributes parameters = GetParametersAttributes(node, name, context, "param");
    const XmlNode* style = context.GetNodeStyle(&node);
    // The outline counts as closed unless the node or its style says otherwise, so a node with two
    // points and no such attribute is refused below.
    bool closedShape = true;
    if (const XmlAttribute* closedAttribute = GetAttribute("closed-shape", &node, style))
        closedShape = ReadNodeAttribute(closedAttribute, NameOf(node), context.doubleConstants);
    std::vector<juce::Point<float>> points;
    for (const XmlNode* child = node.first_node("point"); child != nullptr; child = child->next_sibling("point"))
    {
        // No style is passed here, so the coordinates have to stand on the point element itself.
        const int32_t x = GetRequiredIntAttribute("x", child, nullptr, context.doubleConstants, name, INT32_MAX);
        const int32_t y = GetRequiredIntAttribute("y", child, nullptr, context.doubleConstants, name, INT32_MAX);
        points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    if (points.size() < 2 || (closedShape && points.size() < 3))
        THROW_TARVEL_EXCEPTION("CustomShapedComponent " + name +
                               " needs at least 2 points to be drawn, 3 points if closed");
    const TextBoxAttribute settings = TextBox::GetTextBoxAttribute(node, context);
    IParameterControllerGenerator* generator =
        context.parameterControllerGenerator != nullptr ? context.parameterControllerGenerator : &builder;
    // Held by a unique_ptr until the return, so an exception while the attributes are read frees
    // the object. The caller receives a raw pointer and takes over ownership.
    auto header = std::make_unique<MatrixHeaderTextBox>(name, std::move(points), closedShape, generator,
                                                        parameters.paramId, settings, builder.GetRootComponent());
    header->ReadAttributes(node, style, context);
    // Without such attributes the base font height stays 0, a value SetTextBoxFontHeight ignores,
    // so the box keeps the font it was built with.
    if (HasAnyAttribute("textbox-", &node, style))
    {
        TextBoxControlled& box = *header->m_textBox;
        box.TDrawable::InitFromXML(node, style, context, "textbox-", true);
        const juce::Rectangle<float> bounds = box.TDrawable::GetBounds();
        header->m_unscaledBounds = {juce::roundToInt(bounds.getX()), juce::roundToInt(bounds.getY()),
                                    juce::roundToInt(bounds.getWidth()), juce::roundToInt(bounds.getHeight())};
        box.setBounds(header->m_unscaledBounds);
        header->m_baseFontHeight = box.GetTextDrawable().GetFont().getHeight();
    }
    header->m_textBox->setVisible(false);
    return header.release();
}

MatrixHeaderTextBox::MatrixHeaderTextBox(const std::string& name, std::vector<juce::Point<float>> shapePoints,
                                         bool closedShape, IParameterControllerGenerator* generator, int32_t paramId,
                                         const TextBoxAttribute& settings, SmartComponent* root)
    : CustomShapedComponent(name, std::move(shapePoints), closedShape)
    , IViewControlled(generator, paramId, this)
    , ISmartComponentListener(name)
    , m_root(root)
    , m_textBox(std::make_unique<TextBoxControlled>(name + " TextBox", settings, paramId, generator))
{
    AddListener(this, this);
    AddListener(m_textBox.get(), this);
    m_textBox->setVisible(false);
    m_textBox->setAlwaysOnTop(true);
}

MatrixHeaderTextBox::~MatrixHeaderTextBox()
{
    // The box can still be attached to the root here, for example in the middle of an edit. Both
    // links are cut while the box exists; the unique_ptr deletes it only after this body.
    if (m_root != nullptr)
    {
        m_root->RemoveSmartChild(m_textBox.get());
        m_root->removeChildComponent(m_textBox.get());
    }
    RemoveListener(m_textBox.get(), this);
    RemoveListener(this, this);
}

void MatrixHeaderTextBox::SetTextBoxFontHeight(float height)
{
    if (height > 0.0f)
        m_textBox->GetTextDrawable().SetBaseFont(m_textBox->GetTextDrawable().GetBaseFont().withHeight(height));
}

void MatrixHeaderTextBox::UpdateChildrenLayout()
{
    // Computed from the stored base each time, so repeated layouts do not add up: a base of 12 at
    // scale 1.5 gives 18 however often this runs.
    SetTextBoxFontHeight(GetRenderScale() * m_baseFontHeight);
    CustomShapedComponent::UpdateChildrenLayout();
}

void MatrixHeaderTextBox::UpdateViewFromModel(int32_t)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!HasController())
        return;
    IParameterController& controller = GetParameterController(CurrentParamId());
    std::string text;
    if (controller.IsTextValue())
    {
        const std::string_view stored = controller.GetTextValue();
        // The stored text can be padded with NULs: "AB\0\0" is cut to "AB". With no NUL, find
        // returns npos and substr takes the whole view.
        text = std::string(stored.substr(0, stored.find('\0')));
    }
    else
    {
        controller.GetValueText(text);
    }
    SetText(text);
    repaint();
}

void MatrixHeaderTextBox::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    // This object also listens to its text box, whose clicks must not open the box again.
    if (component != this)
        return;
    // Halves to even, as the pointer's position is rounded everywhere else.
    const juce::Point<int> at(static_cast<int>(std::nearbyint(e.mouseDownPosition.x)),
                              static_cast<int>(std::nearbyint(e.mouseDownPosition.y)));
    if (!scaledPath.contains(at.toFloat()))
        return;
    // Adds up the positions from this component upwards, leaving out the topmost component's own.
    // At (10, 20) in a parent at (100, 50), the origin is (110, 70), and a click at (5, 5) puts
    // the box at (115, 75).
    juce::Point<int> origin;
    for (const juce::Component* c = this; c != nullptr && c->getParentComponent() != nullptr;
         c = c->getParentComponent())
        origin += c->getPosition();
    const float s = GetRenderScale();
    m_textBox->setBounds(origin.x + at.x, origin.y + at.y,
                         static_cast<int>(static_cast<float>(m_unscaledBounds.getWidth()) * s),
                         static_cast<int>(static_cast<float>(m_unscaledBounds.getHeight()) * s));
    SetTextBoxFontHeight(s * m_baseFontHeight);
    m_textBox->setVisible(true);
    if (m_root != nullptr)
    {
        // The end of an edit leaves the box a hidden JUCE child of the root, so from the second
        // click on only the smart child link has to be made again.
        if (m_textBox->getParentComponent() != m_root)
            m_root->addChildComponent(m_textBox.get());
        m_textBox->toFront(false);
        m_root->AddSmartChild(m_textBox.get());
    }
    m_textBox->MoveCaretToEnd();
    m_textBox->StartEditing();
    m_textBox->SetEditMode(true);
}

void MatrixHeaderTextBox::onSmartComponentTextEditEnded(SmartComponent*, bool)
{
    // An accepted and an abandoned edit close the box in the same way; the flag is not looked at.
    m_textBox->setVisible(false);
    if (m_root != nullptr)
        m_root->RemoveSmartChild(m_textBox.get());
}

} // namespace Tarvel::Baltaro
