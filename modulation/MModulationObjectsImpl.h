/*
 * Implements the bridge's MModulationObjects interface over one engine, answering each query and
 * command by index into the engine's lists.
 */
#pragma once
// The engine's objects as the bridge's active presets and sub-editor
// windows see them (plugin/MModulationObjects.h). Main thread.

#include "plugin/MModulationObjects.h"

class MModulationEngineImpl;

class MModulationObjectsImpl final : public MModulationObjects {
public:
    // Holds only a reference; the engine owns this object as a member, so the engine always
    // outlives it.
    explicit MModulationObjectsImpl(MModulationEngineImpl& engine) : fEngine(engine) {}

    int32_t GetModulatorCount() override;
    int32_t GetMultiParameterCount() override;
    bool HasArpeggiator() override;
    int32_t GetControllerSlotCount() override;
    bool HasControllerAssignments() override;
    MMultiParameterFace GetMultiParameterFace(int32_t index) override;
    void AssignMultiParameterControllers() override;
    void StartModulatorLearning(int32_t index, bool clear) override;
    void StartMultiParameterLearning(int32_t index, bool clear) override;
    bool IsModulatorLearning(int32_t index) override;
    bool IsModulatorEnabled(int32_t index) override;
    void SetModulatorEnabled(int32_t index, bool on) override;
    int32_t AttachMultiParameterController(int32_t index) override;
    void RestoreActiveModulatorTargets() override;
    bool IsArpeggiatorEnabled() override;
    void SetArpeggiatorEnabled(bool on) override;
    void EndModulatorLearning(int32_t index) override;
    bool IsMultiParameterLearning(int32_t index) override;
    void EndMultiParameterLearning(int32_t index) override;
    void MoveMultiParameter(int32_t from, int32_t to) override;
    void PressMultiParameter(int32_t index) override;
    void SetMultiParameterValue(int32_t index, double value) override;
    MString GetMultiParameterValueText(int32_t index, double value) override;

private:
    // Each call reads or changes the engine's public lists directly, and no copy of their state is
    // kept here.
    MModulationEngineImpl& fEngine;
};
