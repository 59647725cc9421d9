#include "mbrola/synthesis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <optional>
#include <vector>

namespace {

constexpr long MaxHalfGrain = 320;  // samples: one period at 50 Hz
constexpr long MinHalfGrain = 16;
constexpr int WindowSteps = 1024;

struct Anchor {
  long long time;  // output sample
  double hertz;
};

struct Pending {
  ScorePhone phone;
  long long start = 0, end = 0;  // output samples
};

const DiphoneDatabase* database = nullptr;
int rate = DatabaseSampleRate;
double volume = 1.0;

std::string previousName = "_";      // the phoneme before the pending one
std::optional<Pending> pending;      // appended, not yet rendered
double elapsedMs = 0;                // score time of everything appended
long long nextMark = 0;              // output time of the next grain
std::deque<Anchor> anchors;          // pitch points of the utterance, in time order
long long olaStart = 0;              // output time of ola[0]
std::vector<float> ola;              // overlap-add area, not yet final
std::vector<std::int16_t> ready;     // final samples
std::size_t readyRead = 0;
std::uint32_t noiseState = 1;        // picks the offsets of noise grains

// Rising half of a Hann window, WindowSteps + 1 values.
const std::array<float, WindowSteps + 1>& rising() {
  static const auto table = [] {
    std::array<float, WindowSteps + 1> t{};
    for (int i = 0; i <= WindowSteps; ++i) t[i] = static_cast<float>(0.5 - 0.5 * std::cos(M_PI * i / WindowSteps));
    return t;
  }();
  return table;
}

long long samplesAt(double ms) { return std::llround(ms * rate / 1000.0); }

double pitchAt(long long time) {
  if (anchors.empty()) return database ? database->carrierPitch : 120;
  if (time <= anchors.front().time) return anchors.front().hertz;
  if (time >= anchors.back().time) return anchors.back().hertz;
  const auto after = std::upper_bound(anchors.begin(), anchors.end(), time,
                                      [](long long t, const Anchor& a) { return t < a.time; });
  const auto before = after - 1;
  if (after->time == before->time) return after->hertz;
  const double f = static_cast<double>(time - before->time) / static_cast<double>(after->time - before->time);
  return before->hertz + f * (after->hertz - before->hertz);
}

// Makes ola cover output times up to end (exclusive).
void growOla(long long end) {
  if (end > olaStart + static_cast<long long>(ola.size())) ola.resize(static_cast<std::size_t>(end - olaStart), 0.0f);
}

// Moves the samples before time into the ready queue.
void finalise(long long time) {
  const long long count = std::min<long long>(time - olaStart, static_cast<long long>(ola.size()));
  if (count <= 0) return;
  if (readyRead > 0 && readyRead == ready.size()) {
    ready.clear();
    readyRead = 0;
  }
  for (long long i = 0; i < count; ++i) {
    const float v = std::clamp(ola[static_cast<std::size_t>(i)] * static_cast<float>(volume), -32768.0f, 32767.0f);
    ready.push_back(static_cast<std::int16_t>(std::lrint(v)));
  }
  ola.erase(ola.begin(), ola.begin() + count);
  olaStart += count;
}

// The half-widths of the grain around a mark: the distances to its neighbours.
void grainExtent(const DiphoneEntry& diphone, std::uint32_t markIndex, long& left, long& right) {
  const PitchMark* marks = database->marks.data() + diphone.firstMark;
  const long position = marks[markIndex].position;
  left = markIndex > 0 ? position - static_cast<long>(marks[markIndex - 1].position) : 0;
  right = markIndex + 1 < diphone.markCount ? static_cast<long>(marks[markIndex + 1].position) - position : 0;
  if (left == 0) left = right;
  if (right == 0) right = left;
  if (left == 0) left = right = MaxHalfGrain / 2;  // a lone mark
  left = std::clamp(left, MinHalfGrain, MaxHalfGrain);
  right = std::clamp(right, MinHalfGrain, MaxHalfGrain);
}

// Adds one Hann-windowed grain of the diphone, source samples [position - left, position +
// right), centred at output time centre, at weight times the source's loudness.
void addGrain(const DiphoneEntry& diphone, long position, long left, long right, long long centre, long step,
              float weight) {
  // Grains overlap more when the pitch rises; keep the loudness of the source.
  const float gain =
      weight * static_cast<float>(std::min(1.0, 2.0 * static_cast<double>(step) / static_cast<double>(left + right)));
  const std::int16_t* source = database->samples.data() + diphone.firstSample;
  const long count = static_cast<long>(diphone.sampleCount);
  const auto& window = rising();
  growOla(centre + right);
  const long first = std::max({-left, -position, static_cast<long>(olaStart - centre)});
  const long last = std::min(right, count - position);
  float* out = ola.data() + (centre - olaStart);
  for (long k = first; k < last; ++k) {
    const int index = k < 0 ? static_cast<int>((k + left) * WindowSteps / left) : static_cast<int>((right - k) * WindowSteps / right);
    out[k] += window[static_cast<std::size_t>(index)] * gain * source[position + k];
  }
}

// The index of the diphone's mark nearest to the source position.
std::uint32_t nearestMark(const DiphoneEntry& diphone, double position) {
  const PitchMark* marks = database->marks.data() + diphone.firstMark;
  const PitchMark* end = marks + diphone.markCount;
  const PitchMark* after = std::lower_bound(marks, end, position,
                                            [](const PitchMark& m, double p) { return m.position < p; });
  if (after == end) return diphone.markCount - 1;
  if (after == marks) return 0;
  return static_cast<std::uint32_t>(position - (after - 1)->position <= after->position - position ? after - 1 - marks
                                                                                                     : after - marks);
}

// Half a phoneme: the source stretch [from, to) of a diphone laid over output times
// [begin, end). Times outside map on into the diphone's margins.
struct Half {
  const DiphoneEntry* diphone = nullptr;
  std::uint32_t from = 0, to = 0;
  long long begin = 0, end = 0;

  bool sounds() const { return diphone && to > from && end > begin && diphone->markCount > 0; }
  double sourceAt(long long time) const {
    return from + static_cast<double>(time - begin) * static_cast<double>(to - from) / static_cast<double>(end - begin);
  }
};

// Fills the output times of a phoneme from its two halves; a missing diphone or an empty
// stretch leaves silence. Around the join in the phoneme's middle, one period either side, the
// voiced grains of both diphones are cross-faded: the two were cut from different carriers,
// and a hard switch would break the waveform and the spectrum in the middle of a vowel.
void renderPhone(const Half& first, const Half& second) {
  const long long join = second.begin;
  growOla(second.end);
  while (nextMark < second.end) {
    const long long time = nextMark;
    const bool inFirst = time < join;
    const Half& own = inFirst ? first : second;
    const Half& other = inFirst ? second : first;
    if (!own.sounds()) {
      nextMark = inFirst ? join : second.end;
      continue;
    }
    const double source = own.sourceAt(std::max(time, own.begin));
    const std::uint32_t index = nearestMark(*own.diphone, source);
    const PitchMark& mark = database->marks[own.diphone->firstMark + index];
    long left, right;
    grainExtent(*own.diphone, index, left, right);
    if (mark.voiced) {
      const long step = std::clamp(std::lround(rate / pitchAt(time)), MinHalfGrain, 2 * MaxHalfGrain);
      float weight = 1.0f;
      if (other.sounds() && std::llabs(time - join) < step) {
        const std::uint32_t otherIndex = nearestMark(*other.diphone, other.sourceAt(time));
        const PitchMark& otherMark = database->marks[other.diphone->firstMark + otherIndex];
        if (otherMark.voiced) {
          const float secondShare = static_cast<float>(0.5 + static_cast<double>(time - join) / (2.0 * static_cast<double>(step)));
          weight = inFirst ? 1.0f - secondShare : secondShare;
          long otherLeft, otherRight;
          grainExtent(*other.diphone, otherIndex, otherLeft, otherRight);
          addGrain(*other.diphone, static_cast<long>(otherMark.position), otherLeft, otherRight, time, step, 1.0f - weight);
        }
      }
      addGrain(*own.diphone, static_cast<long>(mark.position), left, right, time, step, weight);
      nextMark += step;
    } else {
      // Unvoiced: the source's own spacing, so nothing but the length changes. The grain is
      // taken near where the time scale points, at a random offset, so that stretched noise
      // does not repeat itself into a buzz.
      const long step = std::max(MinHalfGrain, (left + right) / 2);
      noiseState = noiseState * 1103515245u + 12345u;
      const long jitter = static_cast<long>((noiseState >> 16) % static_cast<std::uint32_t>(step)) - step / 2;
      addGrain(*own.diphone, std::lround(source) + jitter, step, step, time, step, 1.0f);
      nextMark += step;
    }
  }
}

void renderPending(const std::string& nextName) {
  const Pending& p = *pending;
  const DiphoneEntry* before = DatabaseFind(*database, previousName, p.phone.name);
  const DiphoneEntry* after = DatabaseFind(*database, p.phone.name, nextName);
  const double lengthBefore = before ? before->end - before->boundary : 0;
  const double lengthAfter = after ? after->boundary - after->begin : 0;
  const double share = lengthBefore + lengthAfter > 0 ? lengthBefore / (lengthBefore + lengthAfter) : 0.5;
  const long long middle = p.start + std::llround(static_cast<double>(p.end - p.start) * share);
  Half first{before, before ? before->boundary : 0, before ? before->end : 0, p.start, middle};
  Half second{after, after ? after->begin : 0, after ? after->boundary : 0, middle, p.end};
  renderPhone(first, second);
  // Later grains reach back at most half a grain.
  finalise(p.end - MaxHalfGrain);
  while (anchors.size() > 1 && anchors[1].time <= p.end) anchors.pop_front();
  previousName = p.phone.name;
  pending.reset();
}

}  // namespace

void SynthStart(const DiphoneDatabase* db) {
  database = db;
  SynthReset();
}

void SynthSetRate(int samplesPerSecond) { rate = std::clamp(samplesPerSecond, 1000, 192000); }

void SynthSetVolume(double ratio) { volume = std::clamp(ratio, 0.0, 16.0); }

void SynthAppend(const ScorePhone& phone) {
  if (!database) return;
  Pending next;
  next.phone = phone;
  next.start = samplesAt(elapsedMs);
  elapsedMs += phone.duration;
  next.end = samplesAt(elapsedMs);
  std::vector<ScorePoint> points = phone.points;
  std::stable_sort(points.begin(), points.end(), [](const ScorePoint& a, const ScorePoint& b) { return a.position < b.position; });
  for (const ScorePoint& point : points)
    anchors.push_back({next.start + std::llround(static_cast<double>(next.end - next.start) * point.position / 100.0), point.hertz});
  if (pending) renderPending(phone.name);
  pending = std::move(next);
}

const std::string& SynthLastName() { return pending ? pending->phone.name : previousName; }

void SynthFlush() {
  if (!database) return;
  if (pending) {
    const long long end = pending->end;
    renderPending("_");
    finalise(end);
  }
  ola.clear();
  olaStart = samplesAt(elapsedMs);
  nextMark = olaStart;
  anchors.clear();
  previousName = "_";
}

void SynthReset() {
  noiseState = 1;
  pending.reset();
  previousName = "_";
  elapsedMs = 0;
  nextMark = 0;
  anchors.clear();
  olaStart = 0;
  ola.clear();
  ready.clear();
  readyRead = 0;
}

std::size_t SynthRead(std::int16_t* samples, std::size_t count) {
  const std::size_t n = std::min(count, ready.size() - readyRead);
  std::copy_n(ready.begin() + static_cast<long>(readyRead), n, samples);
  readyRead += n;
  return n;
}

std::size_t SynthReady() { return ready.size() - readyRead; }
