// A preset window's folder tree state comes back from the user's folder,
// where anything may have happened to it: any document must load into the
// tree of a small presets document, in accordion mode and without, leave
// the selection and the top row on folders that are shown, never bring
// back a check, paint, and save and load again to the same selection.
//
// Input: an XML document, read as the tree's state element.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "presets/ui/MPresetTreeControl.h"

namespace {

// Folders at four depths, two names equal but for case, an empty name and
// the smart randomizer's folders (never shown).
const char* const kFuzzPresetDocument =
    "<Fuzzpresets><preset name=\"top\"/>"
    "<Directory Name=\"Pads\"><Directory Name=\"Warm\"><Directory Name=\"Deep\"><Directory Name=\"Deeper\"/>"
    "</Directory></Directory><Directory Name=\"pads\"/><Directory Name=\"\"><Directory Name=\"x\"/></Directory>"
    "</Directory><Directory Name=\"Bass\"/><Directory Name=\"Randomizer\"><Directory Name=\"In\"/></Directory>"
    "<Directory Name=\"Randomizer Multi\"/></Fuzzpresets>";

bool FuzzPresetNodeShown(MPresetTreeControl* tree, MPresetTree* node)
{
    return !node || tree->GetRowOfItem(node) >= 0;
}

std::string FuzzPresetNodePath(MPresetTree* node)
{
    std::string path;
    for (; node; node = node->parent) {
        MCHARBuffer bytes = node->name.ToUTF8(false);
        path = std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize())) + "/" + path;
    }
    return path;
}

bool FuzzPresetStateHasCheck(MXMLItem& state)
{
    if (state.FindAttribute("check"))
        return true;
    MXMLTreeIterator walk(&state);
    while (MXMLItem* item = walk.Next())
        if (item->FindAttribute("check"))
            return true;
    return false;
}

void FuzzPresetTreeState(MXMLItem& document, MXMLItem& state, bool accordion)
{
    MControl window(nullptr, "Presets");
    auto* tree = new MPresetTreeControl(&window, "tree", nullptr);
    tree->SetSingleOpenPath(accordion);
    window.InitAsWindow(nullptr, "", 0, {0, 0}, {160, 60}, false);
    auto* root = new MPresetTree;
    root->element = &document;
    root->AddFolders(document);
    MPresetTreeControl::MakeFolderContent(root, MString());
    tree->SetRootItem(root);
    window.PrepareWindowForDisplay();
    MXMLItem copy;
    XMLNodeCopy(copy, state);
    try {
        tree->LoadState(copy);
    } catch (const MException&) {
        return;
    }
    tree->Actualise();
    // Loading opens nothing: the selection may sit in a closed folder, the
    // top row is always one that shows.
    FuzzCheck(FuzzPresetNodeShown(tree, tree->GetFirstVisibleItem()));
    window.MarkAllDirty();
    window.PaintNow();
    const std::string selected = FuzzPresetNodePath(tree->GetSelectedItem());
    MXMLItem saved;
    tree->SaveState(saved);
    FuzzCheck(!FuzzPresetStateHasCheck(saved));
    tree->LoadState(saved);
    FuzzCheck(FuzzPresetNodePath(tree->GetSelectedItem()) == selected);
    // Closing everything keeps the top row on a shown folder too.
    tree->SetOpenRecursive(nullptr, false, true);
    FuzzCheck(FuzzPresetNodeShown(tree, tree->GetFirstVisibleItem()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem state;
    if (!LoadFuzzedXML(data, size, state))
        return 0;
    MXMLItem document;
    MMemoryStream stream;
    stream.Attach(kFuzzPresetDocument, int32_t(std::char_traits<char>::length(kFuzzPresetDocument)));
    document.Load(stream);
    FuzzPresetTreeState(document, state, false);
    FuzzPresetTreeState(document, state, true);
    return 0;
}
