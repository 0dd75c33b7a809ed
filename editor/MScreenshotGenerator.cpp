/*
 * Runs the screenshot series as a timer-driven sequence. Prepare builds one "RandomStyle"
 * configuration per style and variant and schedules the first step. On its first pass, Step takes
 * the marker file and keeps the user's style settings. Each Step then captures the editor styled
 * by the previous step, writes the next configuration into the style settings file and re-styles.
 * After the last capture it saves every picture. Finish restores the style file, edit mode and
 * style, writes the documentation once if asked, and releases the marker; the destructor does the
 * same cleanup for a run cut short. Paths are also kept as UTF-8 std::string for the POSIX and
 * stream calls.
 */
#include "editor/MScreenshotGenerator.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringList.h"
#include "core/MTranslate.h"
#include "graphics/MBitmap.h"
#include "graphics/MImageFiles.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginUserInterface.h"

namespace {

std::string ScreenshotBytes(const MString& text)
{
    // std::string built from a char pointer copies up to the first zero byte.
    const MCHARBuffer bytes = text.ToUTF8(true);
    return std::string(bytes.GetBytes());
}

const char* ScreenshotEditorMode(const MString& style)
{
    // Matched without regard to case: "Levitation" and "Marbler" get sliders, "Minimalistic" and
    // "Woody" get buttons, and every other style gets knobs.
    for (const char* name : {"Levitation", "Marbler"})
        if (MString::CompareNoCase(style, MString(name)) == 0)
            return "Sliders";
    for (const char* name : {"Minimalistic", "Woody"})
        if (MString::CompareNoCase(style, MString(name)) == 0)
            return "Buttons";
    return "Knobs";
}

}  // namespace

MScreenshotGenerator::MScreenshotGenerator(MTarget& target, const MString& dataFolder,
                                           const MString& styleSettingsPath, const MString& productName)
    : fTarget(target), fDataFolderText(dataFolder), fStyleSettingsText(styleSettingsPath), fProductName(productName),
      fDataFolder(ScreenshotBytes(dataFolder)), fStyleSettingsPath(ScreenshotBytes(styleSettingsPath))
{
}

MScreenshotGenerator::~MScreenshotGenerator()
{
    // The timer is stopped first, so no step runs while the object is being destroyed.
    Stop();
    // Only a generator that holds the marker has kept the style file, so only then is the file
    // restored and the marker given up.
    if (HoldsMarker()) {
        RestoreStyleSettings();
        ReleaseMarker();
    }
}

std::string MScreenshotGenerator::GetMarkerPath() const
{
    return (std::filesystem::path(fDataFolder) / "!MUTEX.txt").string();
}

MString MScreenshotGenerator::GetOutputPath(int32_t index) const
{
    char number[16];
    // "%02d" pads to at least two digits: index 3 gives "03.png" and index 123 gives "123.png".
    // Sixteen bytes hold any int.
    std::snprintf(number, sizeof number, "%02d.png", int(index));
    MString path = fDataFolderText;
    // The number follows the product name directly, as in "<data>/SCREENSHOTS/Name03.png".
    path += "/SCREENSHOTS/";
    path += fProductName;
    path += number;
    return path;
}

void MScreenshotGenerator::MoveListItem(MStringList& list, int32_t source, int32_t target)
{
    const int32_t count = list.GetCount();
    // An empty list is left alone. Otherwise both indices are clamped, so a -1 from
    // FindStringIndex becomes 0. With target 0, that takes the first item out and puts it back,
    // which changes nothing.
    if (count == 0)
        return;
    source = std::clamp(source, 0, count - 1);
    target = std::clamp(target, 0, count - 1);
    const MString item = list[source];
    list.RemoveAt(source, false, false);
    list.InsertAt(target, item);
}

int32_t MScreenshotGenerator::FindStringIndex(const MStringList& list, const MString& name)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (MString::CompareNoCase(list[i], name) == 0 && list[i].GetLength() == name.GetLength())
            return i;
    return -1;
}

void MScreenshotGenerator::Schedule(int32_t milliseconds)
{
    Start(milliseconds);
}

void MScreenshotGenerator::Prepare(bool screenshots, bool documentation)
{
    // A second call is ignored, so the configurations are never built twice.
    if (fPrepared)
        return;
    fPrepared = true;
    fScreenshots = screenshots;
    fDocumentation = documentation;
    // Saved before any configuration changes the edit mode; Finish sets it back.
    fSavedEditMode = fTarget.GetEditMode();
    if (screenshots) {
        MStringList names;
        fTarget.GetStyleNames(names);
        // The list is sorted first, and each later move to the front puts its style ahead of the
        // earlier ones. The order ends as "Ozone", then "Futuristic" and "Ironic" when drawn, then
        // "Vintage", then the rest in sorted order. A name that is absent changes nothing.
        names.Sort();
        if (names.GetCount() == 0)
            MThrow(MString("No styles are available."));
        std::error_code ignored;
        // Errors from creating the folder are ignored here.
        std::filesystem::create_directories(std::filesystem::path(fDataFolder) / "SCREENSHOTS", ignored);
        MoveListItem(names, FindStringIndex(names, MString("Vintage")), 0);
        // Bit 16 of each random value decides whether that style is moved to the front.
        if (MRandom::Next() & 0x10000u)
            MoveListItem(names, FindStringIndex(names, MString("Ironic")), 0);
        if (MRandom::Next() & 0x10000u)
            MoveListItem(names, FindStringIndex(names, MString("Futuristic")), 0);
        MoveListItem(names, FindStringIndex(names, MString("Ozone")), 0);
        // With user controls each style is taken twice. editMode flips after every configuration,
        // across styles too. Three styles with two variants starting from off give off, on, off,
        // on, off, on. With one variant the mode alternates from style to style.
        const int32_t variants = fTarget.HasUserControls() ? 2 : 1;
        bool editMode = fSavedEditMode;
        for (int32_t i = 0; i < names.GetCount(); ++i) {
            for (int32_t v = 0; v < variants; ++v) {
                auto item = std::make_unique<MXMLItem>();
                item->name = MString("RandomStyle");
                item->SetAttribute(MString("EditMode"), editMode ? 1 : 0);
                item->SetAttribute(MString("Style"), names[i]);
                item->SetAttribute(MString("ColorScheme"), 7);
                item->SetAttribute(MString("SetDefaultColors"), 1);
                item->SetAttribute(MString("ResizeX"), "1");
                item->SetAttribute(MString("ResizeY"), "1");
                item->SetAttribute(MString("EditorMode"), ScreenshotEditorMode(names[i]));
                fConfigurations.push_back(std::move(item));
                editMode = !editMode;
            }
        }
    }
    // An index of -1 means nothing has been applied yet, so the first step captures nothing and
    // applies configuration 0.
    fIndex = -1;
    fNextDelay = kFirstDelay;
    // The first step comes after kFirstDelay, which is 60000 ms.
    Schedule(kFirstDelay);
}

bool MScreenshotGenerator::TakeMarker()
{
    const std::string path = GetMarkerPath();
    // At most two rounds. A round fails over to the next only when the file it locked is no longer
    // the one at the path.
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL creates the file only if it is absent, and O_NOFOLLOW refuses a symbolic link at
        // the path.
        int descriptor = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (descriptor < 0 && errno == EEXIST) {
            // Held locked by a running generator, or left over by one that
            // ended without removing it: the lock tells which.
            descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (descriptor < 0)
            return false;
        // A non-blocking exclusive lock fails at once while another generator holds it. Step then
        // retries after kBusyDelay.
        if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
            ::close(descriptor);
            return false;
        }
        // The holder before may have removed the file between our open and
        // our lock: a lock on a removed file excludes nobody.
        struct stat opened {}, named {};
        // A matching inode and device prove that the locked descriptor is still the file named by
        // the path.
        if (::fstat(descriptor, &opened) == 0 && ::stat(path.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev) {
            // The descriptor stays open, and the flock lasts as long as it does.
            fMarker = descriptor;
            return true;
        }
        ::close(descriptor);
    }
    return false;
}

void MScreenshotGenerator::ReleaseMarker()
{
    if (fMarker < 0)
        return;
    // Removed while still locked: a generator waiting for it never locks a
    // file that is about to go.
    ::unlink(GetMarkerPath().c_str());
    ::close(fMarker);
    // Reset so that HoldsMarker turns false and a second release does nothing.
    fMarker = -1;
}

void MScreenshotGenerator::KeepStyleSettings()
{
    std::ifstream file(fStyleSettingsPath, std::ios::binary);
    // An absent file is remembered, so that restoring removes the file instead of writing an empty
    // one. Bytes are read in binary.
    fStyleExisted = static_cast<bool>(file);
    fStyleBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    fStyleKept = true;
}

void MScreenshotGenerator::RestoreStyleSettings()
{
    if (!fStyleKept)
        return;
    // Cleared first, so each keep is restored at most once, from either Finish or the destructor.
    fStyleKept = false;
    std::error_code ignored;
    if (!fStyleExisted) {
        std::filesystem::remove(fStyleSettingsPath, ignored);
        return;
    }
    // Truncates the file and writes back exactly the bytes that were kept.
    std::ofstream file(fStyleSettingsPath, std::ios::binary | std::ios::trunc);
    file.write(fStyleBytes.data(), std::streamsize(fStyleBytes.size()));
}

void MScreenshotGenerator::ApplyConfiguration()
{
    const MXMLItem& configuration = *fConfigurations[size_t(fIndex)];
    // Written as the style settings file that ApplyStyle reloads. A missing EditMode attribute
    // defaults to "1", which means on.
    configuration.SaveToFile(fStyleSettingsText, false, MString("utf-8"));
    fTarget.SetEditMode(configuration.GetAttribute(MString("EditMode"), MString("1")).ToInteger() != 0);
    fTarget.ApplyStyle();
}

void MScreenshotGenerator::SaveScreenshots()
{
    const int32_t count = int32_t(fPictures.size());
    // The progress range is 0..count and each picture advances it by one. Picture i is saved under
    // index i, so the first file is "...00.png".
    std::unique_ptr<MPluginProgress> progress =
        fTarget.OpenProgress(MTranslateMessage(MString("Saving screenshots")), count);
    for (int32_t i = 0; i < count; ++i) {
        SavePNG(*fPictures[size_t(i)], GetOutputPath(i));
        progress->SetProgress(i + 1);
    }
}

void MScreenshotGenerator::Step()
{
    // The timer is stopped first because every step schedules its own next one. Once the run is
    // finished, a step does nothing.
    Stop();
    fNextDelay = 0;
    if (fFinished)
        return;
    // The marker is taken at the first step, not in Prepare. While another generator holds it, the
    // step retries every kBusyDelay without touching the style file. The style settings are kept
    // only right after the marker is taken.
    if (!HoldsMarker()) {
        if (!TakeMarker()) {
            fNextDelay = kBusyDelay;
            Schedule(kBusyDelay);
            return;
        }
        KeepStyleSettings();
    }
    if (fScreenshots) {
        try {
            // From the second step on, the editor shows the configuration that the previous step
            // applied kStepDelay earlier.
            if (fIndex >= 0) {
                auto picture = std::make_unique<MBitmap>();
                fTarget.CaptureEditor(*picture);
                fPictures.push_back(std::move(picture));
            }
            // With 3 configurations, steps 1 to 3 apply 0, 1 and 2, each capturing the one before.
            // Step 4 captures 2 and falls through to saving, so a run takes count + 1 steps.
            if (fIndex < GetConfigurationCount() - 1) {
                ++fIndex;
                ApplyConfiguration();
                fNextDelay = kStepDelay;
                Schedule(kStepDelay);
                return;
            }
            fScreenshots = false;
            fTarget.SwitchOffScreenshots();
            SaveScreenshots();
        } catch (const MException& exception) {
            fTarget.ShowError(exception.GetMessage());
        }
    }
    // Also reached at once for a documentation-only run, on the first step that holds the marker.
    Finish();
}

void MScreenshotGenerator::Finish()
{
    fFinished = true;
    // Also after a failed step: the series is over for the process.
    fScreenshots = false;
    fTarget.SwitchOffScreenshots();
    // The pictures are dropped whether they were saved or the run was abandoned.
    fPictures.clear();
    // The user's style comes back before the editor is rebuilt with it.
    RestoreStyleSettings();
    // An error while restoring is shown, and the documentation and the marker release still
    // follow.
    try {
        fTarget.SetEditMode(fSavedEditMode);
        fTarget.ApplyStyle();
    } catch (const MException& exception) {
        fTarget.ShowError(exception.GetMessage());
    }
    // The documentation is made of the editor in the user's own style.
    if (fDocumentation) {
        fDocumentation = false;
        fTarget.SwitchOffDocumentation();
        try {
            fTarget.GenerateDocumentation();
        } catch (const MException& exception) {
            fTarget.ShowError(exception.GetMessage());
        }
    }
    // Released last, after the documentation, so no other generator starts its steps until this
    // run is completely over.
    ReleaseMarker();
}
