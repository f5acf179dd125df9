#pragma once

// A behaviour fixture whose root is shown in a real window under Xvfb, with the X server's
// pointer at hand.

#include "BehaviourFixture.h"

#include "MessagePump.h"
#include "XServerPointer.h"

namespace BehaviourTest
{

class OnScreenFixture : public BehaviourFixture
{
protected:
    void SetUp() override
    {
        BehaviourFixture::SetUp();
        ASSERT_TRUE(pointer.IsOpen()) << "no X server (run under xvfb-run)";
    }
    void TearDown() override
    {
        if (root != nullptr && root->isOnDesktop())
            root->removeFromDesktop();
        BehaviourFixture::TearDown();
    }
    void Show()
    {
        root->setBounds(60, 60, 800, 600);
        root->addToDesktop(juce::ComponentPeer::windowIsTemporary);
        root->setVisible(true);
        ASSERT_TRUE(TestSupport::WaitFor([this] { return root->isShowing() && root->getPeer() != nullptr; }));
        TestSupport::Settle(200);
    }

    TestSupport::XServerPointer pointer;
};

} // namespace BehaviourTest
