#pragma once
// Reads the text of the error box that the next modal run shows: the box is
// the newest window, its text the static "Info".

#include <memory>
#include <string>
#include <vector>

#include "core/MBuffer.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/controls/MStatic.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/gui/TestWindows.h"

namespace gui_test {

class ErrorBoxWatch {
public:
    explicit ErrorBoxWatch(TestWindows& test) : fTest(test) { Arm(); }
    // The texts read so far, one per box.
    const std::vector<std::string>& GetTexts() const { return fTexts; }

private:
    void Arm()
    {
        fRun = std::make_unique<DuringModalRun>([this] { Read(); });
    }
    void Read()
    {
        const MPointerList<MControl>& windows = fTest.windows.GetWindows();
        auto* box = windows.GetCount() ? dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1]) : nullptr;
        std::string text = "(no error box)";
        for (int32_t i = 0; box && i < box->GetChildCount(); ++i) {
            if (auto* info = dynamic_cast<MStatic*>(box->GetChild(i)); info && info->GetId() == "Info") {
                const MCHARBuffer bytes = info->GetContent().GetText().ToUTF8(false);
                text.assign(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize()));
            }
        }
        fTexts.push_back(text);
    }

    TestWindows& fTest;
    std::vector<std::string> fTexts;
    std::unique_ptr<DuringModalRun> fRun;
};

}  // namespace gui_test
