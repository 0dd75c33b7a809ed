/*
 * Answers the host's parameter queries for an effect-parameters object and supplies its default
 * chunk and gesture behaviour. Every per-parameter call first finds the parameter by identifier
 * through the manager's GetParameterByID and returns AAX_ERROR_NULL_OBJECT without writing its
 * output when nothing matches. Initialize must run before the controller is reachable: until then
 * SetParameterNormalizedValue changes values without telling the host, and TouchParameter and
 * ReleaseParameter fail. Host-applied updates store the value without echoing it back, while the
 * object's own sets report it. The chunk calls report that no chunks exist.
 */
#include "platform/aax/AAX.h"

#include <algorithm>

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID id) const
{
    // Comparing a std::string with a null pointer is undefined, so a null identifier is answered
    // before the loop.
    if (id == nullptr)
        return nullptr;
    // A linear search in insertion order that compares identifier contents, not pointers; if two
    // parameters share an identifier, the first one added wins.
    for (const auto& parameter : fParameters)
        if (parameter->Identifier() == id)
            return parameter.get();
    return nullptr;
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller, AAX_ITransport* transport)
{
    // Both pointers are stored before EffectInit runs, so an override of EffectInit can already
    // use Controller() and Transport(); a null controller is kept as given.
    fController = controller;
    fTransport = transport;
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::GetParameterName(AAX_CParamID id, std::string* name) const
{
    const AAX_IParameter* parameter = fParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *name = parameter->Name();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNameOfLength(AAX_CParamID id, std::string* name, int32_t length) const
{
    const AAX_Result result = GetParameterName(id, name);
    // The name is cut only after a successful lookup, and a negative length leaves it whole; for
    // example, "Frequency" with length 4 becomes "Freq".
    if (result == AAX_SUCCESS && length >= 0 && name->size() > static_cast<size_t>(length))
        name->resize(static_cast<size_t>(length));
    return result;
}

AAX_Result AAX_CEffectParameters::GetParameterDefaultNormalizedValue(AAX_CParamID id, double* value) const
{
    const AAX_IParameter* parameter = fParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *value = parameter->GetNormalizedDefaultValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterStringFromValue(AAX_CParamID id, double value, std::string* text,
                                                              int32_t) const
{
    // The lookup only checks that the parameter exists: the text is std::to_string of the value
    // passed in, so 0.5 gives "0.500000", and maxLength is not used.
    if (fParameterManager.GetParameterByID(id) == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *text = std::to_string(value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(AAX_CParamID id, double* value) const
{
    const AAX_IParameter* parameter = fParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *value = parameter->GetNormalizedValue();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(AAX_CParamID id, double value)
{
    AAX_IParameter* parameter = fParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // The value is stored as given, with no clamping to 0 .. 1.
    parameter->SetNormalizedValue(value);
    if (fController != nullptr)
        fController->ParameterValueSet(id, value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedRelative(AAX_CParamID id, double delta)
{
    double value = 0.0;
    // The value is read through the virtual getter, so a subclass's override is used; a failed
    // lookup is passed on unchanged.
    const AAX_Result result = GetParameterNormalizedValue(id, &value);
    if (result != AAX_SUCCESS)
        return result;
    // For example, 0.9 plus 0.25 gives 1.15, which is clamped to 1.0; the virtual setter then also
    // notifies the host.
    return SetParameterNormalizedValue(id, std::clamp(value + delta, 0.0, 1.0));
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(AAX_CParamID id, double value, AAX_EUpdateSource)
{
    AAX_IParameter* parameter = fParameterManager.GetParameterByID(id);
    if (parameter == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Unlike SetParameterNormalizedValue, the host is not told through ParameterValueSet, and the
    // update source is not read.
    parameter->SetNormalizedValue(value);
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void*, uint32_t) const
{
    // Accepts any field and writes nothing into the data.
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
    *count = 0;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t, AAX_CTypeID*) const
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, uint32_t*) const
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
    return AAX_ERROR_INVALID_CHUNK_ID;
}

AAX_Result AAX_CEffectParameters::TouchParameter(AAX_CParamID id)
{
    // Without a controller, that is, before Initialize or after a null one was passed, the gesture
    // fails with AAX_ERROR_NULL_OBJECT.
    return fController != nullptr ? fController->TouchParameter(id) : AAX_ERROR_NULL_OBJECT;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(AAX_CParamID id)
{
    return fController != nullptr ? fController->ReleaseParameter(id) : AAX_ERROR_NULL_OBJECT;
}
