#pragma once
// A modulator's complete settings (its enabled flag and targets included)
// as the element "Modulator" that Copy and Paste exchange under the data
// type "VantrelModulator".

class MLFO;
class MSynchronizer;
class MXMLItem;

constexpr const char* kModulatorClipboardType = "VantrelModulator";

// The modulator written into the element (emptied first, named "Modulator").
void WriteModulatorElement(MLFO& modulator, MXMLItem& element);
// Reads the element into the modulator only when the whole element reads:
// it is read into a new modulator first, then into this one under the
// processing lock (when given) and the modulator lock. Throws MException
// and leaves the modulator unchanged when the element does not read.
void ReadModulatorElement(MLFO& modulator, MXMLItem& element, MSynchronizer* processingLock);
