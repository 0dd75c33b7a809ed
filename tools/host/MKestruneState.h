#pragma once
// The product's state as a host tool reads and changes it: the chunk a VST 2
// host gets is the compressed "settings" XML; the effect's element holds its
// parameters ("parameter<id>", choices by name as "parameter<id>Enum") and
// the track keys ("RequestedDelay", "MainTrack", "InvertPhase", "GroupBypass").

#include <cstdint>
#include <memory>
#include <vector>

class MXMLItem;

class MKestruneState {
public:
    // Throws an MException when the chunk is no state of the product.
    explicit MKestruneState(const std::vector<uint8_t>& chunk);
    ~MKestruneState();
    MKestruneState(const MKestruneState&) = delete;
    MKestruneState& operator=(const MKestruneState&) = delete;

    // A missing key reads as `fallback`.
    int64_t GetInteger(const char* key, int64_t fallback = 0) const;
    double GetNumber(const char* key, double fallback = 0.0) const;
    void SetInteger(const char* key, int64_t value);
    void SetNumber(const char* key, double value);
    void SetText(const char* key, const char* value);
    std::vector<uint8_t> Encode() const;

private:
    std::unique_ptr<MXMLItem> fRoot;
    MXMLItem* fEffect = nullptr;
};
