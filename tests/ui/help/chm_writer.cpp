/*
 * Builds a whole CHM file in memory for tests. Entries marked compressed are joined, padded to 32
 * KiB frames and coded by LzxEncoder, whose frame offsets become the reset table. The other
 * entries, the DataSpace records and the coded stream go into the uncompressed section through
 * add. All names are then sorted case-insensitively, and BuildDirectory lays them into chained
 * PMGL listing chunks under PMGI index levels. The ITSF header, header section and ITSP header
 * come first, then the chunks and the section, and ChmLayout can report where each part landed.
 */
#include "chm_writer.h"

#include <algorithm>
#include <cctype>
#include <queue>
#include <set>
#include <stdexcept>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace lumiread::testing {
namespace {

// 32768 bytes: the LZX frame, the unit the plain data is padded to, and the block size in the
// reset table.
constexpr uint32_t kFrame = 0x8000;
constexpr char kResetTableName[] =
    "::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/InstanceData/"
    "ResetTable";
constexpr char kTransformGuid[] = "{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}";

// data4 goes most significant byte first, unlike the other fields, so 0x9E0C00A0C922E6EC is
// written 9E 0C 00 A0 C9 22 E6 EC.
void PutGuid(std::string& out, uint32_t data1, uint16_t data2, uint16_t data3, uint64_t data4) {
  PutLe(out, data1, 4);
  PutLe(out, data2, 2);
  PutLe(out, data3, 2);
  for (int i = 7; i >= 0; --i) out += static_cast<char>((data4 >> (8 * i)) & 0xff);
}

// ---------------------------------------------------------------------------------------
// LZX: the bit stream, Huffman codes, and a greedy LZ77 coder writing one verbatim block per
// 32 KiB frame.

// Bits go most significant first into 16-bit words stored little-endian.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // Put(5, 3) shifts in the bits 1, 0, 1; each time 16 bits have gathered, the word is written low
  // byte first.
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      word_ = static_cast<uint16_t>((word_ << 1) | ((value >> i) & 1));
      if (++used_ == 16) Flush();
    }
  }
  // Does nothing on a word boundary; Encode calls it after each frame so that every frame starts
  // on a whole word.
  void Align() {
    if (used_ > 0) Put(0, 16 - used_);
  }
  // The padding before an uncompressed block's raw bytes: to the word's end, or a whole word.
  void PadForRaw() { Put(0, used_ == 0 ? 16 : 16 - used_); }

 private:
  void Flush() {
    out_ += static_cast<char>(word_ & 0xff);
    out_ += static_cast<char>(word_ >> 8);
    word_ = 0;
    used_ = 0;
  }
  std::string& out_;
  uint16_t word_ = 0;
  int used_ = 0;
};

// Code lengths of at most max_bits for the frequencies; two symbols at least when any is used.
std::vector<uint8_t> HuffmanLengths(std::vector<uint32_t> frequencies, int max_bits) {
  const size_t used = static_cast<size_t>(
      std::count_if(frequencies.begin(), frequencies.end(), [](uint32_t f) { return f > 0; }));
  if (used == 0) return std::vector<uint8_t>(frequencies.size(), 0);
  // A single used symbol would be the root at depth 0, so another symbol gets frequency 1 and both
  // get length 1; frequencies must hold at least two symbols.
  if (used == 1) (frequencies[0] > 0 ? frequencies[1] : frequencies[0]) = 1;
  for (;;) {
    // Merges the two lightest nodes until one remains. Leaves carry left -1 and their symbol in
    // right, and equal weights go by node index through the pair order.
    struct Node {
      uint64_t weight;
      int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<uint64_t, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    for (size_t s = 0; s < frequencies.size(); ++s) {
      if (frequencies[s] == 0) continue;
      nodes.push_back({frequencies[s], -1, static_cast<int>(s)});
      queue.emplace(frequencies[s], static_cast<int>(nodes.size() - 1));
    }
    while (queue.size() > 1) {
      const auto [wa, a] = queue.top();
      queue.pop();
      const auto [wb, b] = queue.top();
      queue.pop();
      nodes.push_back({wa + wb, a, b});
      queue.emplace(wa + wb, static_cast<int>(nodes.size() - 1));
    }
    std::vector<uint8_t> lengths(frequencies.size(), 0);
    int longest = 0;
    std::vector<std::pair<int, int>> stack{{queue.top().second, 0}};
    while (!stack.empty()) {
      const auto [n, depth] = stack.back();
      stack.pop_back();
      if (nodes[static_cast<size_t>(n)].left < 0) {
        lengths[static_cast<size_t>(nodes[static_cast<size_t>(n)].right)] = static_cast<uint8_t>(depth);
        longest = std::max(longest, depth);
      } else {
        stack.emplace_back(nodes[static_cast<size_t>(n)].left, depth + 1);
        stack.emplace_back(nodes[static_cast<size_t>(n)].right, depth + 1);
      }
    }
    if (longest <= max_bits) return lengths;
    // The tree is too deep: halve each used frequency, rounding up so none reaches zero (3 becomes
    // 2, 1 stays 1), and rebuild. This evens out the weights and shortens the longest code.
    for (uint32_t& f : frequencies) f = f == 0 ? 0 : (f + 1) / 2;
  }
}

// Canonical codes: shorter codes first, within a length by symbol.
std::vector<uint32_t> CanonicalCodes(const std::vector<uint8_t>& lengths) {
  // With lengths {2, 1, 2}, symbol 1 gets 0, and the code becomes 1 and shifts to 2, so symbols 0
  // and 2 get 10 and 11.
  std::vector<uint32_t> codes(lengths.size(), 0);
  uint32_t code = 0;
  for (int length = 1; length <= 16; ++length) {
    for (size_t s = 0; s < lengths.size(); ++s) {
      if (lengths[s] == length) codes[s] = code++;
    }
    code <<= 1;
  }
  return codes;
}

struct Tree {
  std::vector<uint8_t> lengths;
  std::vector<uint32_t> codes;
  void Build(const std::vector<uint32_t>& frequencies, int max_bits) {
    lengths = HuffmanLengths(frequencies, max_bits);
    codes = CanonicalCodes(lengths);
  }
  void Put(BitWriter& bits, size_t symbol) const {
    if (lengths[symbol] == 0) throw std::logic_error("LZX symbol without a code");
    bits.Put(codes[symbol], lengths[symbol]);
  }
};

// Code lengths [first, last) as deltas from the previous ones, through a pretree.
void PutLengths(BitWriter& bits, const std::vector<uint8_t>& lengths, std::vector<uint8_t>& previous,
                size_t first, size_t last) {
  // Each delta is (previous - new) mod 17, so a length going from 0 to 5 is sent as 12 and an
  // unchanged one as 0. Symbols 17 to 19 of the 20-symbol pretree are therefore never used, though
  // all 20 pretree lengths are written in 4 bits each. previous then holds what was sent, and the
  // next block builds on it until a reset.
  std::vector<uint32_t> deltas;
  std::vector<uint32_t> frequencies(20, 0);
  for (size_t i = first; i < last; ++i) {
    deltas.push_back(static_cast<uint32_t>((previous[i] + 17 - lengths[i]) % 17));
    ++frequencies[deltas.back()];
    previous[i] = lengths[i];
  }
  Tree pretree;
  pretree.Build(frequencies, 15);
  for (uint8_t length : pretree.lengths) bits.Put(length, 4);
  for (uint32_t delta : deltas) pretree.Put(bits, delta);
}

constexpr uint8_t kExtraBits[51] = {0,  0,  0,  0,  1,  1,  2,  2,  3,  3,  4,  4,  5,  5,  6,  6,  7,
                                    7,  8,  8,  9,  9,  10, 10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 15,
                                    16, 16, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17};

// PositionBase(4) is 4, and PositionBase(7) is 4 + 2 + 2 + 4 = 12.
uint32_t PositionBase(int slot) {
  uint32_t base = 0;
  for (int s = 0; s < slot; ++s) base += 1u << kExtraBits[s];
  return base;
}

// For 15 window bits this gives 30 slots, so the main tree has 256 + 8 * 30 = 496 symbols.
int PositionSlots(int window_bits) {
  return window_bits == 21 ? 50 : window_bits == 20 ? 42 : window_bits * 2;
}

struct Symbol {
  int main;            // literal byte, or 256 + (slot << 3 | length header)
  int length = -1;     // the length tree's symbol, or -1
  uint32_t extra = 0;  // the offset's extra bits
  int extra_bits = 0;
};

class LzxEncoder {
 public:
  LzxEncoder(int window_bits, uint32_t frames_per_reset, uint32_t hostile_offset)
      : window_(1u << window_bits),
        main_elements_(256 + 8 * PositionSlots(window_bits)),
        frames_per_reset_(frames_per_reset),
        hostile_offset_(hostile_offset) {}

  // The stream of data (a whole number of frames) and the offset where each frame starts.
  std::string Encode(const std::string& data, std::vector<uint64_t>& frame_starts) {
    std::string out;
    BitWriter bits(out);
    // data must be a whole number of frames. Each frame becomes one block, and its start in out
    // goes to the reset table.
    for (size_t frame = 0; frame * kFrame < data.size(); ++frame) {
      frame_starts.push_back(out.size());
      const size_t begin = frame * kFrame;
      // At a reset the previous lengths go back to zero and the match index restarts at this
      // frame, so no match reaches back before the reset. The header bit opens each interval.
      if (frame % frames_per_reset_ == 0) {
        previous_main_.assign(main_elements_, 0);
        previous_length_.assign(250, 0);
        head_.clear();
        indexed_ = begin;
        bits.Put(0, 1);  // no call translation
      }
      size_t at = begin;
      // Only frame 0 of a hostile build starts with the raw block, and its verbatim block then
      // opens with the repeated match.
      if (frame == 0 && hostile_offset_ != 0) at = PutHostileStart(bits, out, data, begin);
      PutVerbatim(bits, data, at, begin + kFrame, frame == 0 && hostile_offset_ != 0);
      bits.Align();
    }
    return out;
  }

 private:
  // An uncompressed block of 16 bytes that sets the repeated offsets, the first R0 hostile.
  size_t PutHostileStart(BitWriter& bits, std::string& out, const std::string& data, size_t begin) {
    // Block type 3 with its 24-bit size split into 16 and 8 bits, then R0 to R2 as 4-byte values
    // and 16 raw data bytes. Appending straight to out works only because PadForRaw has flushed
    // every pending bit.
    constexpr uint32_t kRaw = 16;
    bits.Put(3, 3);
    bits.Put(kRaw >> 8, 16);
    bits.Put(kRaw & 0xff, 8);
    bits.PadForRaw();
    PutLe(out, hostile_offset_, 4);
    PutLe(out, 1, 4);
    PutLe(out, 1, 4);
    out.append(data, begin, kRaw);
    return begin + kRaw;
  }

  void PutVerbatim(BitWriter& bits, const std::string& data, size_t begin, size_t end, bool repeat_first) {
    std::vector<Symbol> symbols;
    // That match covers 8 bytes, so parsing starts 8 bytes later, and the size field counts them
    // again.
    if (repeat_first) {
      symbols.push_back({256 + 6, -1, 0, 0});  // a match of 8 at the repeated offset R0
      begin += 8;
    }
    Parse(data, begin, end, symbols);
    std::vector<uint32_t> main_frequencies(main_elements_, 0);
    std::vector<uint32_t> length_frequencies(249, 0);
    for (const Symbol& s : symbols) {
      ++main_frequencies[static_cast<size_t>(s.main)];
      if (s.length >= 0) ++length_frequencies[static_cast<size_t>(s.length)];
    }
    Tree main_tree;
    Tree length_tree;
    main_tree.Build(main_frequencies, 16);
    length_tree.Build(length_frequencies, 16);
    std::vector<uint8_t> length_lengths = length_tree.lengths;
    length_lengths.resize(250, 0);

    // Block type 1 and its size come first. The main tree's lengths follow in two runs, literals
    // and then match symbols, each through its own pretree, and then the length tree's 249
    // lengths.
    bits.Put(1, 3);  // verbatim
    const uint32_t size = static_cast<uint32_t>(end - begin + (repeat_first ? 8 : 0));
    bits.Put(size >> 8, 16);
    bits.Put(size & 0xff, 8);
    PutLengths(bits, main_tree.lengths, previous_main_, 0, 256);
    PutLengths(bits, main_tree.lengths, previous_main_, 256, main_elements_);
    PutLengths(bits, length_lengths, previous_length_, 0, 249);
    // Each symbol is sent as its main code, then the length code when the header is 7, then the
    // offset's extra bits.
    for (const Symbol& s : symbols) {
      main_tree.Put(bits, static_cast<size_t>(s.main));
      if (s.length >= 0) length_tree.Put(bits, static_cast<size_t>(s.length));
      if (s.extra_bits > 0) bits.Put(s.extra, s.extra_bits);
    }
  }

  // Greedy matching on the first three bytes, within the window, since the last reset and
  // inside the frame.
  void Parse(const std::string& data, size_t begin, size_t end, std::vector<Symbol>& symbols) {
    auto key = [&data](size_t at) {
      return (static_cast<uint32_t>(static_cast<uint8_t>(data[at])) << 16) |
             (static_cast<uint32_t>(static_cast<uint8_t>(data[at + 1])) << 8) |
             static_cast<uint8_t>(data[at + 2]);
    };
    // Adds each position below limit that has three bytes left to its chain, in rising order.
    // Positions from the current one on are never indexed, so every offset found is at least 1.
    auto index_up_to = [&](size_t limit) {
      for (; indexed_ < limit; ++indexed_) {
        if (indexed_ + 2 < data.size()) head_[key(indexed_)].push_back(indexed_);
      }
    };
    index_up_to(begin);
    for (size_t at = begin; at < end;) {
      size_t best_length = 0;
      size_t best_offset = 0;
      if (at + 3 <= end) {
        std::vector<size_t>& chain = head_[key(at)];
        int tries = 0;
        // Candidates are tried newest first, 32 at most. Once one lies farther back than window_ -
        // 3, all older ones do too, so the search stops.
        for (auto it = chain.rbegin(); it != chain.rend() && tries < 32; ++it, ++tries) {
          const size_t offset = at - *it;
          if (offset > window_ - 3) break;
          // Length is capped at 257, which is 2 plus header 7 plus the largest length symbol 248,
          // and a match never runs past end.
          size_t length = 0;
          while (length < 257 && at + length < end && data[*it + length] == data[at + length]) ++length;
          if (length > best_length) {
            best_length = length;
            best_offset = offset;
          }
        }
      }
      const size_t step = best_length >= 3 ? best_length : 1;
      if (best_length >= 3) {
        symbols.push_back(Match(best_offset, best_length));
      } else {
        symbols.push_back({static_cast<uint8_t>(data[at])});
      }
      at += step;
      index_up_to(at);
    }
  }

  // The offset plus 2 picks the largest slot, from 3 up, whose base it reaches; slot 0 is what the
  // hostile start uses for R0. Offset 10 gives 12 = PositionBase(7): slot 7, with 2 extra bits of
  // value 0. Length 3 makes header 1 and main symbol 256 + 57 = 313, while length 20 makes header
  // 7 and length symbol 11.
  static Symbol Match(size_t offset, size_t length) {
    const uint32_t formatted = static_cast<uint32_t>(offset + 2);
    int slot = 3;
    while (slot + 1 < 51 && PositionBase(slot + 1) <= formatted) ++slot;
    const size_t header = std::min<size_t>(length - 2, 7);
    Symbol s{256 + (slot << 3 | static_cast<int>(header))};
    if (header == 7) s.length = static_cast<int>(length - 2 - 7);
    s.extra_bits = kExtraBits[slot];
    s.extra = formatted - PositionBase(slot);
    return s;
  }

  uint32_t window_;
  size_t main_elements_;
  uint32_t frames_per_reset_;
  uint32_t hostile_offset_;
  // The lengths last sent in this reset interval, which the next block's deltas start from.
  std::vector<uint8_t> previous_main_;
  std::vector<uint8_t> previous_length_;
  std::unordered_map<uint32_t, std::vector<size_t>> head_;  // positions by their first three bytes
  size_t indexed_ = 0;                                      // positions below are in head_
};

// ---------------------------------------------------------------------------------------
// The directory.

struct DirectoryEntry {
  // space 1 is the compressed stream and space 0 the uncompressed section, with start and length
  // counting bytes there; folders use all zeros.
  std::string name;
  uint64_t space = 0;
  uint64_t start = 0;
  uint64_t length = 0;
};

// Comparison ignores case, so /HTML/ and /html/ compare equal, and names starting with / sort
// before those starting with ::.
bool NameLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// One chunk's worth of entries with the quick-reference area at its end: every fifth entry's
// offset from the first, written backwards from the chunk's end before the entry count.
class ChunkFiller {
 public:
  ChunkFiller(std::string header, uint32_t chunk_size)
      : header_(std::move(header)), chunk_size_(chunk_size) {}
  // Counts the header, the entries, the 2-byte count and 2 bytes per fifth entry. Throws when an
  // entry does not fit an empty chunk, since a new chunk could not hold it either.
  bool Fits(const std::string& entry) const {
    const size_t count = offsets_.size() + 1;
    const bool fits = header_.size() + body_.size() + entry.size() + 2 + 2 * (count / 5) <= chunk_size_;
    if (!fits && offsets_.empty()) throw std::invalid_argument("a directory entry longer than a chunk");
    return fits;
  }
  void Add(const std::string& entry) {
    offsets_.push_back(body_.size());
    body_ += entry;
  }
  bool empty() const { return offsets_.empty(); }
  // The free space at bytes 4 to 7 includes the quick-reference area. A 0xc0-byte chunk with its
  // 20-byte header and 100 bytes of entries records 72.
  std::string Finish() const {
    std::string chunk = header_;
    const size_t used = header_.size() + body_.size();
    std::string free_space;
    PutLe(free_space, chunk_size_ - used, 4);
    chunk.replace(4, 4, free_space);
    chunk += body_;
    chunk.resize(chunk_size_, '\0');
    std::string count;
    PutLe(count, offsets_.size(), 2);
    chunk.replace(chunk_size_ - 2, 2, count);
    for (size_t q = 1; q * 5 < offsets_.size(); ++q) {
      std::string offset;
      PutLe(offset, offsets_[q * 5], 2);
      chunk.replace(chunk_size_ - 2 - 2 * q, 2, offset);
    }
    return chunk;
  }

 private:
  std::string header_;
  uint32_t chunk_size_;
  std::string body_;
  std::vector<size_t> offsets_;
};

// -1 keeps its low four bytes through uint64_t, so each end of the chain reads FF FF FF FF.
std::string ListingHeader(int64_t previous, int64_t next) {
  std::string header = "PMGL";
  PutLe(header, 0, 4);  // free space, set at the end
  PutLe(header, 0, 4);
  PutLe(header, static_cast<uint64_t>(previous), 4);
  PutLe(header, static_cast<uint64_t>(next), 4);
  return header;
}

// chunks holds the listing chunks numbered from 0, then each index level, with the root last. root
// stays -1 when one listing chunk needs no index.
struct Directory {
  std::vector<std::string> chunks;
  int64_t root = -1;
  size_t listing_chunks = 0;
  size_t index_levels = 0;
};

// The first pass only decides where listing chunks split and records each one's first name. The
// second pass rebuilds them with previous and next numbers, known only once the count is. Both
// passes use headers of equal size, so the splits agree.
Directory BuildDirectory(const std::vector<DirectoryEntry>& entries, uint32_t chunk_size) {
  // Listing chunks, in name order, chained.
  std::vector<std::vector<std::string>> listing_bodies;
  std::vector<std::string> first_names;
  {
    std::vector<std::string> current;
    ChunkFiller filler(ListingHeader(0, 0), chunk_size);
    // entries arrive sorted by NameLess, so first names rise from chunk to chunk.
    for (const DirectoryEntry& e : entries) {
      const std::string entry = EncodeCword(e.name.size()) + e.name + EncodeCword(e.space) +
                                EncodeCword(e.start) + EncodeCword(e.length);
      if (!filler.Fits(entry)) {
        listing_bodies.push_back(std::move(current));
        current.clear();
        filler = ChunkFiller(ListingHeader(0, 0), chunk_size);
      }
      if (current.empty()) first_names.push_back(e.name);
      current.push_back(entry);
      filler.Add(entry);
    }
    listing_bodies.push_back(std::move(current));
  }
  Directory directory;
  const size_t listings = listing_bodies.size();
  for (size_t i = 0; i < listings; ++i) {
    ChunkFiller filler(ListingHeader(i == 0 ? -1 : static_cast<int64_t>(i) - 1,
                                     i + 1 == listings ? -1 : static_cast<int64_t>(i) + 1),
                       chunk_size);
    for (const std::string& entry : listing_bodies[i]) filler.Add(entry);
    directory.chunks.push_back(filler.Finish());
  }
  directory.listing_chunks = listings;
  // Index levels over the level below until one chunk remains: the root.
  std::vector<std::pair<std::string, size_t>> level;
  for (size_t i = 0; i < listings; ++i) level.emplace_back(first_names[i], i);
  // Each index entry names a chunk below by its first name and its number. Levels stack until a
  // single chunk, the root, remains.
  while (level.size() > 1) {
    std::vector<std::pair<std::string, size_t>> above;
    std::string index_header = "PMGI";
    PutLe(index_header, 0, 4);
    ChunkFiller filler(index_header, chunk_size);
    std::string first;
    for (const auto& [name, chunk] : level) {
      const std::string entry = EncodeCword(name.size()) + name + EncodeCword(chunk);
      if (!filler.Fits(entry)) {
        // The number is taken before the push, so it is the one the finished chunk receives.
        above.emplace_back(first, directory.chunks.size());
        directory.chunks.push_back(filler.Finish());
        filler = ChunkFiller(index_header, chunk_size);
      }
      if (filler.empty()) first = name;
      filler.Add(entry);
    }
    above.emplace_back(first, directory.chunks.size());
    directory.chunks.push_back(filler.Finish());
    ++directory.index_levels;
    level = std::move(above);
  }
  if (directory.index_levels > 0) directory.root = static_cast<int64_t>(level.front().second);
  return directory;
}

// Works only for ASCII: each byte gets a zero high byte, so AB becomes 41 00 42 00.
std::string Utf16(std::string_view ascii) {
  std::string out;
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

}  // namespace

// Low byte first, keeping only the given byte count: 0x1234 in 2 bytes is 34 12.
void PutLe(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// Seven bits per byte, most significant group first, with 0x80 on all but the last: 300 becomes 82
// 2C, and 0 becomes one zero byte.
std::string EncodeCword(uint64_t value) {
  std::string out(1, static_cast<char>(value & 0x7f));
  while ((value >>= 7) != 0) out.insert(out.begin(), static_cast<char>(0x80 | (value & 0x7f)));
  return out;
}

std::string BuildChm(const std::vector<ChmEntry>& entries, const ChmOptions& options, ChmLayout* layout) {
  // window_bits grows from 15 until the window holds window_units frames: 2 units need 65536
  // bytes, so 16 bits. frames_per_reset is evaluated left to right, so reset_units 2, window_units
  // 2 and windows_per_reset 1 give 2 * 2 / 2 * 1 = 2.
  int window_bits = 15;
  while ((1u << window_bits) < options.window_units * kFrame) ++window_bits;
  // chmlib's count of frames between resets.
  const uint32_t frames_per_reset =
      options.reset_units * 2 / options.window_units * options.windows_per_reset;

  // The compressed section: the entries' contents in order, padded to whole frames.
  std::string plain;
  std::vector<DirectoryEntry> directory_entries;
  std::set<std::string> folders{"/"};
  for (const ChmEntry& entry : entries) {
    // Each prefix ending in a slash becomes a folder. The search starts at 1 to skip the leading
    // slash, so /html/About.htm adds /html/, and uncompressed entries add their folders too.
    for (size_t slash = entry.path.find('/', 1); slash != std::string::npos;
         slash = entry.path.find('/', slash + 1))
      folders.insert(entry.path.substr(0, slash + 1));
    if (!entry.compressed) continue;
    directory_entries.push_back({entry.path, 1, plain.size(), entry.content.size()});
    plain += entry.content;
  }
  for (const std::string& folder : folders) directory_entries.push_back({folder, 0, 0, 0});
  const uint64_t uncompressed_length = plain.size();
  // uncompressed_length excludes this padding. With no compressed bytes, one zeroed frame is still
  // coded, so the stream and reset table always hold a frame.
  plain.resize((plain.size() + kFrame - 1) / kFrame * kFrame, '\0');
  if (plain.empty()) plain.resize(kFrame, '\0');
  std::vector<uint64_t> frame_starts;
  const std::string stream =
      LzxEncoder(window_bits, frames_per_reset, options.hostile_repeat_offset).Encode(plain, frame_starts);

  // The uncompressed section, in the compiler's order.
  std::string section;
  // Appends a space-0 entry at the section's end and returns its start, which later feeds the
  // ChmLayout offsets.
  auto add = [&](const std::string& name, const std::string& bytes) {
    directory_entries.push_back({name, 0, section.size(), bytes.size()});
    section += bytes;
    return section.size() - bytes.size();
  };
  std::string name_list;
  // The list's size in 16-bit units: 2 + 2 + 2 + 24 + 2 + 2 + 24 + 2 = 60 bytes, which is 30
  // units. Then come the name count, 2, and each name's 12 characters.
  PutLe(name_list, 30, 2);
  PutLe(name_list, 2, 2);
  PutLe(name_list, 12, 2);
  name_list += Utf16("Uncompressed") + std::string(2, '\0');
  PutLe(name_list, 12, 2);
  name_list += Utf16("MSCompressed") + std::string(2, '\0');
  add("::DataSpace/NameList", name_list);
  // The compiler writes the transform's identifier cut to 38 bytes.
  add("::DataSpace/Storage/MSCompressed/Transform/List", Utf16(kTransformGuid).substr(0, 38));
  std::string span;
  PutLe(span, uncompressed_length, 8);
  add("::DataSpace/Storage/MSCompressed/SpanInfo", span);
  std::string control;
  // 6 is the count of 4-byte fields after it: LZXC and five values.
  PutLe(control, 6, 4);
  control += "LZXC";
  PutLe(control, 2, 4);
  PutLe(control, options.reset_units, 4);
  PutLe(control, options.window_units, 4);
  PutLe(control, options.windows_per_reset, 4);
  PutLe(control, 0, 4);
  const size_t control_at = add("::DataSpace/Storage/MSCompressed/ControlData", control);
  std::string reset_table;
  // After the entry count, 8 is the size of each frame start and 0x28 = 4 * 4 + 3 * 8 is the
  // header's size, which the two lengths and the frame size complete.
  PutLe(reset_table, 2, 4);
  PutLe(reset_table, frame_starts.size(), 4);
  PutLe(reset_table, 8, 4);
  PutLe(reset_table, 0x28, 4);
  PutLe(reset_table, uncompressed_length, 8);
  PutLe(reset_table, stream.size(), 8);
  PutLe(reset_table, kFrame, 8);
  for (uint64_t start : frame_starts) PutLe(reset_table, start, 8);
  const size_t reset_at = add(kResetTableName, reset_table);
  for (const ChmEntry& entry : entries) {
    if (!entry.compressed) add(entry.path, entry.content);
  }
  const size_t stream_at = add("::DataSpace/Storage/MSCompressed/Content", stream);
  // Folders come only from entry paths, so this one is added by hand.
  directory_entries.push_back(
      {"::DataSpace/Storage/MSCompressed/Transform/{7FC28940-9D31-11D0-9B27-00A0C91E9C7C}/"
       "InstanceData/",
       0, 0, 0});
  std::sort(directory_entries.begin(), directory_entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return NameLess(a.name, b.name); });

  const Directory directory = BuildDirectory(directory_entries, options.chunk_size);
  // Version 3 adds the 8-byte data offset, so the header grows from 0x58 to 0x60. The header
  // section after it is 0x18 bytes and the ITSP header 0x54, which fixes where the directory and
  // data begin.
  const uint64_t header_length = options.version == 3 ? 0x60 : 0x58;
  const uint64_t dir_offset = header_length + 0x18;
  const uint64_t dir_length = 0x54 + directory.chunks.size() * options.chunk_size;
  const uint64_t data_offset = dir_offset + dir_length;
  const uint64_t file_size = data_offset + section.size();

  std::string out = "ITSF";
  PutLe(out, static_cast<uint64_t>(options.version), 4);
  PutLe(out, header_length, 4);
  PutLe(out, 1, 4);
  PutLe(out, 0x5e3a4b2c, 4);  // time stamp
  PutLe(out, 0x419, 4);       // language
  PutGuid(out, 0x7C01FD10, 0x7BAA, 0x11D0, 0x9E0C00A0C922E6ECull);
  PutGuid(out, 0x7C01FD11, 0x7BAA, 0x11D0, 0x9E0C00A0C922E6ECull);
  PutLe(out, header_length, 8);  // header section
  PutLe(out, 0x18, 8);
  PutLe(out, dir_offset, 8);
  PutLe(out, dir_length, 8);
  if (options.version == 3) PutLe(out, data_offset, 8);
  // The header section: the file's size.
  PutLe(out, 0x01fe, 4);
  PutLe(out, 0, 4);
  PutLe(out, file_size, 8);
  PutLe(out, 0, 8);
  const size_t itsp_at = out.size();
  out += "ITSP";
  PutLe(out, 1, 4);
  PutLe(out, 0x54, 4);
  PutLe(out, 10, 4);
  PutLe(out, options.chunk_size, 4);
  PutLe(out, 2, 4);  // quick-reference density
  // The depth counts the listing level; without an index, the root is written as FF FF FF FF.
  PutLe(out, directory.index_levels + 1, 4);
  PutLe(out, static_cast<uint64_t>(directory.root), 4);
  PutLe(out, 0, 4);  // first listing chunk
  PutLe(out, directory.listing_chunks - 1, 4);
  PutLe(out, 0xffffffff, 4);
  PutLe(out, directory.chunks.size(), 4);
  PutLe(out, 0x409, 4);
  PutGuid(out, 0x5D02926A, 0x212E, 0x11D0, 0x9DF900A0C922E6ECull);
  PutLe(out, 0x54, 4);
  PutLe(out, 0xffffffff, 4);
  PutLe(out, 0xffffffff, 4);
  PutLe(out, 0xffffffff, 4);
  const size_t chunks_at = out.size();
  for (const std::string& chunk : directory.chunks) out += chunk;
  out += section;
  // All offsets count from the start of the file; the section's own offsets are shifted by
  // data_offset.
  if (layout != nullptr) {
    *layout = {itsp_at,
               chunks_at,
               directory.listing_chunks,
               directory.index_levels,
               static_cast<size_t>(data_offset),
               static_cast<size_t>(data_offset) + control_at,
               static_cast<size_t>(data_offset) + reset_at,
               static_cast<size_t>(data_offset) + stream_at,
               frame_starts.size()};
  }
  return out;
}

}  // namespace lumiread::testing
