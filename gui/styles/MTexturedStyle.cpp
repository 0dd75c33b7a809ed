/*
 * Loads a textured style definition and turns it into the metrics the painting and layout code
 * read. Load picks a style file from the styles folder: the one the settings name, else the one
 * settings.xml gives for the screen size, else the first file listed. When files fail, it falls
 * back to a style carried in the module's resources and tells the user once. ComputeMetrics then
 * reads the definition's XML sections into element tables, raises default and minimal sizes, and
 * fills one type entry per control type. The frame, inversion and geometry queries read those
 * entries, so Load must come before ComputeMetrics.
 */
#include "gui/styles/MTexturedStyle.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringFormatter.h"
#include "core/MStringList.h"
#include "core/MTranslate.h"
#include "gui/MWindowSystem.h"
#include "gui/MControl.h"
#include "gui/MTellWhenShown.h"
#include "gui/MWindows.h"
#include "gui/controls/MTracker.h"
#include "gui/styles/MTexturedStyleKnobs.h"
#include "gui/styles/MTexturedStylePainting.h"
#include "gui/styles/MTexturedStyleTypes.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

using namespace MTexturedStyleTypes;

int32_t ScaleXForDefinition(void* style, int32_t value) { return static_cast<MTexturedStyle*>(style)->ScaleX(value); }
int32_t ScaleYForDefinition(void* style, int32_t value) { return static_cast<MTexturedStyle*>(style)->ScaleY(value); }

// The natural size of an element: its normal state, square for film strips.
MVector2DT<int> TexturedNaturalSize(const MTexturedStyleDefinition::Element& element)
{
    const MTexturedStyleDefinition::StateImage& normal = element.states[MTexturedStyleDefinition::kNormal];
    // With a value set, the height is taken from the width, so a strip 20 wide and 200 high counts
    // as 20 by 20.
    return {normal.shape.width, normal.value ? normal.shape.width : normal.shape.height};
}

// Where the library keeps the styles it carries.
constexpr const char* kShippedStylesPrefix = "MTexturedStyles/";

// The entry of a "settings.xml" for this screen: every fitting one is taken
// in turn and the last stays; empty when none fits.
MString ChooseStyleNameByScreen(const MXMLItem& document, MWindows* windows)
{
    // Used only when there is no window system to ask for the screen rectangle.
    MVector2DT<int> screen{1024, 748};
    if (windows && windows->GetWindowSystem()) {
        const MRectT<int> rect = windows->GetWindowSystem()->GetCachedScreenRect(nullptr);
        // The rectangle is inclusive, so x1 0 and x2 1919 give a width of 1920.
        screen = {rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1};
    }
    MString chosen;
    MXMLItemIterator defaults(const_cast<MXMLItem*>(&document), "Default");
    while (MXMLItem* entry = defaults.Next()) {
        // A missing limit reads as the largest 32-bit value, so such an entry fits any screen.
        // Entries for MaxX 1280 and then no limit both fit a 1024 screen, and the later one wins.
        const int64_t maxX = entry->GetAttribute("MaxX", "2147483647").ToInteger();
        const int64_t maxY = entry->GetAttribute("MaxY", "2147483647").ToInteger();
        if (screen.x <= maxX && screen.y <= maxY) {
            // Only a fitting entry is checked, and a bad one throws for the whole choice rather
            // than being skipped.
            if (!MTexturedStyle::IsSafeStyleName(entry->text))
                MThrow("Invalid style name.");
            chosen = entry->text;
        }
    }
    return chosen;
}

}  // namespace

MTexturedStyle::MTexturedStyle() = default;

MTexturedStyle::~MTexturedStyle() = default;

void MTexturedStyle::GetInfo(MStyleInfo& info)
{
    info.name = "MTexturedStyle";
    info.description = "Universal textured style using XML definition";
    info.flags = 1;
}

// Rejects separators and any "..", so "a..b" fails too; callers check for an empty name
// separately.
bool MTexturedStyle::IsSafeStyleName(const MString& name)
{
    return name.Find("/") < 0 && name.Find("\\") < 0 && name.Find("..") < 0;
}

void MTexturedStyle::LoadStyleFile(const MString& folder, const MString& name, const char* extension)
{
    // A folder and the name "Dark" with the extension "mstyle" give that folder's "Dark.mstyle".
    const MString path = JoinPath(folder, name + "." + extension);
    // Named first: a file that fails is the one the user is told of.
    fStyleFile = path;
    MFileStream file(path, MFileStream::kRead);
    // If this throws, fStyleName and fShippedStandIn keep their earlier values while fStyleFile
    // already names the failed file.
    LoadResources(file);
    fStyleName = name;
    fShippedStandIn = false;
}

void MTexturedStyle::ChooseByScreenSize(const MString& folder)
{
    // Set before loading so a settings.xml that fails to read is the file reported.
    fStyleFile = JoinPath(folder, "settings.xml");
    MXMLItem document;
    document.LoadFromFile(fStyleFile);
    const MString name = ChooseStyleNameByScreen(document, fOwner ? fOwner : MWindows::Get());
    // When no entry fits, nothing is loaded and no exception is raised.
    if (!name.IsEmpty())
        LoadStyleFile(folder, name, "mstyle");
}

void MTexturedStyle::ChooseFirstStyleFile(const MString& folder)
{
    MStringList names;
    const char* extension = "mstyle";
    try {
        // ".mstyle" files are preferred; ".mrf" files are listed only when there are none.
        ListStyleFiles(folder, extension, names);
        if (names.GetCount() == 0) {
            extension = "mrf";
            ListStyleFiles(folder, extension, names);
        }
    } catch (const MException&) {
        // A folder that cannot be listed counts as empty and leads to the message below.
        names.Clear(false, true);
    }
    if (names.GetCount() == 0)
        MThrow("No styles are available. Please reinstall the software.");
    // The first name in listing order, with the extension that found it.
    LoadStyleFile(folder, names[0], extension);
}

bool MTexturedStyle::StandInShippedStyle(const MString& name, MString file, const MString& reason)
{
    MModule* module = MGetModule();
    if (!module)
        return false;
    MResources& shipped = module->GetResources();
    const MString prefix = kShippedStylesPrefix;
    MString chosen = IsSafeStyleName(name) && shipped.Has(prefix + name + ".mstyle") ? name : MString();
    if (chosen.IsEmpty() && shipped.Has(prefix + "settings.xml")) {
        try {
            MXMLItem document;
            document.Load(shipped.Find(prefix + "settings.xml").GetStream());
            // Reading or choosing can throw, for instance on an unsafe entry name; that counts as
            // no choice.
            chosen = ChooseStyleNameByScreen(document, fOwner ? fOwner : MWindows::Get());
        } catch (const MException&) {
            chosen = MString();
        }
    }
    // The prefix and extension are compared without case, and the strict length test skips an id
    // that is only the prefix and extension. "MTexturedStyles/Dark.mstyle" yields "Dark".
    for (int32_t i = 0; chosen.IsEmpty() && i < shipped.GetCount(); ++i) {
        const MString& id = shipped.GetResource(i).GetId();
        const MString extension = ".mstyle";
        if (id.GetLength() > prefix.GetLength() + extension.GetLength() &&
            MString::CompareNoCase(id.Mid(0, prefix.GetLength()), prefix) == 0 &&
            MString::CompareNoCase(id.Mid(id.GetLength() - extension.GetLength(), extension.GetLength()), extension) == 0)
            chosen = id.Mid(prefix.GetLength(), id.GetLength() - prefix.GetLength() - extension.GetLength());
    }
    // The lookup below uses the exact prefix and lower-case extension, so any choice is confirmed
    // before loading.
    if (chosen.IsEmpty() || !shipped.Has(prefix + chosen + ".mstyle"))
        return false;
    LoadResources(shipped.Find(prefix + chosen + ".mstyle").GetStream());
    fStyleName = chosen;
    // No file backs the style now; ComputeMetrics reads this and fShippedStandIn to stand in at
    // most once.
    fStyleFile = MString();
    fShippedStandIn = true;
    if (fStandInTold)
        return true;
    fStandInTold = true;
    MString text = MStringFormatter::Format(
        MTranslateMessage("The style file \"{0}\" could not be opened, so the style that came with the software is "
                          "used instead. Reinstalling the software restores the style files."),
        file);
    // A file that is there failed for a reason worth telling; a missing
    // one's reason would only name it again.
    if (!reason.IsEmpty() && MFile::Exists(file))
        text += "\n\n" + reason;
    // The text is shown to the user through MTellWhenShown rather than here.
    MTellWhenShown(text);
    return true;
}

void MTexturedStyle::Load(MXMLItem& record)
{
    XMLNodeCopy(fLoadedRecord, record);
    fStyleFile = MString();
    const MString folder = GetStylesFolder();
    const MString name = record.GetAttribute("Style", MString());
    // A name with a path in it would reach outside the styles folder.
    const bool named = !name.IsEmpty() && IsSafeStyleName(name);
    // The file that failed first and why: what the user is told of.
    MString failedFile, reason;
    // When the screen-size choice fails, its file and reason are kept even if the first-file
    // fallback then fails, so the outer handler reports the first failure.
    try {
        // The file the settings name, when it is there; else the folder's
        // choice.
        if (named && MFile::Exists(JoinPath(folder, name + ".mstyle"))) {
            LoadStyleFile(folder, name, "mstyle");
        } else {
            try {
                ChooseByScreenSize(folder);
            } catch (const MException& failure) {
                failedFile = fStyleFile;
                reason = failure.GetMessage();
                ChooseFirstStyleFile(folder);
            }
        }
    } catch (const MException& failure) {
        if (failedFile.IsEmpty()) {
            failedFile = fStyleFile.IsEmpty() ? folder : fStyleFile;
            reason = failure.GetMessage();
        }
        if (!StandInShippedStyle(named ? name : MString(), failedFile, reason))
            throw;
    } catch (...) {
        MReportSystemException("Load style");
        if (!StandInShippedStyle(named ? name : MString(), fStyleFile.IsEmpty() ? folder : fStyleFile, MString()))
            throw;
    }
    // Runs only once some style has been loaded.
    MBaseStyle::Load(record);
}

void MTexturedStyle::Save(MXMLItem& record)
{
    MBaseStyle::Save(record);
    record.SetAttribute("Style", fStyleName);
}

// --- Metrics -------------------------------------------------------------------------

void MTexturedStyle::ComputeMetrics(MWindows* owner)
{
    try {
        ComputeDefinition(owner);
    } catch (const MException& failure) {
        // A file that reads but whose definition does not compute: the
        // library's style of its name, with the settings it was loaded with.
        if (fShippedStandIn || fStyleFile.IsEmpty() ||
            !StandInShippedStyle(fStyleName, fStyleFile, failure.GetMessage()))
            throw;
        MBaseStyle::Load(fLoadedRecord);
        ComputeDefinition(owner);
    }
}

void MTexturedStyle::ComputeDefinition(MWindows* owner)
{
    // Base metrics come first; FillTypeEntries must follow ReadDefinition because the entries
    // point into the element tables it fills.
    MBaseStyle::ComputeMetrics(owner);
    ReadDefinition(GetDefinition());
    FillTypeEntries();
}

// Both tables only grow: a default of 16 by 16 and an element of 24 by 12 give 24 by 16.
void MTexturedStyle::RaiseSizes(int32_t type, const MTexturedStyleDefinition::Element& element)
{
    const MVector2DT<int> size = TexturedNaturalSize(element);
    for (MVector2DT<int>* table : {&fDefaultSizes[type], &fMinimalSizes[type]}) {
        table->x = std::max(table->x, size.x);
        table->y = std::max(table->y, size.y);
    }
}

// The value button sits beside the image: widths add and the taller height wins. An image of 100
// by 20 and a button of 30 by 24 give 130 by 24.
void MTexturedStyle::RaiseTrackerSizes(int32_t type, const MTexturedStyleDefinition::TrackerElement& element)
{
    const MVector2DT<int> image = TexturedNaturalSize(element.image);
    MVector2DT<int> size = image;
    if (element.enableValueButton) {
        const MVector2DT<int> button = TexturedNaturalSize(element.valueButton);
        size.x += button.x;
        size.y = std::max(size.y, button.y);
    }
    for (MVector2DT<int>* table : {&fDefaultSizes[type], &fMinimalSizes[type]}) {
        table->x = std::max(table->x, size.x);
        table->y = std::max(table->y, size.y);
    }
}

// The minimal size is replaced, not raised, by the first layer's size, square for film strips;
// without layers it becomes 0 by 0. The default height is raised by the scaled height but the
// width by the unscaled one.
void MTexturedStyle::SetKnobSizes(int32_t type, const MTexturedStyleDefinition::KnobElement& element)
{
    const MTexturedStyleDefinition::StateImage& normal = element.valueButton.states[MTexturedStyleDefinition::kNormal];
    MVector2DT<int> size{0, 0};
    if (!normal.layers.empty()) {
        const MBitmap& first = normal.layers.front()->bitmap;
        size = {first.GetWidth(), normal.value ? first.GetWidth() : first.GetHeight()};
    }
    fMinimalSizes[type] = size;
    fDefaultSizes[type].x = std::max(fDefaultSizes[type].x, size.x);
    fDefaultSizes[type].y = std::max(fDefaultSizes[type].y, ScaleY(size.y));
}

void MTexturedStyle::ReadDefinition(MXMLItem& root)
{
    const MTexturedStyleDefinition::ReadContext context{&GetResources(), fMainColors, fInvertColors != 0, ScaleXForDefinition,
                              ScaleYForDefinition, this};
    // Missing sections are created empty rather than failing, so the element loaders see an empty
    // item.
    const auto item = [&root](const char* name) -> MXMLItem& { return *root.GetOrCreateSubItem(name); };
    MTexturedStyleDefinition::LoadWindowElement(context, item("window"), fWindowLike[kWindowLikeWindow]);
    MTexturedStyleDefinition::LoadWindowElement(context, item("panel"), fWindowLike[kWindowLikePanel]);
    RaiseSizes(kPanel, fWindowLike[kWindowLikePanel].image);
    MTexturedStyleDefinition::LoadWindowElement(context, item("control"), fWindowLike[kWindowLikeControl]);
    RaiseSizes(kControl, fWindowLike[kWindowLikeControl].image);
    MTexturedStyleDefinition::LoadWindowElement(context, item("edit"), fWindowLike[kWindowLikeEdit]);
    RaiseSizes(kEdit, fWindowLike[kWindowLikeEdit].image);
    MTexturedStyleDefinition::LoadWindowElement(context, item("menu"), fWindowLike[kWindowLikeMenu]);
    RaiseSizes(kMenu, fWindowLike[kWindowLikeMenu].image);
    MTexturedStyleDefinition::LoadButtonElement(context, item("button"), fButtons[0]);
    RaiseSizes(kButton, fButtons[0].image);
    MTexturedStyleDefinition::LoadButtonElement(context, item("captionbutton"), fButtons[1]);
    RaiseSizes(kCaptionButton, fButtons[1].image);
    // The radio button goes to fChecks[1] and the check box to fChecks[0]; both raise the check
    // box sizes below.
    MTexturedStyleDefinition::LoadCheckElement(context, item("radiobutton"), fChecks[1]);
    MTexturedStyleDefinition::LoadCheckElement(context, item("checkbox"), fChecks[0]);
    for (const MTexturedStyleDefinition::CheckElement& check : fChecks) {
        RaiseSizes(kCheckBox, check.image);
        RaiseSizes(kCheckBox, check.on);
    }
    MTexturedStyleDefinition::LoadTrackerElement(context, item("tracker"), fTrackers[0]);
    RaiseTrackerSizes(kTracker, fTrackers[0]);
    MTexturedStyleDefinition::LoadTrackerElement(context, item("progressbar"), fTrackers[1]);
    RaiseTrackerSizes(kProgressBar, fTrackers[1]);
    MTexturedStyleDefinition::LoadKnobElement(context, item("rotator"), fKnobs[0]);
    SetKnobSizes(kRotator, fKnobs[0]);
    MTexturedStyleDefinition::LoadKnobElement(context, item("knob"), fKnobs[1]);
    SetKnobSizes(kKnob, fKnobs[1]);
    MTexturedStyleDefinition::LoadScrollBarElement(context, item("hscrollbar"), fScrollBars[0]);
    RaiseSizes(kHScrollBar, fScrollBars[0].image);
    MTexturedStyleDefinition::LoadScrollBarElement(context, item("vscrollbar"), fScrollBars[1]);
    RaiseSizes(kVScrollBar, fScrollBars[1].image);
    MTexturedStyleDefinition::LoadItemElement(context, item("tabset"), fItemBars[0]);
    RaiseSizes(kTabSet, fItemBars[0].image);
    RaiseSizes(kTabSet, fItemBars[0].item);
    MTexturedStyleDefinition::LoadItemElement(context, item("menubar"), fItemBars[1]);
    RaiseSizes(kMenuBar, fItemBars[1].image);
    RaiseSizes(kMenuBar, fItemBars[1].item);

    MXMLItem& checkIcons = item("controlcheckbox");
    static const char* const iconNames[3] = {"iconon", "iconoff", "icongrayed"};
    for (int32_t i = 0; i < 3; ++i) {
        // All three icon attributes are required, even when the ids they name are not among the
        // resources.
        const MString id = checkIcons.GetRequiredAttribute(iconNames[i]);
        // Freed first so a missing or unreadable icon leaves the slot empty instead of keeping the
        // previous style's icon.
        fCheckIcons[i].Free();
        if (GetResources().Has(id)) {
            try {
                fCheckIcons[i].LoadFromStream(GetResources().Find(id).GetStream());
            } catch (const MException&) {
                fCheckIcons[i].Free();
            }
        }
    }
    // Defaults to 255 when the definition gives no alpha.
    fCheckIconAlpha = uint8_t(MTexturedStyleDefinition::DefinitionInteger(checkIcons, "alpha", 255));
    MXMLItem& list = item("listcontrol");
    MTexturedStyleDefinition::LoadElement(context, *list.GetOrCreateSubItem("selector"), fListSelector);
    MTexturedStyleDefinition::LoadElement(context, *list.GetOrCreateSubItem("selecteditem"), fListSelectedItem);
    // The same "menu" section read as a window element above also holds the menu's selector
    // images.
    MXMLItem& menu = item("menu");
    MTexturedStyleDefinition::LoadElement(context, *menu.GetOrCreateSubItem("selector"), fMenuSelector);
    MTexturedStyleDefinition::LoadElement(context, *menu.GetOrCreateSubItem("selecteditem"), fMenuSelectedItem);
    MXMLItem& tree = item("treecontrol");
    fTreeInvertLineColor = MTexturedStyleDefinition::DefinitionInteger(tree, "invertlinecolor", 0);
    fTreeParentCrossOffset = MTexturedStyleDefinition::DefinitionInteger(tree, "parentcrossoffset", 3);
    MXMLItem& splitter = item("splitter");
    MTexturedStyleDefinition::LoadElement(context, *splitter.GetOrCreateSubItem("vimage"), fSplitterVertical);
    MTexturedStyleDefinition::LoadElement(context, *splitter.GetOrCreateSubItem("himage"), fSplitterHorizontal);
}

void MTexturedStyle::FillTypeEntries()
{
    // frame supplies borders, offsets and inversion on click; element decides how the control's
    // text is inverted.
    struct Source {
        int32_t type;
        const MTexturedStyleDefinition::Element* frame;   // borders, offsets, invertclicked, layout border
        const MTexturedStyleDefinition::Element* element; // the element whose inversion governs the text
        bool layoutBorder;
    };
    // With a value button enabled, the text follows the button's images instead of the track's.
    const auto valueElement = [](const MTexturedStyleDefinition::Element& image, const MTexturedStyleDefinition::Element& valueButton, bool enabled) {
        return enabled ? &valueButton : &image;
    };
    const MTexturedStyleDefinition::WindowElement* windows = fWindowLike;
    const Source sources[] = {
        {kWindow, &windows[kWindowLikeWindow].image, &windows[kWindowLikeWindow].image, false},
        {kPanel, &windows[kWindowLikePanel].image, &windows[kWindowLikePanel].image, true},
        {kControl, &windows[kWindowLikeControl].image, &windows[kWindowLikeControl].image, true},
        {kListBox, &windows[kWindowLikeControl].image, &windows[kWindowLikeControl].image, true},
        {kTreeControl, &windows[kWindowLikeControl].image, &windows[kWindowLikeControl].image, true},
        {kButton, &fButtons[0].image, &fButtons[0].image, true},
        {kCaptionButton, &fButtons[1].image, &fButtons[1].image, true},
        {kCheckBox, &fChecks[0].image, &fChecks[0].image, true},
        {kTracker, &fTrackers[0].image,
         valueElement(fTrackers[0].image, fTrackers[0].valueButton, fTrackers[0].enableValueButton), true},
        {kRotator, &fKnobs[0].image, valueElement(fKnobs[0].image, fKnobs[0].valueButton, fKnobs[0].enableValueButton),
         true},
        {kKnob, &fKnobs[1].image, valueElement(fKnobs[1].image, fKnobs[1].valueButton, fKnobs[1].enableValueButton),
         true},
        {kHScrollBar, &fScrollBars[0].image, &fScrollBars[0].image, true},
        {kVScrollBar, &fScrollBars[1].image, &fScrollBars[1].image, true},
        {kEdit, &windows[kWindowLikeEdit].image, &windows[kWindowLikeEdit].image, true},
        {kSwitcher, &windows[kWindowLikeEdit].image, &windows[kWindowLikeEdit].image, true},
        {kProgressBar, &fTrackers[1].image,
         valueElement(fTrackers[1].image, fTrackers[1].valueButton, fTrackers[1].enableValueButton), true},
        {kTabSet, &fItemBars[0].image, &fItemBars[0].selectedItem, true},
        {kMenu, &windows[kWindowLikeMenu].image, &windows[kWindowLikeMenu].image, false},
        {kMenuBar, &fItemBars[1].image, &fItemBars[1].selectedItem, true},
    };
    // Reset first so a type not listed below has zero borders and no element, which makes
    // ApplyControlInversion copy the parent's inversion.
    for (TypeEntry& entry : fTypeEntries)
        entry = TypeEntry();
    for (const Source& source : sources) {
        TypeEntry& entry = fTypeEntries[source.type];
        entry.borderX = source.frame->borderX;
        entry.borderY = source.frame->borderY;
        entry.contentOffsetX = source.frame->contentOffsetX;
        entry.contentOffsetY = source.frame->contentOffsetY;
        entry.invertClicked = source.frame->invertClicked;
        entry.element = source.element;
        // The window and the menu are not marked for a layout border, so their default layout
        // borders keep the values they already had.
        if (source.layoutBorder)
            fDefaultLayoutBorders[source.type] = {source.frame->defaultLayoutBorderX, source.frame->defaultLayoutBorderY};
    }
    // The check mark and its space lie in the check box's frame.
    const MTexturedStyleDefinition::CheckElement& check = fChecks[0];
    // Half the mark width plus the content space, rounded up: a width of 13 and a space of 4 give
    // (13 + 4 + 1) / 2 = 9.
    const int32_t markSpace = (check.on.states[MTexturedStyleDefinition::kNormal].shape.width + check.contentSpace + 1) / 2;
    fTypeEntries[kCheckBox].borderX += markSpace;
    fTypeEntries[kCheckBox].contentOffsetX += markSpace;
}

// --- Frames --------------------------------------------------------------------------

MVector2DT<int> MTexturedStyle::GetBorders(int32_t controlType, int32_t)
{
    // Types out of range get no borders; the second argument is not used.
    if (controlType < 0 || controlType >= MStyleCounts::kControlTypes)
        return {0, 0};
    return {fTypeEntries[controlType].borderX, fTypeEntries[controlType].borderY};
}

const MTexturedStyleDefinition::CaptionElement* MTexturedStyle::GetCaptionElement(int32_t controlType,
                                                                               int32_t captionType) const
{
    // The kind is negative for types that are not window-like; captions are indexed by the caption
    // type minus one.
    const int32_t kind = WindowLikeKindOf(controlType);
    if (kind < 0 || captionType < MCaptionType::Small || captionType > MCaptionType::Large)
        return nullptr;
    return &fWindowLike[kind].captions[captionType - 1];
}

int32_t MTexturedStyle::GetCaptionHeight(int32_t controlType, int32_t captionType, bool withoutTopBorder)
{
    const MTexturedStyleDefinition::CaptionElement* caption = GetCaptionElement(controlType, captionType);
    if (!caption)
        return 0;
    // The top border counts unless the caller asks for the height without it.
    return caption->captionHeight + (withoutTopBorder ? 0 : caption->topBorder);
}

namespace {

const MTexturedStyle::TypeEntry& TexturedTypeEntry(const MTexturedStyle& style, const MControl& control)
{
    // Types out of range share this empty entry: no borders, no offsets and no element.
    static const MTexturedStyle::TypeEntry none;
    const int32_t type = control.GetControlType();
    return type >= 0 && type < MStyleCounts::kControlTypes ? style.GetTypeEntry(type) : none;
}

}  // namespace

bool MTexturedStyle::IsControlInverted(const MControl* control, uint8_t paintState)
{
    bool inverted = MBaseStyle::IsControlInverted(control, paintState);
    // The base result flips only while painted clicked and only for types whose frame asks for it.
    if (control && (paintState & MTexturedStylePainting::kPaintClicked) && TexturedTypeEntry(*this, *control).invertClicked)
        inverted = !inverted;
    return inverted;
}

void MTexturedStyle::ApplyControlInversion(MControl* control)
{
    if (!control)
        return;
    const TypeEntry& entry = TexturedTypeEntry(*this, *control);
    // The state image chosen by the control's paint state decides the inversion; types without an
    // element take the parent's.
    if (entry.element) {
        MTexturedStylePainting::ApplyInversion(
            MTexturedStylePainting::SelectStateImage(*entry.element, control->GetPaintState()), *control);
        return;
    }
    MTexturedStylePainting::CopyInversionFromParent(*control);
}

const MTexturedStyleDefinition::KnobElement* MTexturedStyle::KnobOfType(int32_t type) const
{
    if (type == kRotator)
        return &fKnobs[0];
    if (type == kKnob)
        return &fKnobs[1];
    return nullptr;
}

MVector2DT<int> MTexturedStyle::ScaledBorders(int32_t type)
{
    // Scaled in each direction, because the definition's borders are unscaled.
    const MVector2DT<int> borders = GetBorders(type, 0);
    return {ScaleX(borders.x), ScaleY(borders.y)};
}

bool MTexturedStyle::ShowsTrackerValueButton(MControl* control)
{
    // Only an MTracker that has a value button counts.
    const auto* tracker = dynamic_cast<const MTracker*>(control);
    return tracker != nullptr && tracker->HasValueButton();
}

void MTexturedStyle::GetClientRects(MControl* control, MRectT<int>& outer, MRectT<int>& inner)
{
    const int32_t type = control->GetControlType();
    // Empty unless the control is a tracker showing its value button, which then becomes the
    // client area where the text goes.
    const MRectT<int> valueButton = GetTrackerValueButtonRect(control);
    if (const MTexturedStyleDefinition::KnobElement* knob = KnobOfType(type))
        outer = inner = MTexturedStyleKnobs::GetKnobClientRect(*knob, *this, FullSize(control), ScaledBorders(type));
    else if (!valueButton.IsEmpty())
        outer = inner = valueButton;
    else
        MBaseStyle::GetClientRects(control, outer, inner);
    // Both rects shift by the type's content offset, which for the check box includes the mark
    // space.
    const TypeEntry& entry = TexturedTypeEntry(*this, *control);
    outer = outer.Offset({entry.contentOffsetX, entry.contentOffsetY});
    inner = inner.Offset({entry.contentOffsetX, entry.contentOffsetY});
}

MVector2DT<int> MTexturedStyle::ComputeControlSize(MControl* control, MVector2DT<int> clientSize, int32_t kind)
{
    const int32_t type = control->GetControlType();
    // Knobs and rotators size from the client size and their own geometry; everything else uses
    // the base style.
    if (const MTexturedStyleDefinition::KnobElement* knob = KnobOfType(type))
        return MTexturedStyleKnobs::ComputeKnobSize(*knob, *this, clientSize, ScaledBorders(type));
    return MBaseStyle::ComputeControlSize(control, clientSize, kind);
}

double MTexturedStyle::GetTrackerPosition(MControl* control, int32_t x)
{
    if (control->GetControlType() != kTracker)
        return MBaseStyle::GetTrackerPosition(control, x);
    // The x position maps through the tracker's geometry, which depends on whether the value
    // button takes part of the width.
    return MTexturedStyleKnobs::TrackerPositionToValue(fTrackers[0], ShowsTrackerValueButton(control),
                                                       FullSize(control), x);
}

MRectT<int> MTexturedStyle::GetTrackerTextRect(MControl* control)
{
    // A tracker's text lies in its value button, so the rect is empty when no button is shown.
    return GetTrackerValueButtonRect(control);
}

MRectT<int> MTexturedStyle::GetTrackerValueButtonRect(MControl* control)
{
    if (control->GetControlType() != kTracker || !fTrackers[0].enableValueButton || !ShowsTrackerValueButton(control))
        return {0, 0, -1, -1};
    const MVector2DT<int> size = FullSize(control);
    // The full size as an inclusive rect: 120 by 20 gives {0, 0, 119, 19}.
    return MTexturedStyleKnobs::ComputeTrackerGeometry(fTrackers[0], true, {0, 0, size.x - 1, size.y - 1}).valueButton;
}
