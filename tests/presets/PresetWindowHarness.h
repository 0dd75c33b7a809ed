#pragma once
// A test manager's preset window, shown on the offscreen window system over
// a presets file in a temporary folder, with the dialogs a test scripts:
// the file on disk, the tree's folders and the list's rows as a test reads
// them.

#include "core/MEvent.h"
#include "io/MXMLItem.h"
#include "presets/MPresetTree.h"
#include "presets/ui/MPresetWindow.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/gui/TestWindows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace presettest {

// Runs the body while no file may grow past the limit, so that writing a
// larger presets file fails as a full disk would.
inline void RunWithFileSizeLimit(rlim_t bytes, const std::function<void()>& body)
{
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    const rlim_t saved = limit.rlim_cur;
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    body();
    limit.rlim_cur = saved;
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_DFL);
}

template <class Dialogs>
struct PresetWindowHarness : ::testing::Test {
    TemporaryFolder folder;
    gui_test::TestWindows windows;
    OwnedManager m{folder.root};
    Dialogs dialogs;
    std::unique_ptr<MPresetWindowView> view;
    MPresetWindow* window = nullptr;

    // Writes the document first, as an earlier session left it, unless it is
    // null.
    void OpenWindow(const char* document)
    {
        if (document)
            WriteSettledFile(PresetsPath(), document);
        view = std::make_unique<MPresetWindowView>(m.manager, dialogs);
        window = view->CreateWindow(nullptr);
        window->Show();
        Settle();
    }
    std::string PresetsPath() const { return folder.Path("Testpresets.xml"); }
    void Settle() { MGetGlobalEventProcessor()->ProcessEvents(); }

    // The presets file as another reader sees it.
    std::unique_ptr<MXMLItem> OnDisk()
    {
        auto document = std::make_unique<MXMLItem>();
        document->LoadFromFile(FromUTF8(PresetsPath()));
        return document;
    }
    static MXMLItem* FolderOnDisk(MXMLItem& document, const char* name)
    {
        MXMLTreeIterator walk(&document);
        while (MXMLItem* item = walk.Next())
            if (IsDirectoryElement(*item) && Text(item->GetAttribute("Name", MString())) == name)
                return item;
        return nullptr;
    }
    static MXMLItem* PresetOnDisk(MXMLItem& document, const char* name)
    {
        MXMLTreeIterator walk(&document);
        while (MXMLItem* item = walk.Next())
            if (IsPresetElement(*item) && Text(item->GetAttribute("name", MString())) == name)
                return item;
        return nullptr;
    }

    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        MPresetListBox* list = window->GetList();
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            rows.push_back(Text(list->GetItem(i)->content.GetText()));
        return rows;
    }
    // The folder's node by name (null: the root), or null.
    MPresetTree* Folder(const char* name)
    {
        if (!name)
            return window->GetRoot();
        std::vector<MPresetTree*> pending{window->GetRoot()};
        while (!pending.empty()) {
            MPresetTree* node = pending.back();
            pending.pop_back();
            if (Text(node->name) == name)
                return node;
            for (MPresetTree* child : node->children)
                pending.push_back(child);
        }
        return nullptr;
    }
    void SelectFolder(const char* name)
    {
        window->GetTree()->SetSelectedItem(Folder(name), true);
        Settle();
    }
    void SelectRow(int32_t index)
    {
        window->GetList()->SetSelected(index, true);
        Settle();
    }
    // A point in the middle of the folder's row of the tree, off its open
    // mark (null: the root row).
    MVector2DT<int> FolderPoint(const char* name)
    {
        MRectT<int> rect{0, 0, -1, -1};
        EXPECT_GE(window->GetTree()->GetItemRect(Folder(name), rect), 0) << (name ? name : "(root)");
        return {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    }
};

}  // namespace presettest
