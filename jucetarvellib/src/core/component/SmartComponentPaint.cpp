// Smart component: software painting of the current state, snapshots, and the OpenGL
// traversal of the tree.

#include "core/component/SmartComponentSignals.h"

#include <juce_opengl/juce_opengl.h>

#include "core/component/IComponentFX.h"
#include "core/graphics/gl/OpenGLRenderContext.h"
#include "core/graphics/TarvelImageManager.h"

namespace Tarvel::JuceTarvelLib::DeclarativeUI
{

namespace
{
bool HasRoundedCorners(const TDrawable& d)
{
    // A radius alone is not enough: at least one corner must be selected as well.
    return d.GetRoundedCornersSize() > 0.0f && d.GetRoundedCorners() != 0;
}

juce::Path SmartComponentPaintPathOf(const DrawableShape& shape)
{
    // A path is returned as it stands. Any kind other than path or ellipse becomes the rectangle
    // of its bounds.
    if (shape.kind == DrawableShape::Path)
        return shape.path;
    juce::Path p;
    if (shape.kind == DrawableShape::Ellipse)
        p.addEllipse(shape.bounds);
    else
        p.addRectangle(shape.bounds);
    return p;
}
} // namespace

// ---- State ------------------------------------------------------------------------------------

TDrawable& SmartComponent::GetCurrentDrawable()
{
    // Disabled wins over hovered, and hovered over normal. The normal look is this object itself,
    // which GetShapePath and GetInnerShape detect by comparing addresses.
    if (!isEnabled())
        return GetDisabledDrawable();
    // A component that has no hover look of its own looks the same hovered: it spares the ask
    // whether the mouse is over it, a round trip to the X server for the one under it.
    if ((m_hoverDrawable != nullptr || m_forcedHover) && IsHovered())
        return GetHoverDrawable();
    return *this;
}

std::string SmartComponent::GetCurrentBackgroundImageAttribute() const
{
    // A disabled component without an image of its own for that state falls through, and can still
    // get the hover or the normal one.
    if (!isEnabled() && HasAttribute("disable-bg-image"))
        return "disable-bg-image";
    // The attribute first: whether the mouse is over the component is a round trip to the X
    // server for the one under it, at every paint.
    if (HasAttribute("bg-image-hover") && IsHovered())
        return "bg-image-hover";
    return "bg-image";
}

DrawableShape SmartComponent::GetShapePath(std::optional<juce::Rectangle<float>> bounds) const
{
    TDrawable& d = const_cast<SmartComponent*>(this)->GetCurrentDrawable();
    // When the current look is this object, the base version is called by name. A virtual call
    // would come back to this override and recurse without end.
    if (&d == static_cast<const TDrawable*>(this))
        return TDrawable::GetShapePath(bounds);
    return d.GetShapePath(bounds);
}

DrawableShape SmartComponent::GetInnerShape() const
{
    TDrawable& d = const_cast<SmartComponent*>(this)->GetCurrentDrawable();
    // The base class is named for the same reason as in GetShapePath.
    if (&d == static_cast<const TDrawable*>(this))
        return TDrawable::GetInnerShape();
    return d.GetInnerShape();
}

void SmartComponent::SetOverrideImage(const juce::Image& image)
{
    // JUCE images compare equal when they share the same pixel data, not when their pixels match.
    // Drawing into the current image and setting it again therefore causes no repaint here.
    if (image == m_overrideImage)
        return;
    m_overrideImage = image;
    repaint();
}

// The values are fractions of the component's size, so the clip follows a resize. A width or
// height that is not positive switches it off.
void SmartComponent::SetClip(float x, float y, float w, float h)
{
    m_clipX = x, m_clipY = y, m_clipW = w, m_clipH = h;
    repaint();
}

void SmartComponent::SetClipChildren(bool clip, bool insideBorders)
{
    // Nothing is clipped here: the children read these settings through GetChildrenClipPath when
    // they paint.
    m_clipChildren = clip;
    m_clipInsideBorders = insideBorders;
    repaint();
}

void SmartComponent::SetDisableColour(juce::Colour colour)
{
    if (colour == m_disableColour)
        return;
    m_disableColour = colour;
    repaint();
}

void SmartComponent::RepaintDrawable(IDrawable& drawable)
{
    // Outside any parent and window, without a cached image, a repaint does nothing: a
    // component set up before it is added (hundreds of cells of a matrix) skips finding its
    // current drawable, which asks where the mouse is.
    if (getParentComponent() == nullptr && !isOnDesktop() && getCachedComponentImage() == nullptr)
        return;
    // Only the parts of the look now shown count, along with the added drawables. A change to the
    // hover look while the component is not hovered repaints nothing.
    TDrawable& current = GetCurrentDrawable();
    bool ours = &drawable == static_cast<IDrawable*>(&current) || &drawable == &current.GetBackground() ||
                &drawable == &current.GetBorder() || &drawable == &current.GetTextDrawable() ||
                &drawable == &current.GetForeground();
    for (const auto& added : m_addedDrawables)
        ours = ours || added.get() == &drawable;
    // Rounded outwards, so pixels the drawable covers only partly are repainted too.
    if (ours)
        repaint(drawable.GetBounds().getSmallestIntegerContainer());
}

void SmartComponent::SetRenderContext(RenderContext* context)
{
    TDrawable::SetRenderContext(context);
    for (auto& drawable : m_addedDrawables)
        drawable->SetRenderContext(context);
}

// ---- Software painting ------------------------------------------------------------------------

juce::Rectangle<int> SmartComponent::getPaintBounds() const
{
    // The result is in the parent's coordinates, like getBounds. Bounds of 100 by 50 at (10, 10)
    // with an effect of 108 by 58 at (6, 6) give the effect's rectangle.
    juce::Rectangle<int> bounds = getBounds();
    for (const auto& fx : m_effects)
    {
        const juce::Rectangle<int> fxBounds = fx->GetEffectBounds();
        if (!fxBounds.isEmpty())
            bounds = bounds.getUnion(fxBounds);
    }
    return bounds;
}

std::optional<juce::Path> SmartComponent::GetChildrenClipPath() const
{
    // No value means no clipping at all, which differs from an empty path: that would hide the
    // children completely.
    if (!m_clipChildren)
        return std::nullopt;
    if (m_clipInsideBorders && HasVisibleBorder())
        return SmartComponentPaintPathOf(GetInnerShape());
    return SmartComponentPaintPathOf(GetShapePath());
}

// Returns the smart ancestors, nearest first, from a cached copy of the parent chain. Each call
// compares the chain by address, so the dynamic_cast is needed only for parents that changed.
const std::vector<const SmartComponent*>& SmartComponent::SmartAncestors() const
{
    size_t depth = 0;
    bool changed = false;
    for (const juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent(), ++depth)
    {
        if (depth < m_parentChain.size() && m_parentChain[depth].first == p)
            continue;
        // Everything from the first difference upwards is dropped and collected again. If A, B, C
        // becomes A, D, the chain is cut to A and D is appended.
        m_parentChain.resize(depth);
        m_parentChain.emplace_back(p, dynamic_cast<const SmartComponent*>(p));
        changed = true;
    }
    // Reached with a longer stored chain when the upper ancestors are gone and the rest still
    // match.
    if (depth != m_parentChain.size())
    {
        m_parentChain.resize(depth);
        changed = true;
    }
    if (changed)
    {
        // The order of the chain is kept, because paint takes the first entry as the nearest smart
        // ancestor.
        m_smartAncestors.clear();
        for (const auto& [parent, smart] : m_parentChain)
            if (smart != nullptr)
                m_smartAncestors.push_back(smart);
    }
    return m_smartAncestors;
}

void SmartComponent::parentHierarchyChanged()
{
    // A parent deleted before its children leaves them without a notice, and a new one may
    // take its address: the next paint walks the chain afresh.
    m_parentChain.clear();
    m_smartAncestors.clear();
    juce::Component::parentHierarchyChanged();
}

void SmartComponent::ClipToAncestorPaths(juce::Graphics& g, const std::vector<const SmartComponent*>& ancestors) const
{
    // Each path is in its ancestor's coordinates, so it is moved by where that ancestor's origin
    // lies in this component. For a child at (20, 10) the parent's origin is (-20, -10). The clips
    // intersect, so every ancestor can only narrow the region.
    for (const SmartComponent* smart : ancestors)
        if (const std::optional<juce::Path> path = smart->GetChildrenClipPath())
            g.reduceClipRegion(*path, juce::AffineTransform::translation(getLocalPoint(smart, juce::Point<float>())));
}

// Unclipped painting is on only while the effects reach beyond the bounds, so this has to run
// again whenever they change.
void SmartComponent::EffectsChanged()
{
    // JUCE clips a child to its bounds unless it paints unclipped, within the parent's clip.
    setPaintingIsUnclipped(getPaintBounds() != getBounds());
    RepaintPaintBounds();
}

void SmartComponent::RepaintPaintBounds()
{
    juce::Component* parent = getParentComponent();
    const juce::Rectangle<int> pb = getPaintBounds();
    // A component cannot invalidate pixels outside its own bounds, so the parent repaints the
    // larger area, which is already in its coordinates. A transformed component repaints itself
    // instead.
    if (parent != nullptr && !isTransformed() && pb != getBounds())
        parent->repaint(pb);
    else
        repaint();
}

bool SmartComponent::AncestorInCachedTree() const
{
    // Asking the nearest smart parent is enough, because its own flag already carries the answer
    // for everything above it.
    const SmartComponent* parent = FindSmartParent();
    return parent != nullptr && parent->isInCachedImageTree();
}

bool SmartComponent::isInCachedImageTree() const
{
    // True for the component that holds the snapshot as well as for those below it.
    return m_cacheInUse || m_inCachedTree;
}

void SmartComponent::PaintEffects(juce::Graphics& g, int phase)
{
    // Subtracting the position turns the parent's coordinates into local ones. The callers fix the
    // phases: 0 comes before the drawables, 1 after them and 2 after the children.
    const juce::Rectangle<int> pb = getPaintBounds() - getPosition();
    for (const auto& fx : m_effects)
        if (fx->GetPlacement() == phase && fx->IsEnabled())
            fx->Paint(g, pb);
}

void SmartComponent::paint(juce::Graphics& g)
{
    // JUCE saves the state around paint, and restores it before the children and the paint
    // over them, except for a component without children that paints unclipped: only then is
    // it saved here (each save that is used copies the clip region).
    std::optional<juce::Graphics::ScopedSaveState> whole;
    if (isPaintingUnclipped() && getNumChildComponents() == 0)
        whole.emplace(g);
    const std::vector<const SmartComponent*>& ancestors = SmartAncestors();
    ClipToAncestorPaths(g, ancestors);
    if (m_clipW > 0.0f && m_clipH > 0.0f)
    {
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        // With m_clipX 0.25 and m_clipW 0.5, a width of 200 leaves 50 to 150 visible.
        g.reduceClipRegion(
            juce::Rectangle<float>(m_clipX * w, m_clipY * h, m_clipW * w, m_clipH * h).getSmallestIntegerContainer());
    }
    // The parent has painted before its children, so its flag is current. Below a snapshot nothing
    // is drawn, since the ancestor's image already contains this component.
    m_inCachedTree = !ancestors.empty() && ancestors.front()->isInCachedImageTree();
    // Nothing refreshes snapshots ahead of painting in stock JUCE: a dirty one is made now.
    if (m_cacheInUse && m_cacheDirty)
        refreshCachedImages();
    if (m_cacheInUse)
    {
        // The snapshot has the pixel size of the display, so it is fitted to the local bounds
        // instead of being drawn pixel for pixel.
        g.drawImage(m_cachedImage, getLocalBounds().toFloat());
    }
    else if (!m_inCachedTree)
    {
        // No snapshot is in use on this path, so the memory of an old one is released.
        m_cachedImage = {};
        PaintEffects(g, 0);
        PaintUnderDrawables(g);
        PaintDrawables(g);
        PaintEffects(g, 1);
    }
}

void SmartComponent::PaintFocusRing(juce::Graphics& g)
{
    // Two pixels wide at every scale.
    constexpr float kRing = 2.0f;
    // Most paints end here, before the focused component's type is looked at.
    if (!MayPaintFocusRing())
        return;
    const auto* focused = dynamic_cast<const SmartComponent*>(juce::Component::getCurrentlyFocusedComponent());
    if (focused == nullptr || !focused->ShowsFocusRing())
        return;
    g.setColour(juce::Colour(FocusRingColour));
    // The parent draws the ring around its child, where the child itself could not paint. A child
    // of 100 by 20 at (10, 10) gets a ring with outer edges of 104 by 24 at (8, 8).
    if (focused->getParentComponent() == this)
        g.drawRect(focused->getBounds().toFloat().expanded(kRing), kRing);
    else if (focused == this && dynamic_cast<SmartComponent*>(getParentComponent()) == nullptr)
        g.drawRect(getLocalBounds().toFloat(), kRing);
}

bool SmartComponent::MayPaintFocusRing() const
{
    // The ring is this component's to draw only for itself or a child.
    const juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    return focused != nullptr && (focused == this || focused->getParentComponent() == this);
}

void SmartComponent::RepaintFocusRing()
{
    // The ring reaches two pixels beyond the bounds, so three cover it with one to spare. Without
    // a smart parent the ring lies inside, and the component's own area is enough.
    if (auto* parent = dynamic_cast<SmartComponent*>(getParentComponent()))
        parent->repaint(getBounds().expanded(3));
    else
        repaint();
}

void SmartComponent::paintOverChildren(juce::Graphics& g)
{
    // The destructor draws the ring on every way out, including the early return for a snapshot.
    // It is declared before the saved state below, so it runs after that state is restored and is
    // not cut by the ancestors' clips.
    struct RingLast
    {
        SmartComponent& self;
        juce::Graphics& g;
        ~RingLast() { self.PaintFocusRing(g); }
    } ring{*this, g};
    // The snapshot was taken of the whole component, including what it paints over its children.
    if (m_cacheInUse)
        return;
    // JUCE saves the state around the paint over children: it is saved here too only for the
    // ring, which is drawn in the state JUCE gave (each save that is used copies the clip region).
    std::optional<juce::Graphics::ScopedSaveState> whole;
    if (MayPaintFocusRing())
        whole.emplace(g);
    ClipToAncestorPaths(g, SmartAncestors());
    const bool clipped = m_clipW > 0.0f && m_clipH > 0.0f;
    if (clipped)
    {
        g.saveState();
        g.reduceClipRegion(static_cast<int>(static_cast<float>(getWidth()) * m_clipX),
                           static_cast<int>(static_cast<float>(getHeight()) * m_clipY),
                           static_cast<int>(m_clipW * static_cast<float>(getWidth())),
                           static_cast<int>(m_clipH * static_cast<float>(getHeight())));
    }
    if (!m_inCachedTree)
        PaintOver(g);
    // The component's own clip is lifted before the last effects, which may reach outside it. The
    // ancestors' clips still apply to them.
    if (clipped)
        g.restoreState();
    if (!m_effects.empty() && !m_inCachedTree)
        PaintEffects(g, 2);
}

void SmartComponent::PaintBackgroundImage(juce::Graphics& g, TDrawable& d)
{
    const float s = GetRenderScale();
    const float mx = 2.0f * s * m_backgroundImageMarginX;
    const float my = 2.0f * s * m_backgroundImageMarginY;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight());
    // The margin is taken off on both sides: a margin of 3 at scale 1 gives mx 6, and a width of
    // 100 leaves 88. Margins larger than the component give an empty area, not a negative one.
    const juce::Rectangle<float> area(mx, my, std::max(0.0f, w - 2.0f * mx), std::max(0.0f, h - 2.0f * my));
    const std::string attribute = GetCurrentBackgroundImageAttribute();
    const std::string file = GetStringAttribute(attribute);

    // The length is checked first because the subtraction would wrap around for a shorter name.
    // The comparison is case-sensitive, so other spellings of the suffix are treated as ordinary
    // images.
    if (file.size() >= 4 && file.compare(file.size() - 4, 4, ".svg") == 0)
    {
        if (juce::Drawable* svg = TarvelImageManager::GetInstance()->GetDrawable(file))
        {
            // Black parts of the drawing take the text colour of the current look, so one file can
            // serve the normal, hover and disabled states.
            const juce::Colour c = d.GetTextDrawable().GetColour();
            g.setColour(c);
            svg->replaceColour(juce::Colours::black, c);
            svg->drawWithin(g, area, juce::RectanglePlacement::centred, 1.0f);
            svg->replaceColour(c, juce::Colours::black);
        }
    }
    else
    {
        const juce::Image image = GetImageAttribute(attribute);
        if (image.isValid())
        {
            // A stretched image would fill the corners that the background leaves open, so it is
            // clipped to the shape. The state is saved around it to keep the border and text free
            // of that clip.
            const bool corners = m_backgroundImageCorners && HasRoundedCorners(d);
            if (corners)
            {
                g.saveState();
                g.reduceClipRegion(SmartComponentPaintPathOf(d.GetShapePath()));
            }
            g.drawImage(image, area, juce::RectanglePlacement::stretchToFit);
            if (corners)
                g.restoreState();
        }
    }

    // The noise lies over the image or SVG and is tiled across the full bounds, ignoring the image
    // margins.
    if (m_backgroundNoise)
    {
        const juce::Image noise = GetImageAttribute("bg-noise-texture");
        if (noise.isValid())
        {
            const bool corners = HasRoundedCorners(d);
            if (corners)
            {
                g.saveState();
                g.reduceClipRegion(SmartComponentPaintPathOf(d.GetShapePath()));
            }
            g.setTiledImageFill(noise, 0, 0, m_backgroundNoiseAlpha);
            g.fillRect(getLocalBounds());
            if (corners)
                g.restoreState();
        }
    }
}

void SmartComponent::PaintDrawables(juce::Graphics& g)
{
    // An override image stands in for everything below, text and added drawables included. The
    // effects are painted by paint and still appear.
    if (m_overrideImage.isValid())
    {
        g.drawImage(m_overrideImage, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        return;
    }
    TDrawable& d = GetCurrentDrawable();
    // The order is back to front, and the look is chosen once so that all parts belong to the same
    // state. Added drawables lie above the text and below the foreground in every state.
    d.DrawBackground(g);
    PaintBackgroundImage(g, d);
    d.DrawBorder(g);
    d.DrawText(g);
    for (const auto& added : m_addedDrawables)
        added->Draw(g);
    d.DrawForeground(g);
}

void SmartComponent::PaintBackgroundColour(juce::Graphics& g)
{
    // The fill needs both a disabled component and a colour that was set, since UnsetColour stands
    // for none.
    if (!isEnabled() && m_disableColour != UnsetColour)
        TDrawable::FillShape(g, m_disableColour);
}

void SmartComponent::PaintOver(juce::Graphics& g)
{
    if (!m_highlighted)
        return;
    // The fill has an alpha of 0x33, 51 of 255, so a fifth of it covers and the content stays
    // readable. The outline is opaque and centred on the edge of the shape.
    TDrawable::FillShape(g, juce::Colour(0x33FF0000u));
    g.setColour(juce::Colour(0xFFFF0000u));
    g.strokePath(SmartComponentPaintPathOf(TDrawable::GetShapePath()), juce::PathStrokeType(3.0f));
}

// ---- Snapshots --------------------------------------------------------------------------------

juce::Image SmartComponent::TakeSnapshot()
{
    const juce::Displays::Display* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(getScreenPosition());
    // Without a display there is no scale to render at, and an empty component has no pixels, so
    // both give an invalid image.
    if (display == nullptr || getWidth() <= 0 || getHeight() <= 0)
        return {};
    const float f = static_cast<float>(display->scale);
    // Rendered at the display's scale to stay sharp: 100 by 50 at scale 2 gives an image of 200 by
    // 100.
    const juce::Image snapshot = createComponentSnapshot(getLocalBounds(), true, f);
    // JUCE returns an image without alpha for an opaque component. Copying it into a cleared ARGB
    // image gives callers the same format in both cases.
    juce::Image result(juce::Image::ARGB, snapshot.getWidth(), snapshot.getHeight(), true);
    juce::Graphics g(result);
    g.drawImageAt(snapshot, 0, 0);
    return result;
}

void SmartComponent::refreshCachedImages()
{
    if (m_cacheInUse && m_cacheDirty)
    {
        // Taking the snapshot runs paint on this component. With the flag still set, paint would
        // find the snapshot dirty and call back here without end, and the children would draw
        // nothing.
        m_cacheInUse = false;
        m_cachedImage = TakeSnapshot();
        m_cacheInUse = true;
        m_cacheDirty = false;
        // The children are already part of the new image, so they are not visited.
        return;
    }
    // A component with no dirty snapshot in use passes the request on, so that snapshots further
    // down are renewed. Hidden children keep theirs dirty.
    for (juce::Component* child : getChildren())
        if (child->isVisible())
            if (auto* smart = dynamic_cast<SmartComponent*>(child))
                smart->refreshCachedImages();
}

// ---- OpenGL -----------------------------------------------------------------------------------

void SmartComponent::OpenGLContextCreated()
{
    // The walk goes through smart children only, so a smart component below a plain one is not
    // reached. OpenGLContextClosing walks the same way.
    for (juce::Component* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
            smart->OpenGLContextCreated();
}

void SmartComponent::OpenGLContextClosing()
{
    for (juce::Component* child : getChildren())
        if (auto* smart = dynamic_cast<SmartComponent*>(child))
            smart->OpenGLContextClosing();
}

void SmartComponent::AttachToParentGLContext()
{
    // Without a smart parent the current context stays. The flag is updated afterwards, so that it
    // is set on the context just taken over.
    if (SmartComponent* parent = FindSmartParent())
        SetRenderContext(parent->FindRenderContext());
    UpdateGLRenderFlag();
}

void SmartComponent::UpdateGLRenderFlag()
{
    // The flag is only ever raised here, so one component rendered with OpenGL is enough to keep
    // it set.
    if (RenderContext* context = FindRenderContext())
        context->needsOpenGL = context->needsOpenGL || IsOpenGLRendered();
}

bool SmartComponent::NeedsOpenGLRendering() const
{
    // A component's own visibility is not looked at, only that of its children, and the search
    // stops at the first hit.
    if (IsOpenGLRendered())
        return true;
    for (const ChildRecord& record : m_children)
        if (record.child != nullptr && record.child->isVisible() && record.child->NeedsOpenGLRendering())
            return true;
    return false;
}

void SmartComponent::TriggerGLRepaint()
{
    RenderContext* context = FindRenderContext();
    if (context == nullptr || context->openGLContext == nullptr || !isShowing() ||
        !context->openGLContext->isAttached())
        return;
    // The narrowest request available wins: just this area, in the root's coordinates, then a
    // whole frame, then a repaint asked of the OpenGL context directly.
    if (context->requestFrameFor && context->root != nullptr)
        context->requestFrameFor(context->root->getLocalArea(this, getLocalBounds()));
    else if (context->requestFrame)
        context->requestFrame();
    else
        context->openGLContext->triggerRepaint();
}

// Draws this component's own content and then its children, recursively. The origin is this
// component's top left corner in the root, with y growing downwards. Clips and transforms put on
// the context for a child are taken off again before the next one.
void SmartComponent::RenderOpenGL(juce::Point<int> origin)
{
    using namespace juce::gl;
    // Computed here as well, because this traversal does not go through paint.
    m_inCachedTree = AncestorInCachedTree();
    RenderContext* context = FindRenderContext();
    if (m_cacheInUse || m_inCachedTree || context == nullptr)
        return;
    if (IsOpenGLRendered())
        RenderOpenGLContent();
    // Without a root there is no height to convert the y axis with, so the children are visited
    // with plain offsets and no clips.
    if (context->root == nullptr)
    {
        for (juce::Component* child : getChildren())
            if (child->isVisible())
                if (auto* smart = dynamic_cast<SmartComponent*>(child))
                    smart->RenderOpenGL(origin + child->getPosition());
        return;
    }
    const auto setBlending = [] {
        glEnable(GL_BLEND);
        // Colours blend by the source's alpha, while the alpha channel builds up coverage: 0.5
        // drawn over 0.5 gives 0.5 * 0.5 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
    };
    const int rootHeight = context->root->getHeight();
    for (juce::Component* child : getChildren())
    {
        auto* smart = dynamic_cast<SmartComponent*>(child);
        if (smart == nullptr || !child->isVisible())
            continue;
        const juce::AffineTransform childTransform = child->getTransform();
        const juce::Rectangle<int> r = child->getBounds()
                                           .toFloat()
                                           .transformedBy(childTransform)
                                           .transformedBy(context->transform)
                                           .toNearestIntEdges();
        // OpenGL counts y from the bottom. In a root 600 high, a child 50 high whose top is at 100
        // gets a clip that starts at 450.
        context->PushClip(
            {origin.x + r.getX(), rootHeight - (origin.y + r.getY()) - r.getHeight(), r.getWidth(), r.getHeight()});
        bool pushedMatrix = false;
        const bool transformed = !childTransform.isIdentity();
        if (transformed)
        {
            if (smart->m_rotationDegrees != 0.0f)
            {
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                pushedMatrix = true;
                const float hw = static_cast<float>(r.getWidth()) / 2.0f;
                const float hh = static_cast<float>(r.getHeight()) / 2.0f;
                // OpenGL rotates about the origin, so the centre is moved there and back around
                // the rotation. The angle is negated because the y axis points the other way than
                // in JUCE.
                glTranslatef(hw, hh, 0.0f);
                glRotatef(-smart->m_rotationDegrees, 0.0f, 0.0f, 1.0f);
                glTranslatef(childTransform.getTranslationX() - hw, childTransform.getTranslationY() - hh, 0.0f);
            }
            // Added only after r was computed, which already includes the child's transform. The
            // descendants inherit it, and the inverse below takes it off again for the siblings.
            context->transform = context->transform.followedBy(childTransform);
        }
        // An empty clip skips the child with everything below it, but the clean-up after this
        // block still runs, so pushes and pops stay balanced.
        if (!context->clipStack.empty() && !context->clipStack.back().isEmpty())
        {
            if (smart->IsOpenGLRendered())
            {
                context->ApplyClip();
                glEnable(GL_LINE_SMOOTH);
                glMatrixMode(GL_PROJECTION);
                setBlending();
                glLoadIdentity();
            }
            smart->RenderOpenGL({origin.x + r.getX(), origin.y + r.getY()});
        }
        if (pushedMatrix)
            glPopMatrix();
        if (transformed)
            context->transform = context->transform.followedBy(childTransform.inverted());
        context->PopClip();
        // The child had applied its own clip, so the enclosing one is put back for whatever is
        // drawn next.
        if (smart->IsOpenGLRendered() && !context->clipStack.empty())
            context->ApplyClip();
    }
    // Drawn after the children, so the colour tints them too. An alpha of zero means no overlay.
    if (m_openGLOverlayColour.getAlpha() != 0)
    {
        if (!context->clipStack.empty())
            context->ApplyClip();
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        // Maps the component's width and height to the whole viewport, so the rectangle below
        // covers it. The projection is saved around this and restored afterwards.
        glOrtho(0.0, getWidth(), 0.0, getHeight(), -1.0, 1.0);
        setBlending();
        glColor4f(m_openGLOverlayColour.getFloatRed(), m_openGLOverlayColour.getFloatGreen(),
                  m_openGLOverlayColour.getFloatBlue(), m_openGLOverlayColour.getFloatAlpha());
        glRectf(0.0f, 0.0f, static_cast<float>(getWidth()), static_cast<float>(getHeight()));
        glPopMatrix();
    }
}

} // namespace Tarvel::JuceTarvelLib::DeclarativeUI
