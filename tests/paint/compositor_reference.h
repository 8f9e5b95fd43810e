/*
 * Composes a canvas one pixel at a time in two sweeps. The first walks the layer stack from bottom
 * to top for each pixel, once for relief and once for colour and gloss, and stores the results.
 * The second adds the checkerboard and the light, and has to wait because the slope at a pixel
 * needs its neighbours' heights. Both walks follow the same rules for which layers take part and
 * how groups open and close. The blend and relief functions are chosen through global selectors,
 * so each must be selected before it is called, and two compositions must not run at once.
 */
#pragma once
// A slow compositor for the tests: every pixel of the picture on its own, the rules written out
// step by step with the per-pixel blend functions, so that the row kernels of the real one are
// checked against something that shares none of their loops.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "imaging/image_nav.h"
#include "paint/canvas/canvas.h"
#include "paint/layers/layer.h"
#include "paint/layers/layer_blend.h"
#include "paint/compose/linear_light.h"
#include "paint/compose/renderer.h"

namespace reference {

// Keeps a missing tile apart from an empty cell in an existing tile, because the relief rules
// treat the two differently.
struct CellRead {
  CPaintCell cell;
  bool present = false;
};

// The cell at (x, y); a missing tile (or a place outside the map) is no cell.
inline CellRead ReadCell(CLayer* layer, int32_t x, int32_t y) {
  CellRead r;
  if (!layer) return r;
  CPaintCellMap* map = layer->GetCellMap();
  if (x < 0 || y < 0 || x >= map->GetWidth() || y >= map->GetHeight()) return r;
  // Tiles are 128 cells on a side. Cell (130, 5) lies in tile 1 of the top row, at 5 * 128 + 2 =
  // 642 within it.
  const int64_t index = static_cast<int64_t>(y >> 7) * map->GetTilesAcross() + (x >> 7);
  CPaintCellTile* tile = map->TileAt(index);
  if (!tile || !tile->GetCells()) return r;
  r.cell = tile->GetCells()[((y & 127) << 7) + (x & 127)];
  r.present = true;
  return r;
}

// In the default rounding mode halves go to the even neighbour, so 2.5 gives 2. Another way of
// rounding would shift opacities by one step.
inline int32_t R(float v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Uses whichever mode SelectLayerBlend chose last, so the caller must select the layer's mode
// first.
inline uint32_t Blend(uint32_t lower, uint32_t upper) {
  uint32_t out = 0;
  gLayerBlend(&out, lower, upper, &gLinearLightTables);
  return out;
}

// Paint over paper exactly as the rule reads.
inline uint32_t OverPaper(uint32_t p, uint32_t c) {
  // Multiplying by 257 widens 8 bits to 16 exactly: 255 becomes 65535.
  const int64_t A = static_cast<int64_t>(c >> 24) * 257;
  const uint32_t pa = p >> 24;
  if (A == 0) return p;
  if (A == 65535 || pa == 0) return c;
  uint32_t o = 0;
  // Over opaque paper the result stays opaque, so a mix in linear light is enough and the division
  // further down is not needed.
  if (pa == 255) {
    for (int s = 0; s < 24; s += 8) {
      const int64_t lp = gLinear[(p >> s) & 255];
      const int64_t lc = gLinear[(c >> s) & 255];
      o |= static_cast<uint32_t>(gGamma[lp + (((lc - lp) * A) >> 16)]) << s;
    }
    return o | 0xFF000000u;
  }
  const int64_t Pa = pa * 257;
  // The combined coverage of both. With both alphas at 128, each widens to 32896, the product of
  // the gaps shifts down to 16255, and the result is 49280, which is alpha 192.
  const int64_t aout = 65535 - (((65535 - Pa) * (65535 - A)) >> 16);
  // The paper's share is what the paint leaves uncovered. Both alphas are non-zero here, so the
  // division by aout below cannot be by zero.
  const int64_t wp = ((65536 - A) * Pa) >> 16;
  for (int s = 0; s < 24; s += 8) {
    const int64_t lp = gLinear[(p >> s) & 255];
    const int64_t lc = gLinear[(c >> s) & 255];
    o |= static_cast<uint32_t>(gGamma[(lc * A + lp * wp) / aout]) << s;
  }
  return o | (static_cast<uint32_t>(aout >> 8) << 24);
}

inline uint32_t WithAlpha(uint32_t c, int64_t k) {
  // The two colour bytes below the alpha take part as its fraction and can tip the result: at k =
  // 255, 0x01FFFFFF keeps alpha 1 while 0x01000000 drops to 0. Byte equality depends on this.
  return (c & 0xFFFFFF) | (static_cast<uint32_t>(((static_cast<int64_t>(c >> 8) * k) >> 24) & 255) << 24);
}

// The cell is filled only when the lighting is off, from the bottom left pixel. Otherwise it keeps
// its default.
struct Result {
  std::vector<uint32_t> picture;
  CPaintCell out_cell;
};

// The composed picture of the whole canvas, as `ComposeCanvas` with `full` makes it.
class Composer {
 public:
  Composer(CCanvas* canvas, const CLM3Renderer* renderer, int32_t index, bool keep)
      : canvas_(canvas), renderer_(renderer) {
    layers_ = &canvas->GetLayerManager().GetLayers();
    n_ = layers_->GetCount();
    // An index in range composes that one layer. Anything else takes the whole stack, and of those
    // only -1 gets the checkerboard.
    single_ = index >= 0 && index < n_;
    last_ = single_ ? index : n_ - 1;
    // With keep, the walk still begins at the bottom, so lower layers feed the relief and the
    // gloss although their colour is not written.
    first_ = single_ && !keep ? index : 0;
    checker_ = index == -1;
    w_ = canvas->GetWidth();
    h_ = canvas->GetHeight();
    lit_ = renderer->relief_on != 0;
    current_ = canvas->GetLayerManager().GetCurrentIndex();
    mask_ = canvas->GetStencilsOn() ? canvas->GetStencilMask() : nullptr;
  }

  Result Run() {
    Result result;
    result.picture.assign(static_cast<size_t>(w_) * h_, 0);
    // Heights and grains are gathered apart, since each layer treats them differently, and are
    // added only when slopes are taken. Unlit, both stay zero.
    std::vector<uint32_t> heights(static_cast<size_t>(w_) * h_, 0), grains(heights.size(), 0), gloss(heights.size(), 0);
    for (int32_t y = 0; y < h_; ++y) {
      for (int32_t x = 0; x < w_; ++x) {
        if (lit_) Relief(x, y, &heights[Idx(x, y)], &grains[Idx(x, y)]);
        result.picture[Idx(x, y)] = Colour(x, y, &gloss[Idx(x, y)]);
      }
    }
    for (int32_t y = 0; y < h_; ++y) {
      for (int32_t x = 0; x < w_; ++x) {
        uint32_t& c = result.picture[Idx(x, y)];
        if (checker_) {
          // Bit 3 of each sum flips every 8 pixels, giving squares of 8 by 8, and adding half the
          // size ties the pattern to the canvas centre.
          const uint32_t k = (((x + w_ / 2) ^ (y + h_ / 2)) & 8) ? 0xFFF0F0F0u : 0xFFE0E0E0u;
          const int32_t a = static_cast<int32_t>(c >> 24);
          if (a == 0) {
            c = k;
          } else if (a < 255) {
            uint32_t m = 0xFF000000u;
            for (int s = 0; s < 24; s += 8) {
              const int32_t kc = (k >> s) & 255, cc = (c >> s) & 255;
              // A mix by alpha out of 256: 255 over 224 at alpha 128 adds (31 + 1) * 128 / 256 =
              // 16 and gives 240.
              m |= static_cast<uint32_t>(kc + (((cc - kc + 1) * a) >> 8)) << s;
            }
            c = m;
          }
        }
        if (lit_) {
          // The sum is unsigned and may wrap. The difference of two sums, turned back to signed,
          // is still the right slope.
          auto H = [&](int32_t xx, int32_t yy) { return heights[Idx(xx, yy)] + grains[Idx(xx, yy)]; };
          int32_t gx;
          // Inside the canvas the slope spans two columns. At either edge it spans one and is not
          // scaled up, and a canvas one column wide has no slope across.
          if (w_ == 1) {
            gx = 0;
          } else if (x == 0) {
            gx = static_cast<int32_t>(H(0, y) - H(1, y));
          } else if (x == w_ - 1) {
            gx = static_cast<int32_t>(H(w_ - 2, y) - H(w_ - 1, y));
          } else {
            gx = static_cast<int32_t>(H(x - 1, y) - H(x + 1, y));
          }
          // Rows are clamped instead, so the top and bottom rows compare with themselves on the
          // outer side and a single row gives zero.
          const int32_t gy = static_cast<int32_t>(H(x, std::max(y - 1, 0)) - H(x, std::min(y + 1, h_ - 1)));
          c = renderer_->LightColour(c, ReliefNormal(gx, gy), static_cast<int32_t>((gloss[Idx(x, y)] >> 16) & 255));
        } else if (x == 0 && y == h_ - 1) {
          // Row h - 1 of column 0 supplies the cell, after the checkerboard has been applied. The
          // low byte of the gloss pair is the second attribute.
          result.out_cell.colour = c;
          result.out_cell.attr2 = static_cast<uint8_t>(gloss[Idx(x, y)] & 255);
        }
      }
    }
    return result;
  }

 private:
  size_t Idx(int32_t x, int32_t y) const { return static_cast<size_t>(y) * w_ + x; }
  CLayerBase* L(int32_t i) const { return (*layers_)[i]; }
  bool TakesPart(int32_t li) const {
    CLayerBase* l = L(li);
    if (!l || l->GetKind() < 0 || l->GetKind() > 3) return false;
    // A layer composed on its own takes part even when it is hidden or its opacity is zero. In the
    // stack such layers are skipped.
    return (l->GetInheritedVisible() && l->GetInheritedOpacity() != 0.0f) || (single_ && li == last_);
  }
  // Kinds 1 and 2 close a group. Kind 3 opens one: it comes first in the walk and names the head
  // above it.
  static bool IsHead(CLayerBase* l) { return l && (l->GetKind() == 1 || l->GetKind() == 2); }
  // The stencil mask counts for the current layer alone. Zero, the answer for every other layer,
  // means no mixing.
  int32_t Mask(int32_t li, int32_t x, int32_t y) const {
    if (li != current_ || !mask_) return 0;
    CImNav8 nav(mask_);
    return nav.Row(y)[x];
  }
  CLayer* Scratch() const { return canvas_->GetLayerManager().GetScratchLayer(); }

  // The heights and grain of pixel (x, y), walked through the stack as the relief pass does.
  void Relief(int32_t x, int32_t y, uint32_t* height_out, uint32_t* grain_out) {
    // Worked in 64 bits and cut back to 32 after each layer, so products have room while the
    // carried value stays a 32-bit one.
    int64_t height = 0, grain = 0;
    float running = 1.0f;
    std::map<int32_t, float> saved;
    std::map<int32_t, bool> opened;
    for (int32_t li = first_; li <= last_; ++li) {
      if (!TakesPart(li)) continue;
      CLayerBase* l = L(li);
      if (l->GetKind() == 3) {
        CLayerBase* head = l->GetGroupHead() >= 0 && l->GetGroupHead() < n_ ? L(l->GetGroupHead()) : nullptr;
        if (!IsHead(head)) continue;
        opened[l->GetGroupHead()] = true;
        // Mode 26 gives no picture of its own to the group, so its opacity multiplies into each
        // member's. Other groups leave the relief untouched by their opacity.
        if (head->GetBlendMode() == 26) {
          saved[l->GetGroupHead()] = running;
          running *= head->GetOpacity();
        }
        continue;
      }
      if (IsHead(l)) {
        // The saved value is put back instead of dividing the opacity out, which would fail for a
        // group at zero and could round differently.
        if (opened[li] && l->GetBlendMode() == 26) running = saved[li];
        continue;
      }
      auto* p = dynamic_cast<CLayer*>(l);
      // Opacity runs from 0 to 256, so that a shift by 8 at full opacity loses nothing.
      const int32_t k256 = std::clamp(R(p->GetOpacity() * 256.0f * running), 0, 256);
      const int32_t p255 = R(p->GetPaperOpacity() * 255.0f);
      const int32_t kp = std::clamp(R(p->GetPaperOpacity() * 255.0f * p->GetOpacity() * running), 0, 255);
      SelectReliefCombiner(p->GetReliefMode());
      if (p255 > 0) {
        CImage8* g = p->GetPaperTexture() ? p->GetPaperTexture() : canvas_->GetFlatGrain();
        const float s = p->GetGrainScale();
        const float t = s * s;
        // Two straight pieces that meet at t = 0.25: scale 0 gives 0.5, scale 0.5 gives 1 and
        // scale 1 gives 4. At 4 the step is 16384, a quarter of a texel per pixel.
        const float f = t < 0.25f ? 2 * t + 0.5f : 1 + 3 * (t - 0.25f) / 0.75f;
        const int64_t step = R(65536.0f / f);
        const int64_t depth = R(p->GetGrainDepth() * 512.0f);
        const int64_t tw = g->GetWidth(), th = g->GetHeight();
        CImNav8 gn(g);
        // Positions are 16.16 fixed point, wrapped so that the texture repeats down the canvas.
        const int64_t v = (static_cast<int64_t>(y) * step) % (th * 65536);
        // The row after the last is row 0, so the interpolation runs smoothly over the seam.
        const int64_t r = v >> 16, r1 = r + 1 == th ? 0 : r + 1, fy = (v >> 8) & 255;
        // u advanced from the start of the relief range: the same position modulo the wrap.
        const int64_t u = (static_cast<int64_t>(x) * step) % (tw * 65536);
        const int64_t c = u >> 16, c1 = c + 1 == tw ? 0 : c + 1, fx = (u >> 8) & 255;
        auto G = [&](int64_t rr, int64_t cc) { return static_cast<int64_t>(gn.Row(static_cast<int32_t>(rr))[cc]); };
        const int64_t top = G(r, c) + ((fx * (G(r, c1) - G(r, c))) >> 8);
        const int64_t bottom = G(r1, c) + ((fx * (G(r1, c1) - G(r1, c))) >> 8);
        int64_t value = (top + ((fy * (bottom - top)) >> 8)) & 255;
        // A negative depth turns the grain over instead of sinking it: at depth -10 a value of 0
        // becomes -255 and adds 2550, while 255 adds nothing.
        if (depth < 0) value -= 255;
        grain += ((value * depth - grain + 1) * kp) >> 8;
        grain = static_cast<int32_t>(grain);
      }
      CellRead own = ReadCell(p, x, y);
      const int32_t m = Mask(li, x, y);
      bool present = own.present;
      int64_t a = own.present ? own.cell.colour >> 24 : 0;
      int64_t t = own.present ? own.cell.thickness : 0;
      // Only 1 to 254 mix in the scratch layer. Both 0 and 255 use the layer's own cell alone.
      const bool masked_case = m >= 1 && m <= 254;
      if (masked_case) {
        CellRead sc = ReadCell(Scratch(), x, y);
        if (sc.present) {
          present = true;
          // Moves towards the scratch cell by m out of 256: from 0 to 255 at m = 128 gives 256 *
          // 128 / 256 = 128.
          a += ((static_cast<int64_t>(sc.cell.colour >> 24) - a + 1) * m) >> 8;
          t += ((static_cast<int64_t>(sc.cell.thickness) - t + 1) * m) >> 8;
          a &= 255;
          t &= 0xFFFF;
        }
      }
      if (p255 > 0) {
        const int64_t pc = (p255 * k256) >> 8;
        // Paper presses down what lies beneath it before the paint is combined. Full paper at full
        // opacity has pc = 255, so 1/256 of the height remains.
        const int32_t lowered = static_cast<int32_t>((height * (256 - pc)) >> 8);
        if (present) {
          // The paint covers only what the paper leaves open: paper 128 with paint 255 gives 127 +
          // 128 = 255.
          int64_t cov = (((256 - p255) * a) >> 8) + p255;
          cov = (cov * k256) >> 8;
          height = gReliefCombine(lowered, static_cast<int32_t>(t * cov), static_cast<int32_t>(cov));
        } else {
          height = gReliefCombine(lowered, 0, static_cast<int32_t>(pc));
        }
      } else if (present) {
        const int64_t cov = (a * k256) >> 8;
        height = gReliefCombine(static_cast<int32_t>(height), static_cast<int32_t>(t * cov), static_cast<int32_t>(cov));
      } else {
        if (masked_case) height &= 0xFFFFFF;
        // The combiner is called even with no coverage, so whatever the selected mode does to the
        // height in that case is part of the result.
        height = gReliefCombine(static_cast<int32_t>(height), 0, 0);
      }
      height = static_cast<int32_t>(height);
    }
    *height_out = static_cast<uint32_t>(height);
    *grain_out = static_cast<uint32_t>(grain);
  }

  // The colour of pixel (x, y) before the checkerboard and the light; the gloss pair beside it.
  uint32_t Colour(int32_t x, int32_t y, uint32_t* gloss) {
    uint32_t target = 0;
    // Pointers into this map are kept in dest and outer. They stay valid because a std::map does
    // not move its entries when others are added.
    std::map<int32_t, uint32_t> group;
    std::map<int32_t, uint32_t*> outer;
    std::map<int32_t, float> saved;
    std::map<int32_t, bool> opened;
    uint32_t* dest = &target;
    float running = 1.0f;
    for (int32_t li = first_; li <= last_; ++li) {
      if (!TakesPart(li)) continue;
      CLayerBase* l = L(li);
      // Selected for every entry, so a group's own mode is active again when the walk gets to its
      // head, whatever its members chose.
      SelectLayerBlend(2, l->GetBlendMode());
      const int32_t seed = DissolveRowSeed(l->GetWidth(), y, li);
      if (l->GetKind() == 3) {
        const int32_t hi = l->GetGroupHead();
        CLayerBase* head = hi >= 0 && hi < n_ ? L(hi) : nullptr;
        if (!IsHead(head)) continue;
        opened[hi] = true;
        // A group in mode 26 lets its members blend straight into what lies below. Any other group
        // collects them in a buffer that starts out transparent.
        if (head->GetBlendMode() == 26) {
          saved[hi] = running;
          running *= head->GetOpacity();
        } else {
          outer[hi] = dest;
          group[hi] = 0;
          dest = &group[hi];
        }
        continue;
      }
      if (IsHead(l)) {
        // A head whose opening entry was not walked, as when the walk starts at that head, has no
        // buffer to blend.
        if (!opened[li]) continue;
        if (l->GetBlendMode() == 26) {
          running = saved[li];
          continue;
        }
        uint32_t* o = outer[li];
        const int64_t k = std::clamp(R(l->GetOpacity() * 256.0f * running), 0, 256);
        const uint32_t c = WithAlpha(group[li], k);
        if (c >> 24) {
          // The counter is set from the row's seed and the column, so a dissolved pixel does not
          // depend on which pixels were composed before it.
          if (l->GetBlendMode() == 9) gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(seed) + x);
          // A single layer is shown as it is, without blending, and layers walked below it leave
          // no colour.
          if (single_) {
            if (li == last_) *o = c;
          } else {
            *o = Blend(*o, c);
          }
        }
        dest = o;
        continue;
      }
      auto* p = dynamic_cast<CLayer*>(l);
      const int64_t k256 = std::clamp(R(p->GetOpacity() * 256.0f * running), 0, 256);
      const int64_t p255 = R(p->GetPaperOpacity() * 255.0f);
      uint32_t paper = 0;
      p->GetPaperColour(&paper);
      const uint32_t P = (paper & 0xFFFFFF) | (static_cast<uint32_t>(((static_cast<int64_t>(paper >> 8) * (p255 + 1)) >> 24)) << 24);
      // The paper's pair in the layout used for gloss throughout: gloss in bits 16 to 23, the
      // second attribute in bits 0 to 7.
      const uint32_t G = static_cast<uint32_t>(R(static_cast<float>(p255) * p->GetPaperGloss()) & 255) << 16 |
                         static_cast<uint32_t>(R(static_cast<float>(p255) * p->GetPaperAttribute2()) & 255);
      CellRead own = ReadCell(p, x, y);
      uint32_t C = own.present ? own.cell.colour : 0;
      int32_t g8 = own.present ? own.cell.attr1 : 0, a2 = own.present ? own.cell.attr2 : 0;
      const int32_t m = Mask(li, x, y);
      if (m >= 1 && m <= 254) {
        CellRead sc = ReadCell(Scratch(), x, y);
        if (sc.present) {
          const uint32_t la = C >> 24, sa = sc.cell.colour >> 24;
          // Colours are mixed only when both cells hold paint. If one is empty its colour means
          // nothing, so the other keeps its colour and just its alpha is scaled.
          if (la && sa) {
            uint32_t mixed = 0;
            for (int s = 0; s < 32; s += 8) {
              const int32_t lv = (C >> s) & 255, sv = (sc.cell.colour >> s) & 255;
              mixed |= static_cast<uint32_t>((lv + (((sv - lv) * m) >> 8)) & 255) << s;
            }
            C = mixed;
          } else if (la) {
            // Fades as the mask rises: alpha 255 at m = 64 becomes 255 * 192 / 256 = 191.
            C = (C & 0xFFFFFF) | (((la * (256 - m)) >> 8) << 24);
          } else if (sa) {
            C = (sc.cell.colour & 0xFFFFFF) | (((sa * m) >> 8) << 24);
          }
          // Mixed even where one of the cells has no colour, and with weight m + 1, unlike the
          // channels above.
          g8 = (g8 + (((sc.cell.attr1 - g8) * (m + 1)) >> 8)) & 255;
          a2 = (a2 + (((sc.cell.attr2 - a2) * (m + 1)) >> 8)) & 255;
        }
      }
      const uint32_t O = OverPaper(P, C);
      // Despite the names, the result starts at the first argument and moves towards the second by
      // w out of 256.
      auto lerp_pair = [](uint32_t to, uint32_t from, int64_t w) {
        // Lane by lane.
        uint32_t r = 0;
        for (int s : {0, 16}) {
          const int64_t t0 = (to >> s) & 255, f0 = (from >> s) & 255;
          r |= static_cast<uint32_t>((t0 + (((f0 - t0) * w) >> 8)) & 255) << s;
        }
        return r;
      };
      // A missing tile holds empty cells: its gloss moves as over an empty cell.
      {
        const int64_t a = C >> 24;
        // Stretches alpha so that 255 gives a weight of exactly 256 and the lerp reaches its end,
        // while 128 stays 128.
        const int64_t wA = (a * 257 + a / 2) >> 8;
        const int64_t oa = O >> 24;
        const int64_t wO = ((oa * 257 + oa / 2) * k256) >> 16;
        const uint32_t pair = static_cast<uint32_t>(g8) << 16 | static_cast<uint32_t>(a2);
        // First the paint's pair goes over the paper's by the paint's alpha, then that goes over
        // the pair so far by the layer's whole coverage. Groups keep no gloss of their own.
        const uint32_t v = lerp_pair(G, pair, wA);
        *gloss = lerp_pair(*gloss, v, wO);
      }
      const uint32_t Out = WithAlpha(O, k256);
      if (Out >> 24) {
        if (l->GetBlendMode() == 9) gDissolveCounter = static_cast<int32_t>(static_cast<uint32_t>(seed) + x);
        if (single_) {
          if (li == last_) *dest = Out;
        } else {
          *dest = Blend(*dest, Out);
        }
      }
    }
    if (single_) {
      // The walk stopped at the chosen layer, before the heads of the groups around it, so those
      // groups are closed here from the innermost outwards. Each step reads the buffer the one
      // before has filled.
      int32_t hi = L(last_)->GetGroupHead();
      // The step limit ends the climb even if heads name each other in a circle.
      for (int32_t steps = 0; hi >= 0 && hi < n_ && steps <= last_; ++steps) {
        CLayerBase* head = L(hi);
        // Without keep the opening entries below the layer were not walked, so nothing is open and
        // the groups' opacity is not applied.
        if (IsHead(head) && opened[hi]) {
          if (head->GetBlendMode() == 26) {
            running = saved[hi];
          } else {
            const int64_t k = std::clamp(R(head->GetOpacity() * 256.0f * running), 0, 256);
            *outer[hi] = WithAlpha(group[hi], k);
          }
        }
        hi = head->GetGroupHead();
      }
    }
    return target;
  }

  // The canvas, renderer, layer list and mask are borrowed, so they must outlive the composer and
  // stay unchanged while it runs.
  CCanvas* canvas_;
  const CLM3Renderer* renderer_;
  const CLayerList* layers_ = nullptr;
  int32_t n_ = 0;
  bool single_ = false;
  int32_t last_ = -1;
  int32_t first_ = 0;
  bool checker_ = false;
  int32_t w_ = 0;
  int32_t h_ = 0;
  bool lit_ = true;
  int32_t current_ = -1;
  // Null when stencils are off, which turns off the scratch layer in both walks.
  CImage8* mask_ = nullptr;
};

// Builds the composer afresh on each call, because the constructor takes the sizes, the current
// layer and the stencil state only once.
inline Result Compose(CCanvas* canvas, const CLM3Renderer* renderer, int32_t index, bool keep = false) {
  return Composer(canvas, renderer, index, keep).Run();
}

}  // namespace reference
