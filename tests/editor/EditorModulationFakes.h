/*
 * Lets editor tests run a plug-in whose modulation engine does nothing but hand out objects the
 * test controls. EditorFakeDescription copies the test product description and replaces its engine
 * factory with one that builds EditorFakeEngine. Each such engine answers GetObjects with whatever
 * EditorFakeObjects::Current() points at when asked. A test must therefore assign that pointer
 * before the editor queries the engine. The pointer is not owned here, so the object must outlive
 * its use.
 */
#pragma once
// A modulation engine with nothing but its objects, for the editor's tests:
// the objects answer the counts and faces a test gives them and record the
// actions the controls pass on. The engine of every plug-in made with
// EditorFakeDescription serves the objects EditorFakeObjects::Current names.

#include <memory>
#include <utility>
#include <vector>

#include "plugin/MModulationEngine.h"
#include "plugin/MModulationObjects.h"
#include "plugin/MProductDescription.h"
#include "tests/plugin/TestEffect.h"

struct EditorFakeObjects : MModulationObjects {
    // A function-local static shared by every fake engine. It starts null, so GetObjects returns
    // null until a test assigns through the returned reference.
    static EditorFakeObjects*& Current()
    {
        static EditorFakeObjects* current = nullptr;
        return current;
    }

    int32_t GetModulatorCount() override { return modulators; }
    // The count comes from faces, so count and faces cannot disagree.
    int32_t GetMultiParameterCount() override { return static_cast<int32_t>(faces.size()); }
    bool HasArpeggiator() override { return arpeggiator; }
    int32_t GetControllerSlotCount() override { return controllerSlots; }
    MMultiParameterFace GetMultiParameterFace(int32_t index) override
    {
        // An out-of-range index, negative or past the end, yields a default-constructed face
        // instead of indexing the vector.
        return index >= 0 && index < GetMultiParameterCount() ? faces[static_cast<size_t>(index)]
                                                               : MMultiParameterFace();
    }
    void AssignMultiParameterControllers() override {}
    bool IsModulatorLearning(int32_t) override { return false; }
    void EndModulatorLearning(int32_t) override {}
    bool IsMultiParameterLearning(int32_t) override { return false; }
    void EndMultiParameterLearning(int32_t) override {}
    // Presses and values are appended in call order, so tests can check both order and arguments.
    void PressMultiParameter(int32_t index) override { presses.push_back(index); }
    void SetMultiParameterValue(int32_t index, double value) override { values.push_back({index, value}); }
    MString GetMultiParameterValueText(int32_t, double value) override
    {
        // Rounds half up on value × 100, so 0.126 becomes 12.6 + 0.5, giving "13 %", and 0.5 gives
        // "50 %".
        return MString::FromInteger(static_cast<int64_t>(value * 100.0 + 0.5)) + " %";
    }

    int32_t modulators = 0;
    bool arpeggiator = false;
    int32_t controllerSlots = 0;
    std::vector<MMultiParameterFace> faces;
    std::vector<int32_t> presses;
    std::vector<std::pair<int32_t, double>> values;
};

// An engine that does nothing; the fakes below answer what their tests ask.
struct EditorNullEngine : MModulationEngine {
    void Attach(MAudioEffectPluginToAudioPluginAdapter&) override {}
    void CreateHostParameters() override {}
    void InitProcessing(double, int32_t) override {}
    void OnHostCode(int32_t) override {}
    void ParameterChanged(int32_t) override {}
    void Store(XMLStoreContext&) override {}
    void RandomizeModulators() override {}
    // Returning false from BeginBlock and doing nothing elsewhere keeps the engine out of any
    // processing path.
    bool BeginBlock() override { return false; }
    void PrepareForProcessingOnce() override {}
    void ProcessSubBlock(const MPluginProcessInfo&, float**, int32_t, int32_t) override {}
    void ProcessControllerValue(int32_t, int32_t, double) override {}
    void ProcessNote(int32_t, const MMIDINoteEvent&, double) override {}
    void ProcessPitchBend(int32_t, double) override {}
    bool IsArpeggiatorActive() override { return false; }
    void ArpeggiatorNote(const MMIDINoteEvent&) override {}
    void ArpeggiatorSustain(int32_t, int32_t, bool, double) override {}
};

struct EditorFakeEngine : EditorNullEngine {
    // The pointer is read on every call, not at construction, so a test can set or switch objects
    // after the plug-in exists.
    MModulationObjects* GetObjects() override { return EditorFakeObjects::Current(); }
};

// The test effect's product with the fake engine.
inline const MProductDescription& EditorFakeDescription()
{
    // Built once, on first call, from the test product description; later calls return the same
    // object.
    static const MProductDescription description = [] {
        MProductDescription d = TestProductDescription();
        // Each call of the factory makes a fresh engine, so every plug-in gets its own.
        d.modulationEngine = [] { return std::unique_ptr<MModulationEngine>(std::make_unique<EditorFakeEngine>()); };
        return d;
    }();
    return description;
}
