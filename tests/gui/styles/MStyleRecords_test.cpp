/*
 * Checks the defaults of the textured style's element records and how enumerated attributes are
 * read from XML. Each element kind is flattened into the shape descriptions of its states, and
 * every one of them must hold the default field values. Separate tables then drive
 * ReadEnumAttribute and MBaseStyle::GetEditorMode with absent, empty, unknown and mixed-case
 * values.
 */
#include <gtest/gtest.h>

#include <vector>

#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MTexturedStyleElements.h"
#include "io/MXMLItem.h"
#include "io/MXmlAttributeNames.h"
#include "values/MGUIEnumerations.h"

namespace {

using namespace MTexturedStyleDefinition;

// Appends the address of each state's shape, so the pointers are valid only while the element
// lives.
void CollectElementShapes(const Element& element, std::vector<const ShapeDescription*>& shapes)
{
    for (const StateImage& state : element.states)
        shapes.push_back(&state.shape);
}

bool HasShapeDefaults(const ShapeDescription& s)
{
    // A default-constructed MColor is the empty colour that both colour fields must equal.
    const MColor none;
    return s.width == 0 && s.height == 0 && s.minimalSizeByCorners == 0 && s.cornerSize == 0 && s.lineWidth == 1 &&
           s.op == MColorOp::Alphablend && s.alpha == 255 && s.color == none && s.rectangleColor == none &&
           s.rectangleBorderX == 0 && s.rectangleBorderY == 0 && s.rectangleOffsetX == 0 &&
           s.rectangleOffsetY == 0 && s.gradient == 16 && s.gradientType == 2 && s.cornerType == 0 &&
           s.inversion == 3;
}

}  // namespace

TEST(StyleShapeRecords, EveryElementKindStartsWithDefaultDescriptions)
{
    // Four kinds hold four groups of seven states, two kinds three.
    static const WindowElement window;
    static const CheckElement check;
    static const TrackerElement tracker;
    static const ScrollBarElement scrollBar;
    static const KnobElement knob;
    static const ItemElement item;
    struct Case {
        const char* kind;
        std::vector<const Element*> parts;
        size_t count;
    };
    // Each case lists the element's own image and its sub-elements, so a wrong count means a group
    // gained or lost states.
    const Case cases[] = {
        {"window", {&window.image, &window.captions[0], &window.captions[1], &window.captions[2]}, 28},
        {"check", {&check.image, &check.on, &check.off, &check.grayed}, 28},
        {"tracker", {&tracker.image, &tracker.selector, &tracker.valueButton, &tracker.pointer}, 28},
        {"scroll bar", {&scrollBar.image, &scrollBar.locator, &scrollBar.imageDark, &scrollBar.locatorDark}, 28},
        {"knob", {&knob.image, &knob.selector, &knob.valueButton}, 21},
        {"item", {&item.image, &item.item, &item.selectedItem}, 21},
    };
    for (const Case& c : cases) {
        std::vector<const ShapeDescription*> shapes;
        for (const Element* part : c.parts)
            CollectElementShapes(*part, shapes);
        EXPECT_EQ(shapes.size(), c.count) << c.kind;
        for (const ShapeDescription* shape : shapes)
            EXPECT_TRUE(HasShapeDefaults(*shape)) << c.kind;
    }
}

TEST(StyleEnumAttributes, AbsentKeepsTheDefaultEmptyOrUnknownGivesTheFirstName)
{
    struct Case {
        const char* attribute;  // null: absent
        int32_t (*lookup)(const MString&);
        int32_t fallback;
        int32_t expected;
    };
    // An absent attribute keeps the fallback, as 2 for the gradient. An empty or unmatched name,
    // as "Diagonal", gives 0, the first name. Matching ignores case, so "horizontal DOUBLE
    // inverted" resolves to 7.
    const Case cases[] = {
        {nullptr, &MGradientType::EnumFromName, 2, 2},
        {"", &MGradientType::EnumFromName, 2, 0},
        {"Diagonal", &MGradientType::EnumFromName, 2, 0},
        {"horizontal DOUBLE inverted", &MGradientType::EnumFromName, 2, 7},
        {"Triangle exterior", &MCornerType::EnumFromName, 0, 3},
        {"By the parent", &MInversionMode::EnumFromName, 3, 2},
        {"not inverted", &MInversionMode::EnumFromName, 3, 0},
    };
    for (const Case& c : cases) {
        MXMLItem element;
        if (c.attribute)
            element.SetAttribute("name", c.attribute);
        EXPECT_EQ(ReadEnumAttribute(element, "name", c.lookup, c.fallback), c.expected)
            << (c.attribute ? c.attribute : "(absent)");
    }
}

TEST(StyleEnumAttributes, TheEditorModeOfAStyleChoice)
{
    struct Case {
        const char* mode;  // null: absent
        int32_t expected;
    };
    // An absent mode gives 2, the same mode "BUTTONS" names. Names match in any case, and an empty
    // or unknown name, as "Dials", gives 0.
    const Case cases[] = {{nullptr, 2}, {"Sliders", 0}, {"knobs", 1}, {"BUTTONS", 2}, {"", 0}, {"Dials", 0}};
    for (const Case& c : cases) {
        MXMLItem record;
        if (c.mode)
            record.SetAttribute("EditorMode", c.mode);
        EXPECT_EQ(MBaseStyle::GetEditorMode(record), c.expected) << (c.mode ? c.mode : "(absent)");
    }
}
