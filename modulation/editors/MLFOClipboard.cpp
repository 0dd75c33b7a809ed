/*
 * Stores a modulator into an XML element and reads one back without leaving the modulator
 * half-loaded. Store with a context of 1 writes into the element and with 0 reads from it. A read
 * is first tried on a scratch modulator for the same plug-in. The real read then runs under the
 * optional processing lock and then the target lock, and rolls back from a snapshot if it throws.
 */
#include "modulation/editors/MLFOClipboard.h"

#include <memory>

#include "core/MException.h"
#include "core/MSynchronizer.h"
#include "io/MXMLItem.h"
#include "modulation/MLFO.h"

void WriteModulatorElement(MLFO& modulator, MXMLItem& element)
{
    element.Clear();
    element.name = "Modulator";
    XMLStoreContext write{1, &element};
    modulator.Store(write, true);
}

void ReadModulatorElement(MLFO& modulator, MXMLItem& element, MSynchronizer* processingLock)
{
    {
        // A trial read: a failure here leaves the modulator alone.
        auto trial = std::make_unique<MLFO>(modulator.GetPlugin());
        XMLStoreContext read{0, &element};
        trial->Store(read, true);
    }
    std::unique_ptr<MLockGuard> processing(processingLock ? std::make_unique<MLockGuard>(*processingLock) : nullptr);
    MLockGuard targets(modulator.targets.GetLock());
    // The current state is captured under the same locks, so that a read that throws partway can
    // be undone by reading this snapshot back before the exception goes on to the caller.
    MXMLItem before;
    WriteModulatorElement(modulator, before);
    try {
        XMLStoreContext read{0, &element};
        modulator.Store(read, true);
    } catch (const MException&) {
        XMLStoreContext restore{0, &before};
        modulator.Store(restore, true);
        throw;
    }
}
