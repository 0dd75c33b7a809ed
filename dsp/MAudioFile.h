#pragma once
// The audio-file readers: RIFF WAVE, AIFF and AIFC, the system's own MAF,
// FLAC (libFLAC) and MPEG audio layers I to III (libmad). Every reader
// reads synchronously on the caller's thread, frees the sample first and
// fails with an MException (code 256 for damaged contents); a sample left
// by a failed reader must not be used.

class MAudioSample;
class MStream;
class MString;

// Chooses the reader by the file name's extension (case ignored), with
// fallbacks for unknown extensions; refuses a result without frames with
// "Empty audio file.".
void LoadAudioFile(MAudioSample& sample, const MString& fileName);

void ReadWAVStream(MAudioSample& sample, MStream& stream);
void ReadAIFFStream(MAudioSample& sample, MStream& stream);
void ReadMAFStream(MAudioSample& sample, MStream& stream);
// The FLAC stream decoder with MD5 checking: a file whose decoded audio does
// not match its signature, or that reports damaged frames, is refused.
void ReadFLACStream(MAudioSample& sample, MStream& stream);
// Every decodable frame; damaged frames are skipped. Frames of another
// channel count keep the channels of equal length (a mono frame fills both).
void ReadMP3Stream(MAudioSample& sample, MStream& stream);

// "Invalid file contents. " followed by the message, each translated,
// code 256.
[[noreturn]] void ThrowInvalidAudioFile(const char* message);
