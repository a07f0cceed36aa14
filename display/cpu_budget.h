#pragma once
// Keeps a program's average use of the processor to a share of one processor, for a show that
// must never be felt (the live preview). The program looks now and then at the clock and at the
// CPU time it has used so far; the budget answers how long it should wait before going on.
//
// The share accrues with the time that passes, up to a small burst (so a long quiet spell buys no
// long busy one); the CPU time used since the last look is taken off; in debt, the answer is the
// time the share needs to pay the debt back.
namespace tavrin {

class CpuBudget {
 public:
  // `share` of one processor (0.03: 3 %), at most `burstMs` of CPU time at once. The first look
  // starts the account.
  CpuBudget(double share, double burstMs) : share_(share), burstMs_(burstMs), allowanceMs_(burstMs) {}

  // `nowMs` on a steady clock, `cpuMs` the program's CPU time so far (both only ever grow).
  // Returns the milliseconds to wait now (0 when within budget).
  double Account(double nowMs, double cpuMs) {
    if (!started_) {
      started_ = true;
      lastNowMs_ = nowMs;
      lastCpuMs_ = cpuMs;
      return 0;
    }
    const double elapsed = nowMs > lastNowMs_ ? nowMs - lastNowMs_ : 0;
    const double used = cpuMs > lastCpuMs_ ? cpuMs - lastCpuMs_ : 0;
    lastNowMs_ = nowMs;
    lastCpuMs_ = cpuMs;
    allowanceMs_ += elapsed * share_;
    if (allowanceMs_ > burstMs_) allowanceMs_ = burstMs_;
    allowanceMs_ -= used;
    return allowanceMs_ < 0 && share_ > 0 ? -allowanceMs_ / share_ : 0;
  }

 private:
  double share_;
  double burstMs_;
  double allowanceMs_;
  double lastNowMs_ = 0;
  double lastCpuMs_ = 0;
  bool started_ = false;
};

}  // namespace tavrin
