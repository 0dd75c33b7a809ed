#pragma once
// The texts in which physical quantities are shown (gain in decibels,
// frequency, note, pan, phase) and the parameter text converters that give
// plug-in parameters the same texts. FormatPercent and FormatMilliseconds
// (core/MStringFormatter.h) belong to the same family.

#include "core/MString.h"

struct MPluginParameterInfo;

// "silence", or decibels: two decimals below 10 dB in magnitude, else one.
MString AmplitudeToDecibelText(double gain);
MString AmplitudeToDecibelNumberText(double gain);
// "Hz" below 10 kHz, "kHz" from there; fewer decimals as the number grows.
MString FormatFrequency(double hertz);
// A typed frequency in hertz: the leading number, read as kilohertz when the
// text says "kHz" (as the displayed texts of large frequencies do).
double ReadTypedHertz(const MString& text);
MString FormatFrequencyFromLog10(double log10Hertz);
MString FormatFrequencySeparated(double hertz, const MString& separator);
// Note name, octave and cents ("A5 (+0 cents)"); empty for 0 Hz or below.
MString FormatNoteOfFrequency(double hertz);
// "center", "25% left", "99% right".
MString FormatPan(double pan);
// A fraction of a cycle in degrees and percent.
MString FormatPhaseDegrees(double fraction);

// The name of a note number's pitch class, "C" to "B".
const char* NoteName(int64_t note);
// Rounds half up: floor(x) + 1 when the fraction is 0.5 or more.
double RoundHalfUp(double x);

// Parameter text converters (empty input: the display text; else the typed
// text is read and stored in the record's value and second value field).
void ConvertPercentText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertMillisecondsText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertDegreesText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertLogFrequencyText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertLogFrequencyOffAtMinimumText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertLogFrequencyOffAtMaximumText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertFrequencyText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertSqrtGainDecibelText(MString& output, MPluginParameterInfo& record, const MString& input);
void ConvertGainDecibelText(MString& output, MPluginParameterInfo& record, const MString& input);
