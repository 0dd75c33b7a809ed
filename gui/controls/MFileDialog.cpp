// The file dialog's construction: its window and controls, and the undoing
// of a build that failed halfway.

#include "gui/controls/MFileDialog.h"

#include "core/MTranslate.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/lists/MMenu.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"

namespace {

// The window kind of a dialog.
constexpr int32_t kFileDialogWindowKind = 1;

MString FileDialogText(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

// The text the filter control shows for a file type: its description and
// its extensions.
MString FileTypeText(const MFileType& type)
{
    MString text = type.description;
    if (type.extensions.GetCount() > 0) {
        text += " (";
        for (int32_t i = 0; i < type.extensions.GetCount(); ++i) {
            text += i ? ";*." : "*.";
            text += type.extensions[i];
        }
        text += ")";
    }
    return text;
}

}  // namespace

void ClearFileTypeList(MFileTypeList& list, bool keepRecords, bool freeStorage)
{
    list.ClearPointerArray(keepRecords, freeStorage);
}

MFileDialog::MFileDialog(const MString& name, bool saveMode, const MString& caption, MFileTypeList* fileTypes,
                         const MString& rootPath, uint16_t options)
    : MControl(nullptr, MString("File_") + name)
{
    try {
        Build(saveMode, caption, rootPath, fileTypes, options);
    } catch (...) {
        // The base's destructor then deletes every control made so far and
        // the window itself.
        ClearFileTypeList(fOwnFileTypes, false, true);
        fFilterMenu.reset();
        throw;
    }
}

MFileDialog::~MFileDialog() = default;

void MFileDialog::Build(bool saveMode, const MString& caption, const MString& /*rootPath*/, MFileTypeList* fileTypes,
                        uint16_t /*options*/)
{
    InitAsWindow(nullptr, caption, kFileDialogWindowKind, {0, 0}, {1, 1}, false);
    SetFlag(kSaveModeFlag, saveMode);
    fFileTypes = fileTypes;

    // Rows in a two-column grid: a label, then its control.
    auto* rows = new MLayoutGrid(this, 2, saveMode ? 4 : 3);
    auto addRow = [&](const char* labelId, const char* label, MControl* control) {
        auto* text = new MStatic(this, labelId, MContent(FileDialogText(label)));
        rows->AddControl(text);
        rows->AddControl(control);
    };
    fPathEdit = new MEdit(this, "path", MString(), false);
    addRow("pathlabel", "Path", fPathEdit);
    if (saveMode) {
        fFileNameEdit = new MEdit(this, "filename", MString(), false);
        addRow("filenamelabel", "Filename", fFileNameEdit);
    }
    const int32_t typeCount = fileTypes ? fileTypes->GetCount() : 0;
    fFilterControl =
        new MButton(this, "filter", MContent(typeCount > 0 ? FileTypeText(*(*fileTypes)[0]) : MString()));
    addRow("filterlabel", "Filter", fFilterControl);
    if (typeCount >= 2) {
        fFilterMenu = std::make_unique<MMenu>(nullptr, "FilterMenu");
        for (int32_t i = 0; i < typeCount; ++i)
            fFilterMenu->AddItem(new MMenuItem(FileTypeText(*(*fileTypes)[i]), -1, i));
    }
    fCustomContainer = new MContainer(this, "custom");
    rows->AddControl(fCustomContainer);
    fCustomContainer->SetSpans(2, 1);
}
