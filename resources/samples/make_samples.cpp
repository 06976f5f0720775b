// Renders the Preview's sixteen sample photos: landscapes (L) and portraits (P), one scene per
// photo group letter, wide (1) and tall (2). Usage: make_samples <output folder>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "imaging/picture_codec.h"
#include "imaging/raster_image.h"

namespace {

using lumo::PictureType;
using lumo::PlainPicture;

// Channels on a 0..255 scale. Intermediate results may go past 255; Render clamps them when it
// writes the pixel.
struct Colour {
  double r, g, b;
};

// The clamp matters: callers pass weights outside 0..1, such as 0.4 + depth in Lavender, which
// reaches 1.4, and get the pure end colour.
Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour a, double f) {
  return {a.r * f, a.g * f, a.b * f};
}

// Eases from 0 at edge0 to 1 at edge1. The edges may be given in falling order, which turns the
// ramp round: Smooth(0.25, 0.0, d) is 1 at distance 0 and 0 from 0.25 on. They must not be equal,
// as their difference is the divisor.
double Smooth(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

// A repeatable pseudo-random value in 0..1 for a lattice point. The arithmetic is unsigned so that
// it wraps instead of overflowing; the same point and seed give the same value, so each run draws
// the same scenes.
double Hash(int x, int y, int seed) {
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFFFF) / double(0xFFFFFF);
}

double ValueNoise(double x, double y, int seed) {
  // floor, not a plain cast, keeps fx and fy in 0..1 for negative coordinates too.
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const double fx = x - ix, fy = y - iy;
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const double a = Hash(ix, iy, seed), b = Hash(ix + 1, iy, seed);
  const double c = Hash(ix, iy + 1, seed), d = Hash(ix + 1, iy + 1, seed);
  // Blends the four corner values: sx = sy = 0 leaves a, and sx = sy = 1 cancels down to d.
  // Neighbouring cells share corners, so there are no seams.
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

// Fractal noise in 0..1.
double Noise(double x, double y, int seed, int octaves = 4) {
  // Each octave has half the weight of the one before and about twice its frequency. Four octaves
  // weigh 0.9375 together, so the sum is divided by the total to fill 0..1 again. At least one
  // octave is needed, or the division is 0 / 0.
  double sum = 0, amplitude = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * ValueNoise(x, y, seed + i * 17);
    total += amplitude;
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / total;
}

// Scene coordinates: y from 0 (top) to 1 (bottom), x from 0 to the picture's aspect ratio.
struct Scene {
  double aspect;
  Colour (*shade)(double x, double y, double aspect);
};

// y must not be negative, since pow with a fractional exponent would give NaN. The exponent holds
// the top colour longer: halfway down, only about 0.38 of the horizon colour is mixed in.
Colour Sky(double y, Colour top, Colour horizon) {
  return Mix(top, horizon, std::pow(y, 1.4));
}

// Noise below 0.55 leaves the sky clear, and from 0.8 up the cloud has its full `amount`. Scaling
// y more than x stretches the clouds sideways.
Colour Clouds(Colour sky, double x, double y, int seed, double amount) {
  const double n = Noise(x * 3.0, y * 8.0, seed, 5);
  const double c = Smooth(0.55, 0.8, n) * amount;
  return Mix(sky, Colour{250, 248, 245}, c);
}

// A: sunset over a lake between layers of hills.
Colour SunsetHills(double x, double y, double aspect) {
  const double horizon = 0.56;
  auto sky_at = [&](double sx, double sy) {
    Colour sky = Sky(sy / horizon, Colour{70, 80, 160}, Colour{255, 170, 90});
    const double sun = std::hypot(sx - aspect * 0.62, sy - horizon * 0.86);
    sky = Mix(sky, Colour{255, 230, 160}, 0.8 * Smooth(0.25, 0.0, sun));
    sky = Mix(sky, Colour{255, 250, 225}, Smooth(0.05, 0.04, sun));
    return Clouds(sky, sx, sy, 3, 0.35);
  };
  // Two ranges of hills, the farther one paler.
  const double far = horizon - 0.06 - 0.04 * std::sin(x * 3.1 + 1.0) - 0.05 * Noise(x * 3, 0, 7);
  const double near =
      horizon - 0.02 - 0.07 * Smooth(0.0, 0.35, aspect * 0.4 - x) - 0.02 * Noise(x * 6, 0, 9);
  const double shore = horizon + 0.14 + 0.06 * std::sin(x * 2.2 + 0.5) + 0.03 * Noise(x * 5, 0, 15);
  if (y < far) return sky_at(x, y);
  if (y < near) return Mix(Colour{150, 100, 130}, Colour{120, 85, 120}, Noise(x * 20, y * 20, 11));
  if (y < horizon) return Mix(Colour{80, 55, 85}, Colour{60, 45, 70}, Noise(x * 25, y * 25, 12));
  if (y < shore) {
    // The lake mirrors the sky and the hills, darker, with ripples.
    const double ripple = 0.006 * std::sin(y * 400 + Noise(x * 30, y * 60, 5) * 6);
    // Reflects y about the horizon: 0.60 reads the sky at 0.52. The shore lies at 0.79 at the
    // lowest, so the mirrored y stays above 0.3 and Sky gets no negative value.
    const double my = 2 * horizon - y;
    Colour mirror = my < far ? sky_at(x + ripple, my) : Colour{90, 60, 90};
    // Brightness falls from 0.85 at the horizon to 0.75 at the shore.
    return Scale(mirror, 0.75 + 0.1 * Smooth(shore, horizon, y));
  }
  const double grass = Noise(x * 12, y * 30, 13);
  return Mix(Colour{35, 55, 30}, Colour{100, 95, 45}, grass * (1.3 - y));
}

// B: a beach with sea, surf and sand under a bright sky.
Colour Beach(double x, double y, double aspect) {
  const double horizon = 0.45;
  if (y < horizon) {
    const Colour sky = Sky(y / horizon, Colour{40, 110, 200}, Colour{185, 220, 245});
    return Clouds(sky, x, y, 21, 0.8);
  }
  // Dividing x by the aspect gives wide and tall pictures the same sweep of the curve. The result
  // stays between 0.67 and 0.79, below the horizon, so the depth division has a positive divisor.
  const double shore = 0.72 + 0.05 * std::sin(x * 5.0 / aspect + 0.7) + 0.02 * Noise(x * 10, 0, 4);
  if (y < shore) {
    const double depth = (y - horizon) / (shore - horizon);
    Colour sea = Mix(Colour{20, 70, 120}, Colour{40, 170, 180}, depth);
    const double wave = Noise(x * 25, y * 90, 23);
    // Only noise above 0.7 becomes foam, and the factor depth, 0 at the horizon and 1 at the
    // waterline, keeps crests out of the distance. The last 0.02 before the shore then fades to
    // surf.
    sea = Mix(sea, Colour{235, 245, 245}, Smooth(0.7, 0.85, wave) * depth);
    return Mix(sea, Colour{245, 250, 250}, Smooth(shore - 0.02, shore, y));
  }
  const double grain = Noise(x * 80, y * 80, 29, 2);
  return Mix(Colour{225, 200, 150}, Colour{200, 170, 120}, grain * 0.6 + (y - shore));
}

// C: snowy mountains over a pine forest.
Colour Mountains(double x, double y, double aspect) {
  const Colour sky = Clouds(Sky(y, Colour{60, 120, 210}, Colour{200, 225, 245}), x, y, 31, 0.4);
  const double u = x / aspect;
  // Two bell-shaped peaks are cut out of a base line. At u = 0.35 the second bell is almost nil,
  // leaving 0.5 - 0.28 - 0.05 = 0.17, which the noise moves by up to 0.04 either way.
  const double ridge = 0.5 - 0.28 * std::exp(-std::pow((u - 0.35) / 0.18, 2)) -
                       0.18 * std::exp(-std::pow((u - 0.8) / 0.15, 2)) -
                       0.08 * (Noise(x * 6, 0, 33, 5) - 0.5) - 0.05;
  if (y < ridge) return sky;
  // Snow on the heights, ragged where it ends; the sunny side brighter.
  const double snow_line = 0.36 + 0.05 * (Noise(x * 14, y * 6, 35) - 0.5);
  const double slope = Noise(x * 9, y * 9, 37);
  const double sunny = 0.8 + 0.3 * slope;
  Colour rock = Scale(Colour{115, 110, 120}, sunny);
  if (y < snow_line) rock = Scale(Colour{240, 243, 250}, 0.82 + 0.18 * slope);
  // Bluish haze over snow and rock alike, a quarter of the mix at y = 0.2 and above, gone by 0.55.
  rock = Mix(rock, Colour{160, 180, 210}, 0.25 * Smooth(0.55, 0.2, y));
  // The tree tops start at 0.6 or lower, under both the snow line and the ridge, so the tests run
  // in the order sky, mountain, forest.
  const double trees =
      0.66 + 0.03 * std::sin(x * 90) * Noise(x * 8, 0, 43) + 0.05 * (Noise(x * 12, 0, 39) - 0.5);
  if (y < trees) return rock;
  const double tree = Noise(x * 60, y * 25, 41);
  return Mix(Colour{20, 55, 35}, Colour{50, 95, 50}, tree * (1.3 - y * 0.6));
}

// D: a lavender field with a lone tree under a warm evening sky.
Colour Lavender(double x, double y, double aspect) {
  const double horizon = 0.5;
  const double tx = aspect * 0.3;
  // The tree is tested before sky and field because it stands in front of both. Its crown is
  // centred 0.12 above the horizon, and noise makes the radius vary from 0.1 to 0.12 for a ragged
  // outline.
  const double crown = std::hypot((x - tx) * 1.1, y - horizon + 0.12);
  if (crown < 0.1 + 0.02 * Noise(x * 30, y * 30, 51)) {
    return Mix(Colour{35, 60, 30}, Colour{70, 100, 45}, Noise(x * 40, y * 40, 53));
  }
  if (std::abs(x - tx) < 0.008 && y < horizon + 0.01 && y > horizon - 0.06)
    return Colour{60, 45, 35};
  if (y < horizon) {
    const Colour sky = Sky(y / horizon, Colour{120, 130, 200}, Colour{250, 200, 150});
    return Clouds(sky, x, y, 55, 0.3);
  }
  // Rows of flowers run towards a vanishing point.
  const double depth = (y - horizon) / (1 - horizon);
  // Dividing by depth squeezes the rows together towards the horizon. The added 0.05 keeps the
  // divisor above zero there, where depth is 0.
  const double row = std::sin(((x - aspect / 2) / (depth + 0.05)) * 18);
  const double flower = Noise(x * 120, y * 120, 57, 2);
  const Colour purple = Mix(Colour{110, 80, 170}, Colour{170, 130, 220}, flower);
  // Purple fades with distance: at most 0.4 of the mix at the horizon, full strength on the rows
  // near the viewer.
  return Mix(Colour{70, 90, 50}, purple, Smooth(-0.2, 0.6, row) * (0.4 + depth));
}

// The portrait set: a person's head and shoulders against a blurred background.
Colour Person(double x, double y, double aspect, Colour back_a, Colour back_b, Colour shirt,
              Colour hair, Colour skin, int seed) {
  const double cx = aspect / 2;
  // Out-of-focus lights behind.
  Colour back = Mix(back_a, back_b, y + 0.3 * Noise(x * 2, y * 2, seed));
  for (int i = 0; i < 9; ++i) {
    // Nine lights, each with place and radius hashed from its index and the seed, so a portrait
    // keeps its background from run to run.
    const double bx = Hash(i, 1, seed) * aspect, by = Hash(i, 2, seed) * 0.8;
    const double r = 0.04 + 0.05 * Hash(i, 3, seed);
    back = Mix(back, Mix(back_b, Colour{255, 250, 230}, 0.6),
               0.35 * Smooth(r, r * 0.8, std::hypot(x - bx, y - by)));
  }
  const double head_y = 0.43, head_rx = 0.13, head_ry = 0.16;
  // Distances scaled by the radii: below 1 is inside the ellipse. The shoulders' centre lies under
  // the bottom edge, so only their upper arc shows, from about y = 0.70.
  const double head = std::hypot((x - cx) / head_rx, (y - head_y) / head_ry);
  const double shoulders = std::hypot((x - cx) / 0.4, (y - 1.02) / 0.32);
  // Holds 0 or 1. The shoulders are tested first and cover its lower end, so the neck shows only
  // between the chin at 0.59 and the shirt.
  const double neck = std::abs(x - cx) < 0.05 && y > head_y && y < 0.78;
  if (shoulders < 1) {
    const double fold = Noise(x * 10, y * 10, seed + 3);
    return Scale(shirt, 0.75 + 0.35 * fold);
  }
  // A slightly larger ellipse than the head, moved up by 0.04. It shows as a rim around the face,
  // and inside the face only above the forehead line at head_y - 0.08.
  const double hair_shape =
      std::hypot((x - cx) / (head_rx * 1.18), (y - head_y + 0.04) / (head_ry * 1.08));
  if (head < 1 || neck) {
    // Light from the upper left.
    const double light = 1.05 - 0.25 * Smooth(-0.1, 0.15, x - cx) - 0.1 * (y - head_y);
    Colour face = Scale(skin, light);
    const double eye_y = head_y - 0.01;
    for (double ex : {cx - 0.045, cx + 0.045})
      face = Mix(face, Colour{50, 40, 35}, Smooth(0.016, 0.01, std::hypot(x - ex, y - eye_y)));
    // Dividing the x distance by 2.5 widens the spot into a mouth reaching 0.03 to each side but
    // 0.012 up and down.
    face = Mix(face, Colour{180, 90, 90},
               Smooth(0.012, 0.006, std::hypot((x - cx) / 2.5, y - head_y - 0.09)));
    if (head < 1 && y < head_y - 0.08 && hair_shape < 1)
      return Scale(hair, 0.8 + 0.3 * Noise(x * 40, y * 80, seed + 5));
    return face;
  }
  // Outside the head the hair ends at y = 0.55, just above the chin.
  if (hair_shape < 1 && y < head_y + 0.12)
    return Scale(hair, 0.8 + 0.3 * Noise(x * 40, y * 80, seed + 5));
  return back;
}

// The four portraits differ only in what they pass to Person: two background colours, shirt, hair,
// skin and the seed.
Colour PortraitA(double x, double y, double a) {
  return Person(x, y, a, {120, 80, 60}, {200, 150, 100}, {60, 80, 140}, {70, 45, 30},
                {235, 190, 160}, 61);
}
Colour PortraitB(double x, double y, double a) {
  return Person(x, y, a, {60, 110, 60}, {170, 200, 120}, {200, 60, 60}, {200, 160, 90},
                {240, 200, 175}, 71);
}
Colour PortraitC(double x, double y, double a) {
  return Person(x, y, a, {30, 40, 90}, {90, 120, 190}, {230, 230, 225}, {30, 25, 25},
                {190, 140, 110}, 81);
}
Colour PortraitD(double x, double y, double a) {
  return Person(x, y, a, {200, 120, 150}, {250, 210, 200}, {90, 60, 120}, {120, 50, 40},
                {245, 205, 185}, 91);
}

// Calls `shade` four times per pixel and averages the results. An empty picture is returned as it
// is when Create yields one.
PlainPicture Render(int width, int height, Colour (*shade)(double, double, double)) {
  PlainPicture picture = PlainPicture::Create(width, height, 24);
  if (picture.empty()) return picture;
  const double aspect = double(width) / double(height);
  constexpr int kSamples = 2;  // per axis, against jagged edges
  for (int py = 0; py < height; ++py) {
    uint8_t* row = picture.Row(py);
    for (int px = 0; px < width; ++px) {
      Colour sum{0, 0, 0};
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          // Samples sit at 0.25 and 0.75 of the pixel. Both axes are divided by the height, so
          // circles stay round and x runs up to the aspect ratio.
          const double x = (px + (sx + 0.5) / kSamples) / height;
          const double y = (py + (sy + 0.5) / kSamples) / height;
          const Colour c = shade(x, y, aspect);
          sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b};
        }
      const double n = kSamples * kSamples;
      // A soft vignette, as lenses give.
      const double dx = double(px) / width - 0.5, dy = double(py) / height - 0.5;
      // Full brightness at the centre; in a corner dx * dx + dy * dy is 0.5, giving 0.825.
      const double v = 1.0 - 0.35 * (dx * dx + dy * dy);
      // Bytes are stored blue, green, red. The clamp must precede the cast, since converting an
      // out-of-range double to uint8_t is undefined.
      row[3 * px + 0] = uint8_t(std::clamp(sum.b / n * v, 0.0, 255.0));
      row[3 * px + 1] = uint8_t(std::clamp(sum.g / n * v, 0.0, 255.0));
      row[3 * px + 2] = uint8_t(std::clamp(sum.r / n * v, 0.0, 255.0));
    }
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  using Shade = Colour (*)(double, double, double);
  const Shade landscapes[4] = {SunsetHills, Beach, Mountains, Lavender};
  const Shade portraits[4] = {PortraitA, PortraitB, PortraitC, PortraitD};
  for (int set = 0; set < 2; ++set)
    for (int group = 0; group < 4; ++group)
      for (int shape = 1; shape <= 2; ++shape) {
        // The first file, set 0, group 0, shape 1, is LA1.jpg at 640 by 427.
        const int width = shape == 1 ? 640 : 427, height = shape == 1 ? 427 : 640;
        PlainPicture picture =
            Render(width, height, set == 0 ? landscapes[group] : portraits[group]);
        auto bytes = lumo::EncodePicture(PictureType::kJpeg, picture.image(), 82);
        const std::string name =
            std::string{set == 0 ? 'L' : 'P', char('A' + group), char('0' + shape)} + ".jpg";
        // The first failure ends the run with status 1; files already written stay.
        if (!bytes || !lumo::WriteFileBytes(folder + "/" + name, *bytes).ok()) {
          std::fprintf(stderr, "cannot write %s\n", name.c_str());
          return 1;
        }
      }
  return 0;
}
