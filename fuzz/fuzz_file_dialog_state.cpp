// A file dialog's window state comes back from the user's folder, where
// anything may have happened to it: any document must load into a save
// dialog with three file types over a small folder of its own (or be
// refused with MException), leave a filter index inside the types and a
// file name it can show, and save again.
//
// Input: an XML document, read as the dialog's state element. Its
// "RootPath" is kept inside the fuzzer's folder, so no run lists or
// creates anything outside it.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/MBuffer.h"
#include "gui/dialogs/MFileDialog.h"
#include "io/MFileType.h"
#include "tests/support/OwnHome.h"

namespace {

// The folder of the process, removed at exit.
struct FileDialogFuzzFolderHolder {
    std::string path;
    FileDialogFuzzFolderHolder()
    {
        path = own_home::MakeTemporaryFolder("kestrune-file-dialog-fuzz");
        if (path.empty())
            std::abort();
        std::filesystem::create_directories(std::filesystem::path(path) / "sub" / "deeper");
        for (const char* name : {"a.wav", "b.mp3", "c.txt", "sub/d.wav"})
            std::ofstream(std::filesystem::path(path) / name) << "x";
    }
    ~FileDialogFuzzFolderHolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::string& FileDialogFuzzFolder()
{
    static const FileDialogFuzzFolderHolder folder;
    return folder.path;
}

MString FileDialogFuzzText(const std::string& bytes)
{
    MCHARBuffer buffer;
    buffer.CopyFrom(bytes.data(), int32_t(bytes.size()));
    MString text;
    text.AssignFromUTF8(buffer);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    const MString folder = FileDialogFuzzText(FileDialogFuzzFolder());
    // A stored root elsewhere is brought back inside the folder.
    if (const MAttribute* stored = root.FindAttribute("RootPath"))
        if (!stored->value.IsEmpty())
            root.SetAttribute("RootPath", folder);
    static MFileTypeList* types = [] {
        auto* list = new MFileTypeList;
        list->Add(new MFileType("Audio", "wav;mp3"));
        list->Add(new MFileType("Text", "txt"));
        list->Add(new MFileType("All", ""));
        return list;
    }();
    MFileDialog dialog("fuzz", true, "Save", types, folder, 0x76);
    try {
        dialog.LoadState(root);
        dialog.PrepareWindowForDisplay();
    } catch (const MException&) {
        return 0;
    }
    FuzzCheck(dialog.GetSelectedFileType() >= 0 && dialog.GetSelectedFileType() < types->GetCount());
    (void)dialog.GetFileName();
    MXMLItem saved;
    dialog.SaveState(saved);
    return 0;
}
