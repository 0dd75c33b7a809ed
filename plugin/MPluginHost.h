#pragma once
// The host side of the road: owns one loaded effect and receives its calls
// back through the host callback.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MString.h"
#include "plugin/MPluginArguments.h"
#include "plugin/MPluginDescription.h"

class MPluginSystem;

// Owns one loaded effect and receives its calls through the host callback.
class MPluginHost : public MEventTarget {
public:
    using Handler = void (*)(MPluginHost* host, int64_t codeOrArgument, MPluginArguments* arguments);
    static constexpr int32_t kHandlerCount = 7;
    static constexpr int32_t kListenerCount = 8;

    struct Listener {
        int32_t identifier = -1;
        uint32_t kind = MPluginArguments::KindEmpty;
        void* pointer = nullptr;
    };

    MPluginHost() = default;
    MPluginHost(const MPluginHost&) = delete;
    MPluginHost& operator=(const MPluginHost&) = delete;
    // With an owner: sends code 1 (the effect waits for its lock and deletes
    // itself); then frees the listener entries.
    ~MPluginHost() override;

    // True on failure (no object made).
    virtual bool Create() = 0;
    virtual void OnLoaded();
    virtual int64_t HostDispatch(int64_t code, MPluginArguments* arguments);
    virtual int32_t HostQuery(uint64_t argument, MPluginArguments* arguments);

    // -1 without interface function.
    int64_t CallPlugin(int64_t code, MPluginArguments* arguments);
    void Release();
    void* GetPluginObject();

    // The parameter panel's calls into the effect. Each makes its argument
    // block and calls the interface function when there is one; the block's
    // owned objects go in every case.
    void NotifyParameterChanged(int32_t parameterIndex);
    // Sets (clears) the panel flag first; panel is the panel's interface record.
    void AttachParameterPanel(void* panel);
    void DetachParameterPanel(void* panel);
    void NotifySettingsChanged();
    bool IsParameterPanelAttached() const { return fPanelAttached; }

    // Codes 1 to 7.
    void SetHandler(int32_t code, Handler handler);
    // The first free entry from the first on: its index, or -1 when all
    // eight are taken.
    int32_t AddListener(int32_t identifier, uint32_t kind, void* pointer);
    // The pointer of the first entry with that identifier, or null.
    void* FindListener(int32_t identifier) const;
    // Frees every entry with that identifier (deleting owned objects).
    void RemoveListener(int32_t identifier);

    MPluginInterfaceFunction fInterface = nullptr;
    void* fPlugin = nullptr;
    MPluginDescription* fDescription = nullptr;
    MString fModuleName;
    MPluginSystem* fOwner = nullptr;
    uint8_t fActive = 1;
    bool fPanelAttached = false;

protected:
    static void ReleaseListener(Listener& listener);

    Handler fHandlers[kHandlerCount] = {};
    Listener fListeners[kListenerCount];
};

class MAudioEffectPluginHost : public MPluginHost {
public:
    // Creates the effect: code 0 with {host, callback}.
    bool Create() override;
    // 0xffffffff without interface function.
    uint32_t GetLatency();
    void ProcessUpdate();
};
