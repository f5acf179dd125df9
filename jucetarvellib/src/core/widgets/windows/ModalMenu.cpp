/*
 * Runs a popup menu in a modal loop and returns the chosen id; the overload taking a target only
 * builds the options and hands over to the other, which may show the menu a second time.
 */
#include "core/widgets/windows/ModalMenu.h"

#include "core/component/OpeningPress.h"

namespace Tarvel::JuceTarvelLib
{

int ShowMenuModally(const juce::PopupMenu& menu, juce::Component* target, int minimumWidth)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu shown(menu);
    juce::PopupMenu::Options options;
    if (minimumWidth > 0)
        options = options.withMinimumWidth(minimumWidth);
    if (target != nullptr)
        options = options.withTargetComponent(target);
    return ShowMenuModally(shown, options);
#else
    (void)menu, (void)target, (void)minimumWidth;
    return 0;
#endif
}

int ShowMenuModally(const juce::PopupMenu& menu, const juce::PopupMenu::Options& options)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::PopupMenu shown(menu);
    // The target can be deleted while the modal loop runs; the safe pointer then reads null and
    // the menu is not shown again.
    const juce::Component::SafePointer<juce::Component> target(options.getTargetComponent());
    const OpeningPress opening;
    const int chosen = shown.showMenu(options);
    if (chosen != 0 || target == nullptr || !opening.ClosedByADoubleClickOn(*target))
        return chosen;
    return shown.showMenu(options);
#else
    (void)menu, (void)options;
    return 0;
#endif
}

} // namespace Tarvel::JuceTarvelLib
