// The style's resource set and the tables ComputeMetrics fills from the
// definition's root: main colours, zoom, per-type sizes, metrics, icons,
// bitmaps, fonts, cursors, standard colours, opacities and text shadows.

#include <algorithm>
#include <cmath>

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringList.h"
#include "graphics/MImageFiles.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MTexturedStyleElements.h"
#include "io/MDataPaths.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

// "IconSizeBase" is kept in this range, so a hostile definition cannot make
// the size search run for billions of steps.
constexpr int32_t kLargestIconSizeBase = 512;
// The font-size retry shrinks this many times at most.
constexpr int32_t kFontSizeRetries = 64;
// What the dark signal colours keep against a light style's own ground,
// where the help marks words with them: value 128 left green at 4.51:1 on
// the light look, and the font's smoothing of thin strokes showed 4.2 to
// 4.4. With 5:1 the smoothed strokes keep 4.5:1.
constexpr double kMarkedTextContrast = 5.0;

// Reads the attribute as an integer. A missing attribute and an empty value both give fallback, so
// x="" with fallback 12 yields 12.
int32_t MetricsInteger(const MXMLItem& item, const MString& key, int32_t fallback)
{
    const MAttribute* attribute = item.FindAttribute(key);
    return attribute && !attribute->value.IsEmpty() ? int32_t(attribute->value.ToInteger()) : fallback;
}

// Follows the same rule as MetricsInteger (missing or empty gives fallback), but parses the value
// as a double.
double MetricsDouble(const MXMLItem& item, const MString& key, double fallback)
{
    const MAttribute* attribute = item.FindAttribute(key);
    return attribute && !attribute->value.IsEmpty() ? attribute->value.ToDouble() : fallback;
}

// ComputeColors uses this as its measure of brightness: the largest of the three channels. A pure
// red (255,0,0) counts as 255, so it is bright.
uint8_t LargestChannel(const MColor& color) { return std::max({color.red, color.green, color.blue}); }

// Substitutes for a face the system lacks, then the families tried in turn.
MString SubstituteFace(const MString& name)
{
    // Each pair maps a face name, compared without regard to case, to one substitute. Tahoma and
    // Geneva map to each other. A name not listed here, and the empty name left when no face was
    // named, gets "Arial".
    static const char* const pairs[][2] = {
        {"Tahoma", "Geneva"},         {"Geneva", "Tahoma"},
        {"MS Serif", "New York"},     {"New York", "MS Serif"},
        {"Lucinda Sans", "Lucinda Grande"}, {"Lucinda Grande", "Lucinda Sans Unicode"},
    };
    for (const auto& pair : pairs)
        if (MString::CompareNoCase(name, pair[0]) == 0)
            return pair[1];
    return "Arial";
}

// ComputeFonts tries these in order when the substitute fails. Only the first entry is used again,
// for the final load with its last argument set to true.
const char* const kFallbackFaces[] = {"Arial",         "Tahoma",      "Geneva",       "MS Serif", "New York",
                                      "Lucinda Sans", "Lucinda Grande", "Arial Narrow", "Courier",  "Courier New"};

}  // namespace

// --- The resource set ------------------------------------------------------------

void MBaseStyle::LoadResources(MStream& stream)
{
    // The new set is built and loaded before fResources is replaced, so a Load that throws leaves
    // the previous set in place.
    auto resources = std::make_unique<MResources>();
    resources->Load(stream);
    fResources = std::move(resources);
}

void MBaseStyle::SetResources(std::unique_ptr<MResources> resources) { fResources = std::move(resources); }

// The definition and every resource lookup in ComputeMetrics's steps are reached through the set,
// so a call before LoadResources or SetResources throws here instead of dereferencing null.
MResources& MBaseStyle::GetResources() const
{
    if (!fResources)
        MThrow("Style resources have not been loaded.");
    return *fResources;
}

// The reference is mutable because Load writes settings onto the root and ComputeColors creates
// missing child items in it.
MXMLItem& MBaseStyle::GetDefinition() const
{
    // The index's root is the definition; the entries' elements lie in its
    // "resources" child, which the settings never remove.
    return const_cast<MXMLItem&>(GetResources().GetIndex());
}

void MBaseStyle::SaveResources(MStream& stream) { GetResources().Save(stream); }

// The lookup order is the override, then the global data folder, then the user data folder, then
// embedded styles extracted into the user folder, and last the module's own folder. With no module
// it returns an empty string.
MString MBaseStyle::GetStylesFolder()
{
    if (!fStylesFolderOverride.IsEmpty())
        return fStylesFolderOverride;
    // The first root whose "MTexturedStyles" folder exists wins, so the global copy takes
    // precedence over the user's.
    for (int32_t root : {MModule::kFolderGlobalData, MModule::kFolderUserData}) {
        const MString folder = JoinPath(MModule::GetDataPath_GlobalRoots(root), "MTexturedStyles");
        if (MFile::IsDirectory(folder))
            return folder;
    }
    MModule* module = MGetModule();
    if (!module)
        return MString();
    // A library copied alone carries its styles: they go to the user's folder.
    const MString userFolder = JoinPath(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData), "MTexturedStyles");
    // The user folder is returned only when at least one file was written; a write that throws
    // MException falls through to the module's folder.
    try {
        if (PlaceEmbeddedStyles(module->GetResources(), userFolder) > 0)
            return userFolder;
    } catch (const MException&) {
        // A folder that cannot be written: the program's folder below.
    }
    return MFile::GetDirectory(module->GetPath());
}

// Writes each resource whose id starts with the prefix, compared without regard to case, as a file
// in folder named by the rest of the id. It returns how many files were written. For example,
// "mtexturedstyles/Dark.mstyle" becomes folder/Dark.mstyle.
int32_t MBaseStyle::PlaceEmbeddedStyles(MResources& resources, const MString& folder)
{
    static const MString prefix = "MTexturedStyles/";
    int32_t placed = 0;
    for (int32_t i = 0; i < resources.GetCount(); ++i) {
        MResource& resource = resources.GetResource(i);
        const MString& id = resource.GetId();
        // Using <= also rejects an id that is exactly the prefix, so the file name is never empty.
        if (id.GetLength() <= prefix.GetLength() ||
            MString::CompareNoCase(id.Mid(0, prefix.GetLength()), prefix) != 0)
            continue;
        const MString name = id.Mid(prefix.GetLength(), id.GetLength());
        // Names that contain a separator or ".." are skipped, so each file lands directly inside
        // folder.
        if (name.Find("/") >= 0 || name.Find("\\") >= 0 || name.Find("..") >= 0)
            continue;
        // The folder is created only when the first matching resource is found, so nothing is
        // created when the module embeds no styles.
        if (placed == 0)
            MFile::CreatePath(folder);
        const MBuffer bytes = resource.ReadBytes();
        MFileStream file(JoinPath(folder, name), MFileStream::kCreate | MFileStream::kWrite);
        file.Write(bytes.GetBytes(), bytes.GetSize());
        ++placed;
    }
    return placed;
}

// Appends the base names of files whose extension matches regardless of case, then sorts the whole
// list, including entries that were already in names.
void MBaseStyle::ListStyleFiles(const MString& folder, const MString& extension, MStringList& names)
{
    MFile::DirectoryIterator listing;
    listing.Open(folder, false, true, nullptr);
    MFile::DirectoryEntry entry;
    while (listing.Next(entry)) {
        if (MString::CompareNoCase(MFile::GetFileExtension(entry.name), extension) == 0)
            names.Add(MFile::GetFileNameWithoutExtension(entry.name));
    }
    names.Sort();
}

void MBaseStyle::ListStyles(MStringList& list)
{
    // An MException from the folder lookup or the listing leaves list holding whatever had been
    // added before the throw.
    try {
        ListStyleFiles(GetStylesFolder(), "mstyle", list);
    } catch (const MException&) {
        // No folder: no styles.
    }
}

// --- ComputeMetrics ------------------------------------------------------------------

void MBaseStyle::ComputeMetrics(MWindows* owner)
{
    fOwner = owner;
    // Resources come from the module's "mstyle" resource only when none were set, so a set
    // supplied through SetResources or LoadResources is kept across recomputation.
    if (!fResources) {
        try {
            MModule* module = MGetModule();
            if (!module)
                MThrow("Cannot find requested resource (mstyle).");
            LoadResources(module->GetResources().Find("mstyle").GetStream());
        } catch (const MException&) {
            MXMLItem empty;
            Load(empty);
        }
    }
    MXMLItem& root = GetDefinition();
    // Any nonzero integer switches these on. Uppercase defaults to on and inversion to off.
    fInvertColors = MetricsInteger(root, "InvertColors", 0) != 0;
    fUpperCase = MetricsInteger(root, "EnableUpperCase", 1) != 0;
    // fConfiguredMainColors keeps each colour as written, while fMainColors receives the
    // brightness-inverted copy. Save writes back the configured copy, so a save followed by a load
    // does not invert twice.
    for (int32_t i = 0; i < MStyleCounts::kMainColors; ++i) {
        MColor color;
        // A missing MainColor<i> attribute is read from "FFFFFFFF".
        MColor::FromHexText(color, root.GetAttribute("MainColor" + MString::FromInteger(i), "FFFFFFFF"));
        fConfiguredMainColors[i] = fMainColors[i] = color;
        if (fInvertColors)
            InvertColorBrightness(fMainColors[i]);
    }
    // The zoom is read before every step below that calls ScaleX or ScaleY.
    fZoomX = SaneZoom(MetricsDouble(root, "ResizeX", 1.0));
    fZoomY = SaneZoom(MetricsDouble(root, "ResizeY", 1.0));
    ComputeSizes(root);
    // Each metric is read by its name, defaulting to 0. Only the indices listed next are scaled,
    // horizontally or vertically; every other metric keeps its raw value.
    for (int32_t k = 0; k < MStyleCounts::kMetrics; ++k)
        fMetrics[k] = MetricsInteger(root, MStdMetric::GetName(k), 0);
    for (int32_t k : {0, 2, 18, 20, 23, 24})
        fMetrics[k] = ScaleX(fMetrics[k]);
    for (int32_t k : {19, 21, 22})
        fMetrics[k] = ScaleY(fMetrics[k]);
    // ComputeColors runs last; it reads fMainColors as set above and adds missing child items to
    // the root.
    ComputeIcons(root);
    ComputeBitmaps(root);
    ComputeFonts(root);
    ComputeCursors();
    ComputeColors(root);
}

void MBaseStyle::ComputeSizes(const MXMLItem& root)
{
    const MXMLItem& defaults = *root.GetRequiredSubItem("defaultcontrolsizes");
    const MXMLItem& minimals = *root.GetRequiredSubItem("minimalcontrolsizes");
    // The first three control types get zero sizes and borders and are skipped by the loop below.
    // fDefaultLayoutBorders is touched only for those three.
    for (int32_t t = 0; t < 3; ++t)
        fDefaultSizes[t] = fMinimalSizes[t] = fDefaultLayoutBorders[t] = {0, 0};
    const int32_t dx = MetricsInteger(defaults, "x", 12), dy = MetricsInteger(defaults, "y", 12);
    const int32_t mx = MetricsInteger(minimals, "x", 12), my = MetricsInteger(minimals, "y", 12);
    for (int32_t t = 3; t < MStyleCounts::kControlTypes; ++t) {
        const MString name = MControlType::GetName(t);
        MVector2DT<int>& minimal = fMinimalSizes[t];
        minimal.x = MetricsInteger(minimals, name + "x", dx);
        minimal.y = MetricsInteger(minimals, name + "y", dy);
        // A type's default size falls back to the larger of its own minimal size and the general
        // minimal size, and only the default size is scaled. Example: minimals x=15, defaults
        // x=20, no <type>x in either gives minimal.x 20 and a default x of ScaleX(20).
        fDefaultSizes[t].x = ScaleX(MetricsInteger(defaults, name + "x", std::max(minimal.x, mx)));
        fDefaultSizes[t].y = ScaleY(MetricsInteger(defaults, name + "y", std::max(minimal.y, my)));
    }
}

void MBaseStyle::ComputeIcons(const MXMLItem& root)
{
    const int32_t base = std::clamp(MetricsInteger(root, "IconSizeBase", 10), 0, kLargestIconSizeBase);
    // The search starts at the larger of the scaled and unscaled base, so a zoom below 1 still
    // starts from base.
    const int32_t top = std::max(ScaleY(base), base);
    // Sizes are tried downward to 2, and the first one with an "IconSize<n>" attribute is the only
    // one loaded. Example: base 10 scaled to 15 tries 15, then 14, and so on; if IconSize12
    // exists, the icons load from "icon12_<name>". When no size matches, the icons are left
    // untouched.
    for (int32_t size = top; size >= 2; --size) {
        if (!root.FindAttribute("IconSize" + MString::FromInteger(size)))
            continue;
        const MString prefix = "icon" + MString::FromInteger(size) + "_";
        for (int32_t i = 0; i < MStyleCounts::kIcons; ++i) {
            const MString id = prefix + MStdIcon::GetName(i);
            // An icon absent from the set is freed, so an image from an earlier computation does
            // not linger.
            if (!fResources->Has(id)) {
                fIcons[i].Free();
                continue;
            }
            try {
                fIcons[i].LoadFromStream(fResources->Find(id).GetStream());
            } catch (const MException&) {
                // An unreadable icon keeps what it had.
            }
        }
        break;
    }
    // Icon 38 is filled from icon 37 turned clockwise only when it has no image of its own after
    // loading.
    MAlphaMask& collapseH = fIcons[38];
    if (collapseH.GetWidth() == 0 || collapseH.GetHeight() == 0)
        fIcons[37].RotateClockwise(collapseH);
}

void MBaseStyle::ComputeBitmaps(const MXMLItem& root)
{
    const bool invert = MetricsInteger(root, "invertbitmaps", 0) != 0;
    for (int32_t i = 0; i < MStyleCounts::kBitmaps; ++i) {
        MBitmap& bitmap = fBitmaps[i];
        MTexturedStyleDefinition::LoadStyleBitmap(*fResources, MString("bitmap") + MStdBitmap::GetName(i), bitmap);
        // Bitmaps keep their native size only while both zooms are at least 1 and the larger is
        // below 1.5. Otherwise they are scaled to at least 1×1. For example, 1.25 and 1.25 keeps
        // the size, while 0.9 or 1.5 resizes. Inversion happens after resizing.
        const double larger = std::max(fZoomX, fZoomY) + 1e-20;
        if (!(fZoomX >= 1.0 && fZoomY >= 1.0 && larger < 1.5))
            bitmap.Resize({std::max(ScaleX(bitmap.GetWidth()), 1), std::max(ScaleY(bitmap.GetHeight()), 1)});
        if (invert)
            bitmap.Invert();
    }
}

void MBaseStyle::ComputeFonts(const MXMLItem& root)
{
    const MXMLItem& fonts = *root.GetRequiredSubItem("fonts");
    for (int32_t i = 0; i < MStyleCounts::kFonts; ++i) {
        const MString name = MStdFont::GetName(i);
        const MXMLItem* node = fonts.FindFirstSubItem(name);
        double factor = 1.0;
        // A missing "large4" borrows the "large3" node with sizes tripled, so a large3 height of
        // 10 becomes 30 before scaling. Every other font node is required.
        if (!node && name == "large4") {
            node = fonts.FindFirstSubItem("large3");
            factor = 3.0;
        }
        if (!node)
            node = fonts.GetRequiredSubItem(name);
        MFreeTypeFont& font = fFonts[i];
        // These defaults are used unscaled if no node or face consulted has a "height" attribute.
        double width = 0.0, height = 12.0;
        // Sizes change only for an item that has "height". A width below 1, or one that does not
        // parse, takes the height. Both values are clamped before the integer conversion so that
        // it cannot overflow. Example: height 8, no width, factor 1 gives width 8.
        const auto readSize = [&](const MXMLItem& item) {
            if (!item.FindAttribute("height"))
                return;
            height = MetricsDouble(item, "height", 12.0) * factor;
            width = MetricsDouble(item, "width", 0.0) * factor;
            if (!(width >= 1.0))
                width = height;
            width = ScaleX(int32_t(std::clamp(width, -1e9, 1e9)));
            height = ScaleY(int32_t(std::clamp(height, -1e9, 1e9)));
        };
        readSize(*node);
        bool loaded = false;
        const MXMLItem* firstFace = nullptr;
        MString lastName;
        MXMLItemIterator faces(node, "face");
        // Named faces are tried in document order. The first named face supplies bold and italic
        // for the system fallback, and lastName ends as the last face tried. A face that loads
        // replaces the node's sizes with its own when it has a height.
        while (MXMLItem* face = faces.Next()) {
            const MString family = face->GetAttribute("name", MString());
            if (family.IsEmpty())
                continue;
            if (!firstFace)
                firstFace = face;
            lastName = family;
            try {
                font.Load(family, MetricsInteger(*face, "bold", 0) != 0, MetricsInteger(*face, "italic", 0) != 0,
                          false);
                readSize(*face);
                loaded = true;
                break;
            } catch (const MException&) {
                // The next face.
            }
        }
        // Font data embedded under the node's "id" is tried only after every named face has
        // failed.
        if (!loaded && node->FindAttribute("id")) {
            try {
                MResource& resource = fResources->Find(node->GetAttribute("id", MString()));
                // Only a stored resource can be read in place; the face keeps
                // our own copy, since the resource set may be replaced.
                MMemoryStream& stored = resource.GetMemoryStream();
                const char* bytes = stored.GetBytes();
                // Fonts of one file share one copy.
                int32_t same = 0;
                // Earlier fonts that use the same resource id share one buffer. Only indices below
                // i are searched, since those ids were set during this pass.
                while (same < i && fFontDataIds[same] != resource.GetId())
                    ++same;
                if (same == i) {
                    fFontData[i] = std::make_shared<std::vector<char>>(bytes, bytes + stored.GetSize());
                } else {
                    fFontData[i] = fFontData[same];
                }
                fFontDataIds[i] = resource.GetId();
                // The buffer must outlive the face, which is why it lives in fFontData rather than
                // in a local.
                font.LoadFromMemory(fFontData[i]->data(), int32_t(fFontData[i]->size()));
                font.SetStyle(MetricsInteger(*node, "bold", 0) != 0, MetricsInteger(*node, "italic", 0) != 0);
                loaded = true;
            } catch (const MException&) {
                // The system's fonts below.
            }
        }
        // The last resort is the substitute for the last name, then each family in kFallbackFaces,
        // then a final load of the first family with its last argument set to true. If that final
        // load fails, ComputeMetrics throws.
        if (!loaded) {
            const bool bold = firstFace && MetricsInteger(*firstFace, "bold", 0) != 0;
            const bool italic = firstFace && MetricsInteger(*firstFace, "italic", 0) != 0;
            try {
                font.Load(SubstituteFace(lastName), bold, italic, false);
                loaded = true;
            } catch (const MException&) {
                for (const char* family : kFallbackFaces) {
                    try {
                        font.Load(family, bold, italic, false);
                        loaded = true;
                        break;
                    } catch (const MException&) {
                        // The next family.
                    }
                }
            }
            if (!loaded) {
                try {
                    font.Load(kFallbackFaces[0], bold, italic, true);
                } catch (const MException&) {
                    MThrow("No fonts are available on the system.");
                }
            }
            MXMLItem empty;
            // Sizes come from the first named face when it has a height; otherwise the node's
            // sizes stay.
            readSize(firstFace ? *firstFace : empty);
        }
        SetFontSize(font, height, width);
        font.SetCharSpacing(float(MetricsDouble(*node, "spacebetweenchars", 0.0)));
        font.SetVerticalShift(MetricsInteger(*node, "verticalshift", 0));
        font.SetVerticalSpace(MetricsInteger(*node, "verticalspace", 0));
    }
}

void MBaseStyle::SetFontSize(MFreeTypeFont& font, double height, double width)
{
    // Both sizes shrink on each retry, so the loop ends; a size no step
    // accepts leaves the font at its previous size.
    for (int32_t attempt = 0; attempt < kFontSizeRetries && (height >= 1.0 || width >= 1.0); ++attempt) {
        try {
            font.SetSize(height, width);
            return;
        } catch (const MException&) {
            // Example: 12×12 failing retries at 10.8, then 9.72, and so on, until both values fall
            // below 1 or 64 attempts have been made.
            height *= 0.9;
            width *= 0.9;
        }
    }
}

void MBaseStyle::ComputeCursors()
{
    for (int32_t i = 0; i < MStyleCounts::kCursors; ++i) {
        // Every cursor resource must be present. Its element supplies the hot spot, clamped to the
        // 16-bit signed range, and "minalpha", which defaults to 50 and is clamped to 0..255.
        MResource& resource = fResources->Find(MString("cursor") + MStdCursor::GetName(i));
        const MXMLItem& entry = *resource.GetElement();
        auto picture = std::make_unique<MBitmap>();
        LoadTGA(*picture, resource.GetStream());
        const int32_t hotX = std::clamp(MetricsInteger(entry, "hotx", 0), -32768, 32767);
        const int32_t hotY = std::clamp(MetricsInteger(entry, "hoty", 0), -32768, 32767);
        const int32_t minimalAlpha = std::clamp(MetricsInteger(entry, "minalpha", 50), 0, 255);
        // The cursor takes ownership of the picture.
        fCursors[i].SetPicture(std::move(picture), {hotX, hotY}, uint8_t(minimalAlpha));
    }
}

void MBaseStyle::ComputeColors(MXMLItem& root)
{
    MColor text = fMainColors[2];
    MColor contrast = text;
    MColor::MakeContrasting(contrast);
    // fColors[0..1] always get whichever of main colour 2 and its contrasting colour is brighter,
    // and fAltColors[0..1] get the other. A dark text colour such as (40,40,40) therefore swaps
    // places with its contrast.
    if (LargestChannel(text) < 128)
        std::swap(text, contrast);
    fColors[0] = fColors[1] = text;
    fAltColors[0] = fAltColors[1] = contrast;
    // The signal colours red, green and blue in fColors[2..4] keep their hue and saturation but
    // take this brightness as their HSV value.
    const uint8_t brightness = LargestChannel(text);
    // The ground counts as light when main colour 0 has a channel of 128 or more.
    const bool lightGround = LargestChannel(fMainColors[0]) >= 128;
    MXMLItem& colors = *root.GetOrCreateSubItem("colors");
    static const char* const signalNames[] = {"red", "green", "blue"};
    for (int32_t i = 0; i < 3; ++i) {
        MColor parsed;
        MColor::FromHexText(parsed, colors.GetAttribute(signalNames[i], MString()));
        uint8_t hue, saturation, value;
        MColor::ToHSV(parsed, hue, saturation, value);
        MColor color = parsed;
        MColor::FromHSV(color, hue, saturation, brightness);
        MColor alternative = parsed;
        // The alternative starts at value 128. Only on a light ground does it step down by one
        // until it reaches 5:1 contrast against main colour 0, or value 0. On a dark ground it
        // stays at 128.
        uint8_t alternativeValue = 128;
        MColor::FromHSV(alternative, hue, saturation, alternativeValue);
        while (lightGround && alternativeValue > 0 &&
               GetContrastRatio(alternative, fMainColors[0]) < kMarkedTextContrast)
            MColor::FromHSV(alternative, hue, saturation, --alternativeValue);
        fColors[2 + i] = color;
        fAltColors[2 + i] = alternative;
    }
    static const char* const opacityNames[] = {"disabledalpha", "focusedalpha", "highlightedalpha", "clickedalpha"};
    // Each opacity defaults to 1.0 when missing.
    for (int32_t i = 0; i < 4; ++i)
        fOpacity[i] = float(MetricsDouble(colors, opacityNames[i], 1.0));
    MXMLItem& rendering = *root.GetOrCreateSubItem("contentrendering");
    for (int32_t t = 0; t < MStyleCounts::kControlTypes; ++t) {
        const MXMLItem& type = *rendering.GetOrCreateSubItem(MControlType::GetName(t));
        // Each control type's text shadow alpha defaults to 100 and is clamped to 0..255. The
        // lookup creates any missing type item in the definition.
        fTextShadowAlpha[t] = uint8_t(std::clamp(MetricsInteger(type, "textshadowalpha", 100), 0, 255));
    }
}
