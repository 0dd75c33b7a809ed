#pragma once
// The documentation mode's screenshot generator: one step every few
// seconds, it re-styles the editor with each available style, photographs
// it, and saves the pictures as "<product>00.png", "<product>01.png", ...
// Instances, also of other plug-ins of the maker, take turns through the
// marker file "!MUTEX.txt", created exclusively and held locked while a
// generator runs; a marker nobody holds locked is left over from a run that
// died and is taken over. The user's own "StyleSettings.cfg" (or its
// absence) comes back on every way out. Main thread, from the timer.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MString.h"
#include "core/MTimer.h"

class MBitmap;
class MPluginProgress;
class MStringList;
class MXMLItem;

class MScreenshotGenerator : public MTimer {
public:
    // What the generator needs of the plug-in and its editor.
    class MTarget {
    public:
        virtual ~MTarget() = default;
        // The available styles' names.
        virtual void GetStyleNames(MStringList& names) = 0;
        virtual bool HasUserControls() = 0;
        virtual bool GetEditMode() = 0;
        virtual void SetEditMode(bool on) = 0;
        // Reloads the style from the style settings file, lays the windows
        // out again and rebuilds the editor.
        virtual void ApplyStyle() = 0;
        virtual void CaptureEditor(MBitmap& picture) = 0;
        virtual void ShowError(const MString& message) = 0;
        // Writes the documentation of the editor window.
        virtual void GenerateDocumentation() = 0;
        // The process-wide switches: off once the run has used them, so
        // that no later editor of the process starts the series again.
        virtual void SwitchOffScreenshots() = 0;
        virtual void SwitchOffDocumentation() = 0;
        // A progress window of its own, shown, with the range 0..count;
        // closed when it goes.
        virtual std::unique_ptr<MPluginProgress> OpenProgress(const MString& caption, int32_t count) = 0;
    };

    static constexpr int32_t kFirstDelay = 60000;
    static constexpr int32_t kStepDelay = 4000;
    static constexpr int32_t kBusyDelay = 5000;

    // dataFolder: the user data folder (the marker and "SCREENSHOTS" go
    // there); styleSettingsPath: the plug-in's own style settings file.
    MScreenshotGenerator(MTarget& target, const MString& dataFolder, const MString& styleSettingsPath,
                         const MString& productName);
    // A run cut short still gives the style file and the marker back.
    ~MScreenshotGenerator() override;

    // Builds the configurations and waits for the first step. Throws
    // "No styles are available." when there is none.
    void Prepare(bool screenshots, bool documentation);
    // One step of the run.
    void Step();
    void OnTimer() override { Step(); }

    bool IsPrepared() const noexcept { return fPrepared; }
    bool IsFinished() const noexcept { return fFinished; }
    bool HoldsMarker() const noexcept { return fMarker >= 0; }
    // The delay the last step asked for; 0 when it asked for none.
    int32_t GetNextDelay() const noexcept { return fNextDelay; }
    int32_t GetConfigurationCount() const noexcept { return int32_t(fConfigurations.size()); }
    const MXMLItem& GetConfiguration(int32_t index) const { return *fConfigurations[size_t(index)]; }
    std::string GetMarkerPath() const;
    MString GetOutputPath(int32_t index) const;

    // Moves the item at source to target (both clamped to the list).
    static void MoveListItem(MStringList& list, int32_t source, int32_t target);
    // The first item equal to name without regard to case, or -1.
    static int32_t FindStringIndex(const MStringList& list, const MString& name);

protected:
    // Starts the timer; tests step by hand.
    virtual void Schedule(int32_t milliseconds);

private:
    // Creates the marker exclusively, or takes over one nobody holds
    // locked; false while another generator holds it.
    bool TakeMarker();
    void ReleaseMarker();
    void KeepStyleSettings();
    void RestoreStyleSettings();
    void ApplyConfiguration();
    void SaveScreenshots();
    void Finish();

    MTarget& fTarget;
    MString fDataFolderText;
    MString fStyleSettingsText;
    MString fProductName;
    std::string fDataFolder;
    std::string fStyleSettingsPath;
    bool fPrepared = false;
    bool fFinished = false;
    bool fScreenshots = false;
    bool fDocumentation = false;
    bool fSavedEditMode = false;
    int fMarker = -1;
    int32_t fIndex = -1;
    int32_t fNextDelay = 0;
    std::vector<std::unique_ptr<MXMLItem>> fConfigurations;
    std::vector<std::unique_ptr<MBitmap>> fPictures;
    // The user's style settings file as it was when the run took the marker.
    bool fStyleKept = false;
    bool fStyleExisted = false;
    std::string fStyleBytes;
};
