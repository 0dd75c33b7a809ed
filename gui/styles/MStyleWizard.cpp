/*
 * Runs a five-page wizard (introduction, style, size, editor mode, tips) that changes the default
 * style while the user chooses. Each selector is bound to one of the wizard's int fields. Each
 * change writes attributes into fSettings and hands them to MApplyStyleSettings, so the style and
 * its windows are laid out again at once. The editor mode is set globally as soon as it is chosen.
 * Run wraps the modal run: it takes a snapshot of the style and the editor mode first and puts
 * them back unless the wizard ends with result 1 or its run throws.
 */
#include "gui/styles/MStyleWizard.h"

#include <cstring>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "io/MMemoryStream.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MSTMLContent.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/controls/MScroller.h"
#include "gui/controls/MSelector.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MStyleConfiguration.h"
#include "values/MGUIEnumerations.h"
#include "values/MStorable.h"
#include "values/MValueUnits.h"

namespace {

constexpr int32_t kWizardPageIcon = 24;
// Space on every side of a preview; it also sets the preview's width: 600 - 2 x 30 = 540.
constexpr int32_t kWizardPreviewBorder = 30;
// The least room of a page. What a page holds beyond it (the previews, the
// three editor modes side by side, the texts) scrolls: at their natural
// size the pages made the wizard about 2800 pixels wide, wider than any
// screen, so that it was squeezed and cut everywhere.
constexpr MVector2DT<int> kWizardPageArea{600, 330};
// The width the texts wrap to, inside the viewer's margins and its bar.
constexpr int32_t kWizardTextWidth = 540;
// A preview's least room, inside its border and under the page's selectors.
constexpr MVector2DT<int> kWizardPreviewArea{kWizardPageArea.x - 2 * kWizardPreviewBorder, 200};
// Scroll bars along both axes, or the vertical one; "empty" control type.
constexpr int32_t kWizardBothBars = 3;
constexpr int32_t kWizardVerticalBar = 2;
constexpr int32_t kWizardScrollerType = 0;
// Indexed by editor mode 0 to 2, in the same order as kWizardModeDescriptions. The index is used
// for the panel captions and for the name stored as "EditorMode".
constexpr const char* kWizardEditorModeNames[3] = {"Sliders", "Knobs", "Buttons"};
// The order matches fDemonstrationValues: index 0 is percents, 1 volume, 2 panorama and 3
// frequency.
constexpr const char* kWizardDemonstrationLabels[4] = {"Percents", "Volume", "Panorama", "Frequency"};

// Paragraph separator of the wizard's texts.
#define WIZARD_PARAGRAPH "<p><p fillalpha=10>"

// The whole markup goes to MTranslateMessage as one message, so any edit to it, tags included,
// changes the text that is looked up for translation.
const char* const kWizardIntroduction =
    "<l3>To maximize your user experience, this wizard will help you configure the user interface of Vantrel "
    "plugins.</l3>" WIZARD_PARAGRAPH
    "<l2>Step 1 - Select the style you like the most</l2><p>The style you choose becomes the default for all "
    "plugins. A plugin whose window cannot fit your screen may choose another style." WIZARD_PARAGRAPH
    "<l2>Step 2 - Change font sizes if needed</l2><p>On high-resolution displays larger sizes are easier to read. "
    "Windows that would not fit the screen may be shown smaller." WIZARD_PARAGRAPH
    "<l2>Step 3 - Choose your favourite editor mode</l2><p>Sliders, knobs or buttons: pick the one that makes "
    "your work the quickest." WIZARD_PARAGRAPH
    "<l2>Step 4 - Get some useful tips</l2><p>A few tips that will speed up your work.";

const char* const kWizardTips =
    "<l3>Did you know...</l3>" WIZARD_PARAGRAPH
    "<l2>...that you can resize all windows by dragging the bottom/right corner?</l2><p>Windows remember their "
    "sizes." WIZARD_PARAGRAPH
    "<l2>...that you can get information about any control using <img icon=help> buttons?</l2><p>F1, ctrl+F1 or "
    "ctrl+H open the help of the control under the mouse, and the help can be opened in a web browser."
    WIZARD_PARAGRAPH
    "<l2>...that you can change the style and editor mode for each plugin individually?</l2><p>Each plugin's "
    "settings choose its own style and editor mode." WIZARD_PARAGRAPH
    "<l2>...you should try to use the right mouse button and control/shift/alt keys?</l2><p>They hide quicker "
    "ways to do many things." WIZARD_PARAGRAPH
    "<l2>...we have lots of video tutorials and other resources available online?</l2><p>The <img icon=www> "
    "button leads to them.";

#undef WIZARD_PARAGRAPH

// Each description becomes one item of the editor mode selector, so the item's index is the editor
// mode stored in fEditorMode.
const char* const kWizardModeDescriptions[3] = {
    "<center><l3>Sliders</l3><left><li><b>Change:</b> <cred>Click/drag</cred></li><li><b>Default value:</b> Right "
    "mouse button click</li><li><b>Fine tuning:</b> Hold ctrl, use mouse wheel, middle mouse button, arrow down/up "
    "keys</li><li><b>Text edit:</b> Hold shift and click</li><li><b>Minimum & maximum:</b> Home & end keys</li>",
    "<center><l3>Knobs</l3><left><li><b>Change:</b> <cred>Vertical drag</cred></li><li><b>Default value:</b> "
    "Right mouse button click</li><li><b>Fine tuning:</b> Hold ctrl, use mouse wheel, middle mouse button, arrow "
    "down/up keys</li><li><b>Text edit:</b> <cred>Double click</cred> or hold shift and click</li><li><b>Minimum "
    "& maximum:</b> Home & end keys</li>",
    "<center><l3>Buttons</l3><left><li><b>Change:</b> <cred>Vertical drag</cred></li><li><b>Default value:</b> "
    "Right mouse button click</li><li><b>Fine tuning:</b> Hold ctrl, use mouse wheel, middle mouse button, arrow "
    "down/up keys</li><li><b>Text edit:</b> <cred>Double click</cred> or hold shift and click</li><li><b>Minimum "
    "& maximum:</b> Home & end keys</li>",
};

// A grid of labels and value controls of one kind, then "Ok" and "Cancel".
#define WIZARD_VALUE_GRID(element)                                                                            \
    "<grid columns=\"2\">"                                                                                    \
    "<label text=\"Volume\"/><" element "><value type=\"volume\" value=\"0.7\"/></" element ">"                  \
    "<label text=\"Panorama\"/><" element "><value type=\"panorama\" value=\"-0.3\"/></" element ">"             \
    "<label text=\"Percents\"/><" element "><value type=\"percents\" value=\"1\"/></" element ">"                \
    "<label text=\"Frequency\"/><" element "><value type=\"frequency\" min=\"10\" max=\"100000\" "               \
    "value=\"10000\"/></" element ">"                                                                         \
    "</grid>"                                                                                                 \
    "<bottom><control><horizontal><button text=\"Ok\"/><button text=\"Cancel\"/></horizontal></control></bottom>"

// The panels and the row one under the other, so that the preview scrolls
// along the wheel's axis.
const char* const kWizardDemonstration =
    "<window caption=\"Demonstration window\" captiontype=\"Large\" autosavestate=\"0\">"
    "<vertical>"
    "<panel caption=\"Sliders\" captiontype=\"small\" collapsable=\"1\">" WIZARD_VALUE_GRID("tracker") "</panel>"
    "<panel caption=\"Knobs\" captiontype=\"small\" collapsable=\"1\">"
    "<vertical><control><horizontal>"
    "<knob text=\"Volume\"><value type=\"volume\" value=\"0.7\"/></knob>"
    "<knob text=\"Panorama\"><value type=\"panorama\" value=\"-0.3\"/></knob>"
    "</horizontal></control>"
    "<rotator text=\"Percents\"><value type=\"percents\" value=\"1\"/></rotator></vertical>"
    "</panel>"
    "<panel caption=\"Value buttons\" captiontype=\"small\" collapsable=\"1\">" WIZARD_VALUE_GRID("valuebutton")
    "</panel>"
    "<control><horizontal>"
    "<multilineedit text=\"12034.124\" minclientsizey=\"50\"/>"
    "<panel caption=\"Additional\" captiontype=\"normal\" controltype=\"control\" collapsable=\"1\"><vertical>"
    "<tabset><items><item text=\"Tabset item 1\"/><item text=\"Tabset item 2\"/><item text=\"Tabset item 3\"/>"
    "</items></tabset>"
    "<control><grid columns=\"2\">"
    "<checkbox text=\"Checkbox on\" check=\"1\"/><checkbox text=\"Radio button on\" radiobutton=\"1\" check=\"1\"/>"
    "<checkbox text=\"Checkbox off\"/><checkbox text=\"Radio button off\" radiobutton=\"1\"/>"
    "</grid></control>"
    "<control><grid columns=\"2\"><label text=\"Edit\"/><edit text=\"Some nonsense...\"/></grid></control>"
    "</vertical></panel>"
    "</horizontal></control>"
    "</vertical>"
    "</window>";

#undef WIZARD_VALUE_GRID

// Prefers the wizard's own style and falls back to the default style of MWindows. The result is
// null when neither exists, and every caller checks for that.
MStyle* WizardStyle(MControl* wizard)
{
    if (MStyle* own = wizard->GetStyle())
        return own;
    MWindows* windows = MWindows::Get();
    return windows ? windows->GetDefaultStyle() : nullptr;
}

// The selector's selection is bound to *selection, so the wizard's fields (fSelectedStyle,
// fColorScheme, fZoomStep, fEditorMode) are the selection itself, and handlers read them directly.
MSelector* WizardSelector(MControl* page, const char* id, int32_t* selection)
{
    MSelector* selector = new MSelector(page, id);
    selector->SetSelectionRef(MSelectionBinding::External(selection), false);
    (new MLayoutTop(page))->AddControl(selector);
    return selector;
}

// A page-filling viewer that shows the markup wrapped to its width.
void WizardInfoPanel(MControl* page, const char* id, const char* markup)
{
    MContent content;
    SetContentSTML(content, MTranslateMessage(markup));
    auto* viewer = new MViewer(page, id, content, false);
    // Wrapped to the page's least width: the lines of the texts are longer.
    viewer->GetStatic()->SetMinimalClientSize({kWizardTextWidth, 0});
    // The viewer asks for the page's least room, 600 x 330, so text longer than that scrolls
    // inside the viewer instead of widening the wizard.
    viewer->SetMinimalClientSize(kWizardPageArea);
    (new MLayoutVertical(page))->AddControl(viewer);
}

// A page-filling scroller whose container the page's controls go into.
MContainer* WizardScrolledArea(MControl* page, const char* id, int32_t bars)
{
    // Controls added to the returned container scroll inside the page's least room instead of
    // growing the page.
    auto* scroller = new MScroller(page, id, bars, kWizardScrollerType);
    scroller->SetMinimalClientSize(kWizardPageArea);
    (new MLayoutVertical(page))->AddControl(scroller);
    return scroller->GetContainer();
}

}  // namespace

// This is the same markup that each preview loads.
const char* MStyleWizard::GetDemonstrationDescription() noexcept { return kWizardDemonstration; }

MStyleWizard::MStyleWizard(const MString& id)
    : MWizardWindow(nullptr, id, MTranslateMessage("User interface configuration wizard"), 1)
{
    fSettings.name = "StyleSettings";
    SetHelpFlags(9);
    // Every opening shows the settings in force: a choice of an earlier run
    // kept in the window's state would show a style that a close like
    // Cancel put back, and choosing it again would change nothing. The
    // window keeps only its place and size.
    SetFlag(MControlFlag::SaveSubControlState, false);
    // Five pages; the GetPage indices 0 to 4 used below follow this order.
    for (const char* title : {"Introduction", "Style", "Size", "Editor mode", "Tips"})
        AddPage(MContent(MTranslateMessage(title), kWizardPageIcon));
    // The pages are filled only after this call; every GetPage use comes later.
    CreateContents(true);

    WizardInfoPanel(GetPage(0), "Info", kWizardIntroduction);

    MWindows* windows = MWindows::Get();
    // Without a style, or when ListStyles throws, fStyleNames stays empty. The style page then has
    // no items, and FillColorSchemes offers only its default text item.
    if (MStyle* style = WizardStyle(this)) {
        try {
            MStringList names;
            style->ListStyles(names);
            // Names past kMaximalStyles are dropped and the rest keep the order ListStyles gave.
            for (int32_t i = 0; i < names.GetCount() && i < kMaximalStyles; ++i)
                fStyleNames.Add(names[i]);
        } catch (const MException&) {
            // No style folder: no styles to offer.
        }
    }
    // BuildStylePage needs fStyleNames filled, and it creates fColorSchemeSelector, which
    // FillColorSchemes below uses.
    BuildStylePage();
    BuildSizePage();
    BuildEditorModePage();
    WizardInfoPanel(GetPage(4), "Tips", kWizardTips);

    if (windows) {
        // The window is fitted to the screen before the settings are read, so fSettings starts
        // from what the fitting may have changed.
        windows->EnsureWindowFitsTheScreen(this, false, 0, 0);
        windows->BuildStyleSettings(fSettings);
    }
    // fSelectedStyle takes the index whose name equals the current "Style". If the name is not in
    // the list, the field keeps its earlier value; if the name occurs twice, the later index wins.
    const MString current = fSettings.GetAttribute("Style", MString());
    for (int32_t i = 0; i < fStyleNames.GetCount(); ++i)
        if (fStyleNames[i] == current)
            fSelectedStyle = i;
    // FillColorSchemes puts fColorScheme back after refilling, so the scheme index from the
    // settings is read afterwards. A missing attribute gives "0".
    FillColorSchemes();
    fColorScheme = int32_t(fSettings.GetAttribute("ColorScheme", "0").ToInteger());
    const MAttribute* resize = fSettings.FindAttribute("ResizeX");
    // Only ResizeX is read; a missing attribute counts as 1.0. For example, 1.0 gives 100 %, which
    // is step 2, and 1.3 gives 130 %, so the first step at or above it is 140 %, step 4.
    fZoomStep = MTexturedStyleConfiguration::ChooseZoomStep(resize ? resize->value.ToDouble() : 1.0);
    fEditorMode = MWindows::GetEditorMode();
}

MStyleWizard::~MStyleWizard()
{
    // The demonstration controls show the values: they go first.
    for (MControl*& panel : fModePanels) {
        // The slot is cleared so fModePanels holds no pointer to a deleted panel for the rest of
        // the destruction.
        delete panel;
        panel = nullptr;
    }
    fDemonstrationControls.Clear(false, true);
}

// Each call builds its own copy of the demonstration window inside a scroller with both bars. The
// style page and the size page each get one.
MControl* MStyleWizard::AddPreview(MControl* page)
{
    auto* show = new MScroller(page, "Show", kWizardBothBars, kWizardScrollerType);
    show->SetLayoutBorder({kWizardPreviewBorder, kWizardPreviewBorder});
    show->SetMinimalClientSize(kWizardPreviewArea);
    (new MLayoutVertical(page))->AddControl(show);
    MMemoryStream stream;
    stream.Write(kWizardDemonstration, int32_t(std::strlen(kWizardDemonstration)));
    // The stream has to be rewound after writing; otherwise Load would start reading at its end.
    stream.Seek(0, MStream::kFromStart);
    MXMLItem description;
    description.Load(stream);
    MControl::LoadChildrenFromXml(show->GetContainer(), description, true);
    return show;
}

void MStyleWizard::BuildStylePage()
{
    MControl* page = GetPage(1);
    fStyleSelector = WizardSelector(page, "StyleSelector", &fSelectedStyle);
    for (int32_t i = 0; i < fStyleNames.GetCount(); ++i)
        fStyleSelector->AddItem(MContent::FromText(fStyleNames[i]));
    // For example, 9 styles give 3 columns, 5 give 2, and 20 give 4 (the limit). No styles give 0.
    fStyleSelector->SetColumns(MTexturedStyleConfiguration::StyleSelectorColumns(fStyleNames.GetCount()));
    fColorSchemeSelector = WizardSelector(page, "ColorSchemeSelector", &fColorScheme);
    fStyleSelector->OnChange.AddHandler(this, &MStyleWizard::OnStyleChanged);
    // Both selectors share one handler, so picking a scheme also writes the style name,
    // SetDefaultColors and ColorScheme again before applying.
    fColorSchemeSelector->OnChange.AddHandler(this, &MStyleWizard::OnStyleChanged);
    AddPreview(page);
}

void MStyleWizard::BuildSizePage()
{
    MControl* page = GetPage(2);
    fSizeSelector = WizardSelector(page, "ResizeSelector", &fZoomStep);
    for (const int32_t percent : kStyleZoomPercents)
        fSizeSelector->AddItem(MContent::FromText(MString::FromInteger(percent) + "%"));
    // Nine columns put all nine zoom steps in one row.
    fSizeSelector->SetColumns(9);
    fSizeSelector->OnChange.AddHandler(this, &MStyleWizard::OnSizeChanged);
    AddPreview(page);
}

void MStyleWizard::BuildEditorModePage()
{
    // The three descriptions one under the other, then the three modes side
    // by side; what the page cannot show scrolls.
    MControl* page = WizardScrolledArea(GetPage(3), "EditorModes", kWizardVerticalBar);
    // The page here is the scroller's container, not the wizard page, so the selector and the
    // panels scroll together.
    fEditorModeSelector = WizardSelector(page, "EditorModeSelector", &fEditorMode);
    fEditorModeSelector->SetMode(MSelector::kGrid, true);
    for (const char* description : kWizardModeDescriptions) {
        MContent item;
        SetContentSTML(item, MTranslateMessage(description));
        fEditorModeSelector->AddItem(item);
    }
    // One column stacks the three descriptions one under the other.
    fEditorModeSelector->SetColumns(1);
    fEditorModeSelector->OnChange.AddHandler(this, &MStyleWizard::OnEditorModeChanged);

    // Each value owns its own storage. Each of the three mode panels gets a control on the same
    // value, so a change made in one mode shows in the other two.
    fDemonstrationValues[0] = std::make_unique<MValuePercents>(MValueBinding<double>::Own(0.0), 0.0, 1.0);
    fDemonstrationValues[1] = std::make_unique<MValueVolume>(MValueBinding<double>::Own(1.0), 0.0, 1.0);
    fDemonstrationValues[2] = std::make_unique<MValuePan>(MValueBinding<double>::Own(0.0), -1.0, 1.0);
    fDemonstrationValues[3] = std::make_unique<MValueFrequency>(MValueBinding<double>::Own(1000.0), 20.0, 20000.0);

    MLayoutHorizontal* row = new MLayoutHorizontal(page);
    for (int32_t mode = 0; mode < 3; ++mode) {
        MPanel* panel = new MPanel(page, "EditorMode" + MString::FromInteger(mode));
        panel->SetCaption(MTranslateMessage(kWizardEditorModeNames[mode]), MCaptionType::Normal);
        fModePanels[mode] = panel;
        row->AddControl(panel);
        new MLayoutGrid(panel, 2, 0);
        for (int32_t i = 0; i < 4; ++i) {
            const MString label = MTranslateMessage(kWizardDemonstrationLabels[i]);
            // The mode index is passed, so each panel's four controls are created for its own
            // mode.
            MControl* control = CreateValueControl(panel, mode, label, kWizardDemonstrationLabels[i],
                                                          fDemonstrationValues[i].get(), 0);
            // A label for which no control is made is skipped: it is not tracked and has no
            // handler.
            if (!control)
                continue;
            fDemonstrationControls.Add(control);
            // Each control notifies OnDemonstrationChanged, which refreshes its siblings on the
            // same value.
            control->OnChange.AddHandler(this, &MStyleWizard::OnDemonstrationChanged);
        }
    }
}

// The swatch is four colour blocks side by side. With width 10 and height 8 the bitmap is 40 x 8,
// and colour i fills columns 10i to 10i+9 (inclusive corners). A missing "MainColorN" leaves that
// block a default-constructed MColor.
std::unique_ptr<MBitmap> MStyleWizard::MakeSchemeSwatch(const MXMLItem& scheme, int32_t width, int32_t height)
{
    auto swatch = std::make_unique<MBitmap>(MVector2DT<int>{4 * width, height});
    for (int32_t i = 0; i < 4; ++i) {
        MColor color;
        if (const MAttribute* text = scheme.FindAttribute("MainColor" + MString::FromInteger(i)))
            MColor::FromHexText(color, text->value);
        swatch->FillRect({i * width, 0, (i + 1) * width - 1, height - 1}, color);
    }
    return swatch;
}

// Rebuilds the scheme items for the selected style, or for the first style when the selection is
// out of range. Schemes come from the list "StyleSettings_" plus the style name, at most
// kMaximalSchemes of them.
void MStyleWizard::FillColorSchemes()
{
    // Clearing and refilling a selector bound to fColorScheme may change the field, so its value
    // is saved here and put back at the end.
    const int32_t kept = fColorScheme;
    fColorSchemeSelector->ClearItems();
    MBaseStyle* style = dynamic_cast<MBaseStyle*>(WizardStyle(this));
    MStylePresetSource* source = style ? style->GetPresetSource() : nullptr;
    if (source && fStyleNames.GetCount() > 0) {
        const int32_t selected = fSelectedStyle >= 0 && fSelectedStyle < fStyleNames.GetCount() ? fSelectedStyle : 0;
        MXMLItem presets;
        try {
            source->LoadPresets("StyleSettings_" + fStyleNames[selected], presets, kMaximalSchemes);
        } catch (const MException&) {
            // When the list cannot be loaded, an empty presets item is used in its place.
            presets.Clear();
        }
        // The swatch size is kSwatchBase scaled by the style per axis, so swatches grow and shrink
        // with the zoom.
        const int32_t width = style->ScaleX(kSwatchBase), height = style->ScaleY(kSwatchBase);
        for (int32_t index = 0; index < kMaximalSchemes; ++index) {
            const MXMLItem* preset = nullptr;
            try {
                preset = MBaseStyle::FindColorScheme(presets, index);
            } catch (const MException&) {
                // The first index that FindColorScheme cannot serve ends the list of schemes.
                break;
            }
            MXMLItem inflated;
            const MXMLItem* scheme = preset;
            if (preset->FindAttribute("compressed")) {
                try {
                    LoadCompressedSubtree(*preset, inflated);
                } catch (const MException&) {
                    inflated.Clear(); // a damaged scheme shows the empty colours
                }
                scheme = &inflated;
            }
            // release() hands the bitmap to the item's data, which receives it as its held object
            // and as its bitmap.
            MBitmap* swatch = MakeSchemeSwatch(*scheme, width, height).release();
            MContent item;
            MContentData& data = item.Edit();
            data.SetHeldObject(swatch, true);
            data.SetBitmap(swatch);
            fColorSchemeSelector->AddItem(item);
        }
    }
    // A style without schemes, or no styles at all, still shows one text item, so the selector is
    // never empty.
    if (fColorSchemeSelector->GetItemCount() == 0)
        fColorSchemeSelector->AddItem(MContent::FromText(MTranslateMessage("Default color scheme")));
    fColorScheme = kept;
}

void MStyleWizard::OnStyleChanged(MOnNotifyParams*)
{
    if (fStyleNames.GetCount() > 0 && fSelectedStyle >= 0 && fSelectedStyle < fStyleNames.GetCount())
        fSettings.SetAttribute("Style", fStyleNames[fSelectedStyle]);
    // The schemes are refilled for the new style before ColorScheme is written, and a negative
    // index is written as 0.
    FillColorSchemes();
    // Asks the style to take the scheme's default colours when the settings are applied.
    fSettings.SetAttribute("SetDefaultColors", 1);
    fSettings.SetAttribute("ColorScheme", fColorScheme >= 0 ? fColorScheme : 0);
    Apply();
}

void MStyleWizard::OnSizeChanged(MOnNotifyParams*)
{
    const int32_t step = fZoomStep >= 0 && fZoomStep < 9 ? fZoomStep : kStyleZoomDefaultIndex;
    const double factor = kStyleZoomPercents[step] * 0.01;
    fSettings.SetAttribute("ResizeX", factor);
    fSettings.SetAttribute("ResizeY", factor);
    Apply();
}

void MStyleWizard::OnEditorModeChanged(MOnNotifyParams*)
{
    // An out-of-range mode is treated as 2 (Buttons).
    const int32_t mode = fEditorMode >= 0 && fEditorMode < 3 ? fEditorMode : 2;
    // The editor mode takes effect globally at once; it is not applied through the style, so Apply
    // is not called.
    MWindows::SetEditorMode(mode);
    fSettings.SetAttribute("EditorMode", kWizardEditorModeNames[mode]);
}

// With no params, the sender is null, so every control is refreshed.
void MStyleWizard::OnDemonstrationChanged(MOnNotifyParams* params)
{
    // One value shows in three controls: the other two follow.
    const void* sender = params ? params->sender : nullptr;
    for (int32_t i = 0; i < fDemonstrationControls.GetCount(); ++i)
        if (fDemonstrationControls[i] != sender)
            fDemonstrationControls[i]->Actualise();
}

void MStyleWizard::Apply()
{
    MStyle* style = WizardStyle(this);
    if (!style)
        return;
    MApplyStyleSettings(*style, fSettings, MWindows::Get());
    // The wizard's size is recomputed after the style's metrics change, so the wizard fits the new
    // sizes.
    RecomputeSize();
}

bool MStyleWizard::Run(MControl* owner)
{
    // What the wizard changes as the user chooses, and what making it fit
    // the screen may change (a smaller size, the compact style), come back
    // unless it is finished: its Cancel, the caption's close, the window
    // manager's close and Escape leave the style and the editor mode as
    // they were.
    MWindows* windows = MWindows::Get();
    MStyle* style = windows ? windows->GetDefaultStyle() : nullptr;
    // Without windows or a default style, only the editor mode is put back.
    std::unique_ptr<MStyleOpening> opening = style ? std::make_unique<MStyleOpening>(*style) : nullptr;
    const int32_t editorMode = MWindows::GetEditorMode();
    const auto restore = [&] {
        if (opening)
            opening->Restore(windows);
        MWindows::SetEditorMode(editorMode);
    };
    bool finished = false;
    try {
        // The wizard is built here, after the snapshot, so changes its constructor makes by
        // fitting the screen are undone as well. It is destroyed before the restore on the normal
        // path.
        MStyleWizard wizard("StyleWizard");
        // Only result 1 counts as finished; every other result restores.
        finished = wizard.ShowModal(owner) == 1;
    } catch (const MException&) {
        // On an exception, the snapshot is put back before the exception goes on to the caller.
        restore();
        throw;
    }
    if (!finished)
        restore();
    return finished;
}
