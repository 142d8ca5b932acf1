/*
 * Turns a byte vector into a zlib stream in one greedy pass. zlibCompress looks up the newest
 * earlier position with the same three-byte hash, longestMatch follows the chain to older ones,
 * and the loop sends either a length and distance pair or a single literal to BitWriter, which
 * packs the bits into the output vector. The hash heads and the chain links are the search state,
 * and each position must enter them in rising order, after the search made there. The checksum
 * goes straight into the vector, so the writer has to be flushed first.
 */
#include "icon/deflate.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr size_t Window = 32768;
constexpr size_t MinMatch = 3;
constexpr size_t MaxMatch = 258;
// Bounds the work on repetitive data, where one chain can hold thousands of positions; a longer
// match further down the chain is then passed over.
constexpr int ChainLimit = 128;
constexpr size_t HashSize = 1 << 15;
constexpr size_t NoPosition = SIZE_MAX;

// Length codes 257..285 and distance codes 0..29: the smallest value each stands for and how
// many extra bits follow it.
constexpr std::array<uint16_t, 29> LengthBase = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                 15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                 67, 83, 99, 115, 131, 163, 195, 227, 258};
// Index 9 is symbol 266: base 13 with one extra bit, so it covers lengths 13 and 14. The last
// entry gives 258 a symbol of its own without extra bits.
constexpr std::array<uint8_t, 29> LengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> DistanceBase = {
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DistanceExtra = {0, 0, 0,  0,  1,  1,  2,  2,  3,  3,
                                                   4, 4, 5,  5,  6,  6,  7,  7,  8,  8,
                                                   9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Fills each byte from its lowest bit upwards. It holds a reference to the caller's vector, which
// must outlive it and must not be appended to while a byte is partly filled.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& out) : out(out) {}
    // Extra bits and the block header go least significant bit first.
    void bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            put((value >> i) & 1);
        }
    }
    // Huffman codes go most significant bit first.
    void code(uint32_t value, int length) {
        for (int i = length - 1; i >= 0; --i) {
            put((value >> i) & 1);
        }
    }
    // Pads the last byte with zero bits at its high end. On a byte boundary it does nothing, so it
    // adds no stray byte.
    void flush() {
        if (used > 0) {
            out.push_back(current);
            current = 0;
            used = 0;
        }
    }

  private:
    void put(uint32_t bit) {
        current = static_cast<uint8_t>(current | (bit << used));
        if (++used == 8) {
            flush();
        }
    }
    std::vector<uint8_t>& out;
    uint8_t current = 0;
    int used = 0;
};

// The fixed literal/length code of RFC 1951, 3.2.6.
void putSymbol(BitWriter& writer, uint32_t symbol) {
    // Four ranges with three code lengths. Literal 65 becomes 0x71 in 8 bits, literal 144 becomes
    // 0x190 in 9, and the end symbol 256 is seven zero bits.
    if (symbol < 144) {
        writer.code(0x30 + symbol, 8);
    } else if (symbol < 256) {
        writer.code(0x190 + symbol - 144, 9);
    } else if (symbol < 280) {
        writer.code(symbol - 256, 7);
    } else {
        writer.code(0xC0 + symbol - 280, 8);
    }
}

// Needs a length of 3 to 258 and a distance of at least 1, or the downward scans would run past
// index 0. Length 14 with distance 100 gives symbol 266 and extra bit 1, then distance code 13
// (base 97) and the remainder 3 in five bits.
void putMatch(BitWriter& writer, size_t length, size_t distance) {
    size_t l = LengthBase.size() - 1;
    while (LengthBase[l] > length) {
        --l;
    }
    putSymbol(writer, static_cast<uint32_t>(257 + l));
    writer.bits(static_cast<uint32_t>(length - LengthBase[l]), LengthExtra[l]);
    size_t d = DistanceBase.size() - 1;
    while (DistanceBase[d] > distance) {
        --d;
    }
    // The fixed distance codes are plain five-bit numbers, but they still count as Huffman codes
    // and go highest bit first, unlike the extra bits after them.
    writer.code(static_cast<uint32_t>(d), 5);
    writer.bits(static_cast<uint32_t>(distance - DistanceBase[d]), DistanceExtra[d]);
}

// Reads three bytes, so the caller must make sure that i + 2 is inside the data. Different triples
// may share a hash; that costs time only, since longestMatch compares the real bytes.
size_t hashAt(const std::vector<uint8_t>& data, size_t i) {
    const uint32_t key = data[i] | (data[i + 1] << 8) | (data[i + 2] << 16);
    // The product wraps at 32 bits, and the shift keeps its top 15, just enough to index HashSize
    // entries.
    return (key * 2654435761u) >> 17 & (HashSize - 1);
}

struct Match {
    size_t length = 0;
    size_t distance = 0;
};

// The longest earlier match within the window, by the chain of positions with the same hash.
Match longestMatch(const std::vector<uint8_t>& data, size_t i, size_t candidate,
                   const std::vector<size_t>& previous) {
    Match best;
    const size_t limit = std::min(MaxMatch, data.size() - i);
    // Links lead to ever older positions, so the first candidate beyond the window ends the
    // search: all after it are further away still.
    for (int steps = 0; candidate != NoPosition && i - candidate <= Window && steps < ChainLimit;
         ++steps) {
        size_t length = 0;
        // The candidate may run on past i into the bytes being matched. In a run of one repeated
        // byte, distance 1 thus gives a long match. As the candidate lies before i, the limit
        // keeps both reads inside the data.
        while (length < limit && data[candidate + length] == data[i + length]) {
            ++length;
        }
        // Strictly longer, so among equal lengths the nearest wins, which never needs more
        // distance bits.
        if (length > best.length) {
            best = Match{length, i - candidate};
            if (length == limit) {
                break;
            }
        }
        candidate = previous[candidate];
    }
    return best;
}

// Both sums are reduced at each byte, so neither can overflow. Empty input gives 1; the single
// byte 0x61 gives a = b = 98, hence 0x00620062.
uint32_t adler32(const std::vector<uint8_t>& data) {
    uint32_t a = 1;
    uint32_t b = 0;
    for (uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

} // namespace

std::vector<uint8_t> zlibCompress(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out = {0x78, 0xDA}; // deflate, 32 KB window, best compression
    BitWriter writer(out);
    writer.bits(1, 1); // the final block
    writer.bits(1, 2); // fixed Huffman codes
    std::vector<size_t> head(HashSize, NoPosition);
    std::vector<size_t> previous(raw.size(), NoPosition);
    // The last two positions have no three bytes to hash and stay out of the chains.
    auto remember = [&](size_t position) {
        if (position + MinMatch <= raw.size()) {
            const size_t h = hashAt(raw, position);
            previous[position] = head[h];
            head[h] = position;
        }
    };
    size_t i = 0;
    while (i < raw.size()) {
        Match match;
        if (i + MinMatch <= raw.size()) {
            // The search comes before remember; otherwise position i would find itself at distance
            // 0.
            match = longestMatch(raw, i, head[hashAt(raw, i)], previous);
        }
        if (match.length >= MinMatch) {
            putMatch(writer, match.length, match.distance);
            // Positions inside the match are entered too, so that later matches can start in the
            // middle of it.
            for (size_t k = 0; k < match.length; ++k) {
                remember(i + k);
            }
            i += match.length;
        } else {
            putSymbol(writer, raw[i]);
            remember(i);
            ++i;
        }
    }
    // Needed even for empty input, whose block holds nothing else.
    putSymbol(writer, 256); // end of block
    writer.flush();
    const uint32_t check = adler32(raw);
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(check >> shift));
    }
    return out;
}
