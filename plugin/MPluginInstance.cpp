/*
 * Keeps the installed product (its interface function and description) and a process-wide instance
 * count in atomics, and builds plug-in objects from them. MPluginInstance::Create starts the
 * library module, raises the count and takes a GUI thread hold before making the object, all under
 * the GUI lock. Release undoes these in the opposite order, and the count reaching zero ends the
 * module. Moves hand the object, the count and the hold to the target and leave the source empty.
 */
#include "plugin/MPluginInstance.h"

#include <atomic>
#include <utility>

#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "io/MModule.h"
#include "plugin/MProductDescription.h"
#include "plugin/MVantrelAudioEffectPlugin.h"

namespace {

// Hosts create and destroy instances on their main thread; the atomics only
// keep test hosts that create from several threads honest.
std::atomic<int32_t> gInstanceCount{0};
std::atomic<MPluginInterfaceFunction> gInterface{nullptr};
std::atomic<const MProductDescription*> gDescription{nullptr};

void RaiseInstanceCount() noexcept
{
    ++gInstanceCount;
}

void LowerInstanceCount() noexcept
{
    // With two instances, the first release takes the count from 2 to 1 and nothing happens; the
    // next takes it from 1 to 0 and ends the module.
    if (--gInstanceCount <= 0)
        ReleaseModuleInstance();
}

}  // namespace

MPluginInterfaceFunction SetPluginInterface(MPluginInterfaceFunction interface) noexcept
{
    return gInterface.exchange(interface);
}

MPluginInterfaceFunction GetPluginInterface() noexcept
{
    return gInterface.load();
}

const MProductDescription* SetProductDescription(const MProductDescription* description) noexcept
{
    return gDescription.exchange(description);
}

const MProductDescription* GetProductDescription() noexcept
{
    return gDescription.load();
}

int32_t GetPluginInstanceCount() noexcept
{
    return gInstanceCount.load();
}

std::unique_ptr<MVantrelAudioEffectPlugin> CreatePluginInstance(MPluginInterfaceFunction interface,
                                                                 const MProductDescription* description)
{
    // Checked before any object exists, so this throw leaks nothing.
    if (interface == nullptr || description == nullptr)
        MThrow("Error creating plugin.");
    auto plugin = std::make_unique<MVantrelAudioEffectPlugin>();
    plugin->fVersion = description->versionNumber;
    // The three product hooks are optional and run before Initialize, so the engine, meters and
    // editor layout are in place when it runs.
    if (description->modulationEngine)
        plugin->SetModulationEngine(description->modulationEngine());
    if (description->meters)
        plugin->SetMeters(description->meters());
    if (description->editorLayout)
        description->editorLayout(*plugin);
    // Initialize receives a fixed 100 by 100 size and the product name for all three of its name
    // arguments.
    const MEditorSize size{100, 100};
    const MString name(description->name);
    plugin->Initialize(name, name, name, description->maker, interface, &size);
    // A throw here deletes the object through the unique_ptr.
    if (!plugin->HasEffect())
        MThrow("Error creating plugin.");
    plugin->fVersionText = description->versionText;
    plugin->fVersionNumber = description->versionNumber;
    plugin->fProductPage = description->productPage;
    plugin->fProduct = description;
    return plugin;
}

std::unique_ptr<MVantrelAudioEffectPlugin> CreatePluginInstance()
{
    return CreatePluginInstance(GetPluginInterface(), GetProductDescription());
}

// --- One instance --------------------------------------------------------------------

MPluginInstance MPluginInstance::Create()
{
    return Create(GetPluginInterface(), GetProductDescription());
}

MPluginInstance MPluginInstance::Create(MPluginInterfaceFunction interface, const MProductDescription* description)
{
    // Our message thread may be playing the main thread meanwhile.
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    EnsureModuleInstance();
    MPluginInstance instance;
    // The count and the thread hold are recorded in the local instance before the object is made.
    // If CreatePluginInstance throws, unwinding destroys the instance, and its Release gives both
    // back; the recursive lock lets Release take the GUI lock again.
    RaiseInstanceCount();
    instance.fCounted = true;
    instance.fHoldsThread = MGUIDriver::AcquireThreadForInstance();
    instance.fPlugin = CreatePluginInstance(interface, description).release();
    return instance;
}

MPluginInstance MPluginInstance::Adopt(MAudioPlugin* plugin) noexcept
{
    MPluginInstance instance;
    // Unlike Create, this neither starts the module nor takes the GUI lock; a null pointer raises
    // no count.
    if (plugin != nullptr) {
        RaiseInstanceCount();
        instance.fCounted = true;
        instance.fHoldsThread = MGUIDriver::AcquireThreadForInstance();
        instance.fPlugin = plugin;
    }
    return instance;
}

// The source is left with nothing to release.
MPluginInstance::MPluginInstance(MPluginInstance&& other) noexcept
    : fPlugin(std::exchange(other.fPlugin, nullptr)),
      fCounted(std::exchange(other.fCounted, false)),
      fHoldsThread(std::exchange(other.fHoldsThread, false))
{
}

MPluginInstance& MPluginInstance::operator=(MPluginInstance&& other) noexcept
{
    if (this != &other) {
        // The target's own object and count go first. The self check keeps an instance from
        // releasing what it is about to take.
        Release("MPluginInstance::operator=");
        fPlugin = std::exchange(other.fPlugin, nullptr);
        fCounted = std::exchange(other.fCounted, false);
        fHoldsThread = std::exchange(other.fHoldsThread, false);
    }
    return *this;
}

MPluginInstance::~MPluginInstance()
{
    Release("MPluginInstance::~MPluginInstance");
}

void MPluginInstance::Release(const char* holderName) noexcept
{
    // Under the GUI lock: no pump of our message thread reaches the object
    // or the module while they go. The thread ends before the module: no
    // tick comes after the last instance.
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    try {
        // fPlugin is cleared before delete runs, so a throwing destructor cannot lead to a second
        // delete.
        delete std::exchange(fPlugin, nullptr);
        if (std::exchange(fHoldsThread, false))
            MGUIDriver::ReleaseThread();
        if (std::exchange(fCounted, false))
            LowerInstanceCount();
    } catch (const MException&) {
        // The flag is cleared without lowering the count, so the module stays, and a later Release
        // does not try again.
        fCounted = false;
    } catch (...) {
        MReportSystemException(holderName);
        fCounted = false;
    }
    // Reached when the delete threw before the hold was given back; if ReleaseThread itself threw,
    // the flag is already clear.
    if (std::exchange(fHoldsThread, false))
        MGUIDriver::ReleaseThread();
}
