// Compares a voice's rendering of a sentence with a peer's: mean mel-cepstral distortion over
// the speech frames aligned by dynamic time warping, and pitch restarts (the pitch track
// starting again after a gap, or jumping by more than a fifth) per second of voiced speech.
// Usage: voicemeasure <ours.wav> <peer.wav>   (both 16000 Hz, 16-bit mono)
// Prints: mcd <dB> restarts <ours per s> <peer per s>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <vector>

namespace {

constexpr int Rate = 16000;
constexpr int Frame = 400, Hop = 160, Fft = 512, Filters = 24, Coefficients = 13;

std::vector<double> readWav(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  std::vector<double> out;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2) out.push_back(static_cast<std::int16_t>(b[i] | b[i + 1] << 8));
  return out;
}

void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wn = 1;
      for (std::size_t k = 0; k < len / 2; ++k, wn *= w) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wn;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
      }
    }
  }
}

double mel(double hz) { return 2595 * std::log10(1 + hz / 700); }

// Mel cepstra of the frames loud enough to be speech (within 40 dB of the loudest).
std::vector<std::vector<double>> cepstra(const std::vector<double>& x) {
  std::vector<std::vector<double>> frames;
  std::vector<double> energies;
  for (std::size_t start = 0; start + Frame <= x.size(); start += Hop) {
    std::vector<std::complex<double>> a(Fft);
    double energy = 0;
    for (int i = 0; i < Frame; ++i) {
      const double v = x[start + i] * (0.54 - 0.46 * std::cos(2 * M_PI * i / (Frame - 1)));
      a[i] = v;
      energy += v * v;
    }
    fft(a);
    std::vector<double> bands(Filters);
    const double top = mel(Rate / 2.0);
    for (int f = 0; f < Filters; ++f) {
      const double lo = top * f / (Filters + 1), mid = top * (f + 1) / (Filters + 1), hi = top * (f + 2) / (Filters + 1);
      double sum = 1e-3;
      for (int k = 0; k <= Fft / 2; ++k) {
        const double m = mel(static_cast<double>(k) * Rate / Fft);
        const double w = m < lo || m > hi ? 0 : m <= mid ? (m - lo) / (mid - lo) : (hi - m) / (hi - mid);
        sum += w * std::norm(a[k]);
      }
      bands[f] = 0.5 * std::log(sum);  // log amplitude, as mel cepstra are defined
    }
    std::vector<double> c(Coefficients);
    for (int n = 0; n < Coefficients; ++n)
      for (int f = 0; f < Filters; ++f) c[n] += bands[f] * std::cos(M_PI * n * (f + 0.5) / Filters) * std::sqrt(2.0 / Filters);
    frames.push_back(c);
    energies.push_back(energy);
  }
  const double loudest = energies.empty() ? 0 : *std::max_element(energies.begin(), energies.end());
  std::vector<std::vector<double>> speech;
  for (std::size_t i = 0; i < frames.size(); ++i)
    if (energies[i] > loudest * 1e-4) speech.push_back(frames[i]);
  return speech;
}

double distortion(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (int n = 1; n < Coefficients; ++n) sum += (a[n] - b[n]) * (a[n] - b[n]);
  return 10 / std::log(10.0) * std::sqrt(2 * sum);
}

double meanDistortion(const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b) {
  const std::size_t n = a.size(), m = b.size();
  if (!n || !m) return std::numeric_limits<double>::infinity();
  std::vector<double> cost((n + 1) * (m + 1), std::numeric_limits<double>::infinity());
  std::vector<int> steps((n + 1) * (m + 1), 0);
  cost[0] = 0;
  for (std::size_t i = 1; i <= n; ++i)
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t here = i * (m + 1) + j;
      const std::size_t from[] = {(i - 1) * (m + 1) + j - 1, (i - 1) * (m + 1) + j, i * (m + 1) + j - 1};
      std::size_t best = from[0];
      for (std::size_t f : from)
        if (cost[f] < cost[best]) best = f;
      cost[here] = cost[best] + distortion(a[i - 1], b[j - 1]);
      steps[here] = steps[best] + 1;
    }
  return cost.back() / steps.back();
}

// Restarts of the pitch track per second of voiced frames.
double pitchRestarts(const std::vector<double>& x) {
  int restarts = 0, voiced = 0;
  double previous = 0;
  for (std::size_t start = 0; start + 2 * Frame <= x.size(); start += Hop) {
    double best = 0, lag = 0, energy = 0;
    for (int i = 0; i < Frame; ++i) energy += x[start + i] * x[start + i];
    if (energy / Frame > 300.0 * 300.0) {
      std::vector<double> r(Rate / 60 + 1, 0.0);
      for (int l = Rate / 400; l <= Rate / 60; ++l) {
        double xy = 0, yy = 0;
        for (int i = 0; i < Frame; ++i) {
          xy += x[start + i] * x[start + i + l];
          yy += x[start + i + l] * x[start + i + l];
        }
        r[l] = yy > 0 ? xy / std::sqrt(energy * yy) : 0;
        best = std::max(best, r[l]);
      }
      // The shortest lag nearly as good as the best: the period, not a multiple of it.
      for (int l = Rate / 400 + 1; l < Rate / 60 && lag == 0; ++l)
        if (r[l] >= 0.9 * best && r[l] >= r[l - 1] && r[l] >= r[l + 1]) lag = l;
    }
    const double pitch = best > 0.6 && lag > 0 ? Rate / lag : 0;
    if (pitch > 0) {
      ++voiced;
      if (previous == 0 || std::abs(pitch - previous) > 0.2 * previous) ++restarts;
    }
    previous = pitch;
  }
  return voiced ? restarts / (voiced * static_cast<double>(Hop) / Rate) : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: voicemeasure <ours.wav> <peer.wav>\n";
    return 2;
  }
  const std::vector<double> ours = readWav(argv[1]), peer = readWav(argv[2]);
  std::cout << "mcd " << meanDistortion(cepstra(ours), cepstra(peer)) << " restarts " << pitchRestarts(ours) << ' '
            << pitchRestarts(peer) << '\n';
  return 0;
}
