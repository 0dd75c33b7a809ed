#pragma once

// The window manager of a GUI test: the offscreen window system and the
// test style, made for one test and gone with it, in a temporary home of
// its own (the user's home, the user's data folder and the machine-wide
// data folder all lie inside it), so state files never reach the real one.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/MEvent.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "tests/support/gui/TestStyle.h"
#include "tests/support/OwnHome.h"

namespace gui_test {

class TemporaryHome {
public:
    TemporaryHome()
    {
        fRoot = own_home::MakeTemporaryFolder("kestrune-gui");
        for (const char* folder : {"home", "data", "machine"})
            std::filesystem::create_directories(fRoot / folder);
        Set("HOME", fRoot / "home", fHome);
        Set("XDG_DATA_HOME", fRoot / "data", fData);
        Set("VANTREL_MACHINE_DATA", fRoot / "machine", fMachine);
        // Links a test opens never reach the desktop's browser or mail client.
        Set("KESTRUNE_URL_OPENER", "true", fOpener);
    }
    ~TemporaryHome()
    {
        Restore("HOME", fHome);
        Restore("XDG_DATA_HOME", fData);
        Restore("VANTREL_MACHINE_DATA", fMachine);
        Restore("KESTRUNE_URL_OPENER", fOpener);
        std::error_code ignored;
        std::filesystem::remove_all(fRoot, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& GetRoot() const { return fRoot; }

private:
    static void Set(const char* name, const std::filesystem::path& value, std::optional<std::string>& saved)
    {
        if (const char* old = std::getenv(name))
            saved = old;
        setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, const std::optional<std::string>& saved)
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    std::filesystem::path fRoot;
    std::optional<std::string> fHome, fData, fMachine, fOpener;
};

struct TestWindows {
    TemporaryHome home;
    TestStyle style;
    MWindowSystemOffscreen system;
    MWindows windows{&system, &style};

    // Delivers the queued input to the window, then the events the controls
    // posted on the way (click events, OnChange).
    void Deliver(std::vector<OffscreenInput>& script, MControl* window)
    {
        for (const OffscreenInput& input : script)
            system.GetDisplay().PostInput(input);
        script.clear();
        system.ProcessEvents(window);
        MGetGlobalEventProcessor()->ProcessEvents();
    }
};

}  // namespace gui_test
