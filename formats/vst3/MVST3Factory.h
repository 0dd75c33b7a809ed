#pragma once
// The library's VST3 factory with its one class and the creation path of
// that class. The module's exported entries (module/) forward here.

namespace Vst3 {
class FUnknown;
class IPluginFactory;
}  // namespace Vst3

// The one factory of the process, answered with one more reference. It is
// made on the first request and never destroyed by the library.
Vst3::IPluginFactory* MGetVST3Factory() noexcept;

// The host context given through setHostContext, or null.
Vst3::FUnknown* MGetVST3HostContext() noexcept;

// The VST3 creation path of the one class: the module, one instance count,
// the plug-in object over the installed product interface function and its
// adapter, answered as the adapter's audio processor interface (one
// reference). A failed creation answers null and gives the count back.
Vst3::FUnknown* MCreateVST3Instance() noexcept;

// The host's module entry and exit calls, counted. The exit that balances
// the first entry lets go of the host context.
bool MVST3ModuleEntry() noexcept;
bool MVST3ModuleExit() noexcept;
