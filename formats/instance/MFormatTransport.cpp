// Runs on the host's audio thread.
#include "formats/instance/MFormatTransport.h"

#include <cmath>

namespace {

bool IsNumber(const std::optional<double>& value) noexcept
{
    return value.has_value() && std::isfinite(*value);
}

// The host's bar start on the nearest step of 1/f quarter note, a fraction
// of one half going up: hosts give it with rounding errors.
double NearestBarStep(double barStart, int32_t denominator) noexcept
{
    const double f = denominator >= 4 ? double(denominator / 4) : 1.0;
    const double x = barStart * f;
    const double whole = std::floor(x);
    return (x - whole >= 0.5 ? whole + 1.0 : whole) / f;
}

// The start of the bar the position lies in; a bar of the meter is
// numerator x 4 / denominator quarter notes long.
double BarStartOf(double position, int32_t numerator, int32_t denominator) noexcept
{
    const double barLength = numerator * 4.0 / denominator;
    return barLength * std::floor(position / barLength);
}

}  // namespace

MBlockTransport MTransportFollower::Follow(const MHostTransport& host, int32_t samples, double sampleRate) noexcept
{
    MBlockTransport block;
    block.hostSamplePosition = host.samplePosition;
    block.tempo = IsNumber(host.tempo) && *host.tempo > 0.0 ? *host.tempo : kDefaultTempo;
    if (IsNumber(host.musicalPosition)) {
        block.musicalPosition = *host.musicalPosition;
    } else {
        block.musicalPosition = fRunningPosition;
        block.musicalPositionCounted = 1;
        fRunningPosition += samples * block.tempo / ((sampleRate > 0.0 ? sampleRate : 44100.0) * 60.0);
    }
    if (host.numerator > 0 && host.denominator > 0) {
        block.timeSignatureNumerator = host.numerator;
        block.timeSignatureDenominator = host.denominator;
    }
    block.barStartPosition =
        IsNumber(host.barStart)
            ? NearestBarStep(*host.barStart, block.timeSignatureDenominator)
            : BarStartOf(block.musicalPosition, block.timeSignatureNumerator, block.timeSignatureDenominator);
    if (host.cycling && host.cycleEnd - 1e-20 > host.cycleStart) {
        block.cycleStart = host.cycleStart;
        block.cycleEnd = host.cycleEnd;
    }
    block.playing = host.playing ? 1 : 0;
    block.positionJumped = host.playing && std::fabs(fLastPosition - block.musicalPosition) > kJumpDistance ? 1 : 0;
    fLastPosition = block.musicalPosition;
    const bool changed = host.playingStateChanged.has_value() ? *host.playingStateChanged : host.playing != fPlaying;
    block.playingStateChanged = changed ? 1 : 0;
    fPlaying = host.playing;
    return block;
}
