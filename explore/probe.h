#pragma once
// Probes: a view drawn small (160x90, say) through the same stages as the show's picture (engine,
// filters, colouring), and what explore reads from them: whether the picture is flat, how deep it
// needs to be, and where its boundary lies.
#include <cstdint>
#include <vector>

#include "explore/view.h"
#include "formula/compute_context.h"
#include "image/colouring.h"

namespace tavrin {

struct Probe {
  int32_t Width = 0, Height = 0;
  double Limit = 0;              // the iteration limit it was computed with
  std::vector<double> Iter;      // the engine's escape counts, before any filter
  std::vector<uint8_t> Inside;   // 1: the orbit stayed (or never settled, for the root finders)
  std::vector<uint32_t> Colour;  // 0x00RRGGBB, as the picture shows the pixel
  size_t Index(int32_t x, int32_t y) const { return static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x); }
};

// How to compute a probe (probes are bit for bit the same with every engine and thread count, so
// views do not depend on it).
struct ProbeCompute {
  ComputeContext Engine = ComputeContextFromEnvironment();
};

// Draws `view` at width x height with iteration limit `limit` (the view's own Depth is not used)
// into `out`, colouring with `colours`. The one place explore calls the engine, the filters and
// the colouring. Errors of those stages pass to the caller.
void RenderProbe(const ExploreView& view, double limit, int32_t width, int32_t height, const ColourSettings& colours,
                 const ProbeCompute& compute, Probe& out);

// ---- What a probe says ------------------------------------------------------------------------

// The share of pixels that the most frequent colour covers (0 for an empty probe).
double LargestColourShare(const Probe& probe);
// The share of pixels whose colour differs from the pixel to the right or the one below.
double DetailShare(const Probe& probe);
// The share of pixels whose orbit stayed inside.
double InsideShare(const Probe& probe);

// Pictures drawn larger than the probe show less detail (neighbours lie closer), so the usual bar
// is set where the views' median detail at 320x180 comes out above the scenes'.
inline constexpr double kMinProbeDetail = 0.955;

enum class ProbeVerdict {
  Good,
  Flat,        // one colour covers too much of the picture
  InsideOnly,  // most of it is inside the set
  Uniform,     // the escaped pixels took too few different counts: no structure to show
  Plain,       // too many pixels look like their neighbours: broad smooth areas
};
// Flat above 35 % (the quality goal is 40 % on the full picture; the probe is small, so it keeps a
// margin), inside-only above 55 % inside, uniform under 6 different escape counts, plain under
// minDetail.
ProbeVerdict JudgeProbe(const Probe& probe, double minDetail = kMinProbeDetail);

// The depth a view needs, from its probe's escape counts: the 99.5th percentile of the escaped
// pixels' counts, half as much again and 32 more, so the boundary's last escapes still show,
// within 64 .. kMaxExploreDepth. A probe where nothing escaped says nothing: its own limit.
inline constexpr double kMaxExploreDepth = 250000;
double DepthFromProbe(const Probe& probe);
// True when the probe's limit cut escapes short: the depth it asks for exceeds its limit.
bool ProbeStarved(const Probe& probe);

// A pixel worth zooming towards, and how much.
struct ProbeCandidate {
  int32_t X = 0, Y = 0;
  double Weight = 0;
};
// The boundary-rich pixels, away from the probe's edges (a tenth of each side is left out, so the
// next view lies inside this one): those whose 3x3 neighbourhood mixes inside and escaped pixels,
// or holds at least four different escape counts. Richer neighbourhoods weigh more.
std::vector<ProbeCandidate> BoundaryCandidates(const Probe& probe);

}  // namespace tavrin
