#pragma once
// The documentation of a live window: the generator's walk over the control
// tree, the pictures cut from the window's picture, and the package (an
// "index.htm" with an "images" folder, optionally a PDF) that holds them.
// Everything runs on the GUI thread.

#include <cstdint>
#include <vector>

#include "core/MString.h"
#include "core/MStringList.h"

class MBitmap;
class MCaptionButton;
class MControl;
class MStream;

// The state of one documentation run, passed to every control's
// documentation callback.
class MDocumentationContext {
public:
    static constexpr int32_t kKindBuckets = 32;

    struct ControlKind {
        MString name;
        MString html;
    };

    explicit MDocumentationContext(MStream* output) : output(output) {}

    // The kind's HTML, or null when the kind was not met yet.
    const MString* FindControlKind(const MString& name) const;
    // False when the kind is known already (the first one stays).
    bool AddControlKind(const MString& name, const MString& html);
    const std::vector<ControlKind>& GetKindBucket(int32_t index) const { return fKinds[index]; }
    int32_t GetKindCount() const { return fKindCount; }

    MStringList documentedWindows; // sorted, compared without case
    MStream* output;               // not owned
    MBitmap* windowPicture = nullptr; // not owned
    MString imagesFolder;
    int32_t depth = 0;
    int32_t windowDepth = 0;
    int32_t headingLevel = 1;
    bool suppressContainer = false;

private:
    static int32_t BucketOf(const MString& name) { return name.Hash() & (kKindBuckets - 1); }

    std::vector<ControlKind> fKinds[kKindBuckets]; // each sorted by name, without case
    int32_t fKindCount = 0;
};

// The documentation entry's names.
namespace MDocumentationNames {
inline constexpr const char* kInfo = "info";
inline constexpr const char* kControlName = "controlname";
inline constexpr const char* kControl = "control";
inline constexpr const char* kControlItem = "controlitem";
}  // namespace MDocumentationNames

// --- The generator ----------------------------------------------------------

// Anchor "#" documents every time, an empty anchor stands for the window's
// id; mode -1 automatic, 0 plain, 1 sub-window form. Throws "Window has
// been unexpectedly closed." when the window is not shown.
void ShowWindowDocumentation(MControl* window, MDocumentationContext* context, const MString& anchor, int32_t mode);
// STML markup as HTML: span classes, paragraphs and headings, letter case
// ignored; other markup passes unchanged.
MString ConvertSTMLToHTML(const MString& text);
// Removes icon images; one followed by a lower-case word leaves "This".
void StripIconImages(MString& text);
// The text between the first "<name>" and "</name>", or empty.
MString GetDocumentationHeading(const MString& help);
// Replaces each icon image by "<img" + attributes + "/>", making the
// attributes anew for each; true when any was replaced.
template <class MakeAttributes>
bool ReplaceIconImages(MString& text, MakeAttributes&& makeAttributes);

// --- Pictures -----------------------------------------------------------------

// The control's rectangle cut from the window picture and saved as a PNG in
// the images folder; the attributes for an "<img" tag (empty without a
// window picture).
MString GetDocumentationScreenshot(MControl* control, MDocumentationContext* context, const MString& prefix);
MString GetCaptionButtonScreenshot(MControl* owner, MCaptionButton* button, MDocumentationContext* context,
                                   const MString& prefix);
// The window's picture into the user's "SCREENSHOTS" folder; failures in an
// error box.
void SaveWindowScreenshot(MControl* control);
// The first free name base + "" / 0, 1, 2 ... + extension in the folder;
// never an existing file.
MString GetFreePictureName(const MString& folder, const MString& base, const MString& extension, bool firstPlain,
                           int32_t digits);

// --- The package -------------------------------------------------------------

// Writes the package of the control's documentation; the full path of its
// "index.htm".
MString GenerateHTMLDocumentation(MControl* control);
// The package made into a PDF by "wkhtmltopdf" and opened; every failure is
// shown in an error box.
void GeneratePDFDocumentation(MControl* control);
// The package's folder name from a window id: the maker's name dropped,
// only characters safe in one path component kept.
MString GetDocumentationName(const MString& id);
// "Documentations" in the user's data folder.
MString GetDocumentationsFolder();

// How long the converter may run before it is stopped (milliseconds).
void SetDocumentationConverterTimeout(int32_t milliseconds);
// The error box over the control's window (ShowErrorMessage).
void ShowDocumentationError(MControl* over, const MString& message);

template <class MakeAttributes>
bool ReplaceIconImages(MString& text, MakeAttributes&& makeAttributes)
{
    bool replaced = false;
    for (int32_t at = text.Find("<img icon"); at >= 0; at = text.Find("<img icon", at)) {
        const int32_t close = text.FindChar(u'>', at);
        // An image without ">" takes the rest of the text, so the loop ends.
        text.Delete(at, (close < 0 ? text.GetLength() : close + 1) - at);
        const MString image = MString("<img") + makeAttributes() + "/>";
        text.Insert(at, image);
        at += image.GetLength();
        replaced = true;
    }
    return replaced;
}
