#pragma once

#include <cstdint>

#include "core/MString.h"

// The plug-in object's road to its host parameters. The automation adapters
// implement it: the eleven host parameter operations by global index, and
// the per-adapter access that parameter smoothing needs. Each operation may
// throw MException for an index no adapter serves; the plug-in object's
// entry points catch it.
class MAudioPluginParameterRegistry {
public:
    virtual ~MAudioPluginParameterRegistry() = default;

    virtual void SetParameter(int32_t index, uint8_t quiet, double value) = 0;
    virtual void SetParameterIfChanged(int32_t index, uint8_t quiet, double value) = 0;
    virtual double GetParameter(int32_t index) = 0;
    virtual MString GetParameterName(int32_t index) = 0;
    virtual MString GetParameterID(int32_t index) = 0;
    virtual MString GetParameterValueName(int32_t index) = 0;
    virtual MString GetParameterValueNameFrom01(int32_t index, double value) = 0;
    virtual double ParseParameterValueName(int32_t index, const MString& text) = 0;
    virtual MString GetParameterUnitsName(int32_t index) = 0;
    virtual int32_t GetParameterType(int32_t index) = 0;
    virtual double GetParameterDefaultValue(int32_t index) = 0;

    // Smoothing reaches the adapter that owns a parameter by its position in
    // the adapter list and the parameter's local index.
    virtual int32_t GetAdapterCount() = 0;
    virtual double GetAdapterParameter(int32_t adapter, int32_t local) = 0;
    virtual void SetAdapterParameter(int32_t adapter, int32_t local, uint8_t quiet, double value) = 0;
    virtual void SetAdapterParameterInterpolation(int32_t adapter, int32_t local, bool on) = 0;
};

// One parameter of the smoothing table: where it lives and how it moves in
// the current block.
struct MInterpolationRecord {
    int32_t adapterIndex = 0;
    int32_t localIndex = 0;
    double current = 0.0;
    double target = 0.0;
    double running = 0.0;
    double step = 0.0;
    uint8_t smoothed = 0;
    uint8_t moving = 0;
};
