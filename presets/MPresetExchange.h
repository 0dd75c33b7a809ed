#pragma once
// The online preset exchange: fetches what the server offers, merges the
// new presets into the presets file and sends the user's presets that were
// never exchanged.

#include "core/MString.h"

#include <cstdint>

class MControl;
class MPresetManagerBase;
class MXMLItem;

// The largest reply the exchange reads, in bytes.
constexpr int64_t kMaximumExchangeReply = int64_t(8) << 20;

// Returns the number of presets taken from the server. Every request and
// its whole reply must finish within the manager's exchange timeout. A
// reply is validated whole (names, depth, size) before any of it is
// merged; the presets file is changed under its lock, and a file that
// could not be read stops the exchange before anything is sent.
int32_t PerformOnlinePresetExchange(MPresetManagerBase& manager, const MString& address, MControl* parent);

// Reads a receive reply into received: deflated or plain XML, validated.
void ReadExchangeReply(const void* bytes, int32_t count, MXMLItem& received);
