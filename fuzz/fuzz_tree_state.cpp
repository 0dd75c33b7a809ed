// A tree's entry of a window state file comes back from the user's folder,
// where anything may have happened to it: any document must load into a
// plain tree with check boxes and into a directory tree over a small folder
// (the saved root path left out, so the walk stays inside it), leave the
// selection and the first visible row on live items, paint, and save and
// load again to the same selection.
//
// Input: an XML document, read as the tree's state element.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

#include "core/MBuffer.h"
#include "tests/support/OwnHome.h"
#include "gui/MControlXmlLoader.h"
#include "gui/lists/MDirectoryTreeControl.h"
#include "gui/lists/MTreeControl.h"

namespace {

// a/{b/{c}, B}, d: made once per process.
const MString& FuzzTreeFolder()
{
    // The text outlives the process's use of it: an MString made from a
    // char pointer may keep that pointer.
    static const std::string base = [] {
        std::string folder = own_home::MakeTemporaryFolder("kestrune-fuzz-tree");
        if (folder.empty())
            std::abort();
        for (const char* sub : {"/a", "/a/b", "/a/b/c", "/a/B2", "/d"})
            mkdir((folder + sub).c_str(), 0755);
        return folder;
    }();
    static const MString folder(base.c_str());
    return folder;
}

template <class Tree, class Item>
bool FuzzTreeItemIsLive(Tree* tree, Item* item)
{
    if (!item)
        return true;
    Item* top = item;
    while (top->parent)
        top = top->parent;
    return top == tree->GetRootItem();
}

// The ids from the item up to the root: what a reload must find again (a
// directory tree lists its nodes anew, so pointers do not survive it).
template <class Item>
std::string FuzzTreeItemPath(Item* item)
{
    std::string path;
    for (; item; item = item->parent) {
        const MString id = MTreeItemTraits<Item>::GetId(item);
        MCHARBuffer bytes = id.ToUTF8(false);
        path = std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize())) + "/" + path;
    }
    return path;
}

template <class Tree>
void FuzzTreeState(Tree* tree, MXMLItem& state)
{
    try {
        tree->LoadState(state);
    } catch (const MException&) {
        return;
    }
    FuzzCheck(FuzzTreeItemIsLive(tree, tree->GetSelectedItem()));
    FuzzCheck(FuzzTreeItemIsLive(tree, tree->GetFirstVisibleItem()));
    tree->Actualise();
    tree->GetWindow()->MarkAllDirty();
    tree->GetWindow()->PaintNow();
    const std::string selected = FuzzTreeItemPath(tree->GetSelectedItem());
    MXMLItem saved;
    tree->SaveState(saved);
    tree->LoadState(saved);
    FuzzCheck(FuzzTreeItemPath(tree->GetSelectedItem()) == selected);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    MControl window(nullptr, "Editor");
    MXMLItem definition;
    const char* const xml = "<ui><treecontrol checkboxes=\"1\"><item text=\"r\"><item text=\"A\"><item text=\"A1\"/>"
                            "<item text=\"\"><item text=\"x\"/></item></item><item text=\"a\"/></item></treecontrol></ui>";
    MMemoryStream stream;
    stream.Attach(xml, int32_t(std::char_traits<char>::length(xml)));
    definition.Load(stream);
    MControl::LoadChildrenFromXml(&window, definition, false);
    auto* plain = dynamic_cast<MTreeControl*>(window.GetChild(0));
    auto* directories = new MDirectoryTreeControl(&window, "dirs", FuzzTreeFolder(), false, false);
    directories->SetItemChecks(true);
    window.InitAsWindow(nullptr, "", 0, {0, 0}, {200, 120}, false);
    window.PrepareWindowForDisplay();
    if (plain)
        FuzzTreeState(plain, root);
    // The saved root is not followed: the walk stays in the small folder.
    while (root.FindAttribute("RootPath"))
        root.RemoveAttribute("RootPath");
    FuzzTreeState(directories, root);
    return 0;
}
