#pragma once
// The base of every window and control. A window is a control without a
// parent that has been turned into a window; everything inside it is a tree
// of controls that the window's one read/write lock guards: every operation
// takes it (write mode to change, read mode to ask), nested holds by the
// holding thread being granted in any mode. A tree whose root never became
// a window has no lock and runs unlocked.

#include <atomic>
#include <cstdint>

#include "core/MEvent.h"
#include "core/MGeometry.h"
#include "core/MList.h"
#include "core/MString.h"
#include "core/MTagSet.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControlFlags.h"
#include "gui/MGUIMessage.h"
#include "gui/MKeyboardShortcut.h"
#include "values/MContent.h"

class MBitmap;
class MCaptionButton;
class MCursor;
class MString;
template <class T>
class MArray;
class MERWLock;
class MLayout;
class MRenderer;
class MStyle;
class MWindowSystem;
class MModule;
class MXMLItem;

struct MOnClickParams : MEventParams {
    MOnClickParams() = default;
    MOnClickParams(MEventProcessor* deliveredBy, void* from, MVector2DT<int> where) : sender(from), point(where)
    {
        processor = deliveredBy;
    }
    void* sender = nullptr;
    MVector2DT<int> point;
};

using MOnClickEvent = MEvent<MOnClickParams, MHandlerNoAdditionals>;

// The dirty-region bookkeeping of one control; all of it guarded by the
// process-wide invalidation lock (MGetInvalidationLock).
struct MPaintingInfo {
    MRectT<int> pendingRect{0, 0, -1, -1}; // collected since the last paint, control coordinates
    MRectT<int> paintRect{0, 0, -1, -1};   // to repaint in the current pass
    bool hasPending = false;
    bool hasPaint = false;
    // Windows only: everything invalidated since the last flush, window
    // coordinates, right and bottom one past the last pixel.
    MRectT<int> windowDirtyRect{0, 0, -1, -1};
    bool hasWindowDirty = false;
};

// The lock of every control's painting information (recursive per thread).
// A window lock may be held when it is taken, never the other way round.
class MLock;
MLock& MGetInvalidationLock() noexcept;

// The index of a pointer in a list, or -1.
template <class List, class T>
int32_t IndexOfPointer(const List& list, const T* item)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

class MDocumentationContext;

class MControl : public MEventTarget, public MDrawerControl {
public:
    static constexpr int32_t kNoLimit = 0x7fffffff;

    // Appended to the parent's children; without a parent the control is its
    // own window (without a lock). An empty id becomes the decimal text of a
    // process-wide counter.
    MControl(MControl* parent, const MString& id);
    ~MControl() override;
    MControl(const MControl&) = delete;
    MControl& operator=(const MControl&) = delete;

    // --- Virtual operations ------------------------------------------------

    virtual void ReleaseStyleResources();
    virtual void BeforeComputeSize() {}
    virtual void GetMinimalContentSize(int32_t& width, int32_t& height);
    virtual void GetCurrentContentSize(int32_t& width, int32_t& height);
    // Bit 1: the width may grow past the minimal size; bit 2: the height.
    virtual int32_t GetResizeMode();
    virtual void ComputeCurrentSize();
    // Axis 0: the height for a width; 1: the width for a height. The base
    // throws Service "compute plastic control size" is not implemented.
    virtual int32_t ComputePlasticControlSize(int32_t axis, int32_t length);
    virtual void AdjustClientAreas(MRectT<int>& inner, MRectT<int>& client);
    virtual void UpdatePlacement();
    // After UpdatePlacementRecursive placed the control and every shown
    // control under it.
    virtual void PlacementDone() {}
    virtual void OnWindowSizeChanged(MVector2DT<int>) {}
    virtual void Actualise();
    virtual bool HasOwnHelp() { return false; }
    virtual void ResetState();
    virtual void ExecuteOnChange();
    virtual void PostOnChange();
    virtual void OnCollapsedChanged() {}
    virtual void PostOnClose();
    virtual void Resize(MVector2DT<int> size);
    virtual void BeginResize(MVector2DT<int> point, uint8_t edges);
    virtual void BeginMove(MVector2DT<int> point);
    virtual uint8_t GetResizeEdges(MVector2DT<int> point);
    virtual void SetToDefault() {}
    // The control's element of the window's state file; true when something
    // was written.
    virtual bool SaveState(MXMLItem& item);
    virtual void LoadState(MXMLItem& item);
    // Reads the common attributes of the control's element, then makes its
    // sub-elements its children; subclasses read their own attributes too.
    virtual void LoadFromXml(const MXMLItem& element);

    // --- The XML GUI dialect (gui/MControlXmlLoader.h) -----------------------

    class MXmlLoader;
    // Makes each registered sub-element of the element, in document order,
    // under the control; unregistered names are left to the control.
    static void LoadChildrenFromXml(MControl* control, const MXMLItem& element, bool addToLayout);
    void SetId(const MString& id);

    // MDrawerControl
    int32_t GetFontIndex() const override { return fFont; }
    bool HasTextShadow() const override { return false; }

    // --- The tree ------------------------------------------------------------

    bool IsWindow() const { return fFlags.Has(MControlFlag::IsWindow); }
    MControl* GetParent() const { return fParent; }
    MControl* GetWindow() const { return fWindow; }
    int32_t GetChildCount() const { return fChildren.GetCount(); }
    MControl* GetChild(int32_t index) const { return fChildren[index]; }
    const MString& GetId() const;
    // The ids from the root down, each cut to maximalLength characters, empty
    // ones skipped, joined with "_".
    MString GetIdPath(int32_t maximalLength);
    // Deletes the children from the first index on (children with the kept
    // flag stay when the index is above 0); true when the focus was inside.
    bool DeleteChildren(int32_t firstIndex);
    void ReparentChildren(MControl* target, bool keep);
    void SetClientControl(MControl* child);
    MControl* GetClientControl() const { return fClientControl; }
    void BuildTabRing();
    MControl* GetNextInTabRing() const { return fNextInTabRing; }
    MControl* GetPreviousInTabRing() const { return fPreviousInTabRing; }
    void AddCaptionButton(MCaptionButton* button);
    void InsertCaptionButton(int32_t index, MCaptionButton* button);
    void ClearCaptionButtons();
    int32_t GetCaptionButtonCount() const { return fCaptionButtons.GetCount(); }
    MCaptionButton* GetCaptionButton(int32_t index) const { return fCaptionButtons[index]; }
    // The window's focused control; the focus rules themselves come with
    // message routing.
    MControl* GetFocusedControl() const { return fFocusedControl; }
    void SetFocusedControl(MControl* control) { fFocusedControl = control; }
    bool HasFocus();
    bool HasCapture();
    void ReleaseCapture();
    // Points this control's capture at the child (and its hover, when it differs).
    void SetCaptureChild(MControl* child);

    // Turns a root control into a window: its lock, the window manager's
    // list and the platform window.
    void InitAsWindow(MControl* owner, const MString& caption, int32_t kind, MVector2DT<int> position,
                      MVector2DT<int> size, bool embedded);
    MERWLock* GetLock() const;
    // The plug-in editor's variant: a window of the control's own caption,
    // position and size (at least 16 by 16), without owner; nothing when
    // its platform window exists.
    void CreateEditorWindow(int32_t kind, bool embedded);

    // --- Flags, attachments and properties ------------------------------------

    bool HasFlag(MControlFlag flag) const { return fFlags.Has(flag); }
    void SetFlag(MControlFlag flag, bool on = true) { fFlags.Set(flag, on); }
    bool IsVisible() const { return fFlags.Has(MControlFlag::Visible); }
    void SetVisible(bool visible);
    bool IsEnabled() const { return fFlags.Has(MControlFlag::Enabled); }
    void SetEnabled(bool enabled);
    // Collapsed, or closed while collapse-when-closed is set.
    bool IsCollapsed() const;
    void SetCollapsed(bool collapsed);
    void SetCollapseLink(MControl* next) { fCollapseLink = next; }
    void SetCompanion(MControl* companion) { fCompanion = companion; }
    MControl* GetCompanion() const { return fCompanion; }

    // The attachment under a tag, or null; set replaces an entry with the
    // same tag. False when all sixteen entries are taken.
    MObject* GetAttachment(uint32_t tag) const;
    bool SetAttachment(uint32_t tag, MObject* object, bool owned);
    void RemoveAttachment(uint32_t tag);
    // Plain values under a tag (the on-screen keyboard's key codes); false
    // when all sixteen entries are taken; missing when none is there.
    bool SetAttachmentValue(uint32_t tag, int64_t value);
    int64_t GetAttachmentValue(uint32_t tag, int64_t missing) const;

    void SetCaption(const MString& text, int32_t captionType);
    const MString& GetCaption() const { return fCaption; }
    void SetCaptionContent(const MContent& content);
    MContent GetCaptionContent();
    int32_t GetCaptionType() const { return fCaptionType; }
    void SetCaptionType(int32_t type);
    void SetHelpFlags(uint8_t flags);
    uint8_t GetHelpFlags() const { return fHelpFlags; }
    void SetHelp(const MString& help);
    const MString& GetHelp() const { return fHelp; }
    void SetControlType(int32_t type);
    int32_t GetControlType() const { return fControlType; }
    void SetFont(int32_t font)
    {
        fFont = font;
        NoteSizeMayChange();
    }
    int32_t GetFontId() const { return fFont; }
    void MakeDefault();
    MFont* GetFont();
    MColor GetColor(int32_t colorId);
    void ApplyStyleDefaults();
    // The window's style, else the window manager's default style.
    MStyle* GetStyle() const;
    void SetStyle(MStyle* style);
    void InheritStyle(MControl* other);
    void Refresh();
    MWindowSystem* GetWindowSystem() const;

    // --- Painting (GUI thread; other threads use an MControlInvalidator) -------

    // The state a style paints in: 1 enabled, 2 focused, 4 hovered with
    // highlighting wanted, 8 pressed with press display on.
    uint8_t GetPaintState() const override;
    // The background: the window's background bitmap, else the style's;
    // false suppresses Paint.
    virtual bool PaintBackground(MDrawer* drawer);
    virtual void Paint(MDrawer*) {}
    bool PaintWithBackground(MDrawer* drawer);

    // Marks the visible rectangle dirty.
    void Invalidate();
    // Marks a rectangle (control coordinates) dirty; reads geometry without
    // the window lock.
    void InvalidateRect(const MRectT<int>& rect);
    bool MarkDirty(const MRectT<int>& rect);
    void MarkAllDirty();
    // Merges into the pending rectangle; false when it held the rectangle already.
    bool AddPendingRect(const MRectT<int>& rect);
    // On a window: hands the dirty region to the window system.
    void FlushDirtyRegion();
    // On a window: one paint pass; never lets an exception out.
    void PerformPaintDispatch();
    void PrepareDirtyRegions(const MRectT<int>* inherited);
    void PaintTree();
    void PaintNow();
    // It and all its ancestors visible, with a positive shown size.
    bool IsShown() const;
    // A copy of the painting information, read under the invalidation lock.
    MPaintingInfo GetPaintingInfo() const;
    // The window's renderer (owned by the window), or null.
    MRenderer* GetRenderer() const;
    // Installs a renderer on the window, freeing the old one.
    void SetRenderer(MRenderer* renderer);
    bool IsFullRepaint() const;
    void SetFullRepaint(bool on);
    // Styles: the colour that replaces every standard colour of the control;
    // alpha 0 (the default) is none.
    virtual MColor GetColorOverride() const { return MColor(); }

    // --- Geometry --------------------------------------------------------------

    MVector2DT<int> GetPosition() const { return fPosition; }
    void SetPosition(MVector2DT<int> position) { fPosition = position; }
    // Records a size without placing anything (layouts measuring).
    void StoreSize(MVector2DT<int> size) { fSize = size; }
    MVector2DT<int> GetSize() const { NoteSizesRead(); return fSize; }
    // The collapsed size while collapsed (per axis, where not 0), else the size.
    MVector2DT<int> GetCurrentSize() const;
    MVector2DT<int> GetMinimalSize() const { NoteSizesRead(); return fMinimalSize; }
    void SetMinimalSize(MVector2DT<int> size) { fMinimalSize = size; }
    MVector2DT<int> GetMaximalSize() const { return fMaximalSize; }
    void SetMaximalSize(MVector2DT<int> size)
    {
        fMaximalSize = size;
        NoteSizeMayChange();
    }
    MVector2DT<int> GetMinimalClientSize() const { return fMinimalClientSize; }
    void SetMinimalClientSize(MVector2DT<int> size)
    {
        fMinimalClientSize = size;
        NoteSizeMayChange();
    }
    MVector2DT<int> GetCollapsedSize() const { NoteSizesRead(); return fCollapsedSize; }
    void SetCollapsedSize(MVector2DT<int> size) { fCollapsedSize = size; }
    MVector2DT<int> GetScrollOffset() const { return fScrollOffset; }
    void SetScrollOffset(MVector2DT<int> offset) { fScrollOffset = offset; }
    MVector2DT<int> GetOrigin() const { return fOrigin; }
    const MRectT<int>& GetInnerRect() const { return fInnerRect; }
    const MRectT<int>& GetClientRect() const { return fClientRect; }
    const MRectT<int>& GetFullClientRect() const { return fFullClientRect; }
    const MRectT<int>& GetVisibleRect() const { return fVisibleRect; }
    float GetAspectRatio() const { return fAspectRatio; }
    void SetAspectRatio(float ratio) { fAspectRatio = ratio; }
    MVector2DT<int> GetLayoutRatio() const { NoteSizesRead(); return fLayoutRatio; }
    void SetLayoutRatio(MVector2DT<int> ratio)
    {
        fLayoutRatio = ratio;
        NoteSizeMayChange();
    }
    MVector2DT<int> GetLayoutBorder() const { return fLayoutBorder; }
    void SetLayoutBorder(MVector2DT<int> border)
    {
        fLayoutBorder = border;
        NoteSizeMayChange();
    }
    uint8_t GetLayoutPlacement() const { return fLayoutPlacement; }
    void SetLayoutPlacement(uint8_t placement)
    {
        fLayoutPlacement = placement;
        NoteSizeMayChange();
    }
    // The layout's own per-control number: the side and client layouts'
    // extra gap, or the grid's column and row spans.
    int32_t GetLayoutData() const { return fLayoutData; }
    void SetLayoutData(int32_t data)
    {
        fLayoutData = data;
        NoteSizeMayChange();
    }
    int32_t GetColumnSpan() const { return static_cast<int16_t>(fLayoutData & 0xFFFF); }
    int32_t GetRowSpan() const { return static_cast<int16_t>((fLayoutData >> 16) & 0xFFFF); }
    void SetSpans(int32_t columns, int32_t rows);
    MLayout* GetOwningLayout() const { return fOwningLayout; }
    void SetOwningLayout(MLayout* layout) { fOwningLayout = layout; }
    int32_t GetLayoutCount() const { return fLayouts.GetCount(); }
    MLayout* GetLayout(int32_t index) const { return fLayouts[index]; }
    // A new layout's constructor appends it; the control owns it.
    void AppendLayout(MLayout* layout);
    void DeleteLayouts();
    uint8_t GetResizeBorder() const { return fResizeBorder; }
    void SetResizeBorder(uint8_t border) { fResizeBorder = border; }
    void SetBackgroundBitmap(MBitmap* bitmap) { fBackgroundBitmap = bitmap; }
    uint8_t GetResizeEdgesDragged() const { return fResizeEdges; }
    MVector2DT<int> GetDragPoint() const { return fDragPoint; }
    MVector2DT<int> GetDragSize() const { return fDragSize; }

    void ComputeMinimalSizes();
    // Its content changed in a way that may change its minimal sizes (or
    // its parent's): the next relayout measures it and its parent again.
    void NoteSizeMayChange();
    // A change no single control records (metrics, fonts, scale): every
    // window's next relayout measures everything.
    static void NoteAllSizesMayChange();
    // How many threads are measuring controls: while none is, a size read
    // needs no note.
    static std::atomic<int32_t> sSizesMeasuring;
    int32_t GetPlasticSize(int32_t axis, int32_t outerLength);
    void ComputePlasticAdaptSize(int32_t& width, int32_t& height);
    void RecomputeSize();
    void ApplyStyleSizes();
    void SetSize(MVector2DT<int> size);
    void SetBounds(const MRectT<int>& rect);
    MRectT<int> GetBoundsInParent() const;
    int32_t GetPositionInParentX() const;
    int32_t GetPositionInParentY() const;
    void UpdatePlacementRecursive();
    MRectT<int> GetClientMargins();
    MRectT<int> GetScreenArea() const;
    void ComputeClientAreas();
    // The same with the write lock held and the style looked up.
    void ComputeClientAreas(MStyle& style);
    // The style is looked up when not given.
    void ComputeClientRects(MStyle* style = nullptr);
    void ComputeOrigin();
    void PlaceInCell(const MRectT<int>& cell);
    int32_t PlaceInAxis(int32_t ratio, int32_t border, int32_t low, int32_t high, bool start, bool end,
                        int32_t& length) const;
    // The first visible child whose bounds hold the point (in this control's
    // coordinates), or null.
    MControl* GetVisibleChildAt(MVector2DT<int> point) const;

    // The window's full layout before it is shown and after property
    // changes: the minimal sizes, placement of the whole tree, centring once
    // and fitting into the screen. (Reading the window's state file belongs
    // with the state files.)
    void PrepareWindowForDisplay();
    // Centred on the work area of the owner's screen (or its own), never
    // left of or above 0.
    void CenterOnScreen();
    void MoveInsideScreen(MVector2DT<int> point);
    void MoveWindowTo(MVector2DT<int> point);
    // Shifts a window into the work area of its screen, clipping what stays
    // larger, and gives the platform window the result.
    void FitToScreen();
    void SyncWithSystemWindow(bool withSize);
    void ComputeDragRect(MVector2DT<int> point);
    bool IsMaximized() const;
    // Dialogs: the layout moves to the front of the list and arranges first.
    void MoveLayoutToFront(MLayout* layout);

    // --- Messages, focus and the mouse (GUI thread) ------------------------------

    // Routes a message through the tree; the first non-zero handler result, or 0.
    int32_t SendMessage(MGUIMessage& message);
    // Converts a mouse position from this control's window to the other's first.
    static int32_t ForwardMessage(MControl* from, MControl* to, MGUIMessage& message);
    void RegisterWindowHook();
    virtual int32_t ProcessMessage(MControl* child, MGUIMessage& message);
    virtual int32_t ProcessWindowMessage(MGUIMessage& message);
    virtual int32_t OnMessage(MGUIMessage& message);
    // Whether the window may close; with confirm close the user is asked.
    virtual bool QueryClose();
    // Opens the help of a control: a control passes it to its window, a
    // window shows the help popup (mode 0 keyboard, 1 the caption's button).
    virtual void ShowHelp(int32_t mode, MControl* about);
    uint8_t GetKeyModifiers();

    void SetFocus();
    bool CanTakeFocus();
    bool IsEnabledInTree() const;
    bool IsOnFocusPath();
    MControl* GetNextFocusable();
    MControl* GetPreviousFocusable();
    void FocusNext();
    void FocusPrevious();

    void CaptureMouse();
    void ReleaseCaptureChain();
    MControl* GetCaptureChild() const { return fCaptureChild; }
    MControl* GetHoverChild() const { return fHoverChild; }
    void SetHoverChild(MControl* child);
    void UpdateHover(MVector2DT<int> point, MControl* child);
    virtual void ResetMouseState();
    virtual void OnMouseEnter();
    virtual void OnMouseLeave();
    // The MStdCursor id for a point in this control; an override may give a
    // cursor object of its own in custom.
    virtual int32_t HitTest(MVector2DT<int> point, MCursor*& custom);
    void SetCursorAt(MVector2DT<int> point);
    void UpdateMouseCursor();
    // Window coordinates.
    MControl* GetDeepestChildAt(MVector2DT<int> windowPoint);
    bool ContainsPoint(MVector2DT<int> windowPoint) const;

    virtual bool OnDragOver(MControl*, MVector2DT<int>) { return false; }
    virtual bool OnDrop(MControl*, MVector2DT<int>) { return false; }
    virtual void OnDragFinished(MControl*, MVector2DT<int>, bool) {}
    void StartDragDrop();
    void FinishDragDrop(MGUIMessage& message);
    // Files dropped on this window from the desktop; true when a control took them.
    bool DropFiles(const MArray<MString>& paths);
    // The base asks the parent; false at the window.
    virtual bool AcceptFiles(const MArray<MString>& paths);
    bool AcceptsDropNow();
    // The deepest shown modal window that blocks input to this window, or
    // null. A window without an owner in a blocking modal run blocks every
    // window but its own.
    MControl* GetBlockingModalWindow();
    // Pointer positions: in the window, and relative to this control.
    MVector2DT<int> GetMousePosition();
    MVector2DT<int> GetMousePositionInControl();
    // The pointer on the screen ((0, 0) without a window system).
    MVector2DT<int> GetScreenMousePosition();
    // This control's top-left corner on the screen: the pointer on the screen
    // less the pointer in the window, plus the control's origin.
    MVector2DT<int> GetScreenPosition();
    MVector2DT<int> SetMousePosition(MVector2DT<int> point);
    // --- Windows, modal runs and window commands (GUI thread) ---------------------

    // The owner argument of the modal operations that keeps the current owner.
    static MControl* KeepOwner() { return reinterpret_cast<MControl*>(~uintptr_t(0)); }
    bool IsRunningModally() const { return fFlags.Has(MControlFlag::Modal); }
    bool IsSystemWindowVisible();
    // The "hidden" message to the control, then to each visible child.
    void NotifyHidden();
    void AttachToHostView(void* hostView, int64_t argument);
    void ProcessWindowEvents();
    // Processes the window's events and the posted events every 10 ms of the
    // main loop's clock until the time has passed (at least once).
    void WaitWhileProcessing(int32_t milliseconds);
    // The minimal sizes now, only recorded: the window's layout is not redone.
    void ComputeSizesNow();
    // With the wait cursor shown: the window's picture.
    bool CaptureWindowImage(MBitmap& bitmap);
    MControl* GetOwnerWindow() const { return fOwnerWindow; }
    int32_t GetOwnedWindowCount() const { return fOwnedWindows.GetCount(); }
    MControl* GetOwnedWindow(int32_t index) const { return fOwnedWindows[index]; }
    // The owner is the owner control's window (null: none). A window missing
    // from its old owner's list still changes owner.
    void SetOwnerWindow(MControl* owner);
    void Show();
    void HideWindow();
    void CloseWindow();
    // Closes the windows this window owns, then ends its modal run with
    // cancel, or hides it. A window embedded in a host is the host's to
    // hide: only the windows it owns close.
    void CloseOwnedWindow();
    // Closes the shown windows this window owns; whether there was one.
    bool CloseWindowsAbove();
    void BringToFront();
    // Blocks in the window system's modal loop until Close; the modal result.
    virtual int32_t ShowModal(MControl* owner);
    virtual void ShowModalNonBlocking(MControl* owner);
    int32_t GetModalResult() const { return fModalResult; }
    // Ends a shown window with a modal result; the first result of a run wins.
    void Close(int32_t result);
    void CloseIfAllowed();
    void FlushMessagesOfThisWindow();
    void ShowPopup();
    void Maximize() { ChangeMaximized(true); }
    void Restore() { ChangeMaximized(false); }
    void ToggleMaximize();
    void Minimize();
    void ToggleCollapsed() { SetCollapsed(!IsCollapsed()); }
    bool TrackWindowDrag(MVector2DT<int> point);
    bool EndWindowDrag(MVector2DT<int> point);

    // --- State files ("Window_<id>.winstate") -------------------------------------

    MString GetStateFilePath();
    // Replaces the file whole or leaves the previous one; a failure goes to
    // the debug report.
    void SaveStateFile();
    // True when nothing was loaded (no file, or a damaged one).
    bool LoadStateFile();

    // --- Help and documentation (gui/MDocumentation.h, gui/MHelpPopup.cpp) -------

    // The help flags' bit of the caption's "Help" button.
    static constexpr uint8_t kShowHelpFlag = 8;
    // Fills the documentation entry ("info", "controlname", "control",
    // "controlitem"); the base sets "info" to the help text.
    virtual void GenerateDoc(MXMLItem* item);
    // Documents what the control opens; documentation mode only.
    virtual void GenerateDocCallback(MDocumentationContext*) {}
    void WriteDocumentation(MDocumentationContext* context);
    // Some control below this one has a help text.
    bool HasHelpInSubControls() const;
    void ShowHelpPopup(int32_t mode, MControl* about);
    static MString CollectSubControlHelp(MControl* control);
    static void DropHelpMarker(MControl* control);
    // The help window (owner's window, empty title: "Help"); true when its
    // "Display in web browser" button closed it. ShowHelpText has no button.
    static bool ShowHelpWindow(const MContent& content, MControl* owner, const MString& title);
    static void ShowHelpText(const MContent& content, MControl* owner, const MString& title);
    // Shows this window, documents it as a sub-window and closes it again.
    void ShowSubWindowForDocumentation(MDocumentationContext* context, const MString& title, int32_t flags);
    // The caption's "Help" button.
    static void OnHelpCaptionButtonClick(MControl* window);
    static void OnHelpCaptionButtonRightClick(MControl* window);

protected:
    MFlagSet<128> fFlags;

private:
    void ResetLinks(bool focusWasInside);
    void PreprocessMessage(MGUIMessage& message);
    void BeginModalRun(MControl* owner, bool nonBlocking);
    void SetWindowFlags(bool embedded);
    void CreatePlatformWindow(int32_t kind, MVector2DT<int> size, bool embedded);
    void RestoreWindowFrame(MXMLItem& item);
    void ChangeMaximized(bool maximize);
    int32_t PostprocessMessage(MGUIMessage& message, int32_t result);
    int32_t DeliverMessage(MGUIMessage& message);
    int32_t FinishMessage(MGUIMessage& message);
    // Posts the matching shortcut of the moment; 1 when one matched.
    int32_t PostShortcut(const MGUIMessage& message, bool preDispatch);
    void RepaintOnPress();
    void ShowCursor(int32_t id, MCursor* custom);
    bool InInnerRect(const MGUIMessage& message) const;
    void PostClick(MOnClickEvent& event, const MGUIMessage& message);
    void ForgetStyleAndRenderer();
    void SetWindowRecursive(MControl* window);
    void ComputeSizeCommon(bool minimal);
    // A size read before the window's pass has computed it decides whether
    // the pass has to run again.
    // While some control is measured, a read outside its subtree makes it
    // one that every relayout measures.
    void NoteSizesRead() const
    {
        if (fFlags.Has(MControlFlag::SizesPending) || sSizesMeasuring.load(std::memory_order_relaxed) != 0)
            NoteSizesReadSlow();
    }
    void NoteSizesReadSlow() const;
    void StoreComputedSize(MVector2DT<int> size);
    void CapSizeToScreen(MVector2DT<int>& size) const;
    MTagSet<16>& AttachmentsForWriting();

    // Small fields sit beside each other so that no padding is spent.
    // Made by the first attachment stored: most controls have none.
    MTagSet<16>* fAttachments = nullptr;
    // An unnamed control's number becomes its id text when the id is first
    // read: most controls made from a description are named at once.
    mutable MString fId = "IDNotDefined";
    mutable std::atomic<int32_t> fPendingIdNumber{-1};
    float fAspectRatio = 1.0f;
    void FormatPendingId() const;
    MStyle* fStyle = nullptr;
    MPointerList<MControl> fChildren;
    MControl* fWindow = nullptr;
    MPointerList<MControl> fMessageHooks;
    MControl* fParent = nullptr;
    MControl* fNextInTabRing = nullptr;
    MControl* fPreviousInTabRing = nullptr;
    MVector2DT<int> fPosition, fSize, fMinimalSize, fMaximalSize{kNoLimit, kNoLimit}, fMinimalClientSize,
        fCollapsedSize, fScrollOffset, fOrigin;
    MRectT<int> fInnerRect{0, 0, -1, -1}, fClientRect{0, 0, -1, -1}, fFullClientRect{0, 0, -1, -1},
        fVisibleRect{0, 0, -1, -1};
    MControl* fCollapseLink = nullptr;
    int32_t fLayoutData = 0;
    MVector2DT<int> fLayoutRatio{100, 100};
    MVector2DT<int> fLayoutBorder;
    // The size and collapsed size when last measured: placing that changes
    // them calls for measuring again.
    MVector2DT<int> fMeasuredSize, fMeasuredCollapsedSize;
    uint32_t fSizesGeneration = 0;
    uint8_t fLayoutPlacement = 1;
    MControl* fClientControl = nullptr;
    MList<MLayout> fLayouts;
    MLayout* fOwningLayout = nullptr;
    MString fCaption;
    MContent* fCaptionContent = nullptr;
    int32_t fCaptionType = 0;
    int32_t fControlType = 4;
    int32_t fFont = 0;
    uint8_t fHelpFlags = 15;
    uint8_t fResizeBorder = 6;
    uint8_t fResizeEdges = 0;
    MList<MCaptionButton> fCaptionButtons;
    MString fHelp;
    MControl* fFocusedControl = nullptr;
    MControl* fFocusPathChild = nullptr;
    MControl* fCompanion = nullptr;
    MControl* fHoverChild = nullptr;
    MControl* fCaptureChild = nullptr;
    MControl* fOwnerWindow = nullptr;
    MPointerList<MControl> fOwnedWindows;
    MBitmap* fBackgroundBitmap = nullptr;
    int32_t fModalResult = 0;
    MVector2DT<int> fDragPoint, fDragSize;
    MERWLock* fLock = nullptr;
    MPaintingInfo fPainting;
    MRenderer* fRenderer = nullptr;

public:
    // --- Events ----------------------------------------------------------------
    // Behind the data that loading and layout walk: an event without
    // handlers is a pointer that those passes never read.

    MOnClickEvent OnClick, OnRightClick, OnMiddleClick, OnPress, OnDoubleClick, OnRightDoubleClick,
        OnMiddleDoubleClick;
    MOnNotifyEvent OnChange, OnRestore, OnClose;
    MOnKeyboardShortcut OnKeyboardShortcut;
};
