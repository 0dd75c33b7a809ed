// The windows module with the GUI's window manager: its tick repainting
// what the controls collected, a tick lost to a busy module-timer lock, and
// the manager it made dying with it.

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "core/MProcessLocks.h"
#include "core/MSynchronizer.h"
#include "gui/MControl.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "io/MWindowsModule.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestStyle.h"
#include "tests/support/gui/TestWindows.h"

namespace {

struct WindowsModuleSetup {
    gui_test::TestWindows test;
    MWindowsModule module;
    MControl window{nullptr, "w"};
    gui_test::FilledControl* filled;

    WindowsModuleSetup()
    {
        window.InitAsWindow(nullptr, "", 0, {0, 40}, {40, 30}, false);
        filled = new gui_test::FilledControl(&window, "f", {10, 20, 30, 255});
        gui_test::PlaceFixed(filled, {2, 2}, {20, 10});
        window.PrepareWindowForDisplay();
        test.system.Paint(&window);
    }
};

}  // namespace

TEST(WindowsModule, AManagerTheModuleMadeDiesWithIt)
{
    gui_test::TestStyle style;
    MWindowSystemOffscreen system;
    for (const bool owned : {true, false}) {
        auto module = std::make_unique<MWindowsModule>();
        auto* manager = new MWindows(&system, &style);
        module->SetOwnsWindowManager(owned);
        module.reset();
        EXPECT_EQ(MWindows::Get(), owned ? nullptr : manager) << owned;
        if (!owned)
            delete manager;
        EXPECT_EQ(MWindows::Get(), nullptr);
    }
}

namespace {
int gSharedGraphicsReleases = 0;
MWindows* gManagerAtRelease = reinterpret_cast<MWindows*>(1);
void CountSharedGraphicsRelease()
{
    ++gSharedGraphicsReleases;
    gManagerAtRelease = MWindows::Get();
}
}  // namespace

// The shared GPU objects go with the module, after its window manager, and
// once only.
TEST(WindowsModule, TheSharedGraphicsAreReleasedAfterTheManagerOnce)
{
    gui_test::TestStyle style;
    MWindowSystemOffscreen system;
    auto module = std::make_unique<MWindowsModule>();
    new MWindows(&system, &style);
    module->SetOwnsWindowManager(true);
    gSharedGraphicsReleases = 0;
    MSetSharedGraphicsReleaser(&CountSharedGraphicsRelease);
    module.reset();
    EXPECT_EQ(gSharedGraphicsReleases, 1);
    EXPECT_EQ(gManagerAtRelease, nullptr);
    { MWindowsModule another; }
    EXPECT_EQ(gSharedGraphicsReleases, 1);
}

// Another library asks for a style by name, or registers one: this module
// has none to give, and both services answer 0 as handled.
TEST(WindowsModule, TheStyleServicesAnswerZeroAndGiveNoStyle)
{
    MWindowsModule module;
    module.Initialize();
    const char* name = "Default";
    MServiceArgument create[kServiceArgumentCount] = {
        {MServiceArgument::kValue, reinterpret_cast<intptr_t>(name)}, {MServiceArgument::kValue, 12345}, {0, 0}, {0, 0}};
    EXPECT_EQ(module.CallService("MWindowsCreateStyle", create), 0);
    EXPECT_EQ(create[1].value, 0);
    MServiceArgument registering[kServiceArgumentCount] = {
        {MServiceArgument::kValue, 1}, {0, 0}, {0, 0}, {0, 0}};
    EXPECT_EQ(module.CallService("MWindowsRegisterStyle", registering), 0);
    module.Stop();
}

// A start of the module is a start without style settings until the window
// manager finds some: the first-run wizard is due, and the product's own
// settings come before the shared ones, whatever the switches held before.
TEST(WindowsModule, ItsStartMakesTheFirstRunWizardDueAndTheProductsSettingsFirst)
{
    MSetFirstRunWizardDue(false);
    MSetProductStyleSettings(false);
    MWindowsModule module;
    EXPECT_FALSE(MIsFirstRunWizardDue()) << "made due before the module's start";
    module.Initialize();
    EXPECT_TRUE(MIsFirstRunWizardDue());
    EXPECT_TRUE(MIsProductStyleSettings());
    module.Stop();
    MSetFirstRunWizardDue(false);
}

TEST(WindowsModule, TickRepaintsWhatTheControlsCollected)
{
    WindowsModuleSetup s;
    EXPECT_TRUE(s.test.system.GetInvalidRect(&s.window).IsEmpty());
    s.filled->Invalidate();
    s.module.OnTimer();
    const MRectT<int> pending = s.test.system.GetInvalidRect(&s.window);
    EXPECT_FALSE(pending.IsEmpty());
    EXPECT_LE(pending.x1, 2);
    EXPECT_GE(pending.x2, 21);
}

TEST(WindowsModule, ATickIsLostWhileTheModuleTimerLockIsBusy)
{
    WindowsModuleSetup s;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        MLockGuard guard(MGetModuleTimerLock());
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    while (!held)
        std::this_thread::yield();
    s.filled->Invalidate();
    EXPECT_THROW(s.module.OnTimer(), MException);
    EXPECT_TRUE(s.test.system.GetInvalidRect(&s.window).IsEmpty());
    release = true;
    holder.join();
    s.module.OnTimer();
    EXPECT_FALSE(s.test.system.GetInvalidRect(&s.window).IsEmpty());
}
