/*
 * Adds one of six kinds of noise to a pixel's low byte using a caller's random source, names those
 * kinds for an XML attribute, and turns HSL values into RGB bytes.
 */
#include "media/ImageNoise.h"

#include <cmath>
#include <numbers>

namespace {

// Divides by the largest int to get a fraction; 0 is taken as 1 so a later log never sees 0.
double Uniform(int (*random)()) {
  const double u = static_cast<double>(random()) / 2147483647.0;
  return u == 0 ? 1.0 : u;
}

namespace image_noise {

// Rounds half up after clamping: 127.5 gives 128, -3 gives 0.
uint8_t ToByte(double v) {
  if (v < 0) return 0;
  if (v > 255) return 255;
  return static_cast<uint8_t>(std::trunc(v + 0.5));
}

}  // namespace image_noise

}  // namespace

const wchar_t* NoiseKindName(int kind) {
  static const wchar_t* const kNames[] = {L"uniform", L"gaussian",  L"mult_gaussian",
                                          L"impulse", L"laplacian", L"poisson"};
  return kind >= 0 && kind < 6 ? kNames[kind] : nullptr;
}

uint8_t AddPixelNoise(uint32_t value, int kind, int (*random)()) {
  double v = value & 0xFF;
  double u = Uniform(random);
  constexpr double kTwoPi = 2 * std::numbers::pi;
  switch (kind) {
    case kNoiseGaussian: {
      // Box–Muller: the cosine part is scaled by 4·sqrt(v), so it grows with the value, and the
      // sine part by a fixed 20.
      const double r = std::sqrt(-2 * std::log(u));
      const double theta = kTwoPi * Uniform(random);
      v = v + r * std::cos(theta) * 4 * std::sqrt(v) + r * std::sin(theta) * 20;
      break;
    }
    case kNoiseMultGaussian: {
      // A tiny u gives s = 255 instead of a huge log.
      const double s = u > 0.00001 ? std::sqrt(-2 * std::log(u)) : 255;
      v = v + v * 0.5 * s * std::cos(kTwoPi * Uniform(random));
      break;
    }
    // About 5% of draws go to black and 5% to white; the rest keep the value.
    case kNoiseImpulse:
      if (u < 0.05) return 0;
      if (u >= 0.95) return 255;
      break;
    case kNoiseLaplacian:
      if (u <= 0.5) {
        v = u > 0.00001 ? v + 10 * std::log(2 * u) : v - 255;
      } else {
        v = 1 - u > 0.000005 ? v - 10 * std::log(2 * (1 - u)) : v + 255;
      }
      break;
    case kNoisePoisson: {
      // Multiplies uniforms until the product falls to e^(-0.05·v) or below, then divides the
      // count by 0.05; for v = 0, d is 1 and the loop never runs, giving 0.
      const double d = std::exp(-0.05 * v);
      int n = 0;
      // Beyond 5100 the result is 255 whatever follows; a source that keeps giving 0 (taken
      // as 1) would otherwise never end the loop.
      while (u > d && n <= 5100) {
        ++n;
        u *= Uniform(random);
      }
      v = n / 0.05;
      break;
    }
    // Uniform noise shifts by at most 2 either way.
    default: v = v + (u - 0.5) * 4; break;
  }
  return image_noise::ToByte(v);
}

bool WriteNoiseTypeAttribute(int kind, XmlWriter& writer) {
  writer.WriteRaw(L"\" type=\"");
  if (const wchar_t* name = NoiseKindName(kind)) writer.WriteRaw(name);
  return true;
}

uint8_t HslToRgb(double h, double s, double l, uint8_t& red, uint8_t& green, uint8_t& blue) {
  // Clamps to 0..1, then scales: 0.5 gives 128.
  auto byte = [](double x) { return static_cast<uint8_t>(std::trunc(std::fmin(std::fmax(x, 0.0), 1.0) * 255 + 0.5)); };
  if (s == 0) {
    red = green = blue = byte(l);
    return blue;
  }
  // v is the largest component and m the smallest; f is h's place within its sixth of the hue
  // circle.
  const double v = l <= 0.5 ? l * (1 + s) : l + s - l * s;
  const double m = 2 * l - v;
  const double f = 6 * h - std::floor(6 * h);
  const double a = m + (v - m) * f;
  const double b = v - (v - m) * f;
  double r = v, g = a, bl = m;
  // For h = 0.25, 6h is 1.5, so case 1 with f = 0.5 gives red at the midpoint of m and v, green v
  // and blue m. For h = 1, the floor is 6, which falls to the default, and f = 0 gives pure red.
  switch (static_cast<int>(std::fmin(std::fmax(std::floor(6 * h), -1.0), 6.0))) {
    case 1:
      r = b;
      g = v;
      bl = m;
      break;
    case 2:
      r = m;
      g = v;
      bl = a;
      break;
    case 3:
      r = m;
      g = b;
      bl = v;
      break;
    case 4:
      r = a;
      g = m;
      bl = v;
      break;
    case 5:
      r = v;
      g = m;
      bl = b;
      break;
    default: break;
  }
  red = byte(r);
  green = byte(g);
  blue = byte(bl);
  return blue;
}
