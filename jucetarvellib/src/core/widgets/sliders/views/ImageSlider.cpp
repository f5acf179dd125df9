/*
 * Turns the active parameter's value into a one-based frame number and draws that frame of an
 * image strip, stretched over the component. LoadViewAttributes sets up strips, counts, marker
 * geometry and the optional table; value changes then update mCurrentFrame, which painting and hit
 * testing both read. Features add a marker from a second strip through PaintMarker and invalidate
 * it through RepaintMarkers. Main image and marker share DrawImageWithStates, so both get the same
 * kinds of tint.
 */
#include "ImageSlider.h"

#include <algorithm>
#include <climits>

#include "BasicTools.h"
#include "CException.h"
#include "language/description/SShared.h"
#include "language/description/XMLUtils.h"
#include "core/graphics/TarvelImageManager.h"
#include "core/widgets/sliders/SliderAttributeTable.h"
#include "core/widgets/sliders/views/ImageSliderFrames.h"

namespace Tarvel::JuceTarvelLib
{

using namespace DeclarativeUI;

void ImageSlider::LoadViewAttributes(const rapidxml::xml_node<>& xml, SShared& context)
{
    const XmlNode* node = &xml;
    const XmlNode* style = context.GetNodeStyle(node);
    const auto& c = context.doubleConstants;
    const std::string name = getName().toStdString();
    const auto text = [&](const char* attribute) {
        const XmlAttribute* a = GetAttribute(attribute, node, style);
        return a ? context.ExpandConstants(std::string(ValueOf(*a))) : std::string();
    };

    const std::string image = context.GetRequiredStringAttribute("image", node, style, name);
    // An explicit count wins; otherwise it comes from the file name, so "knob_64.png" gives 64,
    // and a name without a number is an error.
    if (GetAttribute("image-nb", node, style))
        mImageCount = GetIntAttribute("image-nb", node, style, -1, c, INT_MAX);
    else
        mImageCount = ImageSliderFrames::RequiredCountFromName(image, "image-nb", name);
    if (!LoadImageStripAttribute("image", image))
        THROW_TARVEL_EXCEPTION("Can't find image strip " + image + " for slider " + name);
    // Has to follow both the count and the loading of the strip, because the count decides whether
    // the whole image or frame 1 is measured.
    AutoSizeFromImage("image");

    const std::string hover = text("hover-image");
    mHasHoverImage = !hover.empty();
    // No count is read for the hover strip: it is indexed with the main strip's frame number and
    // so needs matching frames.
    if (mHasHoverImage && !LoadImageStripAttribute("hover-image", hover))
        THROW_TARVEL_EXCEPTION("Can't find (hover) image strip " + hover + " for slider " + name);

    const std::string marker = text("marker-image");
    if (!marker.empty())
    {
        if (GetAttribute("marker-image-nb", node, style))
            mMarkerCount = GetIntAttribute("marker-image-nb", node, style, -1, c, INT_MAX);
        else
            mMarkerCount = ImageSliderFrames::RequiredCountFromName(marker, "marker-image-nb", name);
        if (!LoadImageStripAttribute("marker-image", marker))
            THROW_TARVEL_EXCEPTION("Can't find marker image strip " + marker + " for slider " + name);
        mMarkerX = GetIntAttribute("marker-x", node, style, 0, c, INT_MAX);
        mMarkerY = GetIntAttribute("marker-y", node, style, 0, c, INT_MAX);
        int32_t width = 0, height = 0;
        // Marker width and height default to the size of the strip's first frame, whose name is
        // the marker name with 1 put before the extension.
        const std::string firstFrame = RemoveExtension(marker) + "1" + GetExtension(marker);
        TarvelImageManager::GetInstance()->GetImageSize(firstFrame, width, height, true);
        mMarkerW = GetIntAttribute("marker-w", node, style, width, c, INT_MAX);
        mMarkerH = GetIntAttribute("marker-h", node, style, height, c, INT_MAX);
    }

    const std::string table = text("image-mapping-table");
    if (!table.empty())
        mTable = ImageSliderFrames::ParseMappingTable(table, context, name);
}

void ImageSlider::AutoSizeFromImage(const std::string& attributeName)
{
    int width = 0, height = 0;
    const bool known = mImageCount < 2 ? GetImageSizeFromAttribute(attributeName, width, height)
                                       : GetImageStripFrameSize(attributeName, 1, width, height);
    if (!known)
        return;
    // Only a dimension that is not yet positive is taken from the image: width 40 and height 0
    // with a 64 by 64 frame become 40 by 64.
    setSize(getWidth() > 0 ? getWidth() : width, getHeight() > 0 ? getHeight() : height);
}

int32_t ImageSlider::ComputeFrame()
{
    // Without a controller the value counts as 0, so the strip still has a defined frame.
    const float v = HasController() ? GetSliderValue(CurrentParamId()) : 0.f;
    return ImageSliderFrames::ComputeFrame(mImageCount, v, mTable.get());
}

void ImageSlider::OnParamValueChanged(int32_t paramId)
{
    ISlider::OnParamValueChanged(paramId);
    if (!HasController() || paramId != GetActiveParamId())
        return;
    if (mImageCount != 0)
    {
        const int32_t frame = ComputeFrame();
        // Many small value changes fall on the same frame, so repainting waits until the number
        // changes. mCurrentFrame starts at 0, which is no valid frame, so the first update passes
        // this test.
        if (frame != mCurrentFrame && frame != 0)
        {
            mCurrentFrame = frame;
            repaint();
        }
    }
    else
    {
        // With a count of 0 there is no frame to compare, so each change of the active parameter
        // repaints.
        mCurrentFrame = 1;
        repaint();
    }
}

void ImageSlider::SetActiveParamIndex(size_t index)
{
    mParamIdxToPaint = index;
    OnParamValueChanged(GetParamIdFromIdx(index));
    // OnParamValueChanged can return early, for example without a controller, so the frame is
    // checked again here. If it was already updated, the comparison fails and no second repaint is
    // asked for.
    const int32_t frame = ComputeFrame();
    if (frame != mCurrentFrame && frame != 0)
    {
        mCurrentFrame = frame;
        repaint();
    }
}

void ImageSlider::DrawImageWithStates(juce::Graphics& g, const juce::Image& image, int x, int y, int w, int h,
                                      juce::Colour overlay)
{
    const auto draw = [&](bool asMask, juce::Colour fill) {
        // In mask mode JUCE fills the image's alpha shape with the current colour, so a tint
        // covers the visible pixels and leaves transparent corners clear.
        if (asMask)
            g.setColour(fill);
        g.drawImage(image, x, y, w, h, 0, 0, image.getWidth(), image.getHeight(), asMask);
    };
    // The plain image goes first and the tints follow, each over the ones before it, so the
    // disabled colour ends up on top.
    draw(false, {});
    if (overlay.getAlpha() > 0)
        draw(true, overlay);
    const juce::Colour hover = GetHoverDrawable().GetBackground().GetColour();
    if (IsEnabledForEvents() && isMouseOver(false) && hover != UnsetColour && hover.getAlpha() > 0)
        draw(true, hover);
    const juce::Colour foreground = GetForeground().GetColour();
    if (foreground.getAlpha() > 0)
        draw(true, foreground);
    if (!IsEnabledForEvents() && GetDisableColour().getAlpha() > 0)
        draw(true, GetDisableColour());
}

void ImageSlider::PaintDrawables(juce::Graphics& g)
{
    if (mImageCount <= 0)
        return;
    // JUCE draws images with the opacity of the current colour; opaque white keeps one left over
    // from earlier painting from fading the frame.
    g.setColour(juce::Colours::white);
    const juce::Image frame = GetImageStripFrame(mHasHoverImage && mHovered ? "hover-image" : "image", mCurrentFrame);
    if (!frame.isValid())
        return;
    DrawImageWithStates(g, frame, 0, 0, getWidth(), getHeight(), GetMidiLearnOverlay());
}

// Marker geometry is given in unscaled units. Both axes use the height scale, and fractions are
// cut off: x = 5 at scale 1.5 becomes 7.
juce::Rectangle<int> ImageSlider::MarkerRectangle() const
{
    const float s = GetHeightScale();
    return {static_cast<int>(static_cast<float>(mMarkerX) * s), static_cast<int>(static_cast<float>(mMarkerY) * s),
            static_cast<int>(static_cast<float>(mMarkerW) * s), static_cast<int>(static_cast<float>(mMarkerH) * s)};
}

void ImageSlider::PaintMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay, int32_t)
{
    if (mMarkerCount < 1)
        return;
    // The alpha of this colour sets how opaque the marker frame is drawn.
    g.setColour(colour);
    const float scaled = static_cast<float>(mMarkerCount) * value;
    // Ten frames and a value of 0.37 give 3.7, so k is 3 and frame 4 is drawn; a value of 1 gives
    // 10, clamped to 9, and draws frame 10. The cap at 2.0e9 keeps the cast within int32 range,
    // and negative or NaN input ends at 0.
    const int32_t k =
        std::clamp(scaled > 0.f ? static_cast<int32_t>(std::min(scaled, 2.0e9f)) : 0, 0, mMarkerCount - 1);
    const juce::Image frame = GetImageStripFrame("marker-image", k + 1);
    if (!frame.isValid())
        return;
    const auto r = MarkerRectangle();
    DrawImageWithStates(g, frame, r.getX(), r.getY(), r.getWidth(), r.getHeight(), overlay);
}

void ImageSlider::RepaintMarkers(float, float)
{
    // The marker shows its value by changing frame, not by moving, so one fixed rectangle covers
    // both the old and the new value.
    repaint(MarkerRectangle());
}

bool ImageSlider::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    if (IsAlphaHitTestOff())
        return true;
    // The main strip is tested even while the hover strip is shown, so the clickable shape does
    // not depend on the hover state.
    return ImageSliderFrames::AlphaHit(GetImageStripFrame("image", mCurrentFrame), getWidth(), getHeight(), x, y);
}

void ImageSlider::mouseEnter(const juce::MouseEvent& e)
{
    mHovered = true;
    ISlider::mouseEnter(e);
    repaint();
}

void ImageSlider::mouseExit(const juce::MouseEvent& e)
{
    mHovered = false;
    ISlider::mouseExit(e);
    repaint();
}

const AttributeTable& ImageSlider::GetAttributeDescriptors() const
{
    // Built on the first call and then shared by all instances; the captured this serves only to
    // reach the base table during that call.
    static const AttributeTable table = [this] {
        AttributeTable t(ISlider::GetAttributeDescriptors(), "imageslider");
        using SliderAttributeTable::AddField;
        AddField<ImageSlider>(t, "image-nb", int32_t{1}, &ImageSlider::mImageCount);
        AddField<ImageSlider>(t, "marker-image-nb", int32_t{0}, &ImageSlider::mMarkerCount);
        AddField<ImageSlider>(t, "marker-x", int32_t{0}, &ImageSlider::mMarkerX);
        AddField<ImageSlider>(t, "marker-y", int32_t{0}, &ImageSlider::mMarkerY);
        AddField<ImageSlider>(t, "marker-w", int32_t{0}, &ImageSlider::mMarkerW);
        AddField<ImageSlider>(t, "marker-h", int32_t{0}, &ImageSlider::mMarkerH);
        return t;
    }();
    return table;
}

} // namespace Tarvel::JuceTarvelLib
