#pragma once
// The marker file (".mrk"): the curves of a model's markers, so that another
// model can import them. Content of the buffer: the writing model's file
// version in the buffer's version form, a 32-bit count of curves, then each
// curve's spline record at that version (single precision below version
// 147). The file is the buffer compressed, with LZH below version 162 and
// zlib from it on, without a preview.
//
// The coordinates are the writing model's own: the file names no unit, so
// they are taken as the importing model's lengths.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TMavaFileBuffer;
class TMavaSpline;

// Appends the content for the curves at Version (which also sets the
// buffer's version and precision).
void SaveMarkerFile(TMavaFileBuffer& Buffer, std::uint16_t Version, const std::vector<TMavaSpline*>& Curves);
// The compression mode the marker file of a version is written with.
std::uint8_t MarkerFileCompression(std::uint16_t Version);
// Reads the content from the buffer's position (plain bytes; the caller
// decompresses). False, with Curves empty, when the version is unknown or
// newer than the program's, a count does not fit the bytes left, or a
// record runs past the end; Version holds the version read.
bool LoadMarkerFile(TMavaFileBuffer& Buffer, std::vector<std::unique_ptr<TMavaSpline>>& Curves,
                    std::uint16_t& Version);
// Reads a marker file from disk (compressed or plain). False when it cannot
// be read or is damaged; Told is then true when the container has already
// said so ("This file is corrupt and cannot be opened!"), and otherwise the
// caller says what went wrong, once.
bool ReadMarkerFile(const std::string& FileName, std::vector<std::unique_ptr<TMavaSpline>>& Curves, bool& Told);
