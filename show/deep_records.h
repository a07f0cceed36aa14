#pragma once
// The deep engine behind the band renderer: a picture's reference orbits are made once, on
// construction, before the first band; bands then come from any threads.
#include "deep/deep_engine.h"
#include "show/band_renderer.h"

namespace tavrin {

class DeepRecords : public RecordSource {
 public:
  DeepRecords(const RenderParams& p, const DeepView& view, const DeepOptions& options = {})
      : picture_(Inputs(p, view), options) {}
  void ComputeLines(const RenderParams&, int32_t firstLine, int32_t lastLine, const RecordBand& band,
                    const ComputeContext& ctx) const override {
    picture_.ComputeLines(firstLine, lastLine, band, ctx);
  }

 private:
  static DeepInputs Inputs(const RenderParams& p, const DeepView& view) {
    DeepInputs in;
    static_cast<IterationSettings&>(in) = p;
    static_cast<FormulaParams&>(in) = p;
    static_cast<ScreenSize&>(in) = p;
    in.View = view;
    return in;
  }
  DeepPicture picture_;
};

}  // namespace tavrin
