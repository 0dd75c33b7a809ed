#pragma once
// A row of tabs, one selected, each showing a content and optionally owning
// a page that is visible only while its tab is selected. In fit-all mode the
// tabs share the whole width; otherwise the row scrolls. The selection can
// live in the tab set or in an int of its owner.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MList.h"
#include "core/MTagSet.h"
#include "gui/MControl.h"
#include "values/MContent.h"

class MButton;
class MContainer;
class MDrawer;
class MLayoutHorizontal;
class MMenu;
class MRepeaterButton;
class MWindow;

class MTabSet : public MControl {
public:
    class Button : public MObject {
    public:
        Button(const MContent& tabContent, MControl* tabPage) : page(tabPage), content(tabContent) {}
        ~Button() override;
        MControl* page;     // not owned; may be null
        MContent content;
        int32_t contentWidth = 0;
        bool* enableReference = nullptr; // not owned
        MWindow* popupWindow = nullptr;  // owned while open
        MContainer* popupContainer = nullptr;
        // Records that owners hang on the tab under a 32-bit tag, as on a
        // control (the parameter panel's declaration index); false when all
        // four slots hold other tags. Owned objects go with the tab.
        MObject* GetAttachment(uint32_t tag) const { return attachments.GetAttached(tag); }
        bool SetAttachment(uint32_t tag, MObject* object, bool owned) { return attachments.Attach(tag, object, owned); }
        void RemoveAttachment(uint32_t tag) { attachments.Detach(tag); }
        bool SetAttachmentValue(uint32_t tag, int64_t value) { return attachments.AttachValue(tag, value); }
        int64_t GetAttachmentValue(uint32_t tag, int64_t missing) const
        {
            return attachments.GetAttachedValue(tag, missing);
        }
        MTagSet<4> attachments;
        MContainer* container = nullptr; // the tab's extra controls (a child of the tab set), or null
        MLayoutHorizontal* containerLayout = nullptr;
        MButton* enableButton = nullptr; // the "Enable" switch inside the container, or null
    };

    // Where SetSelected takes its index from: the value itself, or an int of
    // the owner to bind to (target); assign stores the value into the bound int.
    struct Selection {
        int32_t value = 0;
        int32_t* target = nullptr; // null: the value itself
        bool assign = false;
    };

    MTabSet(MControl* parent, const MString& id, bool fitAllButtons);
    ~MTabSet() override;

    void SetFitAllButtons(bool on);
    bool IsFitAllButtons() const { return fFlags.Has(kFitAllBit); }
    void SetEqualWidths(bool on) { fFlags.Set(kEqualWidthsBit, on); }
    void SetPopupsAllowed(bool on) { fFlags.Set(kPopupsAllowedBit, on); }
    Button* AddButton(const MContent& content, MControl* page);
    void EnsureTabContainer(Button* tab);
    // Puts a control at the right end of the tab, after a 6-pixel spacer
    // when separate and the tab holds controls already.
    void AddTabControl(Button* tab, MControl* control, bool separate);
    MButton* AddTabButton(Button* tab, const MString& id, const MContent& content, bool separate);
    int32_t GetTabCount() const { return fTabs.GetCount(); }
    Button* GetTab(int32_t index) const { return fTabs[index]; }

    void SetSelected(const Selection& selection, bool notify);
    // Selects a tab (assigning the index to the bound int).
    void Select(int32_t index, bool notify) { SetSelected({index, nullptr, true}, notify); }
    // Binds the selection to an int of the owner, clamping what it holds.
    void BindSelection(int32_t* target, bool notify) { SetSelected({0, target, false}, notify); }
    int32_t GetSelected() const { return *fSelectionTarget; }
    int32_t GetHotTab() const { return fHotTab; }
    int32_t GetScrollOffset() const { return fScrollOffset; }

    MRectT<int> GetTabArea();
    MRectT<int> GetTabRect(int32_t index);
    MRectT<int> GetTabContentRect(const MRectT<int>& rect);
    int32_t TabAt(int32_t x, int32_t y);
    void ScrollToTab(int32_t index);
    void UpdateTabControls();
    // The tab's page torn off into a window of its own (when the owner allows
    // popups and the tab has a page), and put back.
    void ShowTabPopup(int32_t index);
    void CloseTabPopup(int32_t index);
    MRepeaterButton* GetLeftArrow() const { return fLeftArrow; }
    MRepeaterButton* GetRightArrow() const { return fRightArrow; }
    MMenu* GetTabMenu() const { return fTabMenu; }

    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return IsFitAllButtons() ? 0 : 3; }
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    void Actualise() override;
    bool HasOwnHelp() override { return true; }
    void GenerateDoc(MXMLItem* item) override;
    int32_t ProcessMessage(MControl* child, MGUIMessage& message) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    virtual void PaintTabContent(MDrawer& drawer, int32_t index, const MRectT<int>& rect, uint8_t paintState);
    // A menu listing every tab; choosing an entry selects its tab.
    virtual void ShowTabMenu();

    // Posted with the tab's index when a tab's "Enable" switch is clicked.
    MEvent<MOnItemParams<int>, MHandlerNoAdditionals> OnEnable;

private:
    static constexpr int32_t kFitAllBit = static_cast<int32_t>(MControlFlag::FirstFree);
    static constexpr int32_t kEqualWidthsBit = kFitAllBit + 1;
    static constexpr int32_t kPopupsAllowedBit = kFitAllBit + 2;

    // The three metrics of the style: left size, right size, overlap.
    void GetTabMetrics(int32_t& left, int32_t& right, int32_t& overlap);
    int32_t ContainerWidth(const Button* tab) const;
    void SelectNeighbour(int32_t step);
    void UpdateHover(MVector2DT<int> point);
    void OnLeftArrow(MOnClickParams*);
    void OnRightArrow(MOnClickParams*);
    void OnEnableClicked(MOnClickParams* params);
    void OnTabMenuClosed(MOnNotifyParams*);
    void OnTabPopupClosed(MOnNotifyParams* params);

    MList<Button> fTabs;
    int32_t fOwnSelection = 0;
    int32_t* fSelectionTarget = &fOwnSelection;
    int32_t fHotTab = -1;
    int32_t fScrollOffset = 0;
    int32_t fActualiseDepth = 0;
    MRepeaterButton* fLeftArrow = nullptr;
    MRepeaterButton* fRightArrow = nullptr;
    MMenu* fTabMenu = nullptr;
};
