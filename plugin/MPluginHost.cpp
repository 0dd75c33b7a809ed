/*
 * Drives one loaded effect through its interface function and takes its calls back. Load builds an
 * MAudioEffectPluginHost, whose Create hands the effect this host and ForwardToHost, so the
 * effect's calls reach HostDispatch; Load then reads the description and initialises the effect.
 * Outgoing calls each build an argument block and go through CallPlugin, which answers -1 while no
 * interface function is set. Incoming codes go either to HostQuery or to one of seven handler
 * slots. Listeners live in eight fixed slots, free while their identifier is -1, and the
 * destructor frees whatever remains.
 */
#include "plugin/MPluginHost.h"
#include "plugin/MPluginCodes.h"
#include "plugin/MPluginSystem.h"

#include <memory>

MPluginHost::~MPluginHost()
{
    // Code 1 is sent only for an effect that Load finished with: fOwner is set last there, so a
    // host dropped on an earlier failure never sends it.
    if (fOwner && fInterface && fPlugin) {
        MPluginArguments empty;
        fInterface(fPlugin, 1, &empty);
    }
    fPlugin = nullptr;
    for (Listener& listener : fListeners) {
        if (listener.identifier != -1)
            ReleaseListener(listener);
    }
}

void MPluginHost::ReleaseListener(Listener& listener)
{
    // Only owned entries are deleted; other kinds just lose their pointer. Resetting to a default
    // entry sets the identifier to -1, which marks the slot free.
    if (listener.kind == MPluginArguments::KindOwned)
        delete static_cast<MObject*>(listener.pointer);
    listener = Listener();
}

void MPluginHost::RemoveListener(int32_t identifier)
{
    // AddListener does not check for duplicates, so one identifier can fill several slots; every
    // match is freed, not just the first.
    for (Listener& listener : fListeners) {
        if (listener.identifier == identifier)
            ReleaseListener(listener);
    }
}

void MPluginHost::OnLoaded() {}

int64_t MPluginHost::HostDispatch(int64_t code, MPluginArguments* arguments)
{
    if (code == MPluginHostCode::kQuery)
        return HostQuery(arguments ? arguments->Value(0) : 0, arguments);
    // Codes 1 to 7 map to fHandlers[0] to fHandlers[6]. A code above 7 or below 0 answers -1,
    // while a known code with no handler still answers 0.
    if (code < 0 || code > kHandlerCount)
        return -1;
    if (Handler handler = fHandlers[code - 1]) {
        // For a parameter change the handler's second argument is the parameter index from value
        // 0, cut to 32 bits; every other handler gets its code.
        if (code == MPluginHostCode::kParameterChanged)
            handler(this, arguments ? static_cast<uint32_t>(arguments->Value(0)) : 0, arguments);
        else
            handler(this, code, arguments);
    }
    return 0;
}

int32_t MPluginHost::HostQuery(uint64_t /*argument*/, MPluginArguments* /*arguments*/)
{
    return -1;
}

int64_t MPluginHost::CallPlugin(int64_t code, MPluginArguments* arguments)
{
    if (!fInterface)
        return -1;
    return fInterface(fPlugin, code, arguments);
}

void MPluginHost::NotifyParameterChanged(int32_t parameterIndex)
{
    MPluginArguments arguments;
    // Sign-extended first, so index -1 travels as 0xffffffffffffffff rather than
    // 0x00000000ffffffff.
    arguments.SetValue(0, static_cast<uint64_t>(static_cast<int64_t>(parameterIndex)));
    CallPlugin(MPluginCode::kParameterChanged, &arguments);
}

void MPluginHost::AttachParameterPanel(void* panel)
{
    fPanelAttached = true;
    MPluginArguments arguments;
    arguments.SetPointer(0, panel);
    CallPlugin(MPluginCode::kSetEditor, &arguments);
}

void MPluginHost::DetachParameterPanel(void* panel)
{
    fPanelAttached = false;
    MPluginArguments arguments;
    arguments.SetPointer(0, panel);
    CallPlugin(MPluginCode::kClearEditor, &arguments);
}

void MPluginHost::NotifySettingsChanged()
{
    MPluginArguments arguments;
    CallPlugin(MPluginCode::kUpdateGroupPresetButtons, &arguments);
}

void MPluginHost::Release()
{
    MPluginArguments empty;
    CallPlugin(MPluginCode::kRelease, &empty);
    // Clearing fPlugin keeps the destructor, which needs a non-null fPlugin, from sending code 1
    // to a released effect.
    fPlugin = nullptr;
}

void* MPluginHost::GetPluginObject()
{
    MPluginArguments empty;
    CallPlugin(MPluginCode::kGetObject, &empty);
    return fPlugin;
}

void MPluginHost::SetHandler(int32_t code, Handler handler)
{
    // Codes outside 1 to 7 are ignored without notice.
    if (code >= 1 && code <= kHandlerCount)
        fHandlers[code - 1] = handler;
}

int32_t MPluginHost::AddListener(int32_t identifier, uint32_t kind, void* pointer)
{
    for (int32_t i = 0; i < kListenerCount; ++i) {
        if (fListeners[i].identifier == -1) {
            fListeners[i] = Listener{identifier, kind, pointer};
            return i;
        }
    }
    return -1;
}

void* MPluginHost::FindListener(int32_t identifier) const
{
    for (const Listener& listener : fListeners) {
        if (listener.identifier == identifier)
            return listener.pointer;
    }
    return nullptr;
}

namespace {

int64_t ForwardToHost(void* host, int64_t code, MPluginArguments* arguments)
{
    // The callback handed to the effect in Create. Its first argument is the host pointer given
    // there as argument 0; a null host answers -1.
    return host ? static_cast<MPluginHost*>(host)->HostDispatch(code, arguments) : -1;
}

}  // namespace

bool MAudioEffectPluginHost::Create()
{
    if (!fInterface)
        return true;
    MPluginArguments arguments;
    arguments.SetPointer(0, this);
    arguments.SetPointer(1, reinterpret_cast<const void*>(&ForwardToHost));
    arguments.SetValue(2, 0);
    arguments.SetValue(3, 0);
    // The effect answers kSetHost with its object pointer as an integer. Zero means no object,
    // which Create reports as failure.
    fPlugin = reinterpret_cast<void*>(static_cast<intptr_t>(fInterface(fPlugin, MPluginCode::kSetHost, &arguments)));
    return fPlugin == nullptr;
}

uint32_t MAudioEffectPluginHost::GetLatency()
{
    MPluginArguments empty;
    // CallPlugin's -1 without an interface function becomes 0xffffffff through the unsigned cast.
    return static_cast<uint32_t>(CallPlugin(MPluginCode::kGetLatency, &empty));
}

void MAudioEffectPluginHost::ProcessUpdate()
{
    MPluginArguments empty;
    CallPlugin(MPluginCode::kProcessUpdate, &empty);
}

int32_t MPluginSystem::Load(const MString& moduleName, MPluginInterfaceFunction interface,
                            MAudioEffectPluginHost** host)
{
    if (host)
        *host = nullptr;
    if (!interface)
        return kNoInterface;
    auto loaded = std::make_unique<MAudioEffectPluginHost>();
    loaded->fInterface = interface;
    // On these early failures the unique_ptr deletes the host. fOwner is still null, so its
    // destructor sends no code 1.
    if (loaded->Create())
        return kNotCreated;
    MPluginArguments empty;
    loaded->fDescription = reinterpret_cast<MPluginDescription*>(static_cast<intptr_t>(loaded->CallPlugin(MPluginCode::kGetDescription, &empty)));
    if (!loaded->fDescription) {
        // The effect is used by nothing; release it now rather than leak it.
        loaded->Release();
        return kNoDescription;
    }
    // OnLoaded runs before the effect's kInitialize call. fOwner is set only after both, and that
    // arms the destructor's code 1.
    loaded->OnLoaded();
    loaded->CallPlugin(MPluginCode::kInitialize, &empty);
    loaded->fOwner = this;
    loaded->fModuleName = moduleName;
    // With a null host pointer the effect is still loaded and initialised, then destroyed with the
    // unique_ptr on return, code 1 included.
    if (host)
        *host = loaded.release();
    return kLoaded;
}
