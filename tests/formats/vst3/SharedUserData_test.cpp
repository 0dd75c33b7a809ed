// The VST2 library and the VST3 bundle as built, loaded by one host process
// with one home: both are the one product, so what the user's VST2 plug-in
// stores (its editor's window) is what the VST3 plug-in finds and the
// other way round, what an
// earlier release kept in the VST2 library's own folder reaches both, and
// both answer a loader of the maker through MLibraryDLLInitialize.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MMemory.h"
#include "core/MProcessLocks.h"
#include "io/MModule.h"
#include "platform/vst2/Vst2ABI.h"
#include "tests/formats/HeadlessEditorReference.h"
#include "tests/formats/vst3/Vst3BundleModule.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/support/gui/StyleSettingsFiles.h"

using namespace Vst3Test;

namespace {

// A window size no editor opens at by itself.
constexpr int kWidth = 1111;
constexpr int kHeight = 777;
constexpr int kLargerWidth = 1234;
constexpr int kLargerHeight = 888;

Vst2::VstIntPtr MinimalVST2Host(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr, void*, float)
{
    return opcode == Vst2::audioMasterVersion ? 2400 : 0;
}

Vst2::VstIntPtr Dispatch(Vst2::AEffect* effect, Vst2::VstInt32 opcode, Vst2::VstInt32 index = 0,
                         Vst2::VstIntPtr value = 0, void* ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
}

std::string FileText(const std::filesystem::path& path)
{
    std::string text;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += char(c);
        std::fclose(file);
    }
    return text;
}

// The host's life, in a process of its own so that neither library was
// loaded before and the home is this one's: the exit code tells which
// check failed.
int EachFormatReadsWhatTheOtherStored()
{
    TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    setenv("KESTRUNE_WINDOW_SYSTEM", "headless", 1);
    if (!StoreEditorWindowSize(std::filesystem::path(home.GetRoot()) / ".local" / "share" / "Vantrel" / "libkestrune",
                               kWidth, kHeight))
        return 9;
    void* vst2 = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (vst2 == nullptr)
        return 10;
    auto entry = reinterpret_cast<Vst2::AEffect* (*)(Vst2::audioMasterCallback)>(dlsym(vst2, "VSTPluginMain"));
    Vst2::AEffect* effect = entry ? entry(&MinimalVST2Host) : nullptr;
    if (effect == nullptr)
        return 11;
    Dispatch(effect, Vst2::effOpen);
    // The editor's window as an earlier release of the VST2 plug-in left it,
    // in the folder named for its library: the module moved it at its start.
    const std::filesystem::path data = std::filesystem::path(home.GetRoot()) / ".local" / "share" / "Vantrel";
    const std::filesystem::path folder = data / "Vantrel Kestrune";
    if (!std::filesystem::exists(folder / "Window_Editor.winstate"))
        return 12;
    const std::string left = FileText(folder / "Window_Editor.winstate");
    // The user's editor opens at that size and, closed, stores its window
    // for the next session.
    Vst2::ERect* rect = nullptr;
    Dispatch(effect, Vst2::effEditGetRect, 0, 0, &rect);
    if (Dispatch(effect, Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007))) != 1)
        return 13;
    rect = nullptr;
    Dispatch(effect, Vst2::effEditGetRect, 0, 0, &rect);
    const bool opened = rect != nullptr && rect->right - rect->left == kWidth && rect->bottom - rect->top == kHeight;
    Dispatch(effect, Vst2::effEditClose);
    Dispatch(effect, Vst2::effClose);
    if (!opened)
        return 14;
    const std::string stored = FileText(folder / "Window_Editor.winstate");
    if (stored == left || stored.find("windowsizex=\"" + std::to_string(kWidth) + "\"") == std::string::npos) {
        std::fprintf(stderr, "%s\n", stored.c_str());
        return 15;
    }

    // The VST3 plug-in's first editor, in a new instance with the default
    // state, opens at the size the VST2 plug-in's window left.
    HostApplication context;
    {
        BundleModule vst3(KESTRUNE_VST3_MODULE);
        if (vst3.factory == nullptr)
            return 20;
        HostedInstance instance(vst3.factory, kKestruneClassID, context);
        if (!instance.IsMade())
            return 21;
        IPlugView* view = instance.controller->createView("editor");
        if (view == nullptr)
            return 22;
        // The host is told by getSize, or asked through its frame once the
        // view is attached, as a host meets a stored window.
        PlugFrame frame;
        view->setFrame(&frame);
        ViewRect size{};
        view->getSize(&size);
        const bool attached =
            view->attached(reinterpret_cast<void*>(uintptr_t(0x3a00009)), "X11EmbedWindowID") == kResultOk;
        if (!frame.sizes.empty())
            size = frame.sizes.back();
        // The user makes the VST3 editor larger; its window is stored when
        // it goes.
        ViewRect larger{0, 0, kLargerWidth, kLargerHeight};
        view->onSize(&larger);
        view->removed();
        view->setFrame(nullptr);
        view->release();
        if (!attached)
            return 23;
        if (size.right - size.left != kWidth || size.bottom - size.top != kHeight) {
            std::fprintf(stderr, "VST3 editor %dx%d, VST2 left %dx%d\n", int(size.right - size.left),
                         int(size.bottom - size.top), kWidth, kHeight);
            return 24;
        }
        if (instance.Release() != 0)
            return 25;
    }
    // And the VST2 plug-in's next editor opens at that size.
    effect = entry(&MinimalVST2Host);
    if (effect == nullptr)
        return 26;
    Dispatch(effect, Vst2::effOpen);
    if (Dispatch(effect, Vst2::effEditOpen, 0, 0, reinterpret_cast<void*>(uintptr_t(0x3a00007))) != 1)
        return 27;
    rect = nullptr;
    Dispatch(effect, Vst2::effEditGetRect, 0, 0, &rect);
    const bool larger =
        rect != nullptr && rect->right - rect->left == kLargerWidth && rect->bottom - rect->top == kLargerHeight;
    Dispatch(effect, Vst2::effEditClose);
    Dispatch(effect, Vst2::effClose);
    if (!larger)
        return 28;
    dlclose(vst2);
    // Nothing is left in, or went to, the folders each library once had.
    for (const char* old : {"libkestrune", "Kestrune"})
        if (std::filesystem::exists(data / old))
            return 30;
    std::fprintf(stderr, "shared\n");
    return 0;
}

TEST(SharedUserData, WhatOneFormatsPlugInStoresTheOthersReads)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(EachFormatReadsWhatTheOtherStored()), testing::ExitedWithCode(0), "shared");
}

// A loader of the maker connects either library: it gets the product's
// module, named for the product, with the loader's path, and the same
// module again on a second call.
int LoaderGetsTheProductsModule(const char* library)
{
    TemporaryHome home;
    void* handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return 10;
    using Initializer = MModule* (*)(MLibraryDLLParameters*);
    auto initialize = reinterpret_cast<Initializer>(dlsym(handle, "MLibraryDLLInitialize"));
    if (initialize == nullptr)
        return 11;
    MLibraryDLLParameters parameters{&MGetMemoryFunctions(), MGetEventLockPointer(), MString(library)};
    MModule* module = initialize(&parameters);
    if (module == nullptr)
        return 12;
    if (module->GetName() != MString("Vantrel Kestrune") || module->GetDocumentationFolderName() != MString("DocEffects"))
        return 13;
    if (module->GetPath() != MString(library))
        return 14;
    if (initialize(&parameters) != module)
        return 15;
    // Its window services answer through the module.
    if (module->GetServiceCount() != 3 || module->CallService("MNoSuchService", nullptr) != -1)
        return 16;
    dlclose(handle);
    std::fprintf(stderr, "connected\n");
    return 0;
}

TEST(SharedUserData, BothLibrariesAnswerALoaderOfTheMaker)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* library : {KESTRUNE_VST2_LIBRARY, KESTRUNE_VST3_MODULE}) {
        SCOPED_TRACE(library);
        EXPECT_EXIT(std::exit(LoaderGetsTheProductsModule(library)), testing::ExitedWithCode(0), "connected");
    }
}

}  // namespace
