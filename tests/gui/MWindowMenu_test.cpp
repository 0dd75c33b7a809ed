// The window menu on the offscreen window system: shown at the pointer,
// run modally, answered with the value of the control that closed it.

#include <vector>

#include <gtest/gtest.h>

#include "gui/MControl.h"
#include "gui/MGUIMessage.h"
#include "gui/MWindowMenu.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

using gui_test::PlaceFixed;

// A control of a window menu that closes it with its value when clicked,
// as the menu's buttons do.
class ClosingCell : public MControl {
public:
    ClosingCell(MControl* parent, int32_t value) : MControl(parent, ""), fValue(value) {}
    int32_t OnMessage(MGUIMessage& message) override
    {
        if (message.kind == kMsgLeftUp) {
            GetWindow()->Close(fValue);
            return 1;
        }
        return MControl::OnMessage(message);
    }

private:
    int32_t fValue;
};

TEST(WindowMenu, ShowsAtThePointerAndAnswersTheClosingValue)
{
    struct Case {
        const char* what;
        std::vector<OffscreenInput::Kind> input;
        uint32_t key;
        int32_t result;
    };
    const Case cases[] = {
        {"a click on the second cell", {OffscreenInput::Press, OffscreenInput::Release}, 0, 107},
        {"Escape", {OffscreenInput::Key}, kKeyEscape, MModalValue::Cancel},
        {"no answer", {}, 0, MModalValue::Cancel},
    };
    for (const Case& c : cases) {
        gui_test::TestWindows test;
        MWindowMenu menu("valueMenu");
        PlaceFixed(new ClosingCell(&menu, 106), {0, 0}, {50, 20});
        PlaceFixed(new ClosingCell(&menu, 107), {50, 0}, {50, 20});
        test.system.GetDisplay().SetPointer(300, 200);
        for (OffscreenInput::Kind kind : c.input) {
            OffscreenInput input;
            input.kind = kind;
            input.window = test.system.GetWindowNumber(&menu);
            input.key = c.key;
            input.x = 300 + 60;
            input.y = 200 + 5;
            test.system.GetDisplay().PostInput(input);
        }
        EXPECT_EQ(menu.ShowAtCursor(), c.result) << c.what;
        const MRectT<int> frame = test.system.GetFrame(&menu);
        EXPECT_EQ(frame.x1, 300) << c.what;
        EXPECT_EQ(frame.y1, 200) << c.what;
        EXPECT_FALSE(test.system.IsVisible(&menu)) << c.what;
    }
}

}  // namespace
