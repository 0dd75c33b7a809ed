/*
 * Scripts the dialogs a preset window opens and drives that window the way a user would, for tests
 * over a manager whose presets file starts as kWindowDocument. ScriptedPresetDialogs answers every
 * text, question, file, clipboard and menu request from values the test sets beforehand, and it
 * records each prompt, error and information it was given. A test therefore fills the queues
 * first, acts, and then checks the records. PresetWindowFixture finds buttons by id in tree order
 * and clicks them. It also gathers window-system input in screen coordinates into a script, which
 * Deliver hands over in one go; clicks and Deliver end with Settle before the test looks.
 */
#pragma once
// A manager whose presets file holds a small document of folders and
// presets, its preset window shown through scripted dialogs, and the
// helpers that drive the window as a person does.

#include "core/MEvent.h"
#include "core/MException.h"
#include "gui/MCaptionButton.h"
#include "gui/MGUIMessage.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "graphics/MBitmap.h"
#include "io/MXMLItem.h"
#include "presets/MPresetTree.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/presets/PresetWindowHarness.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace presetwindowtest {

using namespace presettest;

using namespace presettest;

// Answers the window's questions from a script and records what it asked.
struct ScriptedPresetDialogs : MPresetWindowDialogs {
    std::deque<std::string> texts;  // answers of the text dialogs; none left: cancel
    std::deque<int32_t> answers;    // questions: 3 yes, 4 no, 2 cancel
    std::string chosenPath;         // empty: the file dialog is cancelled
    std::string importInfo;
    std::vector<std::string> asked, errors, informations;
    std::string clipboard;

    // Pops the front answer into text; with none left it returns false and text keeps the value
    // the window passed in.
    bool NextText(MString& text)
    {
        if (texts.empty())
            return false;
        text = FromUTF8(texts.front());
        texts.pop_front();
        return true;
    }
    bool EditText(MControl*, const MString& prompt, MString& text) override
    {
        // A prompt P over a proposed text T is recorded as "P [T]", so a test can check which
        // default the window offered.
        asked.push_back(Text(prompt) + " [" + Text(text) + "]");
        return NextText(text);
    }
    bool EditNameAndInfo(MControl*, const MString& prompt, MString& name, MString& info) override
    {
        asked.push_back(Text(prompt));
        // Takes two answers, name and then info; if only one is left, the name is already replaced
        // when the info read fails, and the call still reports a cancel.
        return NextText(name) && NextText(info);
    }
    bool EditMultiLineText(MControl*, const MString& prompt, MString& text) override
    {
        asked.push_back(Text(prompt));
        return NextText(text);
    }
    int32_t NextAnswer()
    {
        // An empty queue gives 2, so a question the test did not script is answered with cancel.
        if (answers.empty())
            return 2;
        const int32_t answer = answers.front();
        answers.pop_front();
        return answer;
    }
    bool AskQuestion(MControl*, const MString& question) override
    {
        asked.push_back(Text(question));
        // Only 3 counts as yes here, so a scripted 4 and the cancel default of 2 both lead the
        // window down its no path.
        return NextAnswer() == 3;
    }
    int32_t AskQuestionWithCancel(MControl*, const MString& question) override
    {
        asked.push_back(Text(question));
        return NextAnswer();
    }
    void ShowError(MControl*, const MString& message) override { errors.push_back(Text(message)); }
    // Told once a window shows: recorded as said, the waiting is the box
    // layer's.
    void ShowErrorWhenShown(const MString& message) override { errors.push_back(Text(message)); }
    std::function<void()> whileInformationShown;  // runs while the box is up
    void ShowInformation(MControl*, const MString& message) override
    {
        informations.push_back(Text(message));
        // The message is recorded before the hook runs, so the hook already finds it in
        // informations.
        if (whileInformationShown)
            whileInformationShown();
    }
    bool ChoosePresetFile(MControl*, bool, const MString&, MString& path, MString* info) override
    {
        // The same path comes back on every call until the test clears it; importInfo is written
        // only when the window passes a non-null info.
        if (chosenPath.empty())
            return false;
        path = FromUTF8(chosenPath);
        if (info)
            *info = FromUTF8(importInfo);
        return true;
    }
    bool ChooseDirectory(MControl*, const MString&, MString& path) override
    {
        // Shares chosenPath with ChoosePresetFile, so one setting answers both kinds of dialog.
        if (chosenPath.empty())
            return false;
        path = FromUTF8(chosenPath);
        return true;
    }
    bool clipboardFails = false;
    void SetClipboardText(const MString& text) override
    {
        // The throw leaves clipboard with its earlier text, so a test can check how the window
        // reports a copy that failed.
        if (clipboardFails)
            MThrow("Error opening system clipboard.");
        clipboard = Text(text);
    }
    // Returned as is by ChooseMenuItem whatever the menu holds, and -1 until a test sets it.
    int64_t menuChoice = -1;
    std::vector<int64_t> menuIds;
    int64_t ChooseMenuItem(MControl*, MMenu& menu) override
    {
        // menuIds lists the ids of the last menu shown, in item order, and is replaced on every
        // call.
        menuIds.clear();
        for (int32_t i = 0; i < menu.GetItemCount(); ++i)
            menuIds.push_back(menu.GetItem(i)->id);
        return menuChoice;
    }
};

// The control of that id, skipping the first skip ones in tree order.
inline MControl* FindControl(MControl* control, const std::string& id, int& skip)
{
    // skip is decremented only for a matching id, because && stops on a mismatch, and it is passed
    // by reference so the count carries across subtrees. With skip 1, the first match turns it to
    // 0 and is passed over, and the second match is returned.
    if (Text(control->GetId()) == id && skip-- == 0)
        return control;
    // Depth first in child order, so a control comes before its descendants and before its later
    // siblings.
    for (int32_t i = 0; i < control->GetChildCount(); ++i) {
        if (MControl* found = FindControl(control->GetChild(i), id, skip))
            return found;
    }
    return nullptr;
}

inline MControl* FindControl(MControl* control, const std::string& id)
{
    int skip = 0;
    // Returns the first match in tree order.
    return FindControl(control, id, skip);
}

inline MCaptionButton* FindCaptionButton(MControl* control, const std::string& name)
{
    // The first button of that name wins; nullptr when the control has none by that name.
    for (int32_t i = 0; i < control->GetCaptionButtonCount(); ++i)
        if (Text(control->GetCaptionButton(i)->GetName()) == name)
            return control->GetCaptionButton(i);
    return nullptr;
}

// Two top-level presets, one with info and one with Favourite 0, then three folders: Zeta, a
// folder whose name holds escaped angle brackets and has the folder Deep inside it, and one more.
// Every preset has a distinct value from 1 to 7.
inline const char* const kWindowDocument =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<Testpresets>"
    "<preset name=\"Alpha\" info=\"first\" value=\"1\"/>"
    "<preset name=\"Beta\" Favourite=\"0\" value=\"2\"/>"
    "<Directory Name=\"Zeta\"><preset name=\"Z1\" value=\"3\"/></Directory>"
    "<Directory Name=\"bass &lt;b&gt;\"><preset name=\"B1\" value=\"4\"/>"
    "<Directory Name=\"Deep\"><preset name=\"D1\" value=\"5\"/><preset name=\"D2\" value=\"6\"/></Directory>"
    "</Directory>"
    "<Directory Name=\"RANDOMIZER multi\"><preset name=\"R\" value=\"7\"/></Directory>"
    "</Testpresets>";

// A manager whose presets file holds kWindowDocument, with the window open.
struct PresetWindowFixture : PresetWindowHarness<ScriptedPresetDialogs> {
    void Open(const char* document = kWindowDocument) { OpenWindow(document); }

    // A click on a button under the tree or the list, as the user makes it.
    void Click(MControl* parent, const std::string& id, int skip = 0)
    {
        // skip chooses a later button among several with the same id.
        auto* button = static_cast<MButton*>(FindControl(parent, id, skip));
        // A failed ASSERT returns from Click only, not from the calling test.
        ASSERT_NE(button, nullptr) << id;
        ASSERT_TRUE(button->IsEnabled()) << id;
        // The click lands at (1, 1) inside the button.
        button->Click(1, 1);
        Settle();
    }
    void ClickCaption(MControl* control, const std::string& name)
    {
        MCaptionButton* button = FindCaptionButton(control, name);
        ASSERT_NE(button, nullptr) << name;
        // A switch is passed the opposite of its bound value, so each call toggles it; a plain
        // button is passed false.
        button->Click(window, button->IsSwitch() ? !*button->GetBinding() : false);
        Settle();
    }

    // Input through the window system's queue, as a person gives it: the
    // point is in the control's own coordinates.
    std::vector<OffscreenInput> script;
    void Queue(OffscreenInput::Kind kind, MControl* control, MVector2DT<int> point, int32_t clicks = 1)
    {
        const MRectT<int> frame = windows.system.GetFrame(window);
        OffscreenInput input;
        input.kind = kind;
        input.window = windows.system.GetWindowNumber(window);
        // Screen x is the window frame's left edge plus the control's origin plus the point: frame
        // x1 100, origin x 20 and point x 5 give 125.
        input.x = frame.x1 + control->GetOrigin().x + point.x;
        input.y = frame.y1 + control->GetOrigin().y + point.y;
        input.clicks = clicks;
        // Inputs only gather here; nothing reaches the window until Deliver.
        script.push_back(input);
    }
    void QueueClick(MControl* control, MVector2DT<int> point)
    {
        // The move comes first so the pointer is over the control before the press, as a real
        // pointer would arrive.
        Queue(OffscreenInput::Move, control, point);
        Queue(OffscreenInput::Press, control, point);
        Queue(OffscreenInput::Release, control, point);
    }
    void QueueKey(uint32_t key)
    {
        // A press and then its release, with no position.
        for (OffscreenInput::Kind kind : {OffscreenInput::Key, OffscreenInput::KeyRelease}) {
            OffscreenInput input;
            input.kind = kind;
            input.window = windows.system.GetWindowNumber(window);
            input.key = key;
            script.push_back(input);
        }
    }
    void QueueActivate()
    {
        OffscreenInput activate;
        activate.kind = OffscreenInput::Activate;
        activate.window = windows.system.GetWindowNumber(window);
        script.push_back(activate);
    }
    void Deliver()
    {
        windows.Deliver(script, window);
        Settle();
    }
    // The window at a size where every row and button can be reached.
    void LayOut()
    {
        // 360 by 320 is the size at which the rows and buttons the tests use are all reachable.
        window->Resize({360, 320});
        MBitmap laidOut;
        // A shot of the window at its new size must succeed.
        ASSERT_TRUE(windows.system.GetScreenShot(window, laidOut));
    }
    MVector2DT<int> RowCentre(int32_t index)
    {
        const MRectT<int> row = window->GetList()->GetItemRect(index);
        // Integer halves: a row from y 20 to 37 has its centre at y 28.
        return {(row.x1 + row.x2) / 2, (row.y1 + row.y2) / 2};
    }
    std::vector<std::string> PresetNamesOnDisk(const char* folderName)
    {
        auto document = OnDisk();
        // A null folderName reads the top level; a folder that is not found gives an empty list.
        MXMLItem* parent = folderName ? FolderOnDisk(*document, folderName) : document.get();
        std::vector<std::string> names;
        if (parent)
            for (MXMLItem* item : parent->GetSubItems())
                if (IsPresetElement(*item))
                    names.push_back(Text(item->GetAttribute("name", MString())));
        return names;
    }
};

}  // namespace presetwindowtest
