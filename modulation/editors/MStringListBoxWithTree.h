#pragma once
// A group tree beside a list of tagged texts. Each entry is a path whose
// parts are groups and whose last part is the text shown; the list shows
// the entries directly in the group selected in the tree. Without any group
// the tree is hidden and a single list shows the root's entries. Group
// paths compare ignoring letter case.

#include "core/MArray.h"
#include "core/MString.h"
#include "gui/MControlBuilders.h"
#include "gui/controls/MStatic.h"
#include "gui/lists/MListBox.h"
#include "modulation/editors/MStringListUtilities.h"

#include <cstdint>

class MSplitter;
class MStringList;
class MTreeControl;
class MTreeControlItem;

class MStringListBoxWithTree : public MContainer {
public:
    static constexpr int32_t kGroupBuckets = 32;

    MStringListBoxWithTree(MControl* parent, const MString& id, const MString& rootCaption);
    ~MStringListBoxWithTree() override;

    // Splits text at every separator and adds the parts as one entry.
    void AddItem(const MString& text, const MString& separator, int64_t tag);
    // The last part is the entry's text, the parts before it its group path.
    // Nothing for an empty list. The list is consumed.
    void AddItemPath(MStringList& parts, int64_t tag);
    // Selects the first entry with the tag and its group, without events;
    // throws "Unknown item to set." when no entry has it.
    void SelectItemByTag(int64_t tag);
    // The tag of the entry selected in the visible list; -1 until an entry
    // was chosen (by SelectItemByTag or by the user in a list: the lists
    // always mark a row, and the tree marks its first group when shown).
    int64_t GetSelectedTag();
    bool HasChosenEntry() const { return fChosen; }

    void UpdatePlacement() override;
    // Shows the entries of the tree's selected group in both lists.
    void Actualise() override;

    // The list the user sees: the single list without groups, else the
    // list beside the tree.
    MStringListBox* GetVisibleList() const;
    MTreeControl* GetTree() const { return fTree; }
    MSplitter* GetSplitter() const { return fSplitter; }
    MStringListBox* GetList() const { return fList; }
    MStringListBox* GetSingleList() const { return fSingleList; }
    int32_t GetGroupCount() const { return fGroupCount; }
    int32_t GetEntryCount() const { return fEntries.GetCount(); }
    // The group node of a "#"-joined group key, or null.
    MTreeControlItem* FindGroup(const MString& key) const;
    // The texts of the entries the lists show now, in order.
    MString GetShownText(int32_t index) const;
    int32_t GetShownCount() const { return fShown.GetCount(); }

protected:
    struct Entry {
        MTreeControlItem* group = nullptr;
        MString text;
        int64_t tag = 0;
    };

    void OnGroupSelected(MOnNotifyParams* params);
    void OnEntrySelected(MOnNotifyParams* params);
    void OnEntryClicked(MOnClickParams* params);
    static int32_t BucketOf(const MString& key);

    MSplitter* fSplitter = nullptr;
    MTreeControl* fTree = nullptr;
    MStringListBox* fList = nullptr;
    MStringListBox* fSingleList = nullptr;
    // Entry indices of the shown items, in list order (both lists show the
    // same items).
    MArray<int32_t> fShown;
    MArray<Entry> fEntries;
    MStringPointerPairs fGroups[kGroupBuckets];
    int32_t fGroupCount = 0;
    bool fChosen = false;
    MTreeControlItem* fShownGroup = nullptr;
    MString fLastKey;
    MTreeControlItem* fLastGroup = nullptr;
};

// The control as a modal window with OK and Cancel; a double-click on a
// valid entry accepts it.
class MStringListBoxWithTreeWindow : public MStringListBoxWithTree {
public:
    MStringListBoxWithTreeWindow(const MString& id, const MString& title, const MString& rootCaption);
    ~MStringListBoxWithTreeWindow() override;

    const MOkCancelButtons& GetButtons() const { return fButtons; }

private:
    void OnItemDoubleClick(MOnClickParams* params);

    MOkCancelButtons fButtons;
};
