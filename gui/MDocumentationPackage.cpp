// The documentation package: "index.htm" and its "images" folder in the
// user's "Documentations" folder, and on request a PDF of it made by the
// external converter "wkhtmltopdf".

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringList.h"
#include "core/MTranslate.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "gui/MMessageBoxes.h"
#include "gui/dialogs/MProgressWindow.h"
#include "gui/MWindows.h"
#include "io/MDataPaths.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "values/MContent.h"

#include <sys/wait.h>

namespace {

// Milliseconds the converter may run before it is stopped; the default 10 * 60 * 1000 is 600000,
// ten minutes. It is atomic because SetDocumentationConverterTimeout may store it while a
// conversion reads it, and each conversion reads it once.
std::atomic<int32_t> gConverterTimeout{10 * 60 * 1000};

// False when no MWindows object exists, so the package is then written as if documentation mode
// were off.
bool IsDocumentationModeOnForPackage()
{
    const MWindows* windows = MWindows::Get();
    return windows && windows->IsDocumentationMode();
}

// The id with the maker's name and its following space taken out. The result is used as the page
// title, and GetDocumentationName builds the folder name from it.
MString WithoutMakerName(const MString& id)
{
    MString name = id;
    name.Replace("Vantrel ", MString());
    return name;
}

// Characters that need no escaping in HTML text.
MString EscapedForHTML(const MString& text)
{
    // '&' is replaced first; if it came later, it would turn the "&lt;" written for '<' into
    // "&amp;lt;".
    MString escaped = text;
    escaped.ReplaceChar(u'&', "&amp;");
    escaped.ReplaceChar(u'<', "&lt;");
    escaped.ReplaceChar(u'>', "&gt;");
    escaped.ReplaceChar(u'"', "&quot;");
    return escaped;
}

// Below 0x80, only ASCII letters, digits and the listed punctuation pass, so '/', backslash, ':'
// and '*' become '_' in GetDocumentationName and a name cannot reach into a subfolder. Units 0x80
// to 0x9F fail, and every unit from 0xA0 up passes.
bool IsSafeNameCharacter(char16_t unit)
{
    // Letters of every script stay; the C1 control characters do not.
    if (unit >= 0x80)
        return unit >= 0xA0;
    return (unit >= u'a' && unit <= u'z') || (unit >= u'A' && unit <= u'Z') || (unit >= u'0' && unit <= u'9') ||
           unit == u' ' || unit == u'-' || unit == u'_' || unit == u'.' || unit == u'(' || unit == u')' ||
           unit == u'+' || unit == u',';
}

std::filesystem::path NativePath(const MString& path)
{
    // The path as UTF-8 bytes. A null buffer gives an empty path instead of building a string from
    // null.
    const MCHARBuffer bytes = path.ToUTF8(false);
    return std::filesystem::path(std::string(bytes.GetBytes() ? bytes.GetBytes() : "", size_t(bytes.GetSize())));
}

// True only when the path resolves to a place strictly inside the folder.
bool IsProvenInside(const MString& path, const MString& folder)
{
    // Both paths go through weakly_canonical, which resolves symbolic links and ".." in the part
    // that exists. A link inside the folder that points elsewhere therefore resolves to its target
    // and fails the test. Any error counts as a failure.
    std::error_code error;
    const std::filesystem::path base = std::filesystem::weakly_canonical(NativePath(folder), error);
    if (error)
        return false;
    const std::filesystem::path inner = std::filesystem::weakly_canonical(NativePath(path), error);
    if (error || inner == base)
        return false;
    // Components are compared one by one rather than as text, so "/a/docs2/x" is not taken as
    // inside "/a/docs". Every base component must match, and at least one component of the inner
    // path must remain after them.
    auto baseAt = base.begin();
    auto innerAt = inner.begin();
    for (; baseAt != base.end(); ++baseAt, ++innerAt) {
        if (innerAt == inner.end() || *innerAt != *baseAt)
            return false;
    }
    return innerAt != inner.end();
}

void EmptyImagesFolder(const MString& images)
{
    // Failures are left to the saving of the pictures, which reports them.
    // A link is removed itself, never what it points to.
    MEntryPoint("GenerateHTMLDocumentation", [&] {
        std::error_code error;
        // A symbolic link with the folder's name is deleted as a file. A real folder is deleted
        // only after IsProvenInside places it within the Documentations folder.
        if (std::filesystem::is_symlink(NativePath(images), error))
            MFile::DeleteFile(images);
        else if (MFile::Exists(images) && IsProvenInside(images, GetDocumentationsFolder()))
            MFile::DeleteDirectory(images);
    });
    // Recreated empty after the deletion, in an entry point of its own.
    MEntryPoint("GenerateHTMLDocumentation", [&] { MFile::CreatePath(images); });
}

const MModule* DocumentationModule()
{
    // Null without MWindows; LoadDocumentation then receives that null as the module.
    const MWindows* windows = MWindows::Get();
    return windows ? windows->GetModule() : nullptr;
}

void WriteFragment(MStream& stream, const char* name)
{
    // Writes the named fragment of the module's documentation, such as "DTAGS" for the page head,
    // as one line.
    stream.WriteLine(MModule::LoadDocumentation(DocumentationModule(), name));
}

MString TranslatedText(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

void WriteUsedControls(MStream& stream, const MDocumentationContext& context)
{
    // Four empty lines separate this section from the window documentation written before it.
    for (int32_t i = 0; i < 4; ++i)
        stream.WriteLine(MString());
    stream.WriteLine("<div class=\"container1\"><h2>Used controls</h2>");
    stream.WriteLine(MString());
    stream.WriteLine(TranslatedText(
        "<p>Here we will discuss the general properties of all application controls. As a most important rule you "
        "should note, that you can always use any question mark button or F1 (or ctrl+F1 or ctrl+H) key with mouse "
        "cursor at a specified control to get detailed information about what it does and how to use it.</p>"));
    // Buckets are written in index order, and each bucket's kinds in the context's order. The
    // context is read after ShowWindowDocumentation has used it, so the kinds it holds at that
    // point are the ones listed.
    for (int32_t bucket = 0; bucket < MDocumentationContext::kKindBuckets; ++bucket) {
        for (const MDocumentationContext::ControlKind& kind : context.GetKindBucket(bucket)) {
            stream.WriteLine(kind.html);
            stream.WriteLine(MString());
            stream.WriteLine(MString());
        }
    }
    stream.WriteLine("</div>");
}

// Runs the converter without a shell and checks what it left.
void ConvertToPDF(const MString& page, const MString& pdf)
{
    // An older PDF is removed first, so the size check at the end cannot mistake the last run's
    // file for this run's.
    if (MFile::Exists(pdf))
        MFile::DeleteFile(pdf);
    // The converter reads no local file (the pictures) unless allowed.
    MStringList arguments;
    arguments.Add("--enable-local-file-access");
    arguments.Add(page);
    arguments.Add(pdf);
    // The arguments go to the program as a list, not as a command line, and the timeout is read
    // once here.
    const int32_t status = MFile::ExecuteFileWithTimeout("wkhtmltopdf", &arguments, gConverterTimeout.load());
    if (status == MFile::kTimedOut)
        MThrow("The PDF converter did not finish in time and was stopped.");
    // A negative status, a converter ended by a signal (WIFEXITED false) and a nonzero exit code
    // all count as failure.
    if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        MThrow("The PDF converter failed.");
    // An exit code of 0 that leaves no file, or an empty file, is still a failure.
    if (MFile::GetFileSize(pdf) <= 0)
        MThrow(MString("The PDF converter did not write \"") + pdf + "\".");
}

}  // namespace

void SetDocumentationConverterTimeout(int32_t milliseconds)
{
    // Takes effect for conversions started later; a conversion already running keeps the value it
    // read.
    gConverterTimeout.store(milliseconds);
}

void ShowDocumentationError(MControl* over, const MString& message)
{
    // With no control given, the message box has no owner window.
    ShowErrorMessage(MContent::FromText(message), over ? over->GetWindow() : nullptr);
}

MString GetDocumentationsFolder()
{
    // The user's data folder "Documentations"; GenerateHTMLDocumentation requires every
    // documentation folder to lie inside it.
    return MModule::GetDataPath_User("Documentations", false);
}

MString GetDocumentationName(const MString& id)
{
    // Example: the id ".x/y" becomes "_.x_y". The '/' is replaced, then the leading dot gets a '_'
    // in front. An empty id becomes "_".
    const MString name = WithoutMakerName(id);
    MString safe;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        const char16_t unit = name.GetChar(i);
        safe += IsSafeNameCharacter(unit) ? unit : u'_';
    }
    // No name of dots alone (".", ".."), and none hidden.
    if (safe.IsEmpty() || safe.GetChar(0) == u'.')
        safe.Insert(0, "_");
    return safe;
}

MString GenerateHTMLDocumentation(MControl* control)
{
    // The title keeps the name as it is (escaped below), while the folder uses the sanitized name.
    const MString name = WithoutMakerName(control->GetId());
    const MString folder = JoinPath(GetDocumentationsFolder(), GetDocumentationName(control->GetId()));
    // The folder is created before the check, so weakly_canonical can resolve its whole path,
    // links included.
    MFile::CreatePath(folder);
    if (!IsProvenInside(folder, GetDocumentationsFolder()))
        MThrow(MString("The documentation folder \"") + folder + "\" lies outside \"Documentations\".");
    const MString page = JoinPath(folder, "index.htm");
    MFileStream stream(page, MFileStream::kWrite | MFileStream::kCreate);

    // The context writes into the same stream and carries the images folder where this page's
    // pictures are saved.
    MDocumentationContext context(&stream);
    context.imagesFolder = JoinPath(folder, "images");
    // The previous run's pictures are cleared, so the folder holds only the pictures this page
    // links.
    EmptyImagesFolder(context.imagesFolder);

    const MString title = EscapedForHTML(name + " documentation");
    const bool documentationMode = IsDocumentationModeOnForPackage();
    const bool mainEditor = control->HasFlag(MControlFlag::MainEditor);
    stream.WriteLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    stream.WriteLine("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
    stream.WriteLine("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
    stream.WriteLine("<head>");
    stream.WriteLine("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\" />");
    stream.WriteLine(MString("<title>") + title + "</title>");
    WriteFragment(stream, "DTAGS");
    stream.WriteLine("</head>");
    stream.WriteLine("<body>");
    // Only in documentation mode does the page get an h1 title and the opening fragments.
    if (documentationMode) {
        stream.WriteLine(MString("<div class=\"nopagebreak\"><h1>") + title + "</h1></div>");
        WriteFragment(stream, "DBEGIN");
        if (mainEditor)
            WriteFragment(stream, "DBEGINMAIN");
    }
    ShowWindowDocumentation(control, &context, MString(), -1);
    const MControl* window = control->GetWindow();
    // The used-controls section is written only for a window without an owner window, or when the
    // control has no window.
    if (!window || !window->GetOwnerWindow())
        WriteUsedControls(stream, context);
    // A main editor gets DBEGINMAIN exactly once: at the top in documentation mode, otherwise here
    // just before DEND.
    if (mainEditor) {
        if (!documentationMode)
            WriteFragment(stream, "DBEGINMAIN");
        WriteFragment(stream, "DEND");
    }
    stream.WriteLine("</body>");
    stream.WriteLine("</html>");
    // Closed before the path is returned, so every written line is in the file when the caller
    // opens it.
    stream.Close();
    return page;
}

void GeneratePDFDocumentation(MControl* control)
{
    std::unique_ptr<MProgressWindow> progress;
    MEntryPointShowingMessage(
        "GeneratePDFDocumentation",
        [&] {
            MString caption = TranslatedText("Generating documentation");
            // The progress has two steps, the HTML page and the PDF, and each is counted by one
            // AddProgress of 1.
            progress = std::make_unique<MProgressWindow>(MContent(), control->GetWindow(), false, 1, caption, 0.0,
                                                         2.0, 0.0);
            progress->ShowPopup();
            const MString page = GenerateHTMLDocumentation(control);
            progress->AddProgress(0, 1);
            // The PDF lies beside index.htm and is named from the sanitized id, so the id "X"
            // gives "X_documentation.pdf".
            const MString pdf =
                JoinPath(MFile::GetDirectory(page), GetDocumentationName(control->GetId()) + "_documentation.pdf");
            progress->SetStepText(MContent(MString("Converting output to ") + pdf), 0);
            ConvertToPDF(page, pdf);
            progress->AddProgress(0, 1);
            // The progress window is closed before the viewer opens.
            progress.reset();
            // A PDF is no program: it opens in the user's default viewer.
            MFile::OpenURL(pdf);
        },
        [&](const MString& message) {
            // On any failure the progress window is closed first, and then the message is shown
            // over the control's window.
            progress.reset();
            ShowDocumentationError(control, message);
        });
}
