// Stands in for the Component Manager's instance handle with its storage (GetComponentInstanceStorage) and the Audio Unit Cocoa view-factory protocol (AUCocoaUIBase: interfaceVersion, uiViewForAudioUnit:withSize:) with the host's release of the view it got; leaves out NSObject, the run-time class lookup by name and autorelease pools (a view is an opaque pointer here).
#pragma once

class AUBase;

// An open audio unit as a host holds it: the component's instance storage
// is the unit's AUBase.
struct ComponentInstanceRecord {
    AUBase* storage = nullptr;
};
using AudioUnit = ComponentInstanceRecord*;

inline AUBase* GetComponentInstanceStorage(AudioUnit unit) noexcept
{
    return unit != nullptr ? unit->storage : nullptr;
}

struct NSSize {
    double width = 0.0;
    double height = 0.0;
};

// What a host asks of the view-factory class it found by name.
class AUCocoaUIBase {
public:
    virtual ~AUCocoaUIBase() = default;
    virtual unsigned interfaceVersion() = 0;
    // The view to embed for the unit, or null.
    virtual void* uiViewForAudioUnit(AudioUnit unit, NSSize preferredSize) = 0;
    // The host removed the view from its window and released it (Cocoa: the
    // view's last release).
    virtual void viewReleased(void* view) = 0;
};
