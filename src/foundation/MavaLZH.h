#pragma once
// The LZH coder: LHA's -lh5- method (LZSS over an 8 KiB window, match lengths
// 3 to 256, static Huffman codes sent block by block), framed the program's
// own way: a signed 32-bit little-endian uncompressed length in front of the
// bit stream, no archive header, no checksum. Model and part files older than
// format 5.19, the preferences file and built-in libraries are stored with it.
//
// Any conforming -lh5- stream decodes, whichever archiver wrote it (single-
// symbol tables, zero-run escapes, codes up to 16 bits); the encoder's output
// reads in any -lh5- decoder given the length. Each call keeps its working
// storage to itself, so calls may run side by side.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

// Raised when a stream cannot be decoded; the message is "File is corrupt".
class ELZHError : public std::runtime_error {
public:
  ELZHError() : std::runtime_error("File is corrupt") {}
};

// Receives packed output in pieces of at most 8 KiB; returns false to stop
// (a failed write), which LZHPack reports by returning false.
using TLZHSink = std::function<bool(const std::uint8_t* Data, std::size_t Size)>;

// Storage the decoder writes into: called with the number of bytes it needs
// so far (growing, at most the stored length), it returns the start of at
// least that many bytes with the earlier ones kept, or throws. Lets a caller
// decode straight into its own block, so the output exists only once.
using TLZHGrow = std::function<std::uint8_t*(std::size_t Needed)>;

// The largest output the decoder produces unless the caller sets a limit.
constexpr std::uint64_t LZHDefaultOutputLimit = std::uint64_t(1) << 30;

// Writes the 4-byte length of Data and then its -lh5- bit stream to Sink.
// Throws std::length_error for input of 2 GiB or more (the length field is
// signed 32-bit). Returns false when the sink refused a piece.
bool LZHPack(const std::uint8_t* Data, std::size_t Size, const TLZHSink& Sink);
// The same, appended to Dest.
void LZHPack(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint8_t>& Dest);

// Reads the length field at Source[0..3] and decodes exactly that many bytes
// from the bit stream behind it, appending them to Dest. Throws ELZHError when
// the stream is damaged: a negative length or one the input cannot produce,
// a length above OutputLimit, a table that is no complete prefix code, or a
// bit stream that ends before the stored length has been decoded. Dest keeps
// whatever it held before the call on failure.
void LZHUnpack(const std::uint8_t* Source, std::size_t SourceSize, std::vector<std::uint8_t>& Dest,
               std::uint64_t OutputLimit = LZHDefaultOutputLimit);
// The same into storage from Grow; returns the number of bytes decoded (the
// stored length). On failure the storage holds an unspecified part.
std::size_t LZHUnpack(const std::uint8_t* Source, std::size_t SourceSize, const TLZHGrow& Grow,
                      std::uint64_t OutputLimit = LZHDefaultOutputLimit);

// The bare -lh5- bit stream, as it stands in an LHA archive: encode all of Data,
// or decode OutputSize bytes from the Size bytes at Body (appended to Dest;
// ELZHError as above).
void LZHEncodeBody(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint8_t>& Body);
void LZHDecodeBody(const std::uint8_t* Body, std::size_t Size, std::size_t OutputSize, std::vector<std::uint8_t>& Dest);
void LZHDecodeBody(const std::uint8_t* Body, std::size_t Size, std::size_t OutputSize, const TLZHGrow& Grow);

// Huffman code lengths of at most 16 bits for N symbol frequencies, forming a
// complete prefix code when two or more symbols are in use (unused symbols get
// 0). Returns the number of symbols in use. The block coder's own routine,
// open to its tests.
int LZHCodeLengths(const std::uint32_t* Freq, int N, std::uint8_t* Lengths);
