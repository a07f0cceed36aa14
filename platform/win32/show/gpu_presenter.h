#pragma once
// Colour cycling on the graphics card (Direct3D 11): the run's offsets in an integer texture (16
// bits a pixel, 32 when the palette has more than 65 536 entries), the colour table in a small
// integer texture, and per frame one constant (the shift), one full-screen draw and one present.
// The pixel shader fetches with Load (no filtering) and writes the table's bytes unchanged into a
// BGRA8 unorm back buffer, so frame k is exactly the CPU path's frame k.
//
// Where it draws: a window of its own, owned by the show window and exactly over it, owns the
// swap chain; it is made per run, shown from the first present until the run ends. The show
// window itself stays GDI's alone, so the CPU path's frames, the last frame put back before the
// card's window goes, the melt and the next scene's bands all draw on a window no swap chain
// owns; a flip-model chain never shares its window with GDI (see ARCHITECTURE.md). Not a child
// window: Wine draws a child's swap chain off the screen and the frames never show.
//
// The other monitors: each gets such a window too, over its picture's place (the bars around it
// stay its GDI window's), owned by the show window like the first, with a chain of its own. The
// same draw scales there as display/picture_scaler.h does on the processor: the scaler's taps go
// into two small textures, the colours are looked up first and filtered after, in integers with
// the scaler's rounding, so each monitor gets exactly the pixels the CPU path's mirrors would.
//
// Nothing here ends the show: every failure (no Direct3D, no shader compiler, a device that
// cannot be made or is lost, no memory) is a text for the log, and the show draws on the CPU.
#include <windows.h>

#include <d3d11.h>
#include <dxgi1_2.h>
#include <wrl/client.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <vector>

#include "display/monitor_layout.h"
#include "display/picture_scaler.h"
#include "display/presenter_choice.h"
#include "show/show_host.h"

namespace tavrin::win32 {

// What one frame sends towards the display: the shift and the picture's last row, in one
// 16-byte constant buffer.
inline constexpr size_t kGpuBytesPerFrame = 16;

// Another monitor's copy of the frames: its picture's place on the screen (virtual-screen
// pixels) and the taps that scale the show's picture to it.
struct GpuMirror {
  PixelRect ScreenArea;
  PictureScaler::TapBlocks Columns;
  PictureScaler::TapBlocks Rows;
};

// The device, made once and kept for the show. d3d11.dll and d3dcompiler_47.dll (the shaders are
// compiled at run time) are loaded when first needed: without them the CPU path simply stays.
class GpuDevice {
 public:
  GpuDevice() = default;
  ~GpuDevice();
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;

  // True when a device and its shaders are ready; otherwise Failure() says why. Without the
  // mirrors' shader (MirrorFailure() says why) the other monitors follow the show window.
  bool Open();
  bool Ready() const { return context_ != nullptr; }
  // After a lost device: everything is let go, and the next Open tries again.
  void Close();
  const std::string& Failure() const { return failure_; }
  const std::string& MirrorFailure() const { return mirrorFailure_; }
  const AdapterFacts& Adapter() const { return adapter_; }
  const std::string& AdapterName() const { return adapterName_; }
  // How many shader resources, constant buffers and render targets the context holds bound (the
  // pixel stage and the output): 0 between runs.
  int BoundResources() const;

 private:
  friend class GpuCycleRun;
  bool CompileShaders();

  Microsoft::WRL::ComPtr<ID3D11Device> device_;
  Microsoft::WRL::ComPtr<ID3D11DeviceContext> context_;
  Microsoft::WRL::ComPtr<IDXGIFactory1> factory_;
  Microsoft::WRL::ComPtr<ID3D11VertexShader> vertexShader_;
  Microsoft::WRL::ComPtr<ID3D11PixelShader> pixelShader_;
  Microsoft::WRL::ComPtr<ID3D11PixelShader> mirrorShader_;
  HMODULE runtime_ = nullptr;   // d3d11.dll
  HMODULE compiler_ = nullptr;  // d3dcompiler_47.dll
  AdapterFacts adapter_;
  std::string adapterName_;
  std::string failure_;
  std::string mirrorFailure_;
  bool tried_ = false;  // Open failed for good (no Direct3D or no compiler): it is not retried
};

// One cycling run on the card.
class GpuCycleRun {
 public:
  // Null, with `failure` set, when the run's textures, the window or the swap chain cannot be made.
  // The frames go onto `mirrors` too, all of them or (`mirrorFailure` set) none.
  static std::unique_ptr<GpuCycleRun> Start(GpuDevice& device, HWND showWindow, const CycleRun& run,
                                            const std::vector<GpuMirror>& mirrors, std::string& failure,
                                            std::string& mirrorFailure);
  ~GpuCycleRun();
  GpuCycleRun(const GpuCycleRun&) = delete;
  GpuCycleRun& operator=(const GpuCycleRun&) = delete;

  // One frame: the constant, one draw and one present per window (shows them the first time).
  // False, with `failure` set, when the device failed; the run is then of no further use.
  bool Present(int32_t shift, std::string& failure);
  // Puts the windows in front of the show window (the first present does it too). The caller
  // should let the window system handle the thread's messages around the first presents after
  // that, or they may not reach the screen (Wine learns of the window's mapping through the
  // queue, and presents before that are lost).
  bool Shown() const { return shown_; }
  void Show();
  // Takes the windows off the screen without repainting anything under them: the show window
  // and the other monitors' windows show what GDI last put there.
  void Hide();
  // The other monitors this run shows the frames on.
  size_t MirrorsOnCard() const { return mirrors_.size(); }
  // Their windows go (the monitors changed): from now on only the show window's frames.
  void DropMirrors();
  // "flip" or "discard" (the older model where the system has no flip model).
  const char* SwapModel() const { return flip_ ? "flip" : "discard"; }
  // The device reported itself removed or reset: it must be made anew.
  bool DeviceLost() const { return deviceLost_; }

 private:
  // A window the card draws into, with its chain; a mirror's has its taps too.
  struct Target {
    HWND window = nullptr;
    Microsoft::WRL::ComPtr<IDXGISwapChain> chain;
    Microsoft::WRL::ComPtr<ID3D11RenderTargetView> view;
    D3D11_VIEWPORT viewport{};
    Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> columns;
    Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> rows;
  };

  explicit GpuCycleRun(GpuDevice& device) : device_(device) {}
  bool MakeTarget(Target& target, HWND owner, const PixelRect& screenArea, std::string& failure);
  bool MakeSwapChain(Target& target, std::string& failure);
  bool MakeTextures(const CycleRun& run, std::string& failure);
  bool MakeMirror(const GpuMirror& mirror, HWND owner, std::string& failure);
  bool MakeTaps(const PictureScaler::TapBlocks& blocks, int32_t size,
                Microsoft::WRL::ComPtr<ID3D11ShaderResourceView>& view, std::string& failure);
  void Release(Target& target);
  bool Draw(Target& target, bool mirror, UINT syncInterval, std::string& failure);
  void KeepKeyboardOnOwner() const;

  GpuDevice& device_;
  Target primary_;
  std::vector<Target> mirrors_;
  bool shown_ = false;
  bool flip_ = false;
  bool deviceLost_ = false;
  int32_t lastRow_ = 0;
  Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> offsets_;
  Microsoft::WRL::ComPtr<ID3D11ShaderResourceView> table_;
  Microsoft::WRL::ComPtr<ID3D11Buffer> constants_;
};

}  // namespace tavrin::win32
