// Layout and software paint of a tree of 1,000 smart components (rounded fill, border, one
// line of text) into an image, against a plain juce::Component tree with the same bounds and
// the same drawing. Each pass resizes the root, so every child is laid out again, and paints
// the whole tree. Goal: within 1.5x.
#include <benchmark/benchmark.h>

#include <clocale>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "core/component/SmartComponent.h"
#include "JuceBenchMain.h"
#include "core/graphics/TFont.h"
#include "core/graphics/TarvelImageManager.h"

namespace
{

using Tarvel::JuceTarvelLib::DeclarativeUI::SmartComponent;

// 25 columns by 40 rows give the 1,000 cells; the rows and the root come on top of that. The tree
// starts at 1600 x 960 pixels.
constexpr int kColumns = 25;
constexpr int kRows = 40;
constexpr int kWidth = 64;
constexpr int kHeight = 24;
constexpr int kTreeWidth = kWidth * kColumns;
constexpr int kTreeHeight = kHeight * kRows;

// Cells are placed in their row's coordinates, so y is 0 in every row; column 3 starts at x = 192.
juce::Rectangle<int> Cell(int column)
{
    return {column * kWidth, 0, kWidth, kHeight};
}

// Numbers run on from row to row, so each cell gets its own text: row 2, column 3 gives "Ch 53".
std::string Label(int row, int column)
{
    return "Ch " + std::to_string(row * kColumns + column);
}

// Each pass alternates between two widths, so that layout really moves the children.
int WidthOfPass(int64_t pass)
{
    // Adds one pixel per column on odd passes: 1600, then 1625, so a cell goes from 64 to 65
    // pixels wide and column 3 moves from x = 192 to 195.
    return kTreeWidth + static_cast<int>(pass % 2) * kColumns;
}

struct SmartTree
{
    SmartTree()
    {
        root.setBounds(0, 0, kTreeWidth, kTreeHeight);
        for (int r = 0; r < kRows; ++r)
        {
            auto* row = new SmartComponent("row");
            row->setBounds(0, r * kHeight, kTreeWidth, kHeight);
            // addAndMakeVisible puts the row in the JUCE hierarchy that paintEntireComponent
            // walks; AddSmartChild is a separate registration with the smart parent. Cells get
            // both calls too.
            root.addAndMakeVisible(row);
            root.AddSmartChild(row);
            for (int c = 0; c < kColumns; ++c)
            {
                auto* cell = new SmartComponent("cell");
                cell->setBounds(Cell(c));
                // Colours, border thickness, corner size and font height repeat the values in
                // PlainCell. Change them on both sides together, or the two trees no longer draw
                // the same thing.
                cell->SetBackgroundColour(juce::Colour(0xFF334455u));
                cell->SetBorderColour(juce::Colour(0xFFCCDDEEu));
                cell->GetBorder().SetThickness(1.0f);
                cell->SetBorderOn(true);
                cell->SetRoundedCornersSize(4.0f);
                cell->SetRoundedCorners(15);
                cell->SetDrawableText(Label(r, c));
                cell->SetTextColour(juce::Colours::white);
                cell->GetTextDrawable().SetFontSize(12.0f);
                row->addAndMakeVisible(cell);
                row->AddSmartChild(cell);
            }
        }
    }
    SmartComponent root{"root"};
};

// The same drawing with plain JUCE calls; rows and root lay their children out in proportion.
class PlainCell : public juce::Component
{
public:
    explicit PlainCell(juce::String label)
        : m_label(std::move(label))
    {
    }
    void paint(juce::Graphics& g) override
    {
        const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
        g.setColour(juce::Colour(0xFF334455u));
        g.fillRoundedRectangle(bounds, 4.0f);
        g.setColour(juce::Colour(0xFFCCDDEEu));
        // Inset by half the line width, so that the 1 pixel stroke stays inside the bounds.
        g.drawRoundedRectangle(bounds.reduced(0.5f), 4.0f, 1.0f);
        g.setColour(juce::Colours::white);
        g.setFont(m_font);
        g.drawText(m_label, bounds, juce::Justification::centred, true);
    }

private:
    juce::String m_label;
    juce::Font m_font{12.0f};
};

class PlainGroup : public juce::Component
{
public:
    // Takes ownership of the child. The group must already have a non-zero size, because the
    // bounds are stored as fractions of it.
    void Add(juce::Component* child, juce::Rectangle<int> bounds)
    {
        m_owned.emplace_back(child);
        child->setBounds(bounds);
        addAndMakeVisible(child);
        // Entry i belongs to m_owned[i], and resized() reads both by the same index, so the group
        // must not be resized between the two insertions.
        m_fractions.push_back({static_cast<float>(bounds.getX()) / static_cast<float>(getWidth()),
                               static_cast<float>(bounds.getY()) / static_cast<float>(getHeight()),
                               static_cast<float>(bounds.getWidth()) / static_cast<float>(getWidth()),
                               static_cast<float>(bounds.getHeight()) / static_cast<float>(getHeight())});
    }
    void resized() override
    {
        const float w = static_cast<float>(getWidth());
        const float h = static_cast<float>(getHeight());
        for (size_t i = 0; i < m_owned.size(); ++i)
        {
            const juce::Rectangle<float>& f = m_fractions[i];
            // Works from the stored fractions, not the current bounds, so rounding doesn't build
            // up over the passes. For column 3, 0.12 * 1625 gives x = 195 and 0.04 * 1625 gives a
            // width of 65.
            m_owned[i]->setBounds(
                juce::Rectangle<float>(f.getX() * w, f.getY() * h, f.getWidth() * w, f.getHeight() * h).toNearestInt());
        }
    }

private:
    std::vector<std::unique_ptr<juce::Component>> m_owned;
    std::vector<juce::Rectangle<float>> m_fractions;
};

struct PlainTree
{
    PlainTree()
    {
        root.setBounds(0, 0, kTreeWidth, kTreeHeight);
        for (int r = 0; r < kRows; ++r)
        {
            auto* row = new PlainGroup;
            // Sized before its cells are added, since Add divides by the row's size. root.Add
            // below then only moves the row to its place.
            row->setBounds(0, 0, kTreeWidth, kHeight);
            for (int c = 0; c < kColumns; ++c)
                row->Add(new PlainCell(Label(r, c)), Cell(c));
            root.Add(row, {0, r * kHeight, kTreeWidth, kHeight});
        }
    }
    PlainGroup root;
};

// The tree is built by the caller, outside the timed loop. The resize step is passed in because
// the two roots are resized through different methods, SetSize and setSize.
template <class Tree, class Resize>
void LayoutAndPaint(benchmark::State& state, Tree& tree, juce::Component& root, Resize resize)
{
    // Wide enough for the larger of the two widths, so nothing is clipped on odd passes.
    juce::Image image(juce::Image::ARGB, kTreeWidth + kColumns, kTreeHeight, true);
    int64_t pass = 0;
    for (auto _ : state)
    {
        // Pass 0 asks for the width the tree was built with; the width changes from pass 1 on.
        resize(tree, WidthOfPass(pass++));
        juce::Graphics g(image);
        root.paintEntireComponent(g, true);
    }
}

void SmartComponents(benchmark::State& state)
{
    SmartTree tree;
    LayoutAndPaint(state, tree, tree.root, [](SmartTree& t, int width) { t.root.SetSize(width, kTreeHeight); });
}

void PlainComponents(benchmark::State& state)
{
    PlainTree tree;
    LayoutAndPaint(state, tree, tree.root, [](PlainTree& t, int width) { t.root.setSize(width, kTreeHeight); });
}

} // namespace

BENCHMARK(SmartComponents)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainComponents)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The first two strings repeat the names BENCHMARK takes from the functions, so renaming a
    // function means changing its string here.
    return JuceBenchMain::Run(argc, argv, "SmartComponents", "PlainComponents",
                              "1,000 smart components / plain juce::Component tree (layout + paint)", 1.5, [] {
                                  Tarvel::JuceTarvelLib::TFont::DestroyInstance();
                                  Tarvel::JuceTarvelLib::TarvelImageManager::DestroyInstance();
                              });
}
