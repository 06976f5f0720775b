#include "imaging/compositing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include <immintrin.h>

namespace lumo {
namespace {

// trunc(((255 - m) t + m p) / 255) in integers: the exact weighted sum, so m = 255 gives p and
// m = 0 gives t. The double-precision form (1 - a) t + a p with a = m / 255 can land a hair below
// a whole number and drop one more level; the two never differ by more than 1.
inline uint8_t Blend(unsigned m, unsigned t, unsigned p) {
  unsigned x = (255 - m) * t + m * p;       // at most 65025
  return uint8_t((x + 1 + (x >> 8)) >> 8);  // x / 255, exact for x < 65536
}

// The visible part of a w x h rectangle laid at (left, top) on a tw x th target.
struct Span {
  int64_t x0, x1, y0, y1;  // target coordinates, end exclusive
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

Span Visible(const Rect& rect, int32_t tw, int32_t th) {
  return {std::max<int64_t>(rect.left, 0), std::min<int64_t>(rect.right, tw),
          std::max<int64_t>(rect.top, 0), std::min<int64_t>(rect.bottom, th)};
}

bool Fits(const RasterImage* part, int64_t w, int64_t h) {
  return part == nullptr || (part->pixels != nullptr && part->width == w && part->height == h);
}

[[gnu::always_inline]] inline void PictureRow(const uint8_t* p, int pbits, uint8_t* t, int tbits,
                                              int64_t n) {
  if (pbits == tbits) {
    std::memcpy(t, p, size_t(n) * size_t(tbits / 8));
  } else {  // 8-bit picture on a 24-bit target
    for (int64_t x = 0; x < n; ++x, t += 3) t[0] = t[1] = t[2] = p[x];
  }
}

void MaskRow(const uint8_t* m, uint8_t* t, int tbits, int64_t n) {
  if (tbits == 8) {
    std::memcpy(t, m, size_t(n));
  } else {
    for (int64_t x = 0; x < n; ++x, t += 3) t[0] = t[1] = t[2] = m[x];
  }
}

// Byte-wise over a whole row so the compiler can vectorise; the mask (and an 8-bit picture on a
// colour target) is first spread to one value per target byte.
[[gnu::always_inline]] inline void BlendBytesPlain(const uint8_t* __restrict p,
                                                   const uint8_t* __restrict m,
                                                   uint8_t* __restrict t, int64_t bytes) {
  for (int64_t i = 0; i < bytes; ++i) {
    // 16 bits suffice: (255 - m) t + m p <= 65025, and the division step stays below 65536.
    uint16_t x = uint16_t((255 - m[i]) * t[i] + m[i] * p[i]);
    t[i] = uint8_t(uint16_t(x + 1 + (x >> 8)) >> 8);
  }
}

[[gnu::always_inline]] inline void BlendBytesUniformPlain(const uint8_t* __restrict p, uint8_t m,
                                                          uint8_t* __restrict t, int64_t bytes) {
  const uint16_t keep = uint16_t(255 - m);
  for (int64_t i = 0; i < bytes; ++i) {
    uint16_t x = uint16_t(keep * t[i] + m * p[i]);
    t[i] = uint8_t(uint16_t(x + 1 + (x >> 8)) >> 8);
  }
}

// One multiply and one four-byte store a pixel: the fourth byte is overwritten by the next pixel,
// so `out` needs room for 3 n + 1 bytes.
void Spread3Plain(const uint8_t* in, uint8_t* out, int64_t n) {
  static_assert(std::endian::native == std::endian::little);
  for (int64_t x = 0; x < n; ++x) {
    uint32_t v = in[x] * 0x010101u;
    std::memcpy(out + 3 * x, &v, 4);
  }
}

// Sixteen values to 48 bytes in three shuffles; the scalar form spends as long on spreading a
// chunk as on blending it.
[[gnu::target("ssse3")]] void Spread3Shuffled(const uint8_t* in, uint8_t* out, int64_t n) {
  const __m128i s0 = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i s1 = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i s2 = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int64_t x = 0;
  for (; x + 16 <= n; x += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(v, s0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 16), _mm_shuffle_epi8(v, s1));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x + 32), _mm_shuffle_epi8(v, s2));
  }
  Spread3Plain(in + x, out + 3 * x, n - x);
}

// The vector blends work on 16-bit lanes unpacked within each 128-bit lane and packed back the
// same way, so no lane crosses. x / 255 for x <= 65025 is (x * 0x8081) >> 23 exactly: the high
// half of the product, shifted by 7. One macro makes the mixed and the one-level blend of an
// instruction set (vector type V, intrinsic prefix PFX, SUFFIX of its whole-vector operations);
// the tail of a row goes to the next narrower set's pair. Before the tail the wide sets clear
// the registers' upper halves (LEAVE): the compiler leaves them dirty on a tail call, and code
// without the VEX encoding that runs after (the narrower set, the caller) pays on every
// instruction until they are cleared.
#define LUMO_BLEND_PAIR(NAME, TARGET, V, PFX, SUFFIX, NEXT, NEXT_UNIFORM, LEAVE)           \
  [[gnu::target(TARGET), gnu::always_inline]] inline void NAME(                            \
      const uint8_t* __restrict p, const uint8_t* __restrict m, uint8_t* __restrict t,     \
      int64_t bytes, bool uniform) {                                                       \
    const V zero = PFX##_setzero_##SUFFIX(), full = PFX##_set1_epi16(255),                 \
            magic = PFX##_set1_epi16(short(0x8081));                                       \
    const V one_level = PFX##_set1_epi16(uniform ? m[0] : 0);                              \
    constexpr int64_t kStep = sizeof(V);                                                   \
    int64_t i = 0;                                                                         \
    for (; i + kStep <= bytes; i += kStep) {                                               \
      V m_lo = one_level, m_hi = one_level;                                                \
      if (!uniform) {                                                                      \
        const V vm = PFX##_loadu_##SUFFIX(reinterpret_cast<const V*>(m + i));              \
        m_lo = PFX##_unpacklo_epi8(vm, zero);                                              \
        m_hi = PFX##_unpackhi_epi8(vm, zero);                                              \
      }                                                                                    \
      const V vt = PFX##_loadu_##SUFFIX(reinterpret_cast<const V*>(t + i));                \
      const V vp = PFX##_loadu_##SUFFIX(reinterpret_cast<const V*>(p + i));                \
      V x_lo = PFX##_add_epi16(                                                            \
          PFX##_mullo_epi16(PFX##_unpacklo_epi8(vt, zero), PFX##_sub_epi16(full, m_lo)),   \
          PFX##_mullo_epi16(PFX##_unpacklo_epi8(vp, zero), m_lo));                         \
      V x_hi = PFX##_add_epi16(                                                            \
          PFX##_mullo_epi16(PFX##_unpackhi_epi8(vt, zero), PFX##_sub_epi16(full, m_hi)),   \
          PFX##_mullo_epi16(PFX##_unpackhi_epi8(vp, zero), m_hi));                         \
      x_lo = PFX##_srli_epi16(PFX##_mulhi_epu16(x_lo, magic), 7);                          \
      x_hi = PFX##_srli_epi16(PFX##_mulhi_epu16(x_hi, magic), 7);                          \
      PFX##_storeu_##SUFFIX(reinterpret_cast<V*>(t + i), PFX##_packus_epi16(x_lo, x_hi));  \
    }                                                                                      \
    LEAVE;                                                                                 \
    if (uniform)                                                                           \
      NEXT_UNIFORM(p + i, m[0], t + i, bytes - i);                                         \
    else                                                                                   \
      NEXT(p + i, m + i, t + i, bytes - i);                                                \
  }                                                                                        \
  [[gnu::target(TARGET)]] void NAME##Mixed(const uint8_t* p, const uint8_t* m, uint8_t* t, \
                                           int64_t bytes) {                                \
    NAME(p, m, t, bytes, false);                                                           \
  }                                                                                        \
  [[gnu::target(TARGET)]] void NAME##Uniform(const uint8_t* p, uint8_t m, uint8_t* t,      \
                                             int64_t bytes) {                              \
    NAME(p, &m, t, bytes, true);                                                           \
  }

LUMO_BLEND_PAIR(BlendSse, "ssse3", __m128i, _mm, si128, BlendBytesPlain, BlendBytesUniformPlain,
                (void)0)
LUMO_BLEND_PAIR(BlendAvx2, "avx2", __m256i, _mm256, si256, BlendSseMixed, BlendSseUniform,
                _mm256_zeroupper())
LUMO_BLEND_PAIR(BlendAvx512, "avx512f,avx512bw", __m512i, _mm512, si512, BlendAvx2Mixed,
                BlendAvx2Uniform, _mm256_zeroupper())
#undef LUMO_BLEND_PAIR

void BlendBytesScalar(const uint8_t* p, const uint8_t* m, uint8_t* t, int64_t bytes) {
  BlendBytesPlain(p, m, t, bytes);
}
void BlendBytesUniformScalar(const uint8_t* p, uint8_t m, uint8_t* t, int64_t bytes) {
  BlendBytesUniformPlain(p, m, t, bytes);
}

// The loops of one instruction set.
struct PixelLoops {
  void (*blend)(const uint8_t* p, const uint8_t* m, uint8_t* t, int64_t bytes);
  void (*blend_uniform)(const uint8_t* p, uint8_t m, uint8_t* t, int64_t bytes);
  void (*spread3)(const uint8_t* in, uint8_t* out, int64_t n);
};

constexpr PixelLoops kLoops[] = {
    {BlendBytesScalar, BlendBytesUniformScalar, Spread3Plain},
    {BlendSseMixed, BlendSseUniform, Spread3Shuffled},
    {BlendAvx2Mixed, BlendAvx2Uniform, Spread3Shuffled},
    {BlendAvx512Mixed, BlendAvx512Uniform, Spread3Shuffled},
};

bool Supports(PixelPath path) {
  switch (path) {
    case PixelPath::kPlain:
      return true;
    case PixelPath::kSsse3:
      return __builtin_cpu_supports("ssse3");
    case PixelPath::kAvx2:
      return __builtin_cpu_supports("avx2");
    case PixelPath::kAvx512:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
  }
  return false;
}

PixelPath BestPath() {
  __builtin_cpu_init();
  for (PixelPath path : {PixelPath::kAvx512, PixelPath::kAvx2, PixelPath::kSsse3})
    if (Supports(path)) return path;
  return PixelPath::kPlain;
}

PixelPath g_path = BestPath();
const PixelLoops* g_loops = &kLoops[int(g_path)];

// Runs where the mask is fully clear (photo windows, the page around foil) leave the target as it
// is, and fully opaque runs (a template's border, foil) take the picture as it is: the blend gives
// exactly t for m = 0 and p for m = 255. A run of one level throughout (a watermark's opacity)
// needs no spread mask. Telling them apart costs one OR and one AND over the mask bytes.
enum class Run { kClear, kOpaque, kUniform, kMixed };
[[gnu::always_inline]] inline Run RunOf(const uint8_t* m, int64_t n) {
  uint8_t any = 0, all = 0xFF;
  for (int64_t i = 0; i < n; ++i) {
    any |= m[i];
    all &= m[i];
  }
  if (any == 0) return Run::kClear;
  if (all == 0xFF) return Run::kOpaque;
  return any == all ? Run::kUniform : Run::kMixed;
}

// The same for a whole chunk of 64 levels, in the vector registers every x86-64 processor has.
inline Run RunOf64(const uint8_t* m) {
  const auto at = [m](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(m + i)); };
  const __m128i a = at(0), b = at(16), c = at(32), d = at(48);
  const auto every = [](__m128i v) { return _mm_movemask_epi8(v) == 0xFFFF; };
  const __m128i any = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d));
  if (every(_mm_cmpeq_epi8(any, _mm_setzero_si128()))) return Run::kClear;
  const __m128i all = _mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d));
  if (every(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1)))) return Run::kOpaque;
  const __m128i first = _mm_set1_epi8(char(m[0]));
  return every(_mm_cmpeq_epi8(any, first)) && every(_mm_cmpeq_epi8(all, first)) ? Run::kUniform
                                                                                : Run::kMixed;
}

Run RunAt(const uint8_t* m, int64_t k) {
  return k == 64 ? RunOf64(m) : RunOf(m, k);
}

void BlendRow(const uint8_t* p, int pbits, const uint8_t* m, uint8_t* t, int tbits, int64_t n) {
  constexpr int64_t kChunk = 64;
  // Chunks of one kind (and one level) are taken together, up to what the spread rows hold: a
  // watermark's row or a template's border is then one call, not one a chunk.
  constexpr int64_t kLongest = 16 * kChunk;
  uint8_t mask_bytes[kLongest * 3 + 1], picture_bytes[kLongest * 3 + 1];
  const PixelLoops& loops = *g_loops;
  const int tc = tbits / 8, pc = pbits / 8;
  Run run = RunAt(m, std::min(kChunk, n));
  for (int64_t x = 0; x < n;) {
    int64_t end = std::min(x + kChunk, n);
    Run next = run;
    while (end < n) {
      const int64_t k = std::min(kChunk, n - end);
      next = RunAt(m + end, k);
      if (next != run || (run == Run::kUniform && m[end] != m[x]) || end + k - x > kLongest) break;
      end += k;
    }
    const int64_t k = end - x;
    const uint8_t* mx = m + x;
    const uint8_t* px = p + x * pc;
    uint8_t* tx = t + x * tc;
    const Run this_run = run;
    x = end;
    run = next;
    if (this_run == Run::kClear) continue;
    if (this_run == Run::kOpaque) {
      if (pc == 1 && tc == 3) {  // spread by shuffles, then laid without the spare fourth byte
        loops.spread3(px, picture_bytes, k);
        std::memcpy(tx, picture_bytes, size_t(k) * 3);
      } else {
        PictureRow(px, pbits, tx, tbits, k);
      }
      continue;
    }
    if (tc == 1) {
      if (this_run == Run::kUniform)
        loops.blend_uniform(px, mx[0], tx, k);
      else
        loops.blend(px, mx, tx, k);
      continue;
    }
    if (pc == 1) {
      loops.spread3(px, picture_bytes, k);
      px = picture_bytes;
    }
    if (this_run == Run::kUniform) {
      loops.blend_uniform(px, mx[0], tx, k * 3);
      continue;
    }
    loops.spread3(mx, mask_bytes, k);
    loops.blend(px, mask_bytes, tx, k * 3);
  }
}

}  // namespace

const char* PixelPathName(PixelPath path) {
  switch (path) {
    case PixelPath::kPlain:
      return "plain";
    case PixelPath::kSsse3:
      return "ssse3";
    case PixelPath::kAvx2:
      return "avx2";
    case PixelPath::kAvx512:
      return "avx512";
  }
  return "?";
}

std::vector<PixelPath> AvailablePixelPaths() {
  std::vector<PixelPath> paths;
  for (PixelPath path :
       {PixelPath::kPlain, PixelPath::kSsse3, PixelPath::kAvx2, PixelPath::kAvx512})
    if (Supports(path)) paths.push_back(path);
  return paths;
}

bool UsePixelPath(PixelPath path) {
  if (!Supports(path)) return false;
  g_path = path;
  g_loops = &kLoops[int(path)];
  return true;
}

PixelPath CurrentPixelPath() {
  return g_path;
}

uint8_t BlendLevel(uint8_t target, uint8_t picture, uint8_t mask) {
  return Blend(mask, target, picture);
}

Status LayOver(const RasterImage* picture, const RasterImage* mask, const Rect& rect,
               const RasterImage& target) {
  if (picture == nullptr && mask == nullptr) return Status::Fail("neither a picture nor a mask");
  if (target.pixels == nullptr || target.width <= 0 || target.height <= 0)
    return Status::Fail("the target has no pixels");
  int tbits = target.bits;
  if (tbits != 8 && tbits != 24)
    return Status::Fail("a target of " + std::to_string(tbits) + " bits; 8 and 24 are drawn on");
  if (picture != nullptr && picture->bits != 8 && !(picture->bits == 24 && tbits == 24))
    return Status::Fail("a picture of " + std::to_string(picture->bits) +
                        " bits cannot be laid over a target of " + std::to_string(tbits));
  if (mask != nullptr && mask->bits != 8)
    return Status::Fail("a mask of " + std::to_string(mask->bits) + " bits; masks have 8");
  if ((picture != nullptr && picture->pixels == nullptr) ||
      (mask != nullptr && mask->pixels == nullptr))
    return Status::Fail("a part without pixels");
  int64_t w = Width64(rect);
  int64_t h = Height64(rect);
  if (w <= 0 || h <= 0 || !Fits(picture, w, h) || !Fits(mask, w, h))
    return Status::Fail("the parts do not measure the rectangle's " + std::to_string(w) + " x " +
                        std::to_string(h));

  Span span = Visible(rect, target.width, target.height);
  if (span.empty()) return Status::Ok();
  int64_t n = span.x1 - span.x0;
  int64_t sx = span.x0 - rect.left;
  int tc = tbits / 8;
  for (int64_t y = span.y0; y < span.y1; ++y) {
    int64_t sy = y - rect.top;
    uint8_t* t = target.Row(int32_t(y)) + span.x0 * tc;
    const uint8_t* p = picture ? picture->Row(int32_t(sy)) + sx * (picture->bits / 8) : nullptr;
    const uint8_t* m = mask ? mask->Row(int32_t(sy)) + sx : nullptr;
    if (p != nullptr && m != nullptr) {
      BlendRow(p, picture->bits, m, t, tbits, n);
    } else if (p != nullptr) {
      PictureRow(p, picture->bits, t, tbits, n);
    } else {
      MaskRow(m, t, tbits, n);
    }
  }
  return Status::Ok();
}

}  // namespace lumo
