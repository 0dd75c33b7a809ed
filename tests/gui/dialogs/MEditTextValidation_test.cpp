/*
 * Checks the edit-text dialog's validation handlers. FireValidation reports whether any handler
 * ran. Handlers run at once, in the order they were added, and each receives the text with the
 * dialog as sender. A handler goes away when its target is destroyed, and a dialog destroyed first
 * leaves its target free to register with another dialog. ValidationListener writes "name:text"
 * into a shared log, so the log's order shows the call order.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Event target whose handler appends its name and the validated text to a log shared by every
// listener of a test.
class ValidationListener : public MEventTarget {
public:
    explicit ValidationListener(std::vector<std::string>& log, const char* name) : fLog(log), fName(name) {}
    void Validate(MOnStringParams* params)
    {
        fLog.push_back(fName + ":" + Text(params->text));
        // Kept so the test can check that the dialog passes itself as the sender.
        sender = params->sender;
    }
    void* sender = nullptr;

private:
    // Reference to a log owned by the test, so the listener must not outlive that log.
    std::vector<std::string>& fLog;
    std::string fName;
};

struct ValidationDialogOwner {
    gui_test::TestWindows test;
    MControl owner{nullptr, "owner"};
    ValidationDialogOwner() { owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false); }
};

}  // namespace

TEST(EditTextValidation, HandlersRunAtOnceInOrderUntilTheirTargetDies)
{
    ValidationDialogOwner f;
    MEditTextDialog dialog(&f.owner, MContent(), "x", true, "Name", nullptr, false, 0);
    std::vector<std::string> log;
    EXPECT_FALSE(dialog.FireValidation("nobody"));  // no handler: nothing ran

    ValidationListener first(log, "a");
    auto second = std::make_unique<ValidationListener>(log, "b");
    dialog.AddValidationHandler(&first, &ValidationListener::Validate);
    dialog.AddValidationHandler(second.get(), &ValidationListener::Validate);
    EXPECT_TRUE(dialog.FireValidation("Bass"));
    EXPECT_EQ(log, (std::vector<std::string>{"a:Bass", "b:Bass"}));
    EXPECT_EQ(first.sender, &dialog);

    second.reset();  // its handler goes with it
    log.clear();
    EXPECT_TRUE(dialog.FireValidation("Drums"));
    EXPECT_EQ(log, (std::vector<std::string>{"a:Drums"}));
}

TEST(EditTextValidation, ADialogDyingFirstLeavesTheTargetUsable)
{
    ValidationDialogOwner f;
    std::vector<std::string> log;
    ValidationListener listener(log, "a");
    {
        MEditTextDialog dialog(&f.owner, MContent(), "x", true, "Name", nullptr, false, 0);
        // The dialog is destroyed at the end of this block while the listener still holds its
        // registration, and the later dialog must still deliver to the listener.
        dialog.AddValidationHandler(&listener, &ValidationListener::Validate);
    }
    MEditTextDialog later(&f.owner, MContent(), "y", true, "Name", nullptr, false, 0);
    later.AddValidationHandler(&listener, &ValidationListener::Validate);
    EXPECT_TRUE(later.FireValidation("z"));
    EXPECT_EQ(log, (std::vector<std::string>{"a:z"}));
}
