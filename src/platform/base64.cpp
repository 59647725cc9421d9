#include "platform/base64.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/paths.h"

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Decoding classes above the 6-bit values.
constexpr std::uint8_t Padding = 0x40;
constexpr std::uint8_t Skipped = 0x80;

constexpr std::array<std::uint8_t, 256> makeDecodeTable() {
  std::array<std::uint8_t, 256> table{};
  table.fill(Skipped);
  for (int i = 0; i < 64; ++i) table[static_cast<std::uint8_t>(Alphabet[i])] = static_cast<std::uint8_t>(i);
  table['='] = Padding;
  return table;
}
constexpr auto DecodeTable = makeDecodeTable();

// Two output characters for each 12-bit value: one lookup per half of a 3-byte group.
constexpr std::array<std::array<char, 2>, 4096> makePairTable() {
  std::array<std::array<char, 2>, 4096> table{};
  for (int i = 0; i < 4096; ++i) table[i] = {Alphabet[i >> 6], Alphabet[i & 63]};
  return table;
}
constexpr auto PairTable = makePairTable();

// Encodes whole 3-byte groups; returns the characters written (4 per group).
std::size_t encodeGroups(const std::uint8_t* in, std::size_t groups, char* out) {
  for (std::size_t g = 0; g < groups; ++g, in += 3, out += 4) {
    const std::uint32_t v = (std::uint32_t{in[0]} << 16) | (std::uint32_t{in[1]} << 8) | in[2];
    const auto& high = PairTable[v >> 12];
    const auto& low = PairTable[v & 0xFFF];
    out[0] = high[0];
    out[1] = high[1];
    out[2] = low[0];
    out[3] = low[1];
  }
  return groups * 4;
}

// Encodes a final group of one or two bytes with its padding; returns 4.
std::size_t encodeTail(const std::uint8_t* in, std::size_t count, char* out) {
  const std::uint32_t b0 = in[0];
  const std::uint32_t b1 = count > 1 ? in[1] : 0;
  out[0] = Alphabet[b0 >> 2];
  out[1] = Alphabet[((b0 & 3) << 4) | (b1 >> 4)];
  out[2] = count > 1 ? Alphabet[(b1 & 15) << 2] : '=';
  out[3] = '=';
  return 4;
}

// Collects 6-bit values four at a time into bytes; shared by the string, block and file
// decoders. Decodes bytes into out (room for 3/4 of count + 3); stops after the first "=" when
// stopAtPad. Returns the bytes written; stopped tells whether a "=" ended the decoding.
std::size_t feed(Base64Stream& stream, const std::uint8_t* in, std::size_t count, bool stopAtPad,
                 std::uint8_t* out, bool& stopped) {
  std::uint8_t* const start = out;
  std::size_t i = 0;
  stopped = false;
  while (i < count) {
    // Fast path over whole groups of four alphabet characters.
    if (stream.values == 0) {
      while (i + 4 <= count) {
        const std::uint32_t a = DecodeTable[in[i]], b = DecodeTable[in[i + 1]],
                            c = DecodeTable[in[i + 2]], d = DecodeTable[in[i + 3]];
        if ((a | b | c | d) >= 64) break;
        const std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<std::uint8_t>(v >> 16);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v);
        out += 3;
        i += 4;
      }
      if (i >= count) break;
    }
    const std::uint8_t value = DecodeTable[in[i++]];
    if (value == Padding && stopAtPad) {
      stopped = true;
      break;
    }
    if (value >= 64) continue;
    stream.bits = (stream.bits << 6) | value;
    if (++stream.values == 4) {
      out[0] = static_cast<std::uint8_t>(stream.bits >> 16);
      out[1] = static_cast<std::uint8_t>(stream.bits >> 8);
      out[2] = static_cast<std::uint8_t>(stream.bits);
      out += 3;
      stream.bits = 0;
      stream.values = 0;
    }
  }
  return static_cast<std::size_t>(out - start);
}

// The bytes of the values left over: three give two bytes, two give one, one is dropped.
std::size_t finish(Base64Stream& stream, std::uint8_t* out) {
  std::size_t written = 0;
  if (stream.values == 3) {
    out[0] = static_cast<std::uint8_t>(stream.bits >> 10);
    out[1] = static_cast<std::uint8_t>(stream.bits >> 2);
    written = 2;
  } else if (stream.values == 2) {
    out[0] = static_cast<std::uint8_t>(stream.bits >> 4);
    written = 1;
  }
  stream = {};
  return written;
}

std::string decodeString(std::string_view text, bool stopAtPad) {
  std::string out(text.size() / 4 * 3 + 3, '\0');
  auto* bytes = reinterpret_cast<std::uint8_t*>(out.data());
  Base64Stream stream;
  bool stopped = false;
  std::size_t n = feed(stream, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), stopAtPad, bytes, stopped);
  n += finish(stream, bytes + n);
  out.resize(n);
  return out;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File openFile(const std::string& path, const char* mode) { return File(std::fopen(path.c_str(), mode)); }

// Reads until the buffer is full or the file ends; false on a read error.
bool readFull(std::FILE* file, std::uint8_t* buffer, std::size_t size, std::size_t& got) {
  got = std::fread(buffer, 1, size, file);
  return got == size || !std::ferror(file);
}

constexpr std::size_t LineBytes = 48;  // one text line of 64 characters
constexpr std::size_t LinesPerBlock = 1024;

}  // namespace

std::string Base64EncodeText(std::string_view bytes) {
  const auto* in = reinterpret_cast<const std::uint8_t*>(bytes.data());
  const std::size_t groups = bytes.size() / 3;
  const std::size_t rest = bytes.size() % 3;
  std::string out((groups + (rest ? 1 : 0)) * 4, '\0');
  std::size_t n = encodeGroups(in, groups, out.data());
  if (rest) encodeTail(in + groups * 3, rest, out.data() + n);
  return out;
}

std::string Base64DecodeText(std::string_view text) { return decodeString(text, false); }

std::string Base64DecodeWord(std::string_view text) { return decodeString(text, true); }

std::size_t Base64DecodeBlock(Base64Stream& stream, std::string_view text, char* out) {
  bool stopped = false;
  return feed(stream, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false,
              reinterpret_cast<std::uint8_t*>(out), stopped);
}

std::size_t Base64DecodeFinish(Base64Stream& stream, char* out) {
  return finish(stream, reinterpret_cast<std::uint8_t*>(out));
}

bool Base64EncodeFile(std::string_view binaryFile, std::string_view textFile) {
  File in = openFile(NativeReadPath(binaryFile), "rb");
  if (!in) return false;
  File out = openFile(NativePath(textFile), "wb");
  if (!out) return false;
  // A block holds whole lines, so every line but the last ends after a complete group.
  constexpr std::size_t blockBytes = LineBytes * LinesPerBlock;
  auto input = std::make_unique<std::uint8_t[]>(blockBytes);
  auto text = std::make_unique<char[]>(LinesPerBlock * 66);
  bool readOk = true;
  bool writeOk = true;
  for (;;) {
    std::size_t got = 0;
    readOk = readFull(in.get(), input.get(), blockBytes, got);
    char* o = text.get();
    std::size_t pos = 0;
    for (; pos + LineBytes <= got; pos += LineBytes) {
      o += encodeGroups(input.get() + pos, LineBytes / 3, o);
      *o++ = '\r';
      *o++ = '\n';
    }
    if (pos < got) {
      const std::size_t rest = got - pos;
      o += encodeGroups(input.get() + pos, rest / 3, o);
      if (rest % 3) o += encodeTail(input.get() + pos + rest / 3 * 3, rest % 3, o);
      *o++ = '\r';
      *o++ = '\n';
    }
    const auto length = static_cast<std::size_t>(o - text.get());
    if (length && std::fwrite(text.get(), 1, length, out.get()) != length) writeOk = false;
    if (got < blockBytes || !readOk || !writeOk) break;
  }
  if (std::fclose(out.release()) != 0) writeOk = false;
  return readOk && writeOk;
}

bool Base64DecodeFile(std::string_view textFile, std::string_view binaryFile) {
  File in = openFile(NativeReadPath(textFile), "rb");
  if (!in) return false;
  File out = openFile(NativePath(binaryFile), "wb");
  if (!out) return false;
  constexpr std::size_t blockChars = 64 * 1024;
  auto text = std::make_unique<std::uint8_t[]>(blockChars);
  auto bytes = std::make_unique<std::uint8_t[]>(blockChars / 4 * 3 + 6);
  Base64Stream stream;
  bool writeOk = true;
  for (;;) {
    const std::size_t got = std::fread(text.get(), 1, blockChars, in.get());
    bool stopped = false;
    std::size_t n = feed(stream, text.get(), got, true, bytes.get(), stopped);
    const bool last = stopped || got < blockChars;
    if (last) n += finish(stream, bytes.get() + n);
    if (n && std::fwrite(bytes.get(), 1, n, out.get()) != n) writeOk = false;
    if (last || !writeOk) break;
  }
  if (std::fclose(out.release()) != 0) writeOk = false;
  return writeOk;
}
