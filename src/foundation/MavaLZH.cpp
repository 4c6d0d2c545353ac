#include "foundation/MavaLZH.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <queue>

// Layout of one -lh5- block, most significant bit first:
//   16 bits  number of literal-and-length codes in the block
//   the code-length code: 5-bit count n; n = 0 means one symbol (next 5 bits)
//            with a zero-length code; else n lengths, each 3 bits, where 7
//            continues in unary (a run of 1 bits ended by a 0); after the third
//            length a 2-bit count of zero lengths follows
//   the literal-and-length code: 9-bit count n; n = 0 means one symbol (next
//            9 bits); else lengths written with the code-length code, whose
//            symbols 0, 1, 2 stand for 1 zero, 3 + (4 bits) zeros, 20 + (9 bits)
//            zeros, and k + 2 for length k
//   the position code: 4-bit count, coded like the code-length code but
//            without the zero-run field
//   the codes: a literal-and-length symbol; for a length (256 + length − 3)
//            a position symbol k follows, then k − 1 extra bits when k > 1;
//            the distance − 1 is k < 2 ? k : 2^(k−1) + extra
// Codes are canonical: shorter codes first, equal lengths in symbol order.

namespace {

constexpr int WindowSize = 8192;
constexpr int MaxMatch = 256;
constexpr int MinMatch = 3;
constexpr int NC = 510;  // literal-and-length symbols
constexpr int NT = 19;   // code-length symbols
constexpr int NP = 14;   // position symbols
constexpr int CBit = 9, TBit = 5, PBit = 4;
constexpr int MaxCodeLength = 16;

// ---------------------------------------------------------------- decoding

class TBitReader {
public:
  TBitReader(const std::uint8_t* Data, std::size_t Size) : p_(Data), end_(Data + Size) { Refill(); }

  // Keeps at least 57 bits available; past the input the stream reads as zeros.
  void Refill() {
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (p_ < end_) byte = *p_++;
      else phantom_ += 8;
      buf_ |= byte << (56 - count_);
      count_ += 8;
    }
  }
  std::uint32_t Peek(int N) const { return N == 0 ? 0 : static_cast<std::uint32_t>(buf_ >> (64 - N)); }
  void Skip(int N) {
    buf_ <<= N;
    count_ -= N;
  }
  std::uint32_t Get(int N) {
    if (count_ < N) Refill();
    std::uint32_t v = Peek(N);
    Skip(N);
    return v;
  }
  // True once bits beyond the end of the input have been consumed.
  bool Overrun() const { return phantom_ > count_; }
  int Available() const { return count_; }

private:
  const std::uint8_t* p_;
  const std::uint8_t* end_;
  std::uint64_t buf_ = 0;
  int count_ = 0;
  int phantom_ = 0;
};

// Canonical Huffman decoding: a direct table for codes up to TableBits long,
// a search by length for the rare longer ones.
template <int Symbols, int TableBits>
class THuffmanDecoder {
public:
  void SetSingle(int Symbol) {
    single_ = true;
    symbol_ = static_cast<std::uint16_t>(Symbol);
  }

  void Build(const std::uint8_t* Lengths) {
    single_ = false;
    std::array<int, MaxCodeLength + 1> count{};
    for (int s = 0; s < Symbols; ++s) ++count[Lengths[s]];
    count[0] = 0;
    // The lengths must fill the code space exactly: over- or under-full is corrupt.
    std::uint32_t space = 0;
    for (int l = 1; l <= MaxCodeLength; ++l) space += static_cast<std::uint32_t>(count[l]) << (MaxCodeLength - l);
    if (space != (1u << MaxCodeLength)) throw ELZHError();
    std::uint32_t code = 0;
    int offset = 0;
    for (int l = 1; l <= MaxCodeLength; ++l) {
      first_[l] = code;
      count_[l] = static_cast<std::uint32_t>(count[l]);
      offset_[l] = offset;
      offset += count[l];
      code = (code + static_cast<std::uint32_t>(count[l])) << 1;
    }
    std::array<int, MaxCodeLength + 1> next{};
    for (int l = 1; l <= MaxCodeLength; ++l) next[l] = offset_[l];
    for (int s = 0; s < Symbols; ++s)
      if (Lengths[s]) sorted_[next[Lengths[s]]++] = static_cast<std::uint16_t>(s);
    std::fill(std::begin(table_), std::end(table_), LongCode);
    for (int l = 1; l <= TableBits; ++l) {
      for (std::uint32_t i = 0; i < count_[l]; ++i) {
        const std::uint32_t c = first_[l] + i;
        const std::uint32_t lo = c << (TableBits - l), hi = (c + 1) << (TableBits - l);
        const std::uint32_t entry = sorted_[offset_[l] + static_cast<int>(i)] | (static_cast<std::uint32_t>(l) << 16);
        for (std::uint32_t j = lo; j < hi; ++j) table_[j] = entry;
      }
    }
  }

  // The reader must hold at least 16 bits.
  int Decode(TBitReader& In) const {
    if (single_) return symbol_;
    const std::uint32_t e = table_[In.Peek(TableBits)];
    if (e != LongCode) {
      In.Skip(static_cast<int>(e >> 16));
      return static_cast<int>(e & 0xFFFF);
    }
    const std::uint32_t bits = In.Peek(MaxCodeLength);
    for (int l = TableBits + 1; l <= MaxCodeLength; ++l) {
      const std::uint32_t c = bits >> (MaxCodeLength - l);
      if (c - first_[l] < count_[l]) {
        In.Skip(l);
        return sorted_[offset_[l] + static_cast<int>(c - first_[l])];
      }
    }
    throw ELZHError();  // unreachable for a complete code
  }

private:
  static constexpr std::uint32_t LongCode = 0xFFFFFFFFu;
  bool single_ = true;
  std::uint16_t symbol_ = 0;
  std::uint32_t table_[1u << TableBits];
  std::uint32_t first_[MaxCodeLength + 1] = {};
  std::uint32_t count_[MaxCodeLength + 1] = {};
  int offset_[MaxCodeLength + 1] = {};
  std::uint16_t sorted_[Symbols] = {};
};

class TLh5Decoder {
public:
  TLh5Decoder(const std::uint8_t* Body, std::size_t Size) : in_(Body, Size) {}

  // Decodes OutputSize bytes into storage from Grow, which is asked for more
  // as the output actually decoded grows (never beyond OutputSize), so a
  // stored length that the bit stream does not back costs no memory.
  void Decode(std::size_t OutputSize, const TLZHGrow& Grow) {
    std::size_t o = 0;
    std::size_t capacity = 0;
    std::uint8_t* out = nullptr;
    auto ensure = [&](std::size_t need) {
      if (need > capacity) {
        capacity = std::min(OutputSize, std::max<std::size_t>(need, std::max<std::size_t>(o * 2, 1 << 16)));
        out = Grow(capacity);
      }
    };
    std::uint32_t blockLeft = 0;
    while (o < OutputSize) {
      if (blockLeft == 0) {
        blockLeft = in_.Get(16);
        if (blockLeft == 0) blockLeft = 0x10000;  // a zero count wraps, as in LHA's own decoder
        ReadTables();
      }
      --blockLeft;
      in_.Refill();
      const int c = cTable_.Decode(in_);
      if (c < 256) {
        ensure(o + 1);
        out[o++] = static_cast<std::uint8_t>(c);
      } else {
        std::size_t length = static_cast<std::size_t>(c - 256 + MinMatch);
        const int p = pTable_.Decode(in_);
        std::size_t back = static_cast<std::size_t>(p);
        if (p > 1) back = (std::size_t(1) << (p - 1)) + in_.Get(p - 1);
        const std::size_t distance = back + 1;
        length = std::min(length, OutputSize - o);
        ensure(o + length);
        std::size_t k = 0;
        // Before the start the window holds zero bytes.
        for (; k < length && o < distance; ++k) out[o++] = 0;
        if (k < length) {
          const std::uint8_t* src = out + o - distance;
          std::uint8_t* dst = out + o;
          const std::size_t rest = length - k;
          if (distance >= rest) std::memcpy(dst, src, rest);
          else for (std::size_t i = 0; i < rest; ++i) dst[i] = src[i];
          o += rest;
        }
      }
      if (in_.Overrun()) throw ELZHError();
    }
  }

private:
  // The code-length code (Special = 3) and the position code (Special = -1).
  template <int Symbols, int TableBits>
  void ReadShortTable(int CountBits, int Special, THuffmanDecoder<Symbols, TableBits>& Table) {
    const int n = static_cast<int>(in_.Get(CountBits));
    if (n == 0) {
      const int c = static_cast<int>(in_.Get(CountBits));
      if (c >= Symbols) throw ELZHError();
      Table.SetSingle(c);
      return;
    }
    if (n > Symbols) throw ELZHError();
    std::uint8_t lengths[Symbols] = {};
    int i = 0;
    while (i < n) {
      in_.Refill();
      int c = static_cast<int>(in_.Peek(3));
      in_.Skip(3);
      if (c == 7) {
        while (in_.Peek(1)) {
          in_.Skip(1);
          if (++c > MaxCodeLength) throw ELZHError();
        }
        in_.Skip(1);
      }
      lengths[i++] = static_cast<std::uint8_t>(c);
      if (i == Special) {
        int zeros = static_cast<int>(in_.Get(2));
        while (zeros-- > 0 && i < Symbols) lengths[i++] = 0;
      }
    }
    if (in_.Overrun()) throw ELZHError();
    Table.Build(lengths);
  }

  void ReadTables() {
    ReadShortTable(TBit, 3, tTable_);
    const int n = static_cast<int>(in_.Get(CBit));
    if (n == 0) {
      const int c = static_cast<int>(in_.Get(CBit));
      if (c >= NC) throw ELZHError();
      cTable_.SetSingle(c);
    } else {
      if (n > NC) throw ELZHError();
      std::uint8_t lengths[NC] = {};
      int i = 0;
      while (i < n) {
        in_.Refill();
        const int c = tTable_.Decode(in_);
        if (c <= 2) {
          int zeros = c == 0 ? 1 : c == 1 ? static_cast<int>(in_.Get(4)) + 3 : static_cast<int>(in_.Get(CBit)) + 20;
          if (i + zeros > NC) throw ELZHError();
          i += zeros;  // already zero
        } else {
          lengths[i++] = static_cast<std::uint8_t>(c - 2);
        }
        if (in_.Overrun()) throw ELZHError();
      }
      cTable_.Build(lengths);
    }
    ReadShortTable(PBit, -1, pTable_);
  }

  TBitReader in_;
  THuffmanDecoder<NT, 8> tTable_;
  THuffmanDecoder<NC, 12> cTable_;
  THuffmanDecoder<NP, 8> pTable_;
};

// ---------------------------------------------------------------- encoding

class TBitWriter {
public:
  explicit TBitWriter(std::vector<std::uint8_t>& Out) : out_(Out) {}
  void Put(int N, std::uint32_t Value) {
    if (N == 0) return;
    acc_ = (acc_ << N) | (Value & ((1u << N) - 1));
    bits_ += N;
    while (bits_ >= 8) {
      bits_ -= 8;
      out_.push_back(static_cast<std::uint8_t>(acc_ >> bits_));
    }
  }
  // Pads the last byte with zero bits.
  void Flush() {
    if (bits_ > 0) Put(8 - bits_, 0);
  }

private:
  std::vector<std::uint8_t>& out_;
  std::uint64_t acc_ = 0;
  int bits_ = 0;
};

// Code lengths for the frequencies, at most MaxCodeLength bits, forming a
// complete prefix code. Returns the number of symbols in use; with fewer than
// two the caller sends a single-symbol table (Single: the symbol, 0 when none).
int MakeLengths(const std::uint32_t* Freq, int N, std::uint8_t* Lengths, int& Single) {
  std::fill(Lengths, Lengths + N, 0);
  std::vector<int> used;
  for (int s = 0; s < N; ++s)
    if (Freq[s]) used.push_back(s);
  Single = used.empty() ? 0 : used[0];
  if (used.size() < 2) return static_cast<int>(used.size());

  // Huffman tree: leaves 0 .. m-1, inner nodes after them; ties broken by
  // node number so that the result never depends on anything but the input.
  const int m = static_cast<int>(used.size());
  std::vector<std::uint64_t> weight(static_cast<size_t>(2 * m));
  std::vector<int> parent(static_cast<size_t>(2 * m), -1);
  using TNode = std::pair<std::uint64_t, int>;
  std::priority_queue<TNode, std::vector<TNode>, std::greater<TNode>> heap;
  for (int i = 0; i < m; ++i) {
    weight[static_cast<size_t>(i)] = Freq[used[static_cast<size_t>(i)]];
    heap.push({weight[static_cast<size_t>(i)], i});
  }
  int next = m;
  while (heap.size() > 1) {
    TNode a = heap.top();
    heap.pop();
    TNode b = heap.top();
    heap.pop();
    weight[static_cast<size_t>(next)] = a.first + b.first;
    parent[static_cast<size_t>(a.second)] = parent[static_cast<size_t>(b.second)] = next;
    heap.push({a.first + b.first, next++});
  }
  std::vector<int> depth(static_cast<size_t>(next), 0);
  for (int i = next - 2; i >= 0; --i) depth[static_cast<size_t>(i)] = depth[static_cast<size_t>(parent[static_cast<size_t>(i)])] + 1;
  std::vector<int> len(static_cast<size_t>(m));
  int longest = 0;
  for (int i = 0; i < m; ++i) longest = std::max(longest, len[static_cast<size_t>(i)] = depth[static_cast<size_t>(i)]);

  if (longest > MaxCodeLength) {
    // Clamp, then lengthen the rarest symbols until the code fits, then
    // shorten where room is left so that the code is complete again.
    const std::int64_t target = std::int64_t(1) << MaxCodeLength;
    std::int64_t kraft = 0;
    for (int& l : len) {
      l = std::min(l, MaxCodeLength);
      kraft += std::int64_t(1) << (MaxCodeLength - l);
    }
    std::vector<int> order(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) order[static_cast<size_t>(i)] = i;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return weight[static_cast<size_t>(a)] < weight[static_cast<size_t>(b)]; });
    while (kraft > target) {
      for (int i : order) {
        int& l = len[static_cast<size_t>(i)];
        if (l < MaxCodeLength) {
          kraft -= std::int64_t(1) << (MaxCodeLength - l - 1);
          ++l;
          if (kraft <= target) break;
        }
      }
    }
    while (kraft < target) {
      // The longest code, most frequent first, always fits the gap.
      int best = -1;
      for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const int l = len[static_cast<size_t>(*it)];
        if (l > 1 && kraft + (std::int64_t(1) << (MaxCodeLength - l)) <= target &&
            (best < 0 || l > len[static_cast<size_t>(best)]))
          best = *it;
      }
      kraft += std::int64_t(1) << (MaxCodeLength - len[static_cast<size_t>(best)]);
      --len[static_cast<size_t>(best)];
    }
  }
  for (int i = 0; i < m; ++i) Lengths[used[static_cast<size_t>(i)]] = static_cast<std::uint8_t>(len[static_cast<size_t>(i)]);
  return m;
}

void MakeCodes(const std::uint8_t* Lengths, int N, std::uint16_t* Codes) {
  std::array<std::uint32_t, MaxCodeLength + 2> count{}, next{};
  for (int s = 0; s < N; ++s) ++count[Lengths[s]];
  count[0] = 0;
  std::uint32_t code = 0;
  for (int l = 1; l <= MaxCodeLength; ++l) {
    next[l] = code;
    code = (code + count[l]) << 1;
  }
  for (int s = 0; s < N; ++s)
    if (Lengths[s]) Codes[s] = static_cast<std::uint16_t>(next[Lengths[s]]++);
}

int BitLength(std::uint32_t V) {
  int k = 0;
  while (V) {
    ++k;
    V >>= 1;
  }
  return k;
}

class TLh5Encoder {
public:
  explicit TLh5Encoder(std::vector<std::uint8_t>& Out) : bits_(Out) {}

  void Encode(const std::uint8_t* Data, std::size_t Size) {
    if (Size == 0) {
      // One block announcing no codes, with single-symbol tables.
      bits_.Put(16, 0);
      bits_.Put(TBit, 0); bits_.Put(TBit, 0);
      bits_.Put(CBit, 0); bits_.Put(CBit, 0);
      bits_.Put(PBit, 0); bits_.Put(PBit, 0);
      bits_.Flush();
      return;
    }
    data_ = Data;
    size_ = Size;
    head_.assign(HashSize, -1);
    prev_.assign(WindowSize, -1);

    std::size_t pos = 0;
    int prevLen = 0, prevDist = 0;
    bool havePrev = false;
    while (pos < Size) {
      int len = 0, dist = 0;
      // A long pending match is taken at once; looking one step further rarely pays.
      if (!(havePrev && prevLen >= LazyLimit)) FindMatch(pos, len, dist);
      Insert(pos);
      if (havePrev && prevLen >= MinMatch && len <= prevLen) {
        EmitMatch(prevLen, prevDist);
        const std::size_t end = pos - 1 + static_cast<std::size_t>(prevLen);
        for (std::size_t k = pos + 1; k < end; ++k) Insert(k);
        pos = end;
        havePrev = false;
        continue;
      }
      if (havePrev) EmitLiteral(Data[pos - 1]);
      prevLen = len;
      prevDist = dist;
      havePrev = true;
      ++pos;
    }
    if (havePrev) EmitLiteral(Data[Size - 1]);  // a match needs at least 3 bytes after its start
    if (!entries_.empty()) SendBlock();
    bits_.Flush();
  }

private:
  static constexpr int HashBits = 15;
  static constexpr int HashSize = 1 << HashBits;
  static constexpr int MaxChain = 96;
  static constexpr int LazyLimit = 64;
  static constexpr std::size_t BlockBytes = 16360;

  std::uint32_t Hash(std::size_t Pos) const {
    const std::uint32_t v = (std::uint32_t(data_[Pos]) << 16) | (std::uint32_t(data_[Pos + 1]) << 8) | data_[Pos + 2];
    return (v * 2654435761u) >> (32 - HashBits);
  }

  void Insert(std::size_t Pos) {
    if (Pos + MinMatch > size_) return;
    const std::uint32_t h = Hash(Pos);
    prev_[Pos & (WindowSize - 1)] = head_[h];
    head_[h] = static_cast<std::int32_t>(Pos);
  }

  // The longest earlier occurrence within the window (searched along a hash
  // chain of bounded length); Len 0 when none of at least 3 bytes exists.
  void FindMatch(std::size_t Pos, int& Len, int& Dist) const {
    Len = 0;
    Dist = 0;
    const std::size_t maxLen = std::min<std::size_t>(MaxMatch, size_ - Pos);
    if (maxLen < MinMatch) return;
    std::int32_t cand = head_[Hash(Pos)];
    const std::uint8_t* cur = data_ + Pos;
    std::size_t best = MinMatch - 1;
    for (int chain = MaxChain; cand >= 0 && chain > 0; --chain) {
      const std::size_t c = static_cast<std::size_t>(cand);
      if (Pos - c > WindowSize) break;
      const std::uint8_t* m = data_ + c;
      if (m[best] == cur[best] && m[0] == cur[0] && m[1] == cur[1]) {
        std::size_t l = 2;
        while (l < maxLen && m[l] == cur[l]) ++l;
        if (l > best) {
          best = l;
          Len = static_cast<int>(l);
          Dist = static_cast<int>(Pos - c);
          if (l == maxLen) break;
        }
      }
      const std::int32_t next = prev_[c & (WindowSize - 1)];
      if (next >= cand) break;
      cand = next;
    }
  }

  void EmitLiteral(std::uint8_t B) {
    entries_.push_back(B);
    ++cFreq_[B];
    pending_ += 1;
    AfterEmit();
  }

  void EmitMatch(int Len, int Dist) {
    const int c = Len - MinMatch + 256;
    const std::uint32_t back = static_cast<std::uint32_t>(Dist - 1);
    entries_.push_back(static_cast<std::uint32_t>(c) | (back << 9));
    ++cFreq_[c];
    ++pFreq_[BitLength(back)];
    pending_ += 3;
    AfterEmit();
  }

  void AfterEmit() {
    // One flag byte for every eight entries, as LHA's pending buffer counts.
    if (entries_.size() % 8 == 0 && pending_ + entries_.size() / 8 >= BlockBytes) SendBlock();
  }

  void WriteShortLengths(const std::uint8_t* Lengths, int N, int CountBits, int Special) {
    while (N > 0 && Lengths[N - 1] == 0) --N;
    bits_.Put(CountBits, static_cast<std::uint32_t>(N));
    int i = 0;
    while (i < N) {
      const int k = Lengths[i++];
      if (k <= 6) bits_.Put(3, static_cast<std::uint32_t>(k));
      else bits_.Put(k - 3, (1u << (k - 3)) - 2);  // 111, then k − 7 ones and a zero
      if (i == Special) {
        while (i < 6 && Lengths[i] == 0) ++i;
        bits_.Put(2, static_cast<std::uint32_t>(i - 3));
      }
    }
  }

  // Zero runs of the literal-and-length lengths as code-length symbols;
  // Visit(symbol, extra bits, extra value).
  template <typename F>
  void WalkCLengths(int N, F Visit) const {
    int i = 0;
    while (i < N) {
      const int k = cLen_[i++];
      if (k == 0) {
        int run = 1;
        while (i < N && cLen_[i] == 0) ++i, ++run;
        if (run <= 2) {
          for (int r = 0; r < run; ++r) Visit(0, 0, 0);
        } else if (run <= 18) {
          Visit(1, 4, run - 3);
        } else if (run == 19) {
          Visit(0, 0, 0);
          Visit(1, 4, 15);
        } else {
          Visit(2, CBit, run - 20);
        }
      } else {
        Visit(k + 2, 0, 0);
      }
    }
  }

  void SendBlock() {
    int cSingle = 0, pSingle = 0, tSingle = 0;
    const int cUsed = MakeLengths(cFreq_.data(), NC, cLen_.data(), cSingle);
    bits_.Put(16, static_cast<std::uint32_t>(entries_.size()));
    if (cUsed >= 2) {
      MakeCodes(cLen_.data(), NC, cCode_.data());
      int n = NC;
      while (n > 0 && cLen_[n - 1] == 0) --n;
      std::array<std::uint32_t, NT> tFreq{};
      WalkCLengths(n, [&](int s, int, int) { ++tFreq[s]; });
      std::array<std::uint8_t, NT> tLen{};
      std::array<std::uint16_t, NT> tCode{};
      if (MakeLengths(tFreq.data(), NT, tLen.data(), tSingle) >= 2) {
        MakeCodes(tLen.data(), NT, tCode.data());
        WriteShortLengths(tLen.data(), NT, TBit, 3);
      } else {
        bits_.Put(TBit, 0);
        bits_.Put(TBit, static_cast<std::uint32_t>(tSingle));
      }
      bits_.Put(CBit, static_cast<std::uint32_t>(n));
      WalkCLengths(n, [&](int s, int extraBits, int extra) {
        bits_.Put(tLen[static_cast<size_t>(s)], tCode[static_cast<size_t>(s)]);
        bits_.Put(extraBits, static_cast<std::uint32_t>(extra));
      });
    } else {
      bits_.Put(TBit, 0);
      bits_.Put(TBit, 0);
      bits_.Put(CBit, 0);
      bits_.Put(CBit, static_cast<std::uint32_t>(cSingle));
    }
    if (MakeLengths(pFreq_.data(), NP, pLen_.data(), pSingle) >= 2) {
      MakeCodes(pLen_.data(), NP, pCode_.data());
      WriteShortLengths(pLen_.data(), NP, PBit, -1);
    } else {
      bits_.Put(PBit, 0);
      bits_.Put(PBit, static_cast<std::uint32_t>(pSingle));
    }
    for (std::uint32_t e : entries_) {
      const int c = static_cast<int>(e & 0x1FF);
      bits_.Put(cLen_[c], cCode_[c]);
      if (c >= 256) {
        const std::uint32_t back = e >> 9;
        const int k = BitLength(back);
        bits_.Put(pLen_[k], pCode_[k]);
        if (k > 1) bits_.Put(k - 1, back);
      }
    }
    entries_.clear();
    pending_ = 0;
    cFreq_.fill(0);
    pFreq_.fill(0);
  }

  TBitWriter bits_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  std::vector<std::int32_t> head_, prev_;
  std::vector<std::uint32_t> entries_;  // literal byte, or length symbol | (distance − 1) << 9
  std::size_t pending_ = 0;
  std::array<std::uint32_t, NC> cFreq_{};
  std::array<std::uint32_t, NP> pFreq_{};
  std::array<std::uint8_t, NC> cLen_{};
  std::array<std::uint16_t, NC> cCode_{};
  std::array<std::uint8_t, NP> pLen_{};
  std::array<std::uint16_t, NP> pCode_{};
};

// A block header takes at least 52 bits and yields at most 65536 codes of at
// most 256 bytes each: the most output a stream of Size bytes can describe.
std::uint64_t MostOutputOf(std::size_t Size) {
  return (static_cast<std::uint64_t>(Size) * 8 / 52 + 1) * 65536ull * MaxMatch;
}

}  // namespace

int LZHCodeLengths(const std::uint32_t* Freq, int N, std::uint8_t* Lengths) {
  int single = 0;
  return MakeLengths(Freq, N, Lengths, single);
}

void LZHEncodeBody(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint8_t>& Body) {
  Body.reserve(Body.size() + Size / 2 + 64);
  TLh5Encoder(Body).Encode(Data, Size);
}

void LZHDecodeBody(const std::uint8_t* Body, std::size_t Size, std::size_t OutputSize, const TLZHGrow& Grow) {
  if (OutputSize > MostOutputOf(Size)) throw ELZHError();
  TLh5Decoder(Body, Size).Decode(OutputSize, Grow);
}

void LZHDecodeBody(const std::uint8_t* Body, std::size_t Size, std::size_t OutputSize, std::vector<std::uint8_t>& Dest) {
  const std::size_t before = Dest.size();
  try {
    LZHDecodeBody(Body, Size, OutputSize, [&](std::size_t Needed) {
      Dest.resize(before + Needed);
      return Dest.data() + before;
    });
    Dest.resize(before + OutputSize);
  } catch (...) {
    Dest.resize(before);
    throw;
  }
}

bool LZHPack(const std::uint8_t* Data, std::size_t Size, const TLZHSink& Sink) {
  std::vector<std::uint8_t> out;
  LZHPack(Data, Size, out);
  for (std::size_t i = 0; i < out.size(); i += WindowSize)
    if (!Sink(out.data() + i, std::min<std::size_t>(WindowSize, out.size() - i))) return false;
  return true;
}

void LZHPack(const std::uint8_t* Data, std::size_t Size, std::vector<std::uint8_t>& Dest) {
  if (Size > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw std::length_error("LZH input of 2 GiB or more");
  const std::uint32_t n = static_cast<std::uint32_t>(Size);
  const std::uint8_t length[4] = {static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                  static_cast<std::uint8_t>(n >> 16), static_cast<std::uint8_t>(n >> 24)};
  Dest.insert(Dest.end(), length, length + 4);
  LZHEncodeBody(Data, Size, Dest);
}

namespace {

std::size_t StoredLength(const std::uint8_t* Source, std::size_t SourceSize, std::uint64_t OutputLimit) {
  if (SourceSize < 4) throw ELZHError();
  const std::int32_t length = static_cast<std::int32_t>(std::uint32_t(Source[0]) | (std::uint32_t(Source[1]) << 8) |
                                                        (std::uint32_t(Source[2]) << 16) | (std::uint32_t(Source[3]) << 24));
  if (length < 0 || static_cast<std::uint64_t>(length) > OutputLimit) throw ELZHError();
  return static_cast<std::size_t>(length);
}

}  // namespace

void LZHUnpack(const std::uint8_t* Source, std::size_t SourceSize, std::vector<std::uint8_t>& Dest,
               std::uint64_t OutputLimit) {
  const std::size_t length = StoredLength(Source, SourceSize, OutputLimit);
  LZHDecodeBody(Source + 4, SourceSize - 4, length, Dest);
}

std::size_t LZHUnpack(const std::uint8_t* Source, std::size_t SourceSize, const TLZHGrow& Grow,
                      std::uint64_t OutputLimit) {
  const std::size_t length = StoredLength(Source, SourceSize, OutputLimit);
  LZHDecodeBody(Source + 4, SourceSize - 4, length, Grow);
  return length;
}
