#pragma once
// The graph that shows and edits one envelope (dsp/MEnvelope.h) inside a
// graph editor: points joined by curves of selectable types, each with a
// curvature handle and a smoothing zone. The envelope may belong to another
// object; the graph then takes that object's lock (the data lock) around
// every access. Mouse editing lives in MEnvelopeGraphEditing.cpp, painting
// in MEnvelopeGraphPainting.cpp.

#include <cstdint>
#include <functional>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "core/MSynchronizer.h"
#include "dsp/MEnvelope.h"
#include "dsp/MEnvelopeComputer.h"
#include "gui/graphs/MAxisRenderer.h"
#include "gui/graphs/MGraph.h"

class MBitmap;
class MControl;
class MDrawer;
class MXMLItem;

// The envelope graph's view: its value range, zoomed to the fractions
// given (0..1 of the range per axis), over the client rectangle with y
// growing upwards. An empty range maps to the rectangle's left or bottom
// edge and back to its minimum, never to NaN.
struct MEnvelopeGraphTransform {
    // An axis's shaping function on a 0..1 position.
    using Curve = double (*)(double position);

    double minX = 0, maxX = 1, minY = 0, maxY = 1;
    MGraphAxisMapping x, y;
    double reciprocalX = 1, reciprocalY = 1; // 1 / (max - min); 0 for an empty range

    void Compute(double rangeMinX, double rangeMaxX, double rangeMinY, double rangeMaxY, double zoomX0, double zoomX1,
                 double zoomY0, double zoomY1, const MRectT<int>& rect);
    // Pixels to values; with a curve the value is shaped over the range.
    double ScreenToValueX(double pixel, Curve curve = nullptr) const;
    double ScreenToValueY(double pixel, Curve curve = nullptr) const;
    // The pixel of the value that the x curve makes of the pixel's value.
    double ScreenXThroughCurve(double pixel, Curve curve) const;
    // Within the range, with a margin of 1e-20 on every side.
    bool IsPointInRange(double valueX, double valueY) const;
};

class MEnvelopeGraph : public MGraph {
public:
    // Control point flags as the graph reads them.
    enum : uint32_t {
        kPointXFixed = PointFlagLocked,
        kPointYFixed = PointFlagPinned,
        kPointFixed = PointFlagLocked | PointFlagPinned,
        kPointLockSides = PointFlagLockSides,
        kPointProportional = PointFlagProportional,
        kPointSelected = PointFlagSelected,
        kPointLocked = PointFlagFrozen,
    };
    // Graph flags of this class (bits of the MGraph flag set).
    enum : uint32_t {
        kDragging = 32,
        kFill = 64,
        kConstructedFlag = 128,
        kChangesPending = 256,
        kGraphFlag512 = 512,
        kGraphFlag1024 = 1024,
        kImmediateNotification = 2048,
        kOwnsEnvelope = 4096,
    };
    // The running mouse operation.
    enum DragState : int32_t {
        kDragBand = 0,
        kDragPoint = 1,
        kDragSelection = 2,
        kDragHandle = 3,
        kDragSegment = 4,
        kDragSmoothingLeft = 5,
        kDragSmoothingRight = 6,
    };
    using PointTextFunction = MString (*)(MEnvelopeGraph* graph, const MEnvelopePoint& point);

    MEnvelopeGraph();
    ~MEnvelopeGraph() override;

    // MGraph
    void GetRanges(double& minimumX, double& maximumX, double& minimumY, double& maximumY) override;
    void Paint(MGraphEditor* editor, MDrawer* drawer) override;
    int32_t OnMouse(MGraphEditor* editor, MGUIMessage& message) override;
    int32_t GetCursor(MGraphEditor* editor, MVector2DT<int> point) override;
    void GetDocumentationInfo(MXMLItem& info) override;
    // The menu the selected points (all when none is) would get, written out
    // as a sub-window.
    void GenerateDoc(MGraphEditor* editor, MDocumentationContext* context) override;
    void OnViewChanged(MGraphEditor* editor) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    virtual MEnvelope* GetEnvelope() { return fEnvelope; }
    virtual MSynchronizer* GetLock() { return fDataLock; }
    // Fires the change event, then the second change event.
    virtual void NotifyChanged();

    // Replaces the envelope by a new default one of the graph's own.
    void CreateOwnEnvelope();
    // The graph edits the envelope from now on (deleting it at the end when
    // owned); any running drag ends.
    void SetEnvelope(MEnvelope* envelope, bool owned);
    void SetLock(MSynchronizer* lock) { fDataLock = lock; }
    // Fires both change events with immediate notification, else records
    // whether changes are pending.
    void MarkChanged(bool changed);

    // The preset store of one envelope: the range in lower-case keys, then
    // the envelope; loading keeps the current range.
    bool SavePreset(MXMLItem& element);
    bool LoadPreset(MXMLItem& element);
    // The preset list's 48 x 48 (scaled) picture of a stored preset; the
    // caller takes the bitmap.
    MBitmap* RenderPresetPreview(MXMLItem& element, MControl* control);

    // --- Editing (MEnvelopeGraphEditing.cpp); pixels in window coordinates ---

    void AddPoint(MGraphEditor* editor, int32_t mx, int32_t my, int32_t direction);
    bool DeletePointAt(MGraphEditor* editor, int32_t mx, int32_t my);
    void ErasePointsInRange(MGraphEditor* editor, int32_t mx, int32_t previousX);
    void DrawAt(MGraphEditor* editor, int32_t mx, int32_t my, int32_t previousX);
    // The selected points, or all points when none is selected (indices).
    void GetTargetPoints(MArray<int32_t>& indices);
    // Editor pixels (control coordinates) to values, snapped to the grid when asked.
    double PixelToValueX(MGraphEditor* editor, double pixel, bool snap);
    double PixelToValueY(MGraphEditor* editor, double pixel, bool snap);
    // The context menu for the target points (indices): the envelope menu at
    // the pointer, whose insert or clear result is carried out afterwards.
    virtual void ShowContextMenu(MGraphEditor* editor, const MGUIMessage& message, const MArray<int32_t>& points,
                                 bool offerInsert);
    // The menu's own commands: insert a point at the mouse (control
    // coordinates) or remove the target points that are not fixed.
    enum : int32_t { kMenuInsertPoint = 10, kMenuClearPoints = 12 };
    void ExecuteMenuCommand(MGraphEditor* editor, int32_t command, MVector2DT<int> mouse,
                            const MArray<int32_t>& points);

    // --- Plain settings -----------------------------------------------------------

    int32_t GetMinimumPointCount() const { return fMinimumPointCount; }
    void SetMinimumPointCount(int32_t count) { fMinimumPointCount = count; }
    int32_t GetMaximumPointCount() const { return fMaximumPointCount; }
    void SetMaximumPointCount(int32_t count) { fMaximumPointCount = count; }
    void SetPointTextFunction(PointTextFunction function) { fPointTextFunction = function; }
    // The bytes of text the document that keeps the envelope may still
    // grow by (negative: none), asked once an edit (a stroke of drawing, a
    // double click, the menu's insert) would first add a point, and the
    // message that tells the user, when the edit ends, that it was refused
    // for want of it: an edit that would take more is undone whole, the
    // envelope as it was before it. Without one the envelope grows without
    // limit.
    using DocumentRoom = std::function<int64_t()>;
    void SetDocumentRoom(DocumentRoom room, const MString& refusal);
    double GetFillBase() const { return fFillBase; }
    void SetFillBase(double base) { fFillBase = base; }
    int32_t GetDragState() const { return fDragState; }
    int32_t GetDragIndex() const { return fDragIndex; }
    const MGraphAxisMapping& GetMappingX() const { return fTransform.x; }
    const MGraphAxisMapping& GetMappingY() const { return fTransform.y; }
    MLock& GetOwnLock() { return fOwnLock; }

    // The step sequence the menu builds the envelope from; never used while
    // the count is negative.
    struct StepSequence {
        int32_t count = -1;
        float levels[32] = {};
        double defaultLevel = 0;
    };
    StepSequence& GetStepSequence() { return fStepSequence; }

    MOnNotifyEvent OnChange;
    MOnNotifyEvent OnChangeSecond;

private:
    struct Hit {
        int32_t index = -1;
        bool left = false;
    };
    // Hit tests in editor pixels (control coordinates).
    int32_t HitPoint(const MEnvelope& envelope, int32_t mx, int32_t my) const;
    int32_t HitHandle(const MEnvelope& envelope, int32_t mx, int32_t my);
    Hit HitSmoothing(const MEnvelope& envelope, int32_t mx, int32_t my) const;
    int32_t HitLine(const MEnvelope& envelope, int32_t mx, int32_t my);
    MVector2DT<double> HandlePosition(const MEnvelope& envelope, int32_t segment);
    MString PointHintText(MGraphEditor* editor, const MEnvelopePoint& point);
    void MoveDraggedPoints(MGraphEditor* editor, const MGUIMessage& message, int32_t mx, int32_t my);
    void DragHandle(MEnvelope& envelope, int32_t mx, int32_t my);
    void DeselectAll(MEnvelope& envelope);
    void FireBoth();
    int32_t OnLeftDown(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local);
    int32_t OnMove(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local);
    int32_t OnLeftUp(MGraphEditor* editor, MGUIMessage& message);
    int32_t OnRightUp(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local);
    int32_t OnDoubleClick(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local);
    int32_t OnWheel(MGraphEditor* editor, MGUIMessage& message, MVector2DT<int> local);
    int32_t OnKeyUp(MGraphEditor* editor, MGUIMessage& message);
    // A new edit: the room is asked again at its first point.
    void BeginEdit() { fEditRoom = EditRoom(); }
    // Without the data lock: whether one more point keeps the document
    // within its room. A refusal undoes the edit and holds for its rest.
    bool HasRoomForPoint(MGraphEditor* editor);
    // At the end of an edit: the message of a refusal, once.
    void TellRefusal(MGraphEditor* editor);
    void PaintControls(MGraphEditor* editor, MDrawer* drawer, const MEnvelope& copy, MColor line);
    void PaintDragHint(MGraphEditor* editor, MDrawer* drawer, const MEnvelope& copy);

    MEnvelope* fEnvelope = nullptr;
    MEnvelopeGraphTransform fTransform;
    int32_t fDragState = kDragBand;
    int32_t fDragIndex = -1;
    MEnvelopePoint* fSegmentPoints[2] = {nullptr, nullptr};
    MVector2DT<int> fLastMouse;
    double fBandX1 = 0, fBandY1 = 0, fBandX2 = 0, fBandY2 = 0;
    int32_t fMinimumPointCount = 0;
    int32_t fMaximumPointCount = 2147483647;
    PointTextFunction fPointTextFunction = nullptr;
    MSynchronizer* fDataLock = nullptr;
    MEnvelopeComputer fComputer;
    MEnvelope fPaintCopy;              // the envelope as the last paint copied it
    MArray<MEnvelopePoint> fPaintSnapshot; // its points in one run, for the comparison
    bool fComputerMatchesCopy = false; // fComputer was built from fPaintCopy as it is
    double fFillBase = 0.0;
    MLock fOwnLock;
    MAxisRendererIntegers fUnitsX;
    MAxisRendererIntegers fUnitsY;
    MPointListF fFillBuffer;
    MArray<double> fColumnValues;
    StepSequence fStepSequence;
    // What the current edit may add: the room asked at its first point plus
    // the envelope's own text then (the envelope's text may grow to it),
    // and the envelope then, which a refusal puts back.
    struct EditRoom {
        bool measured = false;
        int64_t budget = 0;
        bool refused = false;
        bool told = false;
        MEnvelope before;
    };
    DocumentRoom fDocumentRoom;
    MString fRoomRefusal;
    EditRoom fEditRoom;
};

// The envelope as a polyline filling a drawer, one value per column inside
// a one-pixel border, in the style's colour 1.
void DrawEnvelopeCurve(const MEnvelope& envelope, MDrawer& drawer, MColorOp op);
